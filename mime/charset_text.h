#pragma once
// Text in a charset a mail names, turned into UTF-8 by the system's iconv, for the names of
// attached files.

#include <optional>
#include <string>
#include <string_view>

// The bytes converted from `charset` (any name or alias iconv knows, in any letter case) to
// UTF-8, or from its Microsoft superset when the bytes are no text in the charset itself but in
// that (code page 932 for Shift_JIS and ISO-2022-JP, and the like); nothing when the charset is
// unknown or the bytes are not text in it.
std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);
