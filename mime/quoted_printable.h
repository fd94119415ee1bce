#pragma once
// Undoes the quoted-printable transfer encoding of a body part (RFC 2045 6.7).

#include <cstddef>
#include <string>
#include <string_view>

// The bytes that the encoded text stands for. "=" and two hex digits (either case) give one
// byte; "=" at the end of a line is a soft line break and joins the line to the next; white
// space at the end of a line is padding and goes. Any other "=" is kept as written, with what
// follows it. Line ends (CR LF or LF) are kept as they are.
std::string DecodeQuotedPrintable(std::string_view text);

// The same into `out`, which has room for text.size() bytes; returns the bytes written.
std::size_t DecodeQuotedPrintable(std::string_view text, char* out);
