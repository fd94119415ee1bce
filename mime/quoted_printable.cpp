#include "mime/quoted_printable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint8_t kNotHex = 0x10;

constexpr std::array<std::uint8_t, 256> HexValues() {
    std::array<std::uint8_t, 256> values{};
    for (auto& value : values)
        value = kNotHex;
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        values['A' + i] = static_cast<std::uint8_t>(10 + i);
        values['a' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> kHex = HexValues();

bool IsPadding(char c) {
    return c == ' ' || c == '\t';
}

// Decodes the characters of one line, line end and padding already cut off.
char* DecodeLine(const char* in, const char* end, char* out) {
    while (in < end) {
        // Plain text is copied up to the next "=", eight bytes at a time while none of them is
        // one. The output never runs ahead of the input, so the room is always there.
        while (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            const std::uint64_t equals = word ^ 0x3D3D3D3D3D3D3D3Dull;
            if (((equals - 0x0101010101010101ull) & ~equals & 0x8080808080808080ull) != 0)
                break;
            std::memcpy(out, &word, 8);
            in += 8;
            out += 8;
        }
        while (in < end && *in != '=')
            *out++ = *in++;
        // Runs of encoded bytes, the usual shape of non-ASCII text, stay in this loop.
        while (in < end && *in == '=') {
            if (end - in >= 3) {
                const std::uint8_t high = kHex[static_cast<unsigned char>(in[1])];
                const std::uint8_t low = kHex[static_cast<unsigned char>(in[2])];
                if (((high | low) & kNotHex) == 0) {
                    *out++ = static_cast<char>(high << 4 | low);
                    in += 3;
                    continue;
                }
            }
            // A broken sequence is kept as written, as RFC 2045 advises a decoder to do.
            *out++ = '=';
            ++in;
        }
    }
    return out;
}

} // namespace

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string decoded(text.size(), '\0');
    decoded.resize(DecodeQuotedPrintable(text, decoded.data()));
    return decoded;
}

std::size_t DecodeQuotedPrintable(std::string_view text, char* const start) {
    char* out = start;
    const char* in = text.data();
    const char* const end = in + text.size();
    while (in < end) {
        const void* found = std::memchr(in, '\n', static_cast<std::size_t>(end - in));
        const char* const lineEnd = found ? static_cast<const char*>(found) : end;
        const char* content = lineEnd;
        if (found && content > in && content[-1] == '\r')
            --content;
        const char* const breakStart = content;
        while (content > in && IsPadding(content[-1]))
            --content;
        const bool soft = content > in && content[-1] == '=';
        out = DecodeLine(in, soft ? content - 1 : content, out);
        if (found && !soft) {
            const std::size_t breakSize = static_cast<std::size_t>(lineEnd + 1 - breakStart);
            std::memcpy(out, breakStart, breakSize);
            out += breakSize;
        }
        in = found ? lineEnd + 1 : end;
    }
    return static_cast<std::size_t>(out - start);
}
