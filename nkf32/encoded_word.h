#pragma once
// One MIME encoded word (RFC 2047): =?charset?encoding?encoded-text?=

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct EncodedWord {
    std::size_t end;          // just past the closing "?="
    std::string_view charset; // as written, a language suffix ("*ja") included
    char encoding;            // 'B' or 'Q'
    std::string bytes;        // the decoded bytes, still in the charset
};

// The word that starts with "=?" at `start`, when it is well-formed: a charset token, B or Q in
// either letter case, and encoded text that decodes. B text must be base64 (its padding may be
// left out); Q text holds no blank and no '?'.
std::optional<EncodedWord> ReadEncodedWord(std::string_view text, std::size_t start);
