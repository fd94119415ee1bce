// Texts under "-w": any charset the system's iconv knows, named as mail names it, given as UTF-8.
// iconv itself makes every input from the expected text, so it is the oracle.

#include "tests/nkf32/converter_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CharsetCase {
    const char* name;
    const char* label;       // the charset as the mail names it
    const char* iconvName;   // how iconv makes the bytes
    std::u8string_view text; // what must be shown
};

std::string BodyOptions(std::string_view charset) {
    return charset.empty() ? "-w" : "-w --ic=" + std::string(charset);
}

TEST(Utf8Body, EveryCharsetAndAliasReadsAsIconvWroteIt) {
    const std::u8string_view japanese = u8"お世話になっております。明日は第２会議室です。";
    const CharsetCase cases[] = {
        {"ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP", japanese},
        {"iso-2022-jp in lower case", "iso-2022-jp", "ISO-2022-JP", japanese},
        {"csISO2022JP", "csISO2022JP", "ISO-2022-JP", japanese},
        {"ISO-2022-JP with a language", "ISO-2022-JP*ja", "ISO-2022-JP", japanese},
        {"Shift_JIS", "Shift_JIS", "CP932", japanese},
        {"Shift_JIS keeps the backslash", "Shift_JIS", "CP932", u8"C:\\temp ～ ①"},
        {"SJIS", "SJIS", "CP932", japanese},
        {"x-sjis", "x-sjis", "CP932", japanese},
        {"MS_Kanji", "MS_Kanji", "CP932", japanese},
        {"Windows-31J", "Windows-31J", "CP932", u8"①②③ ㈱ 髙橋"},
        {"CP932", "cp932", "CP932", u8"①②③ ㈱ 髙橋"},
        {"EUC-JP", "EUC-JP", "EUC-JP", japanese},
        {"x-euc-jp", "x-euc-jp", "EUC-JP", japanese},
        {"EUC-JP holding the NEC rows", "euc-jp", "EUC-JP-MS", u8"①②③ ㈱"},
        {"UTF-8", "UTF-8", "UTF-8", u8"日本語 ✓ 😀 한국어"},
        {"utf8", "utf8", "UTF-8", u8"日本語 ✓ 😀"},
        {"GB2312", "GB2312", "GB2312", u8"简体中文的邮件"},
        {"gb2312 holding GBK characters", "gb2312", "GBK", u8"喆镕"},
        {"GBK", "GBK", "GBK", u8"简体中文 喆"},
        {"GB18030", "GB18030", "GB18030", u8"中文 😀"},
        {"Big5", "Big5", "BIG5", u8"繁體中文的郵件"},
        {"EUC-KR", "EUC-KR", "EUC-KR", u8"한국어 메일"},
        {"ks_c_5601-1987", "ks_c_5601-1987", "CP949", u8"한국어 똠방각하"},
        {"euc-kr holding code page 949", "euc-kr", "CP949", u8"똠방각하"},
        {"ISO-8859-1", "ISO-8859-1", "ISO-8859-1", u8"café crème"},
        {"latin1", "latin1", "ISO-8859-1", u8"Grüße"},
        {"a quoted name", "\"ISO-8859-1\"", "ISO-8859-1", u8"Grüße"},
        {"ISO-8859-2", "iso-8859-2", "ISO-8859-2", u8"Żółć"},
        {"ISO-8859-5", "ISO-8859-5", "ISO-8859-5", u8"Привет"},
        {"ISO-8859-7", "ISO-8859-7", "ISO-8859-7", u8"Ελληνικά"},
        {"ISO-8859-15", "ISO-8859-15", "ISO-8859-15", u8"€ œ"},
        {"Windows-1252", "Windows-1252", "CP1252", u8"“quoted” € …"},
        {"windows-1251", "windows-1251", "CP1251", u8"Привет"},
        {"windows-1250", "WINDOWS-1250", "CP1250", u8"Żółć"},
        {"KOI8-R", "koi8-r", "KOI8-R", u8"Привет"},
    };
    for (const auto& c : cases) {
        const std::string bytes = Encoded(Utf8(c.text), c.iconvName);
        EXPECT_EQ(ConvertToUtf8(BodyOptions(c.label), bytes), Utf8(c.text)) << c.name;
    }
}

