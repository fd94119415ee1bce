// Long texts go through the sixteen-bytes-at-a-time paths, which short texts never reach. They
// must give what the byte-by-byte rules give, checked here against iconv for well-formed text and
// against a plain restatement of the rules for text of every kind.

#include "jtext/kanji_convert.h"
#include "jtext/kanji_pairs.h"
#include "tests/jtext/byte_text.h"
#include "tests/jtext/iconv_oracle.h"

#include <gtest/gtest.h>

#include <random>

namespace rudiraru {
namespace {

// The byte-by-byte rules of EucToSjis and JisToSjis, with no shortcut.
std::string EucToSjisByteByByte(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto x = std::uint8_t(text[i]);
        if (x <= 0x80 || x == 0xFF) {
            out += char(x);
            ++i;
        } else if (x == 0x8E) {
            if (i + 1 < text.size())
                out += text[i + 1];
            i += 2;
        } else if (i + 1 < text.size() && std::uint8_t(text[i + 1]) >= 0x21) {
            const BytePair s = JisPairToSjis(x & 0x7F, std::uint8_t(text[i + 1]) & 0x7F);
            out += {char(s.first), char(s.second)};
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

std::string JisToSjisByteByByte(std::string_view text) {
    std::string out;
    bool twoByte = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto x = std::uint8_t(text[i]);
        if (x == 0x1B) {
            if (i + 1 < text.size() && (text[i + 1] == '$' || text[i + 1] == '('))
                twoByte = text[i + 1] == '$';
            i += 3;
        } else if (!twoByte || x < 0x21) {
            out += char(x);
            ++i;
        } else if (i + 1 < text.size() && std::uint8_t(text[i + 1]) >= 0x21) {
            const BytePair s = JisPairToSjis(x, std::uint8_t(text[i + 1]));
            out += {char(s.first), char(s.second)};
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

// Every JIS X 0208 character in EUC-JP, with ASCII words of odd and even length between them
// every few characters, so runs start at every offset of a sixteen-byte block.
std::string EucOfTheWholeTable() {
    Iconv toEuc("ISO-2022-JP", "EUC-JP");
    const char* words[] = {"a", "Re: ", "abc", "\r\n", "POP3 ", "x"};
    std::string text;
    int count = 0;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1)
        for (int j2 = 0x21; j2 <= 0x7E; ++j2)
            if (toEuc("\x1B$B" + Bytes({j1, j2}))) {
                text += Bytes({j1 | 0x80, j2 | 0x80});
                if (++count % 7 == 0)
                    text += words[count / 7 % 6];
            }
    return text;
}

TEST(LongText, WholeTableAgreesWithIconv) {
    const std::string euc = EucOfTheWholeTable();
    const std::string jis = EucToJis(euc);
    Iconv fromEuc("EUC-JP", "CP932");
    Iconv fromJis("ISO-2022-JP", "CP932");
    ASSERT_TRUE(fromEuc.Ready() && fromJis.Ready());
    const auto expected = fromEuc(euc);
    ASSERT_TRUE(expected);
    EXPECT_EQ(EucToSjis(euc), *expected);
    EXPECT_EQ(fromJis(jis), expected);
    EXPECT_EQ(JisToSjis(jis), *expected);
    EXPECT_EQ(ConvertKanjiCode(euc, KanjiCode::Sjis), *expected);
    EXPECT_EQ(ConvertKanjiCode(jis, KanjiCode::Sjis), *expected);
}

TEST(LongText, AnyMixAgreesWithTheByteByByteRules) {
    // Pieces that each path must hand over to the others correctly: kanji, ASCII, half-width
    // katakana, escape sequences, line ends, broken pairs and bytes no rule expects.
    const std::vector<std::string> pieces = {Bytes({0xB0, 0xA1}),
                                             Bytes({0xF4, 0xA1}),
                                             Bytes({0xA4, 0xA2}),
                                             "a",
                                             "bc",
                                             "\r\n",
                                             Bytes({0x8E, 0xB1}),
                                             Bytes({0x8E}),
                                             Bytes({0x80}),
                                             Bytes({0xFF}),
                                             Bytes({0xB0}),
                                             "\x1B$B",
                                             "\x1B(B",
                                             "\x1B(J",
                                             "\x1B",
                                             "0!",
                                             "$\"",
                                             "~",
                                             " ",
                                             Bytes({0x9F, 0x41})};
    std::mt19937 random(4711);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> kanjiHeavy(0, 3);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        while (text.size() < std::size_t(round % 200))
            text += kanjiHeavy(random) ? pieces[pick(random) % 3] : pieces[pick(random)];
        const ExactCopy copy(text);
        ASSERT_EQ(EucToSjis(copy.View()), EucToSjisByteByByte(text)) << "round " << round;
        ASSERT_EQ(JisToSjis(copy.View()), JisToSjisByteByByte(text)) << "round " << round;
    }
}

} // namespace
} // namespace rudiraru
