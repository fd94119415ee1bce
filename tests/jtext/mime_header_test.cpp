/*
 * Checks DecodeMimeHeader, which replaces each B-encoded ISO-2022-JP encoded word in a header
 * value with its decoded bytes. A decoded word gets ESC ( J appended unless it already ends with
 * ESC ( B. Other charsets, Q encoding and text outside the words pass through byte for byte.
 * DecodeBase64Text is checked on its own, and the decoded header is shown to feed
 * ConvertKanjiCode.
 */
#include "jtext/kanji_convert.h"
#include "jtext/mime_header.h"
#include "tests/jtext/byte_text.h"

#include <gtest/gtest.h>

namespace rudiraru {
using namespace std::string_literals;

namespace {

struct MimeCase {
    const char* name;
    std::string value;
    std::string expected;
};

// The prefix matches in any case. A word with no ?= after it loses only its prefix. A ?= counts
// only after the prefix it closes, never before it or inside an earlier word's decoded text.
// Decoded bytes are not scanned again.
TEST(DecodeMimeHeader, ReplacesEachWordByItsBytes) {
    const MimeCase cases[] = {
        {"no word stays byte for byte", "Re: hello \x1B$B0!\x1B(B ?= =?",
         "Re: hello \x1B$B0!\x1B(B ?= =?"},
        {"word ending in ESC ( B gets nothing added",
         "Re: =?ISO-2022-JP?B?GyRCJCIbKEI=?=", "Re: \x1B$B$\"\x1B(B"},
        {"lower-case prefix, word ending in two-byte mode",
         "=?iso-2022-jp?b?GyRCJCI=?=", "\x1B$B$\"\x1B(J"},
        {"mixed-case prefix", "=?Iso-2022-Jp?B?YWJj?=", "abc\x1B(J"},
        {"plain ASCII word gets ESC ( J", "=?ISO-2022-JP?B?YWJj?=", "abc\x1B(J"},
        {"blank between two words stays",
         "=?ISO-2022-JP?B?GyRCJCIbKEI=?= =?ISO-2022-JP?B?GyRCJCIbKEI=?=",
         "\x1B$B$\"\x1B(B \x1B$B$\"\x1B(B"},
        {"text around words stays", "a =?ISO-2022-JP?B?YWJj?= b", "a abc\x1B(J b"},
        {"word without end loses only its prefix", "=?ISO-2022-JP?B?GyRC", "GyRC"},
        {"every later word without end loses its prefix", "x=?ISO-2022-JP?B?YQ=?ISO-2022-JP?B?Yg",
         "xYQYg"},
        {"?= before the word does not end it", "?= =?ISO-2022-JP?B?YWJj?=", "?= abc\x1B(J"},
        {"empty payload gives ESC ( J alone",
         "=?ISO-2022-JP?B?"
         "?=",
         "\x1B(J"},
        {"other charsets stay", "=?Shift_JIS?B?gqA=?=", "=?Shift_JIS?B?gqA=?="},
        {"Q encoding stays", "=?ISO-2022-JP?Q?abc?=", "=?ISO-2022-JP?Q?abc?="},
        // "=?ISO-2022-JP?B?YWJj?=" encoded once more: shown as the sender wrote it.
        {"decoded text is not decoded again",
         "=?ISO-2022-JP?B?PT9JU08tMjAyMi1KUD9CP1lXSmo/PQ==?=", "=?ISO-2022-JP?B?YWJj?=\x1B(J"},
        {"?= inside an earlier word's text does not end a later word",
         "=?ISO-2022-JP?B?Pz0=?=x=?ISO-2022-JP?B?YWJj?=", "?=\x1B(Jxabc\x1B(J"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMimeHeader(ExactCopy(c.value).View()), c.expected) << c.name;
}

// Decoding keeps the JIS escapes, so detection finds JIS and conversion gives Shift-JIS, with the
// plain prefix untouched.
TEST(DecodeMimeHeader, FeedsConvertKanjiCode) {
    const std::string decoded = DecodeMimeHeader("Re: =?ISO-2022-JP?B?GyRCJCIbKEI=?=");
    EXPECT_EQ(ConvertKanjiCode(decoded, KanjiCode::Sjis), "Re: "s + Bytes({0x82, 0xA0}));
}

// A group of four gives three bytes. Pads or a short last group give fewer, and a single leftover
// character gives nothing. Line breaks are skipped even inside a group. A character outside the
// alphabet counts as zero.
TEST(DecodeBase64Text, DecodesTheAlphabet) {
    const MimeCase cases[] = {
        {"three bytes per group", "YWJj", "abc"},
        {"one pad gives two bytes", "YWI=", "ab"},
        {"two pads give one byte", "YQ==", "a"},
        {"every character of the alphabet",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
         Bytes({0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30, 0xD3, 0x8F,
                0x41, 0x14, 0x93, 0x51, 0x55, 0x97, 0x61, 0x96, 0x9B, 0x71, 0xD7, 0x9F,
                0x82, 0x18, 0xA3, 0x92, 0x59, 0xA7, 0xA2, 0x9A, 0xAB, 0xB2, 0xDB, 0xAF,
                0xC3, 0x1C, 0xB3, 0xD3, 0x5D, 0xB7, 0xE3, 0x9E, 0xBB, 0xF3, 0xDF, 0xBF})},
        {"line breaks between groups are skipped", "YWJj\r\nZGVm\n", "abcdef"},
        {"line break inside a group is skipped", "YW\r\nJj", "abc"},
        {"a group after a padded one", "YQ==YWJj", "aabc"},
        {"last group of three without pad", "YWI", "ab"},
        {"last group of two without pad", "YQ", "a"},
        {"a single leftover character gives nothing", "YWJjY", "abc"},
        {"pads alone give nothing", "====", ""},
        {"empty", "", ""},
        {"character outside the alphabet counts as 0", "Y.Jj", Bytes({0x60, 0x02, 0x63})},
        {"pad in the first place stays within the length", "=WJj", Bytes({0x01, 0x62})},
        {"pad in the third place gives one byte even before a fourth", "YQ=A", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBase64Text(ExactCopy(c.value).View()), c.expected) << c.name;
}

} // namespace
} // namespace rudiraru