// Windows mailers put the NEC special rows and the NEC-selected IBM rows of code page 932 into
// ISO-2022-JP; they must read as the characters those mailers meant, not as private-use ones.
TEST(Utf8Body, Iso2022JpFromWindowsMailersReadsAsCodePage932) {
    const struct {
        const char* name;
        std::string jis;
        std::u8string_view text;
    } cases[] = {
        {"NEC-selected IBM row 92 (髙)", "\x1b$B|b66MM\x1b(B", u8"髙橋様"},
        {"NEC special row 13 beside it", "\x1b$B-!|b\x1b(B", u8"①髙"},
        {"JIS X 0212 still read", "\x1b$(D0!\x1b(B", u8"丂"},
        // Only the Windows rows are read by code page 932; the rest keeps the standard table.
        {"a minus beside them stays U+2212", "\x1b$B-!!]\x1b(B", u8"①−"},
        {"a wave dash beside them stays U+301C", "\x1b$B|b!A\x1b(B", u8"髙〜"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToUtf8(BodyOptions("ISO-2022-JP"), c.jis), Utf8(c.text)) << c.name;
}

struct Case {
    const char* name;
    std::string charset;
    std::string input;
    std::string expected;
};

TEST(Utf8Body, TheCharsetDecidesAndDetectionOnlyMendsAMissingOrWrongOne) {
    const std::string text = Utf8(u8"日本語のメール");
    const std::string sjis = Encoded(text, "CP932");
    const Case cases[] = {
        {"no charset, Shift-JIS", "", sjis, text},
        {"no charset, EUC-JP", "", Encoded(text, "EUC-JP"), text},
        {"no charset, 7-bit JIS", "", Encoded(text, "ISO-2022-JP"), text},
        {"no charset, UTF-8", "", text, text},
        {"no charset, ASCII", "", "plain\r\ntext\r\n", "plain\r\ntext\r\n"},
        {"us-ascii holding UTF-8", "us-ascii", text, text},
        {"ISO-2022-JP holding Shift-JIS", "ISO-2022-JP", sjis, text},
        {"UTF-8 holding Shift-JIS", "UTF-8", sjis, text},
        {"a charset iconv does not know", "x-unknown", sjis, text},
        {"a name that smuggles an iconv option", "UTF-8//IGNORE", sjis, text},
        // Every byte is valid in ISO-8859-1, so it is read so, whatever it looks like.
        {"ISO-8859-1 is never second-guessed", "ISO-8859-1", "\x82\xA0", Utf8(u8"\u0082\u00A0")},
        {"UTF-8 byte order mark dropped", "UTF-8", "\xEF\xBB\xBF" + text, text},
        {"stray byte in UTF-8", "UTF-8", "a\x80z", Utf8(u8"a\uFFFDz")},
        {"UTF-8 cut inside the last character", "UTF-8", text.substr(0, text.size() - 1),
         text.substr(0, text.size() - 3) + Utf8(u8"\uFFFD")},
        {"broken 7-bit JIS", "ISO-2022-JP", "a\x1b$B\x30", Utf8(u8"a\uFFFD")},
        {"a zero byte passes", "UTF-8", std::string("a\0b", 3), std::string("a\0b", 3)},
        // glibc reads this old form as a character beyond Unicode; UTF-8 must not carry it.
        {"six-byte form of old", "UTF-8", "\xFD\xA0\xA0\xA0\xA0\xA0",
         Utf8(u8"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},
        // glibc's UCS-4 reader passes on values that are no character.
        {"UCS-4 beyond Unicode", "UCS-4",
         std::string("\x00\x00\x65\xE5\x00\x11\x00\x00\x00\x00\x67\x2C\x00\x01\xF6\x00", 16),
         Utf8(u8"日\uFFFD本😀")},
        {"ISO-2022-JP with NEC circled digits", "ISO-2022-JP", "\x1b$B-!-\"\x1b(B", Utf8(u8"①②")},
        {"ISO-2022-JP with half-width katakana", "ISO-2022-JP", "\x1b(I1\x1b(B", Utf8(u8"ｱ")},
        {"ISO-2022-JP line missing its shift back", "ISO-2022-JP", "\x1b$B$\"\r\nabc",
         Utf8(u8"あ\r\nabc")},
        {"ISO-2022-JP line ending in a lone CR without its shift back", "ISO-2022-JP",
         "\x1b$B$\"\rabc\r\n\x1b$B$$\x1b(B", Utf8(u8"あ\rabc\r\nい")},
        {"ISO-2022-JP ending in two-byte mode", "ISO-2022-JP", "a\x1b$B$\"", Utf8(u8"aあ")},
        {"ISO-2022-JP cut inside an escape", "ISO-2022-JP", "a\x1b$", Utf8(u8"a\uFFFD$")},
        {"ISO-2022-JP returning by ESC ( J", "ISO-2022-JP", "\x1b$B$\"\x1b(J\\~", Utf8(u8"あ\\~")},
        {"ISO-2022-JP with an unknown escape", "ISO-2022-JP", "a\x1b$Zb", Utf8(u8"a\uFFFD$Zb")},
        {"empty", "UTF-8", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToUtf8(BodyOptions(c.charset), c.input), c.expected) << c.name;
}

// 7-bit JIS is checked eight bytes at a time before glibc's reader may take it: a line end or an
// escape that reader does not know is caught wherever it falls in the bytes read, and the text
// is then read the careful way (a line end returns to one-byte text, half-width katakana read).
TEST(Utf8Body, Iso2022JpChecksCatchALineEndOrEscapeAtEveryOffset) {
    for (std::size_t kanji = 0; kanji < 12; ++kanji) {
        std::string jis = "\x1b$B";
        std::string text;
        for (std::size_t i = 0; i < kanji; ++i) {
            jis += "$\"";
            text += Utf8(u8"あ");
        }
        const auto read = [](const std::string& input) {
            return ConvertToUtf8(BodyOptions("ISO-2022-JP"), input);
        };
        EXPECT_EQ(read(jis + "\r\n$\""), text + "\r\n$\"") << kanji;
        EXPECT_EQ(read(jis + "\n$\""), text + "\n$\"") << kanji;
        EXPECT_EQ(read(jis + "\x1b(I1\x1b(B"), text + Utf8(u8"ｱ")) << kanji;
        EXPECT_EQ(read(jis + "\x1b$@$\"\x1b(B ok"), text + Utf8(u8"あ ok")) << kanji;
    }
}

TEST(Utf8Body, HalfWidthKatakanaNeedsThreeBytesAndASmallBufferIsReportedNotOverrun) {
    const std::string kana = "\xB1\xB2\xB3"; // ｱｲｳ in Shift-JIS, one byte each
    const std::string expected = Utf8(u8"ｱｲｳ");
    ASSERT_EQ(expected.size(), 9u);
    const struct {
        const char* name;
        std::size_t capacity;
        std::string written;
    } cases[] = {
        {"three bytes per byte fit", 9, expected},
        {"the old 2n + 1 cuts after whole characters", 7, Utf8(u8"ｱｲ")},
        {"one byte short", 8, Utf8(u8"ｱｲ")},
        {"room for one", 3, Utf8(u8"ｱ")},
        {"no room", 0, ""},
    };
    for (const auto& c : cases) {
        const SizedConversion result = ConvertSized("-w --ic=Shift_JIS", kana, c.capacity);
        EXPECT_EQ(result.needed, 9u) << c.name;
        EXPECT_EQ(result.written, c.written) << c.name;
    }
    // Asking for the size alone.
    SetNkfOption("-w --ic=Shift_JIS");
    EXPECT_EQ(NkfConvertSized(nullptr, 0, nullptr, kana.data(), kana.size()), 9u);
    // The zero-terminated entry keeps its 2n + 1 bytes and cuts at a character's end too.
    EXPECT_EQ(Convert("-w --ic=Shift_JIS", kana), Utf8(u8"ｱｲ"));
}

TEST(Utf8Body, ShiftJisOutputIsTheSameThroughTheSizedEntry) {
    const std::string body = Encoded(Utf8(u8"本文です。\r\n"), "EUC-JP");
    const std::string input = body + std::string("\0z", 2);
    const SizedConversion result = ConvertSized("-s", input, 2 * input.size());
    EXPECT_EQ(result.written, Sjis(u8"本文です。\r\n〓z"));
    EXPECT_EQ(result.needed, result.written.size());
}

} // namespace
