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

} // namespace

std::size_t ValidUtf8Prefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Mail is mostly ASCII: eight bytes at a time while no high bit is set.
        while (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i == text.size())
            break;
        const Lead lead = LeadOf(static_cast<Byte>(text[i]));
        if (lead.length == 0 || MatchingBytes(text, i, lead) != lead.length)
            return i;
        i += lead.length;
    }
    return i;
}

bool CutUtf8Character(std::string_view tail) {
    if (tail.empty())
        return false;
    const Lead lead = LeadOf(static_cast<Byte>(tail[0]));
    return lead.length > tail.size() && MatchingBytes(tail, 0, lead) == tail.size();
}
