/*
 * Checks the five direct conversions among 7-bit JIS, Shift-JIS and EUC-JP, and the
 * ConvertKanjiCode dispatcher. Each input is read from a heap copy of exactly its size. The cases
 * are tables of function, input and expected output, fed through one loop. They cover well-formed
 * text, the widening of half-width katakana on the way to JIS, broken or cut text, the choice made
 * from detection, and round trips. Output toward JIS closes every two-byte run with ESC ( J.
 */
#include "jtext/kanji_convert.h"
#include "tests/jtext/byte_text.h"

#include <gtest/gtest.h>

namespace rudiraru {
using namespace std::string_literals;

namespace {

using Conversion = std::string (*)(std::string_view);

struct ConversionCase {
    const char* name;
    Conversion convert;
    std::string text;
    std::string expected;
};

// The ExactCopy temporary lives to the end of the full expression, so the view stays valid while
// convert reads it.
void ExpectAll(const std::vector<ConversionCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(ExactCopy(c.text).View()), c.expected) << c.name;
}

// All three constants hold the same character, so expectations can be built by joining them.
const std::string Kanji = "\x1B$B0!\x1B(B";        // 亜 in 7-bit JIS
const std::string SjisKanji = Bytes({0x88, 0x9F}); // 亜 in Shift-JIS
const std::string EucKanji = Bytes({0xB0, 0xA1});  // 亜 in EUC-JP

TEST(KanjiConversions, ConvertWellFormedText) {
    ExpectAll({
        {"JIS kanji to Shift-JIS", JisToSjis, Kanji, SjisKanji},
        {"JIS with text around", JisToSjis, "a "s + Kanji + " b", "a "s + SjisKanji + " b"},
        {"JIS escape right after escape", JisToSjis, "\x1B(B\x1B$B0!", SjisKanji},
        {"JIS older escape and ESC ( I act by their second byte", JisToSjis, "\x1B$@0!\x1B(Ix",
         SjisKanji + "x"},
        {"JIS to EUC keeps line ends unmasked", JisToEuc, "\x1B$B0!\r\n0!\x1B(Bz",
         EucKanji + "\r\n"s + EucKanji + "z"},
        {"EUC to Shift-JIS by pairs", EucToSjis, Bytes({0xB0, 0xA1, 0xF4, 0xA1}),
         Bytes({0x88, 0x9F, 0xEA, 0x9F})},
        {"EUC half kana stays one byte", EucToSjis, Bytes({0x8E, 0xB1, 'a'}), Bytes({0xB1, 'a'})},
        {"EUC 0x80 and 0xFF are copied", EucToSjis, Bytes({0x80, 0xFF}), Bytes({0x80, 0xFF})},
        {"Shift-JIS to EUC", SjisToEuc, "x"s + SjisKanji, "x"s + EucKanji},
        {"Shift-JIS half kana gets 0x8E", SjisToEuc, Bytes({0xB1}), Bytes({0x8E, 0xB1})},
        {"EUC to JIS", EucToJis, "a"s + EucKanji + "b", "a\x1B$B0!\x1B(Jb"},
        {"Shift-JIS to JIS", SjisToJis, SjisKanji + SjisKanji, "\x1B$B0!0!\x1B(J"},
        {"line break inside kanji leaves and re-enters two-byte mode", SjisToJis,
         SjisKanji + "\r\n"s + SjisKanji, "\x1B$B0!\x1B(J\r\n\x1B$B0!\x1B(J"},
        {"EUC line break too", EucToJis, EucKanji + "\n"s + EucKanji,
         "\x1B$B0!\x1B(J\n\x1B$B0!\x1B(J"},
        {"run open at the end is closed", SjisToJis, SjisKanji, "\x1B$B0!\x1B(J"},
    });
}

// Half-width katakana become JIS X 0208 characters inside the two-byte run. A sound mark joins
// only where a voiced character exists; otherwise it stays a character of its own. Kana next to
// kanji share one run.
TEST(KanjiConversions, WidenHalfWidthKatakanaOnTheWayToJis) {
    ExpectAll({
        {"ｶﾞ joins into ガ", SjisToJis, Bytes({0xB6, 0xDE}), "\x1B$B%,\x1B(J"},
        {"ﾊﾟ joins into パ", SjisToJis, Bytes({0xCA, 0xDF}), "\x1B$B%Q\x1B(J"},
        {"ｳﾞ joins into ヴ", SjisToJis, Bytes({0xB3, 0xDE}), "\x1B$B%t\x1B(J"},
        {"ｱ and a lone ﾟ stay two characters", SjisToJis, Bytes({0xB1, 0xDF}), "\x1B$B%\"!,\x1B(J"},
        {"EUC ｶﾞ joins too", EucToJis, Bytes({0x8E, 0xB6, 0x8E, 0xDE}), "\x1B$B%,\x1B(J"},
        {"kana beside kanji share one run", SjisToJis, Bytes({0xB1}) + SjisKanji,
         "\x1B$B%\"0!\x1B(J"},
    });
}

// Broken input is carried, not rejected. A lead byte with no partner is dropped, whether it is cut
// off by the end, a line break or an escape. A cut escape is dropped. Toward JIS, no run opens
// unless a whole character is there.
TEST(KanjiConversions, CarryBrokenTextWithoutReadingPastIt) {
    ExpectAll({
        {"JIS: a first byte at the end is dropped", JisToSjis, "\x1B$B0!0", SjisKanji},
        {"JIS: escape cut after ESC", JisToSjis, "ab\x1B", "ab"},
        {"JIS: escape cut after ESC $", JisToSjis, "ab\x1B$", "ab"},
        {"JIS to EUC: escape cut after ESC $", JisToEuc, "ab\x1B$", "ab"},
        {"JIS: a line break in an unclosed run stays a line break", JisToSjis, "\x1B$B0!\r\n0!",
         SjisKanji + "\r\n"s + SjisKanji},
        {"JIS: a first byte before an escape is dropped, the escape read", JisToSjis,
         "\x1B$B0!0\x1B(Bok", SjisKanji + "ok"},
        {"JIS: a blank in two-byte mode is copied", JisToSjis, "\x1B$B \x1B(B", " "},
        {"EUC: a first byte at the end is dropped", EucToSjis, "a"s + Bytes({0xB0}), "a"},
        {"EUC: 0x8E at the end is dropped", EucToSjis, "a"s + Bytes({0x8E}), "a"},
        {"EUC: a first byte before a line break is dropped", EucToSjis, Bytes({0xB0, '\n'}), "\n"},
        {"Shift-JIS: a first byte at the end is dropped", SjisToEuc, "a"s + Bytes({0x88}), "a"},
        {"EUC to JIS: a first byte at the end opens no run", EucToJis, "a"s + Bytes({0xB0}), "a"},
        {"EUC to JIS: 0x8E at the end opens no run", EucToJis, "a"s + Bytes({0x8E}), "a"},
        {"EUC to JIS: 0x8E before a non-kana byte is the geta mark, the byte kept", EucToJis,
         Bytes({0x8E, 'A'}), "\x1B$B\".\x1B(JA"},
        {"EUC to JIS: 0x8E before a line break is dropped", EucToJis, Bytes({0x8E, '\r', '\n'}),
         "\r\n"},
        {"Shift-JIS to JIS: a first byte at the end opens no run", SjisToJis,
         SjisKanji + Bytes({0x88}), "\x1B$B0!\x1B(J"},
        {"EUC ｶ with a cut mark is not joined", EucToJis, Bytes({0x8E, 0xB6, 0x8E}),
         "\x1B$B%+\x1B(J"},
    });
}

// Conversion happens only when detection finds JIS (older escapes counted as JIS), EUC-JP or
// Shift-JIS, and the target is a different one of Jis, Euc or Sjis. Empty, one-byte, non-text and
// undecided input come back unchanged, as they do for any other target. A control byte as the very
// last byte is not tested, so it does not stop conversion.
TEST(ConvertKanjiCode, DispatchesOnWhatDetectionFinds) {
    // The control byte at the tenth byte makes detection return NotText, so the Shift-JIS after it
    // is kept as it is.
    const std::string notText = "abcdefghi\x07"s + SjisKanji;
    const std::string ambiguous = EucKanji;
    struct Case {
        const char* name;
        std::string text;
        KanjiCode target;
        std::string expected;
    };
    const Case cases[] = {
        {"empty stays empty", "", KanjiCode::Sjis, ""},
        {"one byte stays", Bytes({0x88}), KanjiCode::Sjis, Bytes({0x88})},
        {"JIS to Shift-JIS", "Re: "s + Kanji, KanjiCode::Sjis, "Re: "s + SjisKanji},
        {"JIS after ESC ( B to Shift-JIS", "\x1B(B\x1B$B0!", KanjiCode::Sjis, SjisKanji},
        {"older JIS to EUC", "\x1B$@0!\x1B(J", KanjiCode::Euc, EucKanji},
        {"EUC to Shift-JIS", Bytes({0xB0, 0xA1, 0xF4, 0xA1}), KanjiCode::Sjis,
         Bytes({0x88, 0x9F, 0xEA, 0x9F})},
        {"EUC to JIS", Bytes({0xF4, 0xA1, 0xB0, 0xA1}), KanjiCode::Jis, "\x1B$Bt!0!\x1B(J"},
        {"Shift-JIS to EUC", SjisKanji, KanjiCode::Euc, Bytes({0xB0, 0xA1})},
        {"Shift-JIS to JIS", SjisKanji + "a", KanjiCode::Jis, "\x1B$B0!\x1B(Ja"},
        {"JIS to JIS stays", Kanji, KanjiCode::Jis, Kanji},
        {"older JIS to JIS stays", "\x1B$@0!", KanjiCode::Jis, "\x1B$@0!"},
        {"Shift-JIS to Shift-JIS stays", SjisKanji, KanjiCode::Sjis, SjisKanji},
        {"text with a control byte stays", notText, KanjiCode::Euc, notText},
        {"control byte at the very end does not stop conversion", Kanji + "\x07", KanjiCode::Sjis,
         SjisKanji + "\x07"},
        {"undecided EUC or Shift-JIS stays (Sjis)", ambiguous, KanjiCode::Sjis, ambiguous},
        {"undecided EUC or Shift-JIS stays (Euc)", ambiguous, KanjiCode::Euc, ambiguous},
        {"undecided EUC or Shift-JIS stays (Jis)", ambiguous, KanjiCode::Jis, ambiguous},
        {"target NoKanji converts nothing", Kanji, KanjiCode::NoKanji, Kanji},
        {"target JisOld converts nothing", SjisKanji, KanjiCode::JisOld, SjisKanji},
        {"target EucOrSjis converts nothing", Kanji, KanjiCode::EucOrSjis, Kanji},
        {"a number outside the codes converts nothing", Kanji, KanjiCode(7), Kanji},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertKanjiCode(ExactCopy(c.text).View(), c.target), c.expected) << c.name;
}

// Half-width katakana stay out of the trips through JIS. Conversion toward JIS widens them, and
// the way back gives full-width characters, so they could not return as they were.
TEST(KanjiConversions, RoundTripsKeepEveryCharacter) {
    // Shift-JIS with kanji, kana, half-width katakana that do not join, ASCII and line ends.
    const std::string sjis = "Subject: "s + SjisKanji + Bytes({0x82, 0xA0, 0x83, 0x41}) + "\r\n" +
                             Bytes({0xB1, 0xB2, 0x20, 0xEA, 0x9F}) + " end\r\n";
    EXPECT_EQ(EucToSjis(SjisToEuc(sjis)), sjis);
    const std::string withoutHalfKana = "Re: "s + SjisKanji + "\r\n"s + Bytes({0xEA, 0x9F}) + "x";
    EXPECT_EQ(JisToSjis(SjisToJis(withoutHalfKana)), withoutHalfKana);
    EXPECT_EQ(JisToEuc(EucToJis(SjisToEuc(withoutHalfKana))), SjisToEuc(withoutHalfKana));
    // Both ways to 7-bit JIS widen half-width katakana alike.
    EXPECT_EQ(EucToJis(SjisToEuc(sjis)), SjisToJis(sjis));
}

} // namespace
} // namespace rudiraru
