#pragma once
// Skipping runs of plain bytes eight at a time. Most mail text is ASCII, and looking at one byte
// per step leaves the converters far slower than they need to be.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Non-zero when some byte of a word without high bits is below `limit` (at most 0x80).
constexpr std::uint64_t AnyBelow(std::uint64_t word, std::uint8_t limit) {
    return (word - Ones * limit) & ~word & Highs;
}

// How many leading bytes are below 0x80.
inline std::size_t AsciiRun(const unsigned char* bytes, std::size_t size) {
    std::size_t i = 0;
    while (i + 8 <= size && (Load(bytes + i) & Highs) == 0)
        i += 8;
    while (i < size && bytes[i] < 0x80)
        ++i;
    return i;
}

} // namespace rudiraru::scan
