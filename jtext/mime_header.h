#pragma once
// MIME encoded words (RFC 2047) of Japanese mail headers: =?ISO-2022-JP?B?...?=, decoded to the
// 7-bit JIS bytes they carry. Only that charset and the B encoding are understood.

#include <string>
#include <string_view>

namespace rudiraru {

// The header value with every encoded word replaced by its bytes, each followed by ESC ( J
// unless it already returns to one-byte mode. The prefix matches in any letter case; a word
// without its closing "?=" loses only its prefix. Decoded bytes are not searched for further
// words.
std::string DecodeMimeHeader(std::string_view value);

// The bytes of a base64 text. Line breaks are skipped wherever they stand; a character outside
// the alphabet counts as 0. The result never grows past 3 bytes per 4 characters that are not a
// line break or '=' (the last partial group giving one byte less than its characters).
std::string DecodeBase64Text(std::string_view text);

} // namespace rudiraru
