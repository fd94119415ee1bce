/*
 * Writes bytes as lower-case hex, two digits each, high nibble first: 0x0A becomes "0a".
 */
#include "pop3/hex_digest.h"

std::string LowerHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}
