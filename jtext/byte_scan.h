#pragma once
// Skipping the bytes that decide no encoding sixteen (or, without SSE2, eight) at a time: most
// mail text is ASCII, and detection looks at every byte until something decides.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rudiraru::scan {

inline constexpr std::uint64_t Ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t Highs = 0x8080808080808080ULL;

inline std::uint64_t Load(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Non-zero when some byte of the word is zero.
constexpr std::uint64_t AnyZero(std::uint64_t word) {
    return (word - Ones) & ~word & Highs;
}

// Non-zero when some byte of the word is below `limit` (at most 0x80). Exact as a yes or no: the
// lowest such byte is always flagged, and bytes of 0x80 and above never are.
constexpr std::uint64_t AnyBelow(std::uint64_t word, std::uint8_t limit) {
    return (word - Ones * limit) & ~word & Highs;
}

// How many leading bytes lie from 0x08 to 0x7F and are not ESC: bytes that decide no encoding.
inline std::size_t QuietRun(const unsigned char* bytes, std::size_t size) {
    constexpr unsigned char Esc = 0x1B;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i esc = _mm_set1_epi8(char(Esc));
    const __m128i control = _mm_set1_epi8(0x08);
    // Signed: bytes of 0x80 and above are negative and so count as "below 0x08" too.
    const auto loud = [&](__m128i v) {
        return _mm_or_si128(_mm_cmplt_epi8(v, control), _mm_cmpeq_epi8(v, esc));
    };
    while (i + 32 <= size) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16));
        if (_mm_movemask_epi8(_mm_or_si128(loud(a), loud(b))) != 0)
            break;
        i += 32;
    }
#endif
    constexpr std::uint64_t Escs = Ones * Esc;
    while (i + 8 <= size) {
        const std::uint64_t word = Load(bytes + i);
        if ((word & Highs) | AnyBelow(word, 0x08) | AnyZero(word ^ Escs))
            break;
        i += 8;
    }
    while (i < size && bytes[i] >= 0x08 && bytes[i] < 0x80 && bytes[i] != Esc)
        ++i;
    return i;
}

} // namespace rudiraru::scan
