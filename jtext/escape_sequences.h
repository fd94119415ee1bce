#pragma once
// The escape sequences of 7-bit JIS as this unit reads and writes them.

#include <string_view>

namespace rudiraru {

inline constexpr unsigned char Esc = 0x1B;

// Written to enter two-byte mode (JIS X 0208) and to leave it (JIS X 0201 Roman).
inline constexpr std::string_view EnterTwoByte = "\x1B$B";
inline constexpr std::string_view LeaveTwoByte = "\x1B(J";

// Every ESC read starts a three-byte sequence that acts by its second byte alone, so ESC $ @,
// ESC ( B and ESC ( I are understood as well as the two above.
constexpr bool TwoByteModeAfter(unsigned char second, bool twoByte) {
    if (second == '$')
        return true;
    if (second == '(')
        return false;
    return twoByte;
}

inline constexpr std::size_t EscapeLength = 3;

} // namespace rudiraru
