// Header values under "-mB -s": MIME B-encoded words decoded, everything given as Shift-JIS.

#include "tests/nkf32/converter_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One table row: `name` labels a failure, `input` is the raw header value and `expected` is the
// exact Shift-JIS bytes ConvertHeader must return, up to the terminator.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// ConvertHeader sets "-mB -s" again for every value, so no case depends on the one before it.
// EXPECT_EQ does not stop the loop, so every failing case is reported by its name.
void ExpectConversions(const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(ConvertHeader(c.input), c.expected) << c.name;
}

// Each charset's input is made from this UTF-8 text by iconv, and the expected result is iconv's
// CP932 of the same text, so the library is checked against iconv and not against itself.
const std::string kSubject = Utf8(u8"日本語の件名テスト");

TEST(HeaderConversion, DecodesWordsOfEachCharsetInAnyLetterCase) {
    const std::string jis = Encoded(kSubject, "ISO-2022-JP");
    const std::string sjis = Encoded(kSubject, "CP932");
    const std::string euc = Encoded(kSubject, "EUC-JP");
    const std::string expected = Sjis(u8"日本語の件名テスト");
    ExpectConversions({
        {"ISO-2022-JP, known vector", "=?ISO-2022-JP?B?GyRCJCIbKEI=?=", Sjis(u8"あ")},
        {"iso-2022-jp ending in two-byte mode", "=?iso-2022-jp?b?GyRCJCI=?=", Sjis(u8"あ")},
        {"ISO-2022-JP", Word("ISO-2022-JP", jis), expected},
        {"iso-2022-jp", Word("iso-2022-jp", jis), expected},
        {"csISO2022JP", Word("csISO2022JP", jis), expected},
        {"UTF-8", Word("UTF-8", kSubject), expected},
        {"utf-8", Word("utf-8", kSubject), expected},
        {"Shift_JIS", Word("Shift_JIS", sjis), expected},
        {"shift_jis", Word("shift_jis", sjis), expected},
        {"shift-jis", Word("shift-jis", sjis), expected},
        {"x-sjis", Word("x-sjis", sjis), expected},
        {"EUC-JP", Word("EUC-JP", euc), expected},
        {"euc-jp", Word("euc-jp", euc), expected},
        {"language after the charset", Word("ISO-2022-JP*ja", jis), expected},
        {"payload without padding", "=?UTF-8?B?YWI?=", "ab"},
        {"empty payload",
         "a=?UTF-8?B?"
         "?=b",
         "ab"},
    });
}

TEST(HeaderConversion, DropsWhiteSpaceOnlyBetweenTwoDecodedWords) {
    const std::string first = Word("UTF-8", Utf8(u8"日本語"));
    const std::string second = Word("ISO-2022-JP", Encoded(Utf8(u8"テスト"), "ISO-2022-JP"));
    // The '*' is outside the base64 alphabet, so this word is not decoded and counts as plain text
    // when blanks are dropped.
    const std::string malformed = "=?UTF-8?B?5pel*?=";
    ExpectConversions({
        {"one blank", first + " " + second, Sjis(u8"日本語テスト")},
        {"folded line", first + "\r\n\t" + second, Sjis(u8"日本語テスト")},
        {"no blank", first + second, Sjis(u8"日本語テスト")},
        {"text before and after keeps its blanks", "Re: " + first + " (fwd)",
         Sjis(u8"Re: 日本語 (fwd)")},
        {"text between words keeps its blanks", first + " and " + second,
         Sjis(u8"日本語 and テスト")},
        {"blank before a malformed word stays", first + " " + malformed,
         Sjis(u8"日本語 ") + malformed},
        {"blank after a malformed word stays", malformed + " " + first,
         malformed + Sjis(u8" 日本語")},
    });
}

// "日本" is six bytes in UTF-8, so substr(0, 4) ends one byte into 本. In Shift-JIS it is four bytes,
// so substr(0, 3) ends right after the lead byte of 本. Both expectations hold only if the bytes of
// neighbouring words are joined before they are converted.
TEST(HeaderConversion, JoinsACharacterSplitAcrossTwoWordsButNotJisShiftStates) {
    const std::string utf8 = Utf8(u8"日本");
    const std::string sjis = Sjis(u8"日本");
    ExpectConversions({
        {"UTF-8 split inside a character",
         Word("UTF-8", utf8.substr(0, 4)) + " " + Word("UTF-8", utf8.substr(4)), Sjis(u8"日本")},
        {"Shift_JIS split between lead and trail byte",
         Word("Shift_JIS", sjis.substr(0, 3)) + " " + Word("Shift_JIS", sjis.substr(3)),
         Sjis(u8"日本")},
        // The first word ends in two-byte mode; the second starts in ASCII, as every word does.
        {"each ISO-2022-JP word starts in ASCII",
         "=?iso-2022-jp?b?GyRCJCI=?= =?ISO-2022-JP?B?YWJj?=", Sjis(u8"あabc")},
    });
}

