// Every entry point fed bytes that break every rule, each text in a heap block of exactly its
// size: under AddressSanitizer a read past the end fails the test.

#include "jtext/rudiraru.h"
#include "tests/jtext/byte_text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace rudiraru {
namespace {

// Bytes that mean something to some rule, and a few that mean nothing.
const std::vector<std::uint8_t> Telling = {0x00, 0x07, 0x0A, 0x0D, 0x1B, 0x20, '$',  '(',  '@',
                                           'B',  'J',  '=',  '?',  0x21, 0x30, 0x7E, 0x7F, 0x80,
                                           0x81, 0x8E, 0x8F, 0x9D, 0x9F, 0xA0, 0xA1, 0xB3, 0xB6,
                                           0xCA, 0xDE, 0xDF, 0xE0, 0xEF, 0xF0, 0xFC, 0xFD, 0xFF};

// Gives the most bytes DecodeBase64Text may return. It counts the characters other than CR, LF and
// '='. Each full four gives three bytes, and a leftover of n gives n-1. For "YWJjY", 5 are
// counted, so the limit is 3 + 0 = 3; for "YQ=A", 3 are counted, so the limit is 2.
std::size_t Base64Limit(std::string_view text) {
    std::size_t counted = 0;
    for (char c : text)
        counted += c != '\r' && c != '\n' && c != '=';
    return 3 * (counted / 4) + (counted % 4 == 0 ? 0 : counted % 4 - 1);
}

// Runs each entry point on an exact-size copy. Most results are discarded, since the point is that
// nothing reads out of bounds. Three are still checked: EucToJis output must be 7-bit,
// HalfKanaToJis must move forward from every position, and base64 output must stay within
// Base64Limit.
void ExerciseEverything(std::string_view original) {
    const ExactCopy copy(original);
    const std::string_view text = copy.View();
    DetectKanjiCode(text);
    for (int target = 0; target <= 7; ++target)
        ConvertKanjiCode(text, KanjiCode(target));
    JisToSjis(text);
    JisToEuc(text);
    EucToSjis(text);
    SjisToEuc(text);
    SjisToJis(text);
    for (char byte : EucToJis(text))
        ASSERT_LT(std::uint8_t(byte), 0x80) << "EUC-JP to JIS must give 7-bit text";
    for (std::size_t position = 0; position < text.size(); ++position) {
        std::size_t at = position;
        HalfKanaToJis(text, at, HalfKanaForm::Euc);
        ASSERT_GT(at, position);
        at = position;
        HalfKanaToJis(text, at, HalfKanaForm::Sjis);
        ASSERT_GT(at, position);
    }
    DecodeMimeHeader(text);
    ASSERT_LE(DecodeBase64Text(text).size(), Base64Limit(text));
}

// With 36 telling bytes, this runs 1 + 36 + 1296 + 46656 = 47989 texts.
TEST(MalformedInput, EveryShortTextOfTellingBytes) {
    ExerciseEverything("");
    for (auto a : Telling) {
        ExerciseEverything(Bytes({a}));
        for (auto b : Telling) {
            ExerciseEverything(Bytes({a, b}));
            for (auto c : Telling)
                ExerciseEverything(Bytes({a, b, c}));
        }
    }
}

TEST(MalformedInput, RandomTexts) {
    // A fixed seed gives the same texts on every run. Odd rounds draw any byte, and even rounds
    // draw only telling ones.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    std::uniform_int_distribution<std::size_t> pick(0, Telling.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t i = length(random); i > 0; --i)
            text += char(round % 2 ? anyByte(random) : Telling[pick(random)]);
        ExerciseEverything(text);
    }
}

// Takes every prefix of a header with two encoded words, the second split by a line break, so the
// words are cut at each byte.
TEST(MalformedInput, EncodedWordsCutAnywhere) {
    const std::string value = "Re: =?ISO-2022-JP?B?GyRCJCIbKEI=?= =?iso-2022-jp?b?YW\r\nJj?=";
    for (std::size_t size = 0; size <= value.size(); ++size)
        ExerciseEverything(std::string_view(value).substr(0, size));
}

} // namespace
} // namespace rudiraru
