// Bodies under "-s": the encoding is found and the text given as Shift-JIS.

#include "tests/nkf32/converter_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// Compares the converted bytes of each input with its expected Shift-JIS exactly, naming the case
// on failure.
void ExpectConversions(const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(ConvertBody(c.input), c.expected) << c.name;
}

// The body mixes kana, kanji, full-width digits and signs with CRLF line ends. Each encoding below
// is made from it by Encoded and must come back as the same Shift-JIS.
const std::u8string kBody = u8"お世話になっております。\r\n"
                            u8"明日の会議は１０時〜１１時、第２会議室です。\r\n"
                            u8"資料（ＰＤＦ）を添付します。−以上−\r\n";

TEST(BodyConversion, FindsEachEncodingAndGivesShiftJis) {
    const std::string body = Utf8(kBody);
    const std::string expected = Sjis(kBody);
    // Pure ASCII, including controls and an escape sequence that is no JIS shift, passes through
    // unchanged, and an empty body gives an empty result.
    ExpectConversions({
        {"7-bit JIS", Encoded(body, "ISO-2022-JP"), expected},
        {"EUC-JP", Encoded(body, "EUC-JP"), expected},
        {"Shift-JIS", Encoded(body, "CP932"), expected},
        {"UTF-8", body, expected},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + body, expected},
        {"ASCII with controls", "Hello,\r\n\tworld ~\\ {x}\x7f\r\n",
         "Hello,\r\n\tworld ~\\ {x}\x7f\r\n"},
        {"escape that is no JIS shift", "\x1b[1mbold\x1b[0m", "\x1b[1mbold\x1b[0m"},
        {"empty", "", ""},
    });
}

TEST(BodyConversion, ReadsHalfWidthKatakanaAndVendorCharactersOfEachEncoding) {
    // The JIS inputs are literal escape bytes rather than Encoded output. The EUC-JP circled digit
    // is encoded with the EUC-JP-MS table.
    ExpectConversions({
        {"JIS half-width katakana", "\x1b(I\x31\x32\x33\x1b(B!", Sjis(u8"ｱｲｳ!")},
        {"EUC-JP half-width katakana", Encoded(Utf8(u8"ｱｲｳです"), "EUC-JP"), Sjis(u8"ｱｲｳです")},
        {"Shift-JIS half-width katakana", Sjis(u8"ｱｲｳです"), Sjis(u8"ｱｲｳです")},
        // glibc's own ISO-2022-JP decoder refuses the NEC special characters (row 13).
        {"JIS circled digit", "\x1b$B-!$\"\x1b(B", Sjis(u8"①あ")},
        {"EUC-JP circled digit", Encoded(Utf8(u8"①です"), "EUC-JP-MS"), Sjis(u8"①です")},
        {"Shift-JIS circled digit", Sjis(u8"①です"), Sjis(u8"①です")},
        {"UTF-8 circled digit", Utf8(u8"①です"), Sjis(u8"①です")},
    });
}

TEST(BodyConversion, ReplacesWhatShiftJisCannotHoldAndNeverCutsTheRest) {
    // Each byte or character that cannot be decoded or held becomes one 〓, and conversion carries
    // on with what follows, so text after the damage survives. An unknown escape in two-byte mode
    // leaves that mode in force, so the next pair still decodes. A JIS line end without a shift
    // back returns to single-byte text.
    ExpectConversions({
        {"emoji", Utf8(u8"前😀後"), Sjis(u8"前〓後")},
        {"accented letter", Utf8(u8"café です"), Sjis(u8"caf〓 です")},
        {"UTF-8 cut inside its last character", Utf8(u8"日本").substr(0, 5), Sjis(u8"日〓")},
        {"Shift-JIS lead byte at the end", Sjis(u8"日本") + "\x81", Sjis(u8"日本〓")},
        {"invalid byte inside Shift-JIS", Sjis(u8"日本") + "\xFF" + Sjis(u8"語です"),
         Sjis(u8"日本〓語です")},
        {"invalid byte inside EUC-JP",
         Encoded(Utf8(u8"日本語"), "EUC-JP") + "\x80" + Encoded(Utf8(u8"のテキストです"), "EUC-JP"),
         Sjis(u8"日本語〓のテキストです")},
        {"invalid byte inside UTF-8", Utf8(u8"日本") + "\xC0" + Utf8(u8"語"), Sjis(u8"日本〓語")},
        {"unknown escape inside JIS", "\x1b$B$\"\x1b(B\x1b%abc", Sjis(u8"あ〓%abc")},
        {"unknown escape in two-byte mode", "\x1b$B$\"\x1b$\"\x1b(B", Sjis(u8"あ〓あ")},
        {"lone byte of a two-byte JIS character", "\x1b$B$\"$\x1b(Babc", Sjis(u8"あ〓abc")},
        {"JIS line without its shift back", "\x1b$B$\"\r\nabc", Sjis(u8"あ\r\nabc")},
    });
}

// Every character of JIS X 0208 (the repertoire all four encodings share), in each encoding,
// against iconv's own Shift-JIS for it.
TEST(BodyConversion, GivesTheWholeJisX0208TableInEachEncoding) {
    std::string table;
    int characters = 0;
    // Every row and cell from 0xA1 to 0xFE is tried as an EUC-JP pair, 94 × 94 = 8,836 codes.
    // Those that iconv cannot decode are skipped, leaving the 6,879 the assertion expects, and a
    // CRLF follows every 40th character.
    for (int row = 0xA1; row <= 0xFE; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            const char euc[] = {static_cast<char>(row), static_cast<char>(cell)};
            try {
                table += Recoded(std::string_view(euc, 2), "EUC-JP", "UTF-8");
            } catch (const std::runtime_error&) {
                continue; // a code JIS X 0208 leaves empty
            }
            if (++characters % 40 == 0)
                table += "\r\n";
        }
    }
    ASSERT_EQ(characters, 6879);
    // iconv's own CP932 output is the reference for every encoding, including Shift-JIS fed back
    // in unchanged.
    const std::string expected = Encoded(table, "CP932");
    ExpectConversions({
        {"7-bit JIS", Encoded(table, "ISO-2022-JP"), expected},
        {"EUC-JP", Encoded(table, "EUC-JP"), expected},
        {"Shift-JIS", expected, expected},
        {"UTF-8", table, expected},
    });
}

} // namespace
