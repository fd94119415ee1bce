#pragma once
// JisPairToSjis as table look-ups for the whole-text conversions. In real text the parity of the
// first byte and the range of the second are random, and the branches of the arithmetic cost
// more than the rest of the conversion together.

#include "jtext/kanji_pairs.h"

#include <array>
#include <cstdint>

namespace rudiraru {

struct JisToSjisTables {
    std::array<std::uint8_t, 256> first;                 // by j1
    std::array<std::array<std::uint8_t, 256>, 2> second; // by the parity of j1, then j2

    BytePair operator()(std::uint8_t j1, std::uint8_t j2) const {
        return {first[j1], second[j1 & 1][j2]};
    }
};

constexpr JisToSjisTables MakeJisToSjisTables() {
    JisToSjisTables tables{};
    for (int byte = 0; byte < 256; ++byte) {
        tables.first[byte] = JisPairToSjis(std::uint8_t(byte), 0x21).first;
        tables.second[0][byte] = JisPairToSjis(0x22, std::uint8_t(byte)).second;
        tables.second[1][byte] = JisPairToSjis(0x21, std::uint8_t(byte)).second;
    }
    return tables;
}

inline constexpr JisToSjisTables JisToSjisTable = MakeJisToSjisTables();

} // namespace rudiraru
