#pragma once
// Text in any charset the system's iconv knows, turned into UTF-8.

#include "nkf32/bounded_output.h"
#include "nkf32/encoding_detection.h"

#include <string>
#include <string_view>

// `charset` as mail names it (charset_names.h), or empty when the mail names none. The named
// charset decides; only when it is missing, unknown, or the bytes are not valid in it is the
// text's Japanese encoding detected, and the reading with the fewest invalid sequences wins. Each
// invalid sequence becomes U+FFFD and the text goes on after it. A UTF-8 byte order mark is
// dropped.
void AppendAsUtf8(std::string_view text, std::string_view charset, BoundedOutput& out);
void AppendAsUtf8(std::string_view text, Encoding encoding, BoundedOutput& out);

// The same into a string of its own.
std::string Utf8Of(std::string_view text, std::string_view charset);
std::string Utf8Of(std::string_view text, Encoding encoding);

// Whether iconv can read the charset at all.
bool ReadableCharset(std::string_view charset);
