#pragma once
// Whether bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF).

#include <cstddef>
#include <string_view>

// The length of the longest prefix of `text` made of whole, well-formed characters.
std::size_t ValidUtf8Prefix(std::string_view text);

// Whether `tail` is the beginning of a well-formed character that the end of the text cut short.
bool CutUtf8Character(std::string_view tail);
