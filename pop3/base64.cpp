/*
 * Encodes base64 with OpenSSL's block encoder and decodes it strictly by hand, six bits per
 * character.
 */
#include "pop3/base64.h"

#include <openssl/evp.h>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

std::string Base64Encode(std::string_view bytes) {
    // Four characters per started group of three bytes, plus one for the terminator that
    // EVP_EncodeBlock writes: 5 bytes need 8 characters and a 9-byte buffer.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    // The returned length excludes the terminator.
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// OpenSSL's block decoder accepts blanks and counts padding as bytes, so the strict form is ours.
std::optional<std::string> Base64Decode(std::string_view text) {
    // Padding included, strict base64 always comes in groups of four characters.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // At most two '=' count as padding. A third, or an '=' anywhere else, is not in the alphabet
    // and fails below.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    // Empty text passes the length check and decodes to no bytes.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int value = ValueOf(text[i]);
        if (value < 0)
            return std::nullopt;
        // Each character adds six bits, and a byte is taken whenever eight have gathered. Older
        // bits are shifted out of the top, but only the low ones are ever read.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    // What is left must be the zero bits that fill the last character.
    if (count >= 6 || (bits & ((1u << count) - 1)) != 0)
        return std::nullopt;
    // For example, "QQ==" yields the single byte "A" with four zero bits left over; "QR==" leaves
    // a set bit and is refused.
    return bytes;
}
