/*
 * Finds each "=?charset?X?text?=" in a header value, decodes its payload as B (base64) or Q,
 * converts the bytes from the charset to UTF-8, and splices the result into the text. A piece that
 * fails any step stays as written. Blanks that only separate two decoded words are dropped.
 */
#include "mime/encoded_words.h"

#include "mime/ascii_text.h"
#include "mime/charset_text.h"

#include <algorithm>
#include <optional>

namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::optional<std::string> DecodeB(std::string_view text) {
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        // Everything after the first pad is ignored.
        if (c == '=')
            break;
        const int value = Base64Value(c);
        if (value < 0)
            return std::nullopt;
        bits = bits << 6 | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return bytes;
}

// The Q encoding (RFC 2047 4.2): "_" is a blank, "=XX" a byte. An "=5F" is an underscore, so the
// blanks are put in before the escapes are read.
std::string DecodeQ(std::string_view text) {
    std::string blanks(text);
    std::replace(blanks.begin(), blanks.end(), '_', ' ');
    return HexUnescaped(blanks, '=');
}

struct TWord {
    std::size_t end; // just after "?="
    std::string text;
};

// The encoded word that begins at `start` ("=?"), decoded, or nothing.
std::optional<TWord> WordAt(std::string_view text, std::size_t start) {
    const std::size_t charsetEnd = text.find('?', start + 2);
    // The method letter sits between two question marks right after the charset.
    if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size() ||
        text[charsetEnd + 2] != '?')
        return std::nullopt;
    const std::size_t payload = charsetEnd + 3;
    const std::size_t close = text.find("?=", payload);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view charset = text.substr(start + 2, charsetEnd - start - 2);
    // An RFC 2231 language suffix after "*" is cut from the charset.
    charset = charset.substr(0, charset.find('*'));
    if (charset.empty() || charset.find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    const char method = text[charsetEnd + 1];
    const std::string_view encoded = text.substr(payload, close - payload);
    std::optional<std::string> bytes;
    if (method == 'B' || method == 'b')
        bytes = DecodeB(encoded);
    else if (method == 'Q' || method == 'q')
        bytes = DecodeQ(encoded);
    // An unknown method letter leaves bytes empty, so the word is not decoded.
    if (!bytes)
        return std::nullopt;
    std::optional<std::string> utf8 = ToUtf8(*bytes, std::string(charset));
    if (!utf8)
        return std::nullopt;
    return TWord{close + 2, std::move(*utf8)};
}

} // namespace

std::string DecodeEncodedWords(std::string_view text) {
    std::string out;
    std::size_t copied = 0; // the text before this is in `out`
    bool afterWord = false; // `copied` is the end of a decoded word
    for (std::size_t at = text.find("=?"); at != std::string_view::npos;
         at = text.find("=?", at + 1)) {
        const std::optional<TWord> word = WordAt(text, at);
        // A failed candidate is left in place, and the search moves one character on.
        if (!word)
            continue;
        const std::string_view between = text.substr(copied, at - copied);
        const bool onlyBlanks = between.find_first_not_of(" \t") == std::string_view::npos;
        // Example: "=?UTF-8?Q?x?= =?UTF-8?Q?y?=" becomes "xy", but "=?UTF-8?Q?x?= and
        // =?UTF-8?Q?y?=" keeps " and " between the words.
        if (!(afterWord && onlyBlanks))
            out.append(between);
        out.append(word->text);
        copied = word->end;
        afterWord = true;
        // The next search starts at the word's end, so nothing inside a decoded word is searched
        // again.
        at = word->end - 1;
    }
    out.append(text.substr(copied));
    return out;
}