// Each word is checked alone and again between "x " and " y", so a word that fills the value and
// one inside it must both come back byte for byte.
TEST(HeaderConversion, LeavesWordsThatAreNotWellFormedAsTheyAre) {
    const char* words[] = {
        "=?ISO-2022-JP?B?GyRC",  // no end
        "=?UTF-8?B?5pel*?=",     // payload outside the alphabet
        "=?UTF-8?B?5pel5?=",     // payload one character past a group
        "=?UTF-8?B?5p=l?=",      // padding inside the payload
        "=?UTF-8?B?5pel 5pys?=", // blank inside the word
        "=?KOI8-R?B?9MXT1A==?=", // charset not known here
        "=?UTF-8?Q?=E6=97=A5?=", // Q encoding is not decoded
        "=?"
        "?B?YWJj?=",        // no charset
        "=?UTF 8?B?YWJj?=", // blank in the charset
        "=?UTF-8?X?YWJj?=", // unknown encoding
        "=?",               // nothing after the start
    };
    for (const char* word : words) {
        EXPECT_EQ(ConvertHeader(word), word) << word;
        EXPECT_EQ(ConvertHeader(std::string("x ") + word + " y"), std::string("x ") + word + " y")
            << word;
    }
    // A later, well-formed word is still found after a malformed one.
    EXPECT_EQ(ConvertHeader("=?UTF-8?B?* =?UTF-8?B?YWJj?="), "=?UTF-8?B?* abc");
}

// Each byte Shift-JIS cannot hold becomes one 〓: the two 8-bit bytes in the ISO-2022-JP word give
// two. substr(0, 5) leaves 日 plus two bytes of 本, which gives 日〓, and the " x" after it must still
// appear. A zero byte must also become 〓, because Convert reads only up to the first zero byte.
TEST(HeaderConversion, ReplacesWhatShiftJisCannotHoldAndNeverCutsTheRest) {
    ExpectConversions({
        {"emoji in a UTF-8 word", Word("UTF-8", Utf8(u8"件名😀です")), Sjis(u8"件名〓です")},
        {"invalid byte in a UTF-8 word",
         Word("UTF-8", "\x80"
                       "abc"),
         Sjis(u8"〓abc")},
        {"zero byte in a word", Word("UTF-8", std::string("a\0b", 3)) + " c", Sjis(u8"a〓b c")},
        {"8-bit byte in an ISO-2022-JP word", Word("ISO-2022-JP", "a\xA4\xA2z"), Sjis(u8"a〓〓z")},
        {"UTF-8 word cut inside a character", Word("UTF-8", Utf8(u8"日本").substr(0, 5)) + " x",
         Sjis(u8"日〓 x")},
    });
}

// Text outside a word is read by whatever encoding it is in, while a word is read by its own
// charset; both end up as one Shift-JIS result.
TEST(HeaderConversion, ConvertsTextOutsideWordsByItsOwnEncoding) {
    const std::string word = Word("UTF-8", Utf8(u8"件名"));
    ExpectConversions({
        {"raw Shift-JIS around a word", Sjis(u8"返信: ") + word, Sjis(u8"返信: 件名")},
        {"raw UTF-8 around a word", Utf8(u8"返信: ") + word, Sjis(u8"返信: 件名")},
        {"raw EUC-JP around a word", Encoded(Utf8(u8"返信です: "), "EUC-JP") + word,
         Sjis(u8"返信です: 件名")},
        {"raw JIS around a word", Encoded(Utf8(u8"返信: "), "ISO-2022-JP") + word,
         Sjis(u8"返信: 件名")},
        {"ASCII without words", "Taro Yamada <taro@example.jp>", "Taro Yamada <taro@example.jp>"},
        {"empty value", "", ""},
    });
}

// Each call to SetNkfOption sets the whole option set, so the order of the flags makes no
// difference and earlier flags do not carry over.
TEST(HeaderConversion, OptionsReplaceTheEarlierOnes) {
    const std::string word = "=?ISO-2022-JP?B?GyRCJCIbKEI=?=";
    // This first shows the word does decode, so the unchanged results below show that options were
    // replaced, not that decoding is broken.
    EXPECT_EQ(ConvertHeader(word), Sjis(u8"あ"));
    // The body's options decode no words, whatever was set before.
    EXPECT_EQ(ConvertBody(word), word);
    EXPECT_EQ(Convert("-s -mB", word), Sjis(u8"あ"));
    // With no options at all, the word is not decoded.
    EXPECT_EQ(Convert(nullptr, word), word);
}

} // namespace
