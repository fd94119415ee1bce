#pragma once
// Base64 (RFC 4648, section 4) as SASL carries it over POP3 (RFC 5034): padded, no line breaks.

#include <optional>
#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
// The bytes, or nothing when the text is not strict base64 (a stray character, a wrong length,
// padding anywhere but at the end, or bits left over in the last character).
std::optional<std::string> Base64Decode(std::string_view text);
