/*
 * Reads one RFC 2047 encoded word out of a header. ReadEncodedWord takes the charset token after
 * "=?", checks for "?B?" or "?Q?" in either letter case, finds the next "?=", and passes the text
 * between them to DecodeBase64 or DecodeQ. Any step that fails gives nullopt, so a caller can
 * leave the word as written.
 */
#include "nkf32/encoded_word.h"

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

// Padding is optional, since some mailers leave it out; when present it must complete the last
// group. Anything outside the alphabet makes the word malformed.
std::optional<std::string> DecodeBase64(std::string_view payload) {
    std::size_t padding = 0;
    // At most two '=' are stripped; a third one stays in the payload and fails the alphabet check
    // below.
    while (padding < 2 && payload.ends_with('=')) {
        payload.remove_suffix(1);
        ++padding;
    }
    if ((padding > 0 && (payload.size() + padding) % 4 != 0) || payload.size() % 4 == 1)
        return std::nullopt;
    std::string bytes;
    unsigned bits = 0;
    int bitCount = 0;
    for (const char c : payload) {
        const int value = Base64Value(c);
        if (value < 0)
            return std::nullopt;
        // Only the low bitCount + 8 bits of bits are ever read, and bitCount stays under 8 between
        // characters, so the high bits wrapping on a long payload never changes a byte.
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return bytes;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// RFC 2047 section 4.2: "_" is a blank and "=XX" a byte. An "=" without two hex digits after it
// is kept as it stands, as readers commonly do.
std::optional<std::string> DecodeQ(std::string_view payload) {
    std::string bytes;
    bytes.reserve(payload.size());
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '?')
            return std::nullopt;
        if (c == '_') {
            bytes += ' ';
        } else if (c == '=' && i + 2 < payload.size() && HexValue(payload[i + 1]) >= 0 &&
                   HexValue(payload[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(payload[i + 1]) * 16 + HexValue(payload[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// '*' counts as a token character, so a language suffix such as "*ja" stays part of the charset;
// '?' does not, which ends the token.
bool TokenCharacter(char c) {
    // RFC 2047's token: printable ASCII except blanks and especials.
    constexpr std::string_view especials = "()<>@,;:\"/[]?.=";
    return c > ' ' && c < 0x7F && especials.find(c) == std::string_view::npos;
}

} // namespace

std::optional<EncodedWord> ReadEncodedWord(std::string_view text, std::size_t start) {
    std::size_t i = start + 2;
    const std::size_t charsetStart = i;
    while (i < text.size() && TokenCharacter(text[i]))
        ++i;
    const std::string_view charset = text.substr(charsetStart, i - charsetStart);
    const std::string_view rest = text.substr(i);
    if (charset.empty() || rest.size() < 3 || rest[0] != '?' || rest[2] != '?')
        return std::nullopt;
    const char encoding = rest[1] == 'b' ? 'B' : rest[1] == 'q' ? 'Q' : rest[1];
    if (encoding != 'B' && encoding != 'Q')
        return std::nullopt;
    const std::size_t payloadStart = i + 3;
    const std::size_t payloadEnd = text.find("?=", payloadStart);
    if (payloadEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view payload = text.substr(payloadStart, payloadEnd - payloadStart);
    auto bytes = encoding == 'B' ? DecodeBase64(payload) : DecodeQ(payload);
    if (!bytes)
        return std::nullopt;
    return EncodedWord{payloadEnd + 2, charset, encoding, std::move(*bytes)};
}
