/*
 * Checks DetectKanjiCode, which names the code of a text from its bytes. The first table shows how
 * single telling bytes decide. It also shows that pairs fitting both EUC-JP and Shift-JIS stay
 * undecided until a byte comes that only one of them allows, and how a control byte ranks against
 * an earlier decision. The second test checks that the fast skip over plain bytes stops at a
 * telling byte in every position.
 */
#include "jtext/kanji_detect.h"
#include "tests/jtext/byte_text.h"

#include <gtest/gtest.h>

using rudiraru::DetectKanjiCode;
using rudiraru::KanjiCode;

namespace {

struct DetectCase {
    const char* name;
    std::string text;
    KanjiCode expected;
};

// A control byte in the first 512 bytes gives NotText even after a decision, and past them it
// still does while nothing is decided. Once Shift-JIS is decided, a later 0xFF is ignored. The
// last byte is never examined, so one-byte text decides nothing and neither does a trailing lead
// byte or control byte.
TEST(DetectKanjiCode, DecidesByTheFirstTellingBytes) {
    // The 600 letters push whatever follows them past the first 512 bytes.
    const std::string ascii600(600, 'a');
    const DetectCase cases[] = {
        {"empty text", "", KanjiCode::NoKanji},
        {"one byte is never examined", Bytes({0x88}), KanjiCode::NoKanji},
        {"plain ASCII", "Subject: hello\r\n", KanjiCode::NoKanji},
        {"ESC $ B after 600 letters", ascii600 + "\x1B$B0!\x1B(B", KanjiCode::Jis},
        {"older ESC $ @", "\x1B$@0!\x1B(J", KanjiCode::JisOld},
        {"ESC ( B alone decides nothing", "a\x1B(Bbc", KanjiCode::NoKanji},
        {"escape cut short at the end", "abc\x1B$", KanjiCode::NoKanji},
        {"Shift-JIS first byte", Bytes({0x82, 0xA0, 0x82, 0xA2}), KanjiCode::Sjis},
        {"Shift-JIS kanji 0x88 0x9F", Bytes({'a', 0x88, 0x9F}), KanjiCode::Sjis},
        {"the last byte is not a first byte", Bytes({'a', 'b', 0x88}), KanjiCode::NoKanji},
        {"kana pair fits both", Bytes({0xB0, 0xA1}), KanjiCode::EucOrSjis},
        {"EUC second byte above 0xEF", Bytes({0xB0, 0xA1, 0xF4, 0xA1}), KanjiCode::Euc},
        {"first byte 0xF0 and up is EUC", Bytes({'x', 0xF0, 0xA1}), KanjiCode::Euc},
        {"0x8E then kana fits both", Bytes({0x8E, 0xB1, 'a'}), KanjiCode::EucOrSjis},
        {"0x8E then 0x40 is Shift-JIS", Bytes({0x8E, 0x40, 'a'}), KanjiCode::Sjis},
        {"kana then ASCII is Shift-JIS", Bytes({0xB1, 'a', 'b'}), KanjiCode::Sjis},
        {"0xE0 then 0x40 is Shift-JIS", Bytes({0xE0, 0x40}), KanjiCode::Sjis},
        {"0xE0 then 0xFD is EUC", Bytes({0xE0, 0xFD}), KanjiCode::Euc},
        {"0xE0 then 0xA1 fits both", Bytes({0xE0, 0xA1}), KanjiCode::EucOrSjis},
        {"undecided, then Shift-JIS", Bytes({0xB0, 0xA1, 0x88, 0x9F}), KanjiCode::Sjis},
        {"ambiguous run decided by 0x90", Bytes({0xB0, 0xE0, 0xC0, 0x90, 'a'}), KanjiCode::Sjis},
        {"ambiguous run decided by 0xFD", Bytes({0xB0, 0xE0, 0xC0, 0xFD, 'a'}), KanjiCode::Euc},
        {"0x9D is no Shift-JIS byte inside a run", Bytes({0xB0, 0xE0, 0x9D, 0xA1}),
         KanjiCode::EucOrSjis},
        {"the byte that stops a run is not examined", Bytes({0xB0, 0xE0, 0x1B, '$', 'B', 'x'}),
         KanjiCode::EucOrSjis},
        {"control byte at position 10", "abcdefghi\x07jkl", KanjiCode::NotText},
        {"control byte as the last byte is not tested", "abcdefghi\x07", KanjiCode::NoKanji},
        {"0xFF is a control byte", Bytes({'a', 0xFF, 'b'}), KanjiCode::NotText},
        {"control byte past the first 512 in undecided text", ascii600 + "\x01x",
         KanjiCode::NotText},
        {"0xFF past 512 after Shift-JIS was decided",
         Bytes({0x88, 0x9F}) + ascii600 + Bytes({0xFF, 'x'}), KanjiCode::Sjis},
        {"control byte in the first 512 beats an earlier decision", Bytes({0x88, 0x9F, 0x01, 'x'}),
         KanjiCode::NotText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectKanjiCode(c.text), c.expected) << c.name;
}

TEST(DetectKanjiCode, SkipsLongAsciiStretchesWithoutMissingWhatFollows) {
    // The fast path over plain bytes must stop at every kind of telling byte, wherever it falls
    // in an eight-byte word.
    for (std::size_t at = 0; at < 24; ++at) {
        // With 40 bytes and at below 24, the three placed bytes always fit, and each offset within
        // an eight-byte word occurs three times.
        std::string text(40, 'a');
        text[at] = '\x1B';
        text[at + 1] = '$';
        text[at + 2] = 'B';
        EXPECT_EQ(DetectKanjiCode(text), KanjiCode::Jis) << "ESC at " << at;
        // Each replacement swaps three bytes for three, so the length and the letters around them
        // stay put and only the telling byte changes.
        text.replace(at, 3,
                     "\x88\x9F"
                     "a");
        EXPECT_EQ(DetectKanjiCode(text), KanjiCode::Sjis) << "0x88 at " << at;
        text.replace(at, 3,
                     "\x03"
                     "aa");
        EXPECT_EQ(DetectKanjiCode(text), KanjiCode::NotText) << "control at " << at;
    }
}

} // namespace
