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

namespace detail {

// A 16-bit mask, one bit per byte, as a vector with 0xFF in the bytes whose bit is set.
inline __m128i ExpandMask(unsigned mask) {
    const __m128i spread = _mm_set_epi64x((long long)((mask >> 8 & 0xFF) * 0x0101010101010101ULL),
                                          (long long)((mask & 0xFF) * 0x0101010101010101ULL));
    const __m128i bits = _mm_set1_epi64x(0x8040201008040201LL);
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

} // namespace detail

// EUC-JP text of ASCII and kanji mixed, sixteen bytes at a time (fifteen when the last is a first
// byte, so that no pair is split). Returns 0 for a block with anything else in it (half-width
// katakana, 0x80, 0xFF, a first byte without a second byte of 0xA1 or above).
inline std::size_t EucTextToSjis(const unsigned char* in, unsigned char* out) {
    using namespace detail;
    const __m128i bytes = Load(in);
    const __m128i low = _mm_set1_epi8(char(0xA1));
    const __m128i high = _mm_set1_epi8(char(0xFE));
    const __m128i pairByte = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, low), bytes),
                                           _mm_cmpeq_epi8(_mm_min_epu8(bytes, high), bytes));
    const unsigned ascii = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1))));
    const unsigned pairs = unsigned(_mm_movemask_epi8(pairByte));
    if ((ascii | pairs) != 0xFFFF)
        return 0;
    // First bytes lie at an even distance from the start of their run of pair bytes. Adding a
    // run's start bit carries through the run and clears it, which picks out the runs that start
    // at an even position.
    constexpr unsigned Even = 0x5555;
    const unsigned starts = pairs & ~(pairs << 1);
    const unsigned evenRuns = pairs & ~(pairs + (starts & Even));
    const unsigned firsts = (evenRuns & Even) | (pairs & ~evenRuns & ~Even);
    const unsigned seconds = pairs & ~firsts;
    // A first byte followed by an ASCII byte inside the block: the slow way pairs them.
    if ((firsts & ~(pairs >> 1) & 0x7FFF) != 0)
        return 0;

    const __m128i jis = _mm_and_si128(bytes, _mm_set1_epi8(0x7F));
    const __m128i before = _mm_slli_si128(jis, 1); // each byte's predecessor
    // s1 = ((j1 + 1) >> 1) + (0x70, or 0xB0 above row 0x5E)
    const __m128i upperRows = _mm_cmpgt_epi8(jis, _mm_set1_epi8(0x5E));
    const __m128i s1 =
        _mm_add_epi8(_mm_avg_epu8(jis, _mm_setzero_si128()),
                     Select(upperRows, _mm_set1_epi8(char(0xB0)), _mm_set1_epi8(0x70)));
    // s2 = j2 + 0x7E after an even j1; after an odd one j2 + 0x1F, or + 0x20 above 0x5F
    const __m128i one = _mm_set1_epi8(1);
    const __m128i oddBefore = _mm_cmpeq_epi8(_mm_and_si128(before, one), one);
    const __m128i above5F = _mm_cmpgt_epi8(jis, _mm_set1_epi8(0x5F));
    const __m128i oddStep = _mm_sub_epi8(_mm_set1_epi8(0x1F), above5F); // all ones: -1
    const __m128i s2 = _mm_add_epi8(jis, Select(oddBefore, oddStep, _mm_set1_epi8(0x7E)));

    Store(out, Select(ExpandMask(firsts), s1, Select(ExpandMask(seconds), s2, bytes)));
    return 16 - (firsts >> 15);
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
inline std::size_t EucTextToSjis(const unsigned char*, unsigned char*) {
    return 0;
}

#endif

} // namespace rudiraru::wide
