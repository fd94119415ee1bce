#include "nkf32/utf8_validity.h"

#include <cstdint>
#include <cstring>

namespace {

using Byte = unsigned char;

bool Between(Byte b, Byte low, Byte high) {
    return b >= low && b <= high;
}

// The length of the character a lead byte starts, and the range of its second byte; 0 when the
// byte starts no character.
struct Lead {
    std::size_t length;
    Byte low;
    Byte high;
};

Lead LeadOf(Byte b) {
    if (b < 0x80)
        return {1, 0, 0};
    if (Between(b, 0xC2, 0xDF))
        return {2, 0x80, 0xBF};
    if (Between(b, 0xE0, 0xEF))
        return {3, Byte(b == 0xE0 ? 0xA0 : 0x80), Byte(b == 0xED ? 0x9F : 0xBF)};
    if (Between(b, 0xF0, 0xF4))
        return {4, Byte(b == 0xF0 ? 0x90 : 0x80), Byte(b == 0xF4 ? 0x8F : 0xBF)};
    return {0, 0, 0};
}

// How many bytes from the lead byte on are right for the character (at most its length).
std::size_t MatchingBytes(std::string_view text, std::size_t at, const Lead& lead) {
    std::size_t k = 1;
    while (k < lead.length && at + k < text.size() &&
           Between(static_cast<Byte>(text[at + k]), k == 1 ? lead.low : Byte(0x80),
                   k == 1 ? lead.high : Byte(0xBF)))
        ++k;
    return k;
}

// Whether a three-byte character starts at `p`, with `end - p` >= 3: the common case of Japanese
// text, checked without the general path.
bool ThreeByteCharacter(const Byte* p) {
    const Byte b = p[0];
    return (b & 0xF0) == 0xE0 && ((p[1] | p[2] << 8) & 0xC0C0) == 0x8080 &&
           (b != 0xE0 || p[1] >= 0xA0) && (b != 0xED || p[1] <= 0x9F);
}

} // namespace

std::size_t ValidUtf8Prefix(std::string_view text) {
    const auto* const begin = reinterpret_cast<const Byte*>(text.data());
    const Byte* const end = begin + text.size();
    const Byte* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            // Mail is mostly ASCII: eight bytes at a time while no high bit is set.
            ++p;
            std::uint64_t word;
            while (end - p >= 8 &&
                   (std::memcpy(&word, p, sizeof word), (word & 0x8080808080808080ULL) == 0))
                p += 8;
            continue;
        }
        if ((*p & 0xF0) == 0xE0) {
            // A run of three-byte characters, the body of Japanese text, in one loop; a lead
            // byte it stops at goes the general way below.
            const Byte* const run = p;
            while (end - p >= 3 && ThreeByteCharacter(p))
                p += 3;
            if (p != run)
                continue;
        }
        const auto at = static_cast<std::size_t>(p - begin);
        const Lead lead = LeadOf(*p);
        if (lead.length == 0 || MatchingBytes(text, at, lead) != lead.length)
            return at;
        p += lead.length;
    }
    return text.size();
}

bool CutUtf8Character(std::string_view tail) {
    if (tail.empty())
        return false;
    const Lead lead = LeadOf(static_cast<Byte>(tail[0]));
    return lead.length > tail.size() && MatchingBytes(tail, 0, lead) == tail.size();
}
