/*
 * Re-codes EUC-JP as Shift-JIS one character at a time. ASCII is copied, 8E pairs become their one
 * byte, two-byte characters are shifted arithmetically, and anything else becomes kRefused (FF).
 */
#include "nkf32/euc_to_shift_jis.h"

namespace {

bool EucByte(unsigned char b) {
    return b >= 0xA1 && b <= 0xFE;
}

constexpr char kRefused = '\xFF';

} // namespace

std::string EucJpToShiftJis(std::string_view euc) {
    std::string sjis;
    sjis.reserve(euc.size());
    const auto* const text = reinterpret_cast<const unsigned char*>(euc.data());
    const std::size_t size = euc.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = text[i];
        if (b < 0x80) {
            sjis += static_cast<char>(b);
            ++i;
        } else if (b == 0x8E && i + 1 < size && text[i + 1] >= 0xA1 && text[i + 1] <= 0xDF) {
            sjis += static_cast<char>(text[i + 1]);
            i += 2;
        } else if (EucByte(b) && i + 1 < size && EucByte(text[i + 1])) {
            // JIS row and cell (0x21 to 0x7E) to the Shift-JIS pair.
            const unsigned row = b & 0x7F;
            const unsigned cell = text[i + 1] & 0x7F;
            // Example: A1 A1 is row 0x21, cell 0x21. The odd row gives lead 0x11 + 0x70 = 0x81 and
            // trail 0x21 + 0x1F = 0x40, so the output is 81 40.
            const unsigned lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
            const unsigned trail =
                (row & 1) != 0 ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
            sjis += static_cast<char>(lead);
            sjis += static_cast<char>(trail);
            i += 2;
        } else {
            // 8F and its two bytes, or a byte that starts nothing.
            sjis += kRefused;
            // When two bytes follow an 8F, it skips itself and those two bytes without checking
            // them, and gives a single FF for all three.
            i += b == 0x8F && i + 2 < size ? 3 : 1;
        }
    }
    return sjis;
}
