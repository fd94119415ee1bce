/*
 * Checks HalfKanaToJis, which reads one half-width katakana at a position, returns its JIS X 0208
 * pair and moves the position past the bytes it took. Each case gives the bytes, the form
 * (Shift-JIS with bare bytes, or EUC-JP with an 0x8E before each byte), the expected pair and how
 * many bytes must be consumed. A following sound mark is joined only to kana that take it, so the
 * count of consumed bytes tells joining from not joining. A byte outside the kana range gives the
 * geta mark and consumes one byte. Each text is read from an ExactCopy, so any read past its end
 * is caught.
 */
#include "jtext/kanji_pairs.h"
#include "tests/jtext/byte_text.h"

#include <gtest/gtest.h>

namespace rudiraru {
namespace {

struct KanaCase {
    const char* name;
    std::string text; // the character starts at the first byte
    HalfKanaForm form;
    // expected is the bare JIS pair with no escapes around it, and consumed is where the position
    // must end.
    BytePair expected;
    std::size_t consumed;
};

TEST(HalfKanaToJis, WidensAndJoinsSoundMarks) {
    using enum HalfKanaForm;
    const KanaCase cases[] = {
        {"ｱ is ア", Bytes({0xB1}), Sjis, {0x25, 0x22}, 1},
        {"ｦ is ヲ", Bytes({0xA6}), Sjis, {0x25, 0x72}, 1},
        {"｡ is 。", Bytes({0xA1}), Sjis, {0x21, 0x23}, 1},
        {"ｰ is ー", Bytes({0xB0}), Sjis, {0x21, 0x3C}, 1},
        {"ﾞ alone is ゛", Bytes({0xDE}), Sjis, {0x21, 0x2B}, 1},
        {"ﾟ alone is ゜", Bytes({0xDF}), Sjis, {0x21, 0x2C}, 1},
        {"ﾝ is ン", Bytes({0xDD}), Sjis, {0x25, 0x73}, 1},
        {"ｳﾞ is ヴ", Bytes({0xB3, 0xDE}), Sjis, {0x25, 0x74}, 2},
        {"ｶﾞ is ガ", Bytes({0xB6, 0xDE}), Sjis, {0x25, 0x2C}, 2},
        {"ﾄﾞ is ド, last of the voiced run", Bytes({0xC4, 0xDE}), Sjis, {0x25, 0x49}, 2},
        {"ﾅ takes no ﾞ", Bytes({0xC5, 0xDE}), Sjis, {0x25, 0x4A}, 1},
        {"ﾊﾞ is バ", Bytes({0xCA, 0xDE}), Sjis, {0x25, 0x50}, 2},
        {"ﾎﾟ is ポ", Bytes({0xCE, 0xDF}), Sjis, {0x25, 0x5D}, 2},
        {"ｶ takes no ﾟ", Bytes({0xB6, 0xDF}), Sjis, {0x25, 0x2B}, 1},
        {"ｳ takes no ﾟ", Bytes({0xB3, 0xDF}), Sjis, {0x25, 0x26}, 1},
        {"ｱ takes no ﾞ", Bytes({0xB1, 0xDE}), Sjis, {0x25, 0x22}, 1},
        {"not a kana byte gives the geta mark", Bytes({0x41}), Sjis, {0x22, 0x2E}, 1},
        {"EUC ｱ", Bytes({0x8E, 0xB1}), Euc, {0x25, 0x22}, 2},
        {"EUC ｶﾞ", Bytes({0x8E, 0xB6, 0x8E, 0xDE}), Euc, {0x25, 0x2C}, 4},
        {"EUC ﾊﾟ", Bytes({0x8E, 0xCA, 0x8E, 0xDF}), Euc, {0x25, 0x51}, 4},
        {"EUC mark without its 0x8E is not taken", Bytes({0x8E, 0xB6, 0xDE}), Euc, {0x25, 0x2B}, 2},
        {"EUC mark cut by the end is not taken", Bytes({0x8E, 0xB6, 0x8E}), Euc, {0x25, 0x2B}, 2},
        {"EUC 0x8E at the end gives the geta mark", Bytes({0x8E}), Euc, {0x22, 0x2E}, 1},
        {"EUC 0x8E before ASCII keeps the ASCII", Bytes({0x8E, 'A'}), Euc, {0x22, 0x2E}, 1},
    };
    for (const auto& c : cases) {
        // position starts at 0 for every case, so after the call it equals the number of bytes
        // taken.
        const ExactCopy copy(c.text);
        std::size_t position = 0;
        EXPECT_EQ(HalfKanaToJis(copy.View(), position, c.form), c.expected) << c.name;
        EXPECT_EQ(position, c.consumed) << c.name;
    }
}

// Reading from position 2 skips 'x' and 'y'; ﾊ and ﾟ join, so position moves two bytes to 4 and
// 'z' is left unread.
TEST(HalfKanaToJis, StartsAtTheGivenPosition) {
    const std::string text = Bytes({'x', 'y', 0xCA, 0xDF, 'z'});
    std::size_t position = 2;
    EXPECT_EQ(HalfKanaToJis(text, position, HalfKanaForm::Sjis), (BytePair{0x25, 0x51}));
    EXPECT_EQ(position, 4u);
}

} // namespace
} // namespace rudiraru
