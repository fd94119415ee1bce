// Header values under "-m -w": encoded words B and Q of any charset iconv knows, given as UTF-8.

#include "tests/nkf32/converter_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row: a header value and the exact UTF-8 text it must turn into.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// ConvertToUtf8 first offers 3n + 1 bytes and asks again with the size the library reports, so
// each case also checks that the reported size matches what is written. Plain "-m" decodes both B
// and Q words.
void ExpectHeaders(const std::vector<Case>& cases, const std::string& options = "-m -w") {
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToUtf8(options, c.input), c.expected) << c.name;
}

// This throws when iconv cannot encode the whole text in `charset`, so a bad test input fails
// loudly instead of passing quietly.
std::string In(std::u8string_view text, const char* charset) {
    return Encoded(Utf8(text), charset);
}

// In a Q word, '_' stands for a blank and hex digits may be lower case. An '=' not followed by two
// hex digits stays as it is: "a=3Db=zz" gives "a=b=zz".
TEST(Utf8Header, DecodesBAndQWordsOfAnyCharset) {
    ExpectHeaders({
        {"B, ISO-2022-JP", Word("ISO-2022-JP", In(u8"日本語の件名", "ISO-2022-JP")),
         Utf8(u8"日本語の件名")},
        {"B, ISO-2022-JP with NEC circled digits", Word("iso-2022-jp", "\x1b$B-!-\"\x1b(B"),
         Utf8(u8"①②")},
        {"B, UTF-8 with an emoji", Word("UTF-8", Utf8(u8"セール開催中🎉✓")),
         Utf8(u8"セール開催中🎉✓")},
        {"Q, UTF-8", "=?UTF-8?Q?=E6=97=A5=E6=9C=AC?=", Utf8(u8"日本")},
        {"q and hex in lower case", "=?utf-8?q?=e6=97=a5?=", Utf8(u8"日")},
        {"Q underscore is a blank", "=?ISO-8859-1?Q?caf=E9_au_lait?=", Utf8(u8"café au lait")},
        {"Q keeps an = without hex digits", "=?UTF-8?Q?a=3Db=zz?=", "a=b=zz"},
        {"B, Shift_JIS", Word("Shift_JIS", In(u8"見積書", "CP932")), Utf8(u8"見積書")},
        {"Q, EUC-JP", QWord("EUC-JP", In(u8"お知らせ", "EUC-JP")), Utf8(u8"お知らせ")},
        {"B, GB2312", Word("gb2312", In(u8"简体中文", "GB2312")), Utf8(u8"简体中文")},
        {"B, GB18030", Word("GB18030", In(u8"中文😀", "GB18030")), Utf8(u8"中文😀")},
        {"B, Big5", Word("big5", In(u8"繁體中文", "BIG5")), Utf8(u8"繁體中文")},
        {"B, EUC-KR", Word("EUC-KR", In(u8"한국어", "EUC-KR")), Utf8(u8"한국어")},
        {"B, ks_c_5601-1987", Word("ks_c_5601-1987", In(u8"똠방", "CP949")), Utf8(u8"똠방")},
        {"Q, Windows-1252", QWord("windows-1252", In(u8"“Hi” €", "CP1252")), Utf8(u8"“Hi” €")},
        {"B, KOI8-R", Word("KOI8-R", In(u8"Привет", "KOI8-R")), Utf8(u8"Привет")},
        {"charset with a language", Word("UTF-8*ja", Utf8(u8"件名")), Utf8(u8"件名")},
        {"address after the name", Word("UTF-8", Utf8(u8"山田")) + " <yamada@example.jp>",
         Utf8(u8"山田 <yamada@example.jp>")},
    });
}

