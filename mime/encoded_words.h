#pragma once
// RFC 2047 encoded words in the names of attached files, decoded to UTF-8.

#include <string>
#include <string_view>

// The text with every encoded word =?charset?B?...?= or =?charset?Q?...?= (letters in any case;
// any charset iconv knows; an RFC 2231 language after "*" ignored) replaced by its text in
// UTF-8. White space between two adjacent encoded words goes (RFC 2047 6.2). A word that cannot
// be decoded stays as it was written.
std::string DecodeEncodedWords(std::string_view text);
