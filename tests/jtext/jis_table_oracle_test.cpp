// Every character of JIS X 0208 through the pair rules, checked against glibc's iconv.

#include "jtext/kanji_convert.h"
#include "jtext/kanji_pairs.h"
#include "tests/jtext/byte_text.h"
#include "tests/jtext/iconv_oracle.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>

namespace rudiraru {
using namespace std::string_literals;

namespace {

// JIS X 0208 holds 6879 characters in its 94 rows; glibc maps them all.
constexpr int JisX0208Characters = 6879;

std::string Jis(int j1, int j2) {
    return "\x1B$B"s + Bytes({j1, j2}) + "\x1B(B";
}

std::string Euc(int j1, int j2) {
    return Bytes({j1 | 0x80, j2 | 0x80});
}

class JisX0208ThroughIconv : public testing::TestWithParam<const char*> {};

// SHIFT_JIS is JIS X 0208 arithmetic; CP932, the display's code page, adds only its own rows
// and so agrees on every JIS X 0208 character.
TEST_P(JisX0208ThroughIconv, PairRulesAgreeWithIconv) {
    Iconv fromJis("ISO-2022-JP", GetParam());
    Iconv fromEuc("EUC-JP", GetParam());
    ASSERT_TRUE(fromJis.Ready() && fromEuc.Ready());
    int mapped = 0;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            const auto expected = fromJis(Jis(j1, j2));
            if (!expected)
                continue;
            ++mapped;
            EXPECT_EQ(JisToSjis(Jis(j1, j2)), *expected) << std::hex << j1 << ' ' << j2;
            EXPECT_EQ(fromEuc(Euc(j1, j2)), expected) << std::hex << j1 << ' ' << j2;
            EXPECT_EQ(EucToSjis(Euc(j1, j2)), *expected) << std::hex << j1 << ' ' << j2;
        }
    }
    EXPECT_EQ(mapped, JisX0208Characters);
}

INSTANTIATE_TEST_SUITE_P(Iconv, JisX0208ThroughIconv, testing::Values("SHIFT_JIS", "CP932"));

TEST(JisTable, ShiftJisToEucAgreesWithIconv) {
    Iconv toEuc("SHIFT_JIS", "EUC-JP");
    ASSERT_TRUE(toEuc.Ready());
    int mapped = 0;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            const BytePair sjis = JisPairToSjis(std::uint8_t(j1), std::uint8_t(j2));
            const std::string text = Bytes({sjis.first, sjis.second});
            const auto expected = toEuc(text);
            if (!expected)
                continue;
            ++mapped;
            EXPECT_EQ(SjisToEuc(text), *expected) << std::hex << j1 << ' ' << j2;
        }
    }
    EXPECT_EQ(mapped, JisX0208Characters);
}

TEST(JisTable, ShiftJisThroughJisComesBackUnchanged) {
    // All first bytes of the 94 rows, all second bytes: the arithmetic must be a bijection.
    const auto firstBytes = {std::pair{0x81, 0x9F}, std::pair{0xE0, 0xEF}};
    const auto secondBytes = {std::pair{0x40, 0x7E}, std::pair{0x80, 0xFC}};
    int pairs = 0;
    for (auto [low1, high1] : firstBytes)
        for (int s1 = low1; s1 <= high1; ++s1)
            for (auto [low2, high2] : secondBytes)
                for (int s2 = low2; s2 <= high2; ++s2) {
                    const std::string text = Bytes({s1, s2});
                    const std::string jis = SjisToJis(text);
                    ASSERT_EQ(jis.size(), 8u);
                    for (char byte : jis.substr(3, 2))
                        EXPECT_TRUE(byte >= 0x21 && byte <= 0x7E) << std::hex << s1 << ' ' << s2;
                    EXPECT_EQ(JisToSjis(jis), text) << std::hex << s1 << ' ' << s2;
                    ++pairs;
                }
    EXPECT_EQ(pairs, 94 * 94);
}

TEST(JisTable, HalfKanaTableAgreesWithIconv) {
    // ISO-2022-JP has no half-width katakana; glibc's transliteration tables of the C.UTF-8
    // locale widen them (all but the two sound marks, which have no compatibility mapping).
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    Iconv toUtf8("SHIFT_JIS", "UTF-8");
    Iconv toJis("UTF-8", "ISO-2022-JP//TRANSLIT");
    ASSERT_TRUE(toUtf8.Ready() && toJis.Ready());
    for (int kana = 0xA1; kana <= 0xDD; ++kana) {
        const auto utf8 = toUtf8(Bytes({kana}));
        ASSERT_TRUE(utf8);
        const auto jis = toJis(*utf8);
        ASSERT_TRUE(jis);
        const BytePair pair = HalfKanaTable[std::size_t(kana - 0xA1)];
        EXPECT_EQ(*jis, Jis(pair.first, pair.second)) << std::hex << kana;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(JisTable, JoinedSoundMarksGiveTheVoicedCharacters) {
    // In Unicode as in JIS X 0208 the voiced katakana follow their plain ones, so iconv tells
    // what each joined character is: the plain one plus one (ﾞ) or two (ﾟ), and ヴ for ｳﾞ.
    Iconv toUcs4("ISO-2022-JP", "UCS-4BE");
    ASSERT_TRUE(toUcs4.Ready());
    const auto codePoint = [&](BytePair jis) {
        const auto ucs4 = toUcs4(Jis(jis.first, jis.second));
        EXPECT_TRUE(ucs4 && ucs4->size() == 4);
        std::uint32_t value = 0;
        for (char c : ucs4.value_or("????"))
            value = value << 8 | std::uint8_t(c);
        return value;
    };
    int joins = 0;
    for (int kana = 0xA1; kana <= 0xDD; ++kana) {
        for (int mark : {0xDE, 0xDF}) {
            const std::string text = Bytes({kana, mark});
            std::size_t position = 0;
            const BytePair joined = HalfKanaToJis(text, position, HalfKanaForm::Sjis);
            if (position == 1)
                continue;
            ++joins;
            const std::uint32_t plain = codePoint(HalfKanaTable[std::size_t(kana - 0xA1)]);
            const std::uint32_t expected = kana == 0xB3 ? 0x30F4 : plain + (mark == 0xDE ? 1 : 2);
            EXPECT_EQ(codePoint(joined), expected) << std::hex << kana << ' ' << mark;
        }
    }
    // ｳ, ｶ to ﾄ and ﾊ to ﾎ take ﾞ; ﾊ to ﾎ take ﾟ; no other kana has a joined character.
    EXPECT_EQ(joins, 1 + 15 + 5 + 5);
}

} // namespace
} // namespace rudiraru
