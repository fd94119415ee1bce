#pragma once
// Character rules: one JIS X 0208 character between its 7-bit JIS form and Shift-JIS, and the
// half-width katakana of JIS X 0201 widened to their JIS X 0208 characters. EUC-JP is the 7-bit
// form with the high bit set on both bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rudiraru {

struct BytePair {
    std::uint8_t first;
    std::uint8_t second;

    friend constexpr bool operator==(BytePair, BytePair) = default;
};

constexpr BytePair JisPairToSjis(std::uint8_t j1, std::uint8_t j2) {
    const std::uint8_t s1 = std::uint8_t(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
    std::uint8_t s2;
    if (j1 % 2 == 0)
        s2 = std::uint8_t(j2 + 0x7E);
    else
        s2 = std::uint8_t(j2 <= 0x5F ? j2 + 0x1F : j2 + 0x20);
    return {s1, s2};
}

constexpr BytePair SjisPairToJis(std::uint8_t s1, std::uint8_t s2) {
    std::uint8_t j1 = std::uint8_t((s1 - (s1 < 0xA0 ? 0x70 : 0xB0)) * 2);
    std::uint8_t j2;
    if (s2 < 0x9F) {
        j1 = std::uint8_t(j1 - 1);
        j2 = std::uint8_t(s2 <= 0x7F ? s2 - 0x1F : s2 - 0x20);
    } else {
        j2 = std::uint8_t(s2 - 0x7E);
    }
    return {j1, j2};
}

// The JIS X 0208 character of each half-width katakana byte 0xA1 to 0xDF, in order.
inline constexpr std::uint8_t FirstHalfKana = 0xA1;
inline constexpr std::uint8_t LastHalfKana = 0xDF;
inline constexpr std::array<BytePair, 63> HalfKanaTable = {{
    {0x21, 0x23}, {0x21, 0x56}, {0x21, 0x57}, {0x21, 0x22}, {0x21, 0x26}, {0x25, 0x72},
    {0x25, 0x21}, {0x25, 0x23}, {0x25, 0x25}, {0x25, 0x27}, {0x25, 0x29}, {0x25, 0x63},
    {0x25, 0x65}, {0x25, 0x67}, {0x25, 0x43}, {0x21, 0x3C}, {0x25, 0x22}, {0x25, 0x24},
    {0x25, 0x26}, {0x25, 0x28}, {0x25, 0x2A}, {0x25, 0x2B}, {0x25, 0x2D}, {0x25, 0x2F},
    {0x25, 0x31}, {0x25, 0x33}, {0x25, 0x35}, {0x25, 0x37}, {0x25, 0x39}, {0x25, 0x3B},
    {0x25, 0x3D}, {0x25, 0x3F}, {0x25, 0x41}, {0x25, 0x44}, {0x25, 0x46}, {0x25, 0x48},
    {0x25, 0x4A}, {0x25, 0x4B}, {0x25, 0x4C}, {0x25, 0x4D}, {0x25, 0x4E}, {0x25, 0x4F},
    {0x25, 0x52}, {0x25, 0x55}, {0x25, 0x58}, {0x25, 0x5B}, {0x25, 0x5E}, {0x25, 0x5F},
    {0x25, 0x60}, {0x25, 0x61}, {0x25, 0x62}, {0x25, 0x64}, {0x25, 0x66}, {0x25, 0x68},
    {0x25, 0x69}, {0x25, 0x6A}, {0x25, 0x6B}, {0x25, 0x6C}, {0x25, 0x6D}, {0x25, 0x6F},
    {0x25, 0x73}, {0x21, 0x2B}, {0x21, 0x2C},
}};

constexpr bool IsHalfKana(std::uint8_t byte) {
    return byte >= FirstHalfKana && byte <= LastHalfKana;
}

// JIS X 0208's own sign for a character that cannot be shown (〓).
inline constexpr BytePair GetaMark = {0x22, 0x2E};

// Where the katakana byte stands: after 0x8E in EUC-JP, alone in Shift-JIS.
enum class HalfKanaForm { Euc, Sjis };

// The character at `position` (0x8E in the EUC form, the katakana byte in the Shift-JIS form)
// as 7-bit JIS. A voiced or semi-voiced sound mark after it joins the kana where JIS X 0208 has
// the combined character; `position` moves past the kana and any mark it took. A byte that is no
// half-width katakana gives the geta mark and moves `position` past the byte before it in the
// EUC form (so a following ASCII byte is kept) or past itself in the Shift-JIS form.
BytePair HalfKanaToJis(std::string_view text, std::size_t& position, HalfKanaForm form);

} // namespace rudiraru
