/*
 * Decodes base64 text broken into lines, with or without '=' padding. DecodedLength bounds the
 * output from the characters that carry data; the loop then takes four non-break characters at a
 * time through Values and appends up to three bytes, never past that bound.
 */
#include "jtext/mime_header.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace rudiraru {

namespace {

constexpr std::uint8_t Pad = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeValues() {
    // Characters outside the alphabet decode as 0, the value of 'A'.
    std::array<std::uint8_t, 256> values{}; // outside the alphabet: 0
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[std::uint8_t(alphabet[i])] = std::uint8_t(i);
    values['='] = Pad;
    return values;
}

constexpr std::array<std::uint8_t, 256> Values = MakeValues();

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

std::size_t DecodedLength(std::string_view text) {
    const auto skipped = std::size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return IsLineBreak(c) || c == '='; }));
    const std::size_t counted = text.size() - skipped;
    const std::size_t rest = counted % 4;
    // Each full group gives 3 bytes and a remainder of r characters gives r-1: "TWE=" counts 3,
    // giving 2.
    return 3 * (counted / 4) + (rest == 0 ? 0 : rest - 1);
}

} // namespace

std::string DecodeBase64Text(std::string_view text) {
    const std::size_t limit = DecodedLength(text);
    std::string result;
    result.reserve(limit);
    std::size_t i = 0;
    while (i < text.size() && result.size() < limit) {
        // Four characters make a group; a group cut short by the end is filled with 'A' (0).
        std::array<std::uint8_t, 4> q{};
        std::size_t taken = 0;
        while (taken < 4 && i < text.size()) {
            const char c = text[i++];
            if (!IsLineBreak(c))
                q[taken++] = Values[std::uint8_t(c)];
        }
        if (taken == 0)
            break;
        const auto value = [](std::uint8_t v) {
            return v == Pad ? 0 : v;
        };
        const std::uint8_t bytes[3] = {
            std::uint8_t(value(q[0]) << 2 | value(q[1]) >> 4),
            std::uint8_t(value(q[1]) << 4 | value(q[2]) >> 2),
            std::uint8_t(value(q[2]) << 6 | value(q[3])),
        };
        // Padding in the third place leaves one byte, in the fourth two.
        const std::size_t count = q[2] == Pad ? 1 : q[3] == Pad ? 2 : 3;
        // The bound also trims unpadded ends: "TQ" has a limit of 1, while its zero-filled group
        // would give 3.
        result.append(reinterpret_cast<const char*>(bytes), std::min(count, limit - result.size()));
    }
    return result;
}

} // namespace rudiraru
