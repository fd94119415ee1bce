#include "nkf32/jis_to_euc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

enum class Mode { OneByte, Katakana, TwoByte, Supplementary };

struct ShiftSequence {
    std::string_view bytes;
    Mode mode;
};

// ESC & @ only announces a revision of the two-byte set that follows; it keeps the mode.
constexpr std::string_view kRevision = "\x1b&@";

// RFC 1468's sets, plus half-width katakana and JIS X 0212 (RFC 2237), which mail also carries.
constexpr std::array kShifts = {
    ShiftSequence{"\x1b(B", Mode::OneByte},  ShiftSequence{"\x1b(J", Mode::OneByte},
    ShiftSequence{"\x1b(I", Mode::Katakana}, ShiftSequence{"\x1b$@", Mode::TwoByte},
    ShiftSequence{"\x1b$B", Mode::TwoByte},  ShiftSequence{"\x1b$(D", Mode::Supplementary},
};

constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;

// The high bit of each byte of v that is zero; a byte above a zero one may be marked too, so only
// the lowest mark is exact.
std::uint64_t ZeroBytes(std::uint64_t v) {
    return (v - kLowBits) & ~v & (0x80 * kLowBits);
}

// The next ESC, CR or LF from `at` on, or `end`: two-byte text runs a few characters between
// escapes, too short for memchr to pay.
const char* NextTwoByteStop(const char* at, const char* const end) {
    for (; end - at >= 8; at += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, at, sizeof eight);
        if constexpr (std::endian::native == std::endian::big)
            eight = __builtin_bswap64(eight);
        const std::uint64_t stops = ZeroBytes(eight ^ (0x1B * kLowBits)) |
                                    ZeroBytes(eight ^ (0x0D * kLowBits)) |
                                    ZeroBytes(eight ^ (0x0A * kLowBits));
        if (stops != 0)
            return at + std::countr_zero(stops) / 8;
    }
    while (at < end && *at != '\x1b' && *at != '\r' && *at != '\n')
        ++at;
    return at;
}

bool Graphic(unsigned char b) {
    return b >= 0x21 && b <= 0x7E;
}

} // namespace

std::string JisToEucJp(std::string_view jis, std::string_view broken) {
    // Every input byte gives at most two output bytes, or one replacement.
    std::string euc(std::max<std::size_t>(2, broken.size()) * jis.size(), '\0');
    char* out = euc.data();
    const auto put = [&out](std::string_view bytes) {
        std::memcpy(out, bytes.data(), bytes.size());
        out += bytes.size();
    };
    const auto* const text = reinterpret_cast<const unsigned char*>(jis.data());
    const std::size_t size = jis.size();
    Mode mode = Mode::OneByte;
    for (std::size_t i = 0; i < size;) {
        // The bulk of a text are runs: ASCII in one-byte mode, pairs in two-byte mode.
        if (mode == Mode::OneByte) {
            const std::size_t start = i;
            while (i < size && text[i] < 0x80 && text[i] != 0x1B)
                ++i;
            put(jis.substr(start, i - start));
            if (i == size)
                break;
        } else if (mode == Mode::TwoByte) {
            while (i + 1 < size && Graphic(text[i]) && Graphic(text[i + 1])) {
                *out++ = static_cast<char>(text[i] | 0x80);
                *out++ = static_cast<char>(text[i + 1] | 0x80);
                i += 2;
            }
            if (i == size)
                break;
        }
        const unsigned char b = text[i];
        if (b == 0x1B) {
            const std::string_view rest = jis.substr(i);
            if (rest.starts_with(kRevision)) {
                i += kRevision.size();
                continue;
            }
            bool known = false;
            for (const auto& shift : kShifts) {
                if (rest.starts_with(shift.bytes)) {
                    mode = shift.mode;
                    i += shift.bytes.size();
                    known = true;
                    break;
                }
            }
            if (!known) {
                put(broken);
                ++i;
            }
            continue;
        }
        if (b == '\r' || b == '\n')
            mode = Mode::OneByte;
        if (b >= 0x80) {
            put(broken);
            ++i;
        } else if (!Graphic(b) || mode == Mode::OneByte) {
            // Controls and blanks stand for themselves in every mode.
            *out++ = static_cast<char>(b);
            ++i;
        } else if (mode == Mode::Katakana) {
            if (b <= 0x5F) {
                *out++ = '\x8E';
                *out++ = static_cast<char>(b | 0x80);
            } else {
                put(broken);
            }
            ++i;
        } else if (i + 1 < size && Graphic(text[i + 1])) {
            if (mode == Mode::Supplementary)
                *out++ = '\x8F';
            *out++ = static_cast<char>(b | 0x80);
            *out++ = static_cast<char>(text[i + 1] | 0x80);
            i += 2;
        } else {
            put(broken);
            ++i;
        }
    }
    euc.resize(static_cast<std::size_t>(out - euc.data()));
    return euc;
}

bool PlainJis(std::string_view jis) {
    // One pass: memchr passes over one-byte text to the next escape, two-byte text is read eight
    // bytes at a time for its end or a line end.
    const char* at = jis.data();
    const char* const end = at + jis.size();
    bool twoByte = false;
    for (;;) {
        if (twoByte) {
            at = NextTwoByteStop(at, end);
        } else {
            at = static_cast<const char*>(std::memchr(at, '\x1b', std::size_t(end - at)));
            if (at == nullptr)
                at = end;
        }
        if (at == end)
            return true;
        if (*at != '\x1b' || end - at < 3)
            return false;
        if (at[1] == '(' && at[2] == 'B')
            twoByte = false;
        else if (at[1] == '$' && (at[2] == 'B' || at[2] == '@'))
            twoByte = true;
        else
            return false;
        at += 3;
    }
}
