#pragma once
// The common stretches of Japanese mail text handled sixteen bytes at a time: plain text copied,
// kanji pairs converted to Shift-JIS eight at a time. Each step looks at the sixteen bytes at
// `in` (the caller makes sure they are there, and that `out` has room for sixteen), writes all
// sixteen, and returns how many leading bytes it handled; the caller moves on by that much, so
// the rest is written again. It returns 0 when the first byte is not its business; the caller
// then takes one character the slow way. A pair stretch is taken only where every byte is a
// plain pair byte, so pairs stay aligned exactly as the slow way pairs them. Without SSE2 every
// step returns 0.

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rudiraru::wide {

inline constexpr std::size_t Width = 16;

#if defined(__SSE2__)

namespace detail {

inline __m128i Load(const unsigned char* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}

inline void Store(unsigned char* out, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// How many leading lanes are set in a byte mask.
inline std::size_t LeadingSet(__m128i mask) {
    return std::size_t(std::countr_zero(unsigned(~_mm_movemask_epi8(mask))));
}

// JisPairToSjis on eight pairs, in 16-bit lanes: j1 in the low byte, j2 in the high byte.
inline __m128i JisPairsToSjis(__m128i pairs) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i j1 = _mm_and_si128(pairs, lowByte);
    const __m128i j2 = _mm_srli_epi16(pairs, 8);
    // s1 = ((j1 + 1) >> 1) + (0x70, or 0xB0 above row 0x5E)
    const __m128i upperRows = _mm_cmpgt_epi16(j1, _mm_set1_epi16(0x5E));
    const __m128i s1 = _mm_add_epi16(
        _mm_srli_epi16(_mm_add_epi16(j1, _mm_set1_epi16(1)), 1),
        _mm_add_epi16(_mm_set1_epi16(0x70), _mm_and_si128(upperRows, _mm_set1_epi16(0x40))));
    // s2 = j2 + 0x7E for even j1; for odd j1, j2 + 0x1F, or + 0x20 above 0x5F
    const __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(j1, _mm_set1_epi16(1)), _mm_set1_epi16(1));
    const __m128i above5F = _mm_cmpgt_epi16(j2, _mm_set1_epi16(0x5F)); // all ones: -1
    const __m128i oddStep = _mm_sub_epi16(_mm_set1_epi16(0x1F), above5F);
    const __m128i step =
        _mm_or_si128(_mm_and_si128(odd, oddStep), _mm_andnot_si128(odd, _mm_set1_epi16(0x7E)));
    const __m128i s2 = _mm_add_epi16(j2, step);
    return _mm_or_si128(_mm_and_si128(s1, lowByte), _mm_slli_epi16(s2, 8));
}

} // namespace detail

// Bytes up to the next ESC, copied.
inline std::size_t CopyUntilEsc(const unsigned char* in, unsigned char* out) {
    const __m128i bytes = detail::Load(in);
    detail::Store(out, bytes);
    const __m128i notEsc =
        _mm_xor_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x1B)), _mm_set1_epi8(char(0xFF)));
    return detail::LeadingSet(notEsc);
}

// Bytes below 0x80, copied.
inline std::size_t CopyAscii(const unsigned char* in, unsigned char* out) {
    const __m128i bytes = detail::Load(in);
    detail::Store(out, bytes);
    return detail::LeadingSet(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1)));
}

// 7-bit JIS pairs (bytes 0x21 to 0x7F) to Shift-JIS.
inline std::size_t JisPairsToSjis(const unsigned char* in, unsigned char* out) {
    const __m128i bytes = detail::Load(in);
    detail::Store(out, detail::JisPairsToSjis(bytes));
    // Signed compare: bytes of 0x80 and above are negative and end the stretch too.
    return detail::LeadingSet(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x20))) & ~std::size_t(1);
}

// EUC-JP pairs (bytes 0xA1 to 0xFE) to Shift-JIS.
inline std::size_t EucPairsToSjis(const unsigned char* in, unsigned char* out) {
    const __m128i bytes = detail::Load(in);
    detail::Store(out, detail::JisPairsToSjis(_mm_and_si128(bytes, _mm_set1_epi8(0x7F))));
    const __m128i low = _mm_set1_epi8(char(0xA1));
    const __m128i high = _mm_set1_epi8(char(0xFE));
    const __m128i inRange = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, low), bytes),
                                          _mm_cmpeq_epi8(_mm_min_epu8(bytes, high), bytes));
    return detail::LeadingSet(inRange) & ~std::size_t(1);
}

#else

inline std::size_t CopyUntilEsc(const unsigned char*, unsigned char*) {
    return 0;
}
inline std::size_t CopyAscii(const unsigned char*, unsigned char*) {
    return 0;
}
inline std::size_t JisPairsToSjis(const unsigned char*, unsigned char*) {
    return 0;
}
inline std::size_t EucPairsToSjis(const unsigned char*, unsigned char*) {
    return 0;
}

#endif

} // namespace rudiraru::wide