// Any run of blanks, tabs or folds between two decoded words is dropped, whether each is B or Q.
// The split 日本 is joined even though the two words spell UTF-8 in different letter cases.
TEST(Utf8Header, DropsWhiteSpaceOnlyBetweenTwoDecodedWords) {
    const std::string first = Word("UTF-8", Utf8(u8"日本語"));
    const std::string second = QWord("ISO-2022-JP", In(u8"テスト", "ISO-2022-JP"));
    const std::string broken = "=?UTF-8?B?5pel*?=";
    ExpectHeaders({
        {"one blank between B and Q", first + " " + second, Utf8(u8"日本語テスト")},
        {"folded line", first + "\r\n\t" + second, Utf8(u8"日本語テスト")},
        {"several blanks", first + "   \t " + second, Utf8(u8"日本語テスト")},
        {"no blank", first + second, Utf8(u8"日本語テスト")},
        {"text around keeps its blanks", "Re: " + first + " (2)", Utf8(u8"Re: 日本語 (2)")},
        {"text between keeps its blanks", first + " and " + second, Utf8(u8"日本語 and テスト")},
        {"blank before a broken word stays", first + " " + broken, Utf8(u8"日本語 ") + broken},
        {"UTF-8 character split across two words",
         Word("UTF-8", Utf8(u8"日本").substr(0, 4)) + " " + Word("utf-8", Utf8(u8"日本").substr(4)),
         Utf8(u8"日本")},
        {"each ISO-2022-JP word starts in ASCII",
         "=?iso-2022-jp?b?GyRCJCI=?= =?ISO-2022-JP?B?YWJj?=", Utf8(u8"あabc")},
    });
}

// A charset with a "//" suffix, or one iconv does not know, leaves the word as written; it is not
// read as UTF-8.
TEST(Utf8Header, AWordThatCannotBeDecodedStaysAsWritten) {
    const char* words[] = {
        "=?UTF-8?B?5pel",           // no end
        "=?UTF-8?B?5pel*?=",        // payload outside the alphabet
        "=?UTF-8?B?5pel5?=",        // payload one character past a group
        "=?UTF-8?Q?a b?=",          // blank inside a Q word
        "=?x-unknown?B?YWJj?=",     // charset iconv does not know
        "=?UTF-8//IGNORE?B?YWJj?=", // no charset token
        "=?UTF-8?X?YWJj?=",         // unknown encoding
        "=??B?YWJj?=",              // no charset
        "=?",
    };
    for (const char* word : words) {
        const std::string around = std::string("x ") + word + " y";
        EXPECT_EQ(ConvertToUtf8("-m -w", word), word) << word;
        EXPECT_EQ(ConvertToUtf8("-m -w", around), around) << word;
    }
    // Scanning goes on after the broken word, so the Q word that follows still decodes to "abc".
    EXPECT_EQ(ConvertToUtf8("-m -w", "=?UTF-8?B?* =?UTF-8?Q?abc?="), "=?UTF-8?B?* abc");
}

// Unlike the Shift-JIS output, which writes 〓, a zero byte or invalid byte inside a word becomes
// U+FFFD, so the output never holds a zero byte.
TEST(Utf8Header, ShowsRawEightBitTextAndNeverAZeroByte) {
    const std::string word = Word("UTF-8", Utf8(u8"件名"));
    ExpectHeaders({
        {"raw UTF-8 (RFC 6532)", Utf8(u8"返信: 会議の件 🎉"), Utf8(u8"返信: 会議の件 🎉")},
        {"raw UTF-8 around a word", Utf8(u8"返信: ") + word, Utf8(u8"返信: 件名")},
        {"raw Shift-JIS around a word", In(u8"返信: ", "CP932") + word, Utf8(u8"返信: 件名")},
        {"raw 7-bit JIS", In(u8"返信です", "ISO-2022-JP"), Utf8(u8"返信です")},
        {"zero byte in a word", Word("UTF-8", std::string("a\0b", 3)), Utf8(u8"a\uFFFDb")},
        {"invalid bytes in a word", Word("UTF-8", "a\xFF"), Utf8(u8"a\uFFFD")},
        {"ASCII", "Taro Yamada <taro@example.jp>", "Taro Yamada <taro@example.jp>"},
        {"empty", "", ""},
    });
}

// The blank between the two words is dropped only when both are decoded. With -mB or -mQ, the
// undecoded word counts as text, so the blank stays.
TEST(Utf8Header, OnlyTheEncodingsAskedForAreDecoded) {
    const std::string b = Word("UTF-8", "abc");
    const std::string q = "=?UTF-8?Q?def?=";
    const std::string both = b + " " + q;
    EXPECT_EQ(ConvertToUtf8("-m -w", both), "abcdef");
    EXPECT_EQ(ConvertToUtf8("-mB -w", both), "abc " + q);
    EXPECT_EQ(ConvertToUtf8("-mQ -w", both), b + " def");
    EXPECT_EQ(ConvertToUtf8("-mB -mQ -w", both), "abcdef");
    // Shift-JIS output keeps its own rules: B words only.
    EXPECT_EQ(Convert("-m -s", both), "abc " + q);
}

} // namespace
