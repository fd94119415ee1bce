#pragma once
// The encodings a Japanese text can be in. The numbers are fixed: callers pass them as the
// target of a conversion.

#include <cstddef>
#include <cstdint>

namespace rudiraru {

enum class KanjiCode : std::uint8_t {
    NoKanji = 0,   // no byte decided an encoding: empty text, plain ASCII
    NotText = 1,   // a byte below 0x08, or 0xFF
    Jis = 2,       // 7-bit JIS, ESC $ B met
    JisOld = 3,    // 7-bit JIS, the older ESC $ @ met
    Euc = 4,       // EUC-JP
    Sjis = 5,      // Shift-JIS
    EucOrSjis = 6, // valid both ways, not decided
};

// How many leading bytes are tested for control bytes before detection proper.
inline constexpr std::size_t ControlScanLimit = 512;

} // namespace rudiraru
