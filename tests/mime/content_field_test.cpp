/*
 * Checks how a content field body is split and how its parameters are decoded. ParseContentField
 * gives a lower-cased value and ordered name and value pairs. DecodedParameter reads one named
 * parameter from that result, joining RFC 2231 sections, undoing percent escapes in a named
 * charset and decoding encoded words. DecodeEncodedWords decodes the words of a header text on its
 * own.
 */
#include "mime/content_field.h"
#include "mime/encoded_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The value and parameter names are lower-cased; parameter values are not. A bare value runs to
// the next semicolon with its inner blanks, an unclosed quote takes the rest of the body, and a
// parameter with no equals sign is dropped. An empty body gives an empty value and no pairs.
TEST(ContentField, ValueAndParameters) {
    const struct {
        const char* name;
        std::string body;
        std::string value;
        Parameters parameters;
    } cases[] = {
        {"type in lower case, names too",
         "Text/Plain; CharSet=UTF-8",
         "text/plain",
         {{"charset", "UTF-8"}}},
        {"quoted value with a semicolon and escapes",
         "attachment; filename=\"a;b \\\"c\\\".txt\"; size=3",
         "attachment",
         {{"filename", "a;b \"c\".txt"}, {"size", "3"}}},
        {"blanks around the equals sign",
         "text/plain ; charset = \"x\" ",
         "text/plain",
         {{"charset", "x"}}},
        {"bare value with blanks runs to the semicolon",
         "inline; filename=my file.txt; x=1",
         "inline",
         {{"filename", "my file.txt"}, {"x", "1"}}},
        {"quote never closed takes the rest", "a/b; name=\"open", "a/b", {{"name", "open"}}},
        {"parameter without a value is passed over", "a/b; junk; c=d", "a/b", {{"c", "d"}}},
        {"nothing", "", "", {}},
    };
    for (const auto& c : cases) {
        const TContentField field = ParseContentField(c.body);
        EXPECT_EQ(field.value, c.value) << c.name;
        EXPECT_EQ(field.parameters, c.parameters) << c.name;
    }
}

// Sections are joined in number order whatever their order in the body, and the first missing
// number stops the join, so *0=a with *2=c gives a. An extended value wins over a plain one, and
// without section 0 the plain one holds. %25 gives one percent sign while the unfinished %2 stays,
// giving 100%%2. Without a charset, bytes that are not UTF-8 leave the whole value as written.
TEST(ContentField, DecodedParameterRows) {
    const std::string mitsumori = "\xE8\xA6\x8B\xE7\xA9\x8D";
    const struct {
        const char* name;
        std::string body;
        std::string text;
    } cases[] = {
        {"plain", "a; filename=plain.txt", "plain.txt"},
        {"RFC 2231 UTF-8", "a; filename*=UTF-8''%E8%A6%8B%E7%A9%8D.pdf", mitsumori + ".pdf"},
        {"RFC 2231 lower-case hex and a language", "a; filename*=utf-8'ja'%e8%a6%8b%e7%a9%8d",
         mitsumori},
        {"RFC 2231 EUC-JP", "a; filename*=EUC-JP''%B8%AB%C0%D1", mitsumori},
        {"RFC 2231 quoted", "a; filename*=\"UTF-8''%E8%A6%8B\"", "\xE8\xA6\x8B"},
        {"sections in any order", "a; filename*1*=%E7%A9%8D; filename*0*=UTF-8''%E8%A6%8B",
         mitsumori},
        {"extended and unencoded sections mixed",
         "a; filename*0*=UTF-8''%E8%A6%8B; filename*1=\"%41 .txt\"", "\xE8\xA6\x8B%41 .txt"},
        {"a missing section ends the value", "a; filename*0=a; filename*2=c", "a"},
        {"without section 0 the plain value holds", "a; filename*1=b; filename=p.txt", "p.txt"},
        {"extended wins over plain", "a; filename=p.txt; filename*=UTF-8''q.txt", "q.txt"},
        {"no charset, UTF-8 bytes kept", "a; filename*=''%E8%A6%8B", "\xE8\xA6\x8B"},
        {"no charset, other bytes as written", "a; filename*=''%8C%A9", "''%8C%A9"},
        {"unknown charset as written", "a; filename*=x-none''%41", "x-none''%41"},
        {"broken percent kept", "a; filename*=UTF-8''100%25%2", "100%%2"},
        {"encoded word in a plain value", "a; name=\"=?Shift_JIS?B?jKmPkQ==?=.txt\"",
         "\xE8\xA6\x8B\xE6\x9B\xB8.txt"},
        {"Shift_JIS holding a character of code page 932", "a; filename*=Shift_JIS''%87%40.txt",
         "\xE2\x91\xA0.txt"},
        {"another parameter's name is not taken", "a; xfilename=x; filenames=y", ""},
    };
    // Each row sets only one of filename and name, so the sum is that parameter's text. The last
    // row sets neither, since xfilename and filenames are other names, and expects an empty
    // result.
    for (const auto& c : cases)
        EXPECT_EQ(DecodedParameter(ParseContentField(c.body), "filename") +
                      DecodedParameter(ParseContentField(c.body), "name"),
                  c.text)
            << c.name;
}

// Blanks between two decoded words are dropped. Blanks before a word, text between words and the
// blank after a word left undecoded are kept. A word with an unknown charset or method, no end, or
// bytes that are not valid UTF-8 is left as written.
TEST(EncodedWords, Rows) {
    const struct {
        const char* name;
        std::string text;
        std::string decoded;
    } cases[] = {
        {"B in UTF-8", "=?UTF-8?B?5pel5pys?=", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"Q with underscore and lower-case prefix", "=?utf-8?q?a_b=3Dc?=", "a b=c"},
        {"ISO-2022-JP", "=?ISO-2022-JP?B?GyRCOCsbKEI=?=", "\xE8\xA6\x8B"},
        {"ISO-2022-JP holding a character of code page 932",
         "=?ISO-2022-JP?B?GyRCOCstIRsoQg==?=", "\xE8\xA6\x8B\xE2\x91\xA0"},
        {"ISO-2022-JP with half-width katakana", "=?iso-2022-jp?B?GyhJMRsoQg==?=", "\xEF\xBD\xB1"},
        {"EUC-JP holding a character of code page 932",
         "=?EUC-JP?B?uKutoQ==?=", "\xE8\xA6\x8B\xE2\x91\xA0"},
        {"language after the charset", "=?UTF-8*ja?B?5pel?=", "\xE6\x97\xA5"},
        {"blank between two words goes",
         "=?UTF-8?B?5pel?=  \t=?UTF-8?B?5pys?=", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"text between words stays",
         "=?UTF-8?B?5pel?= x =?UTF-8?B?5pys?=", "\xE6\x97\xA5 x \xE6\x9C\xAC"},
        {"blank before a word stays", "a =?UTF-8?B?5pel?=", "a \xE6\x97\xA5"},
        {"unknown charset stays", "=?x-none?B?5pel?=", "=?x-none?B?5pel?="},
        {"unknown method stays", "=?UTF-8?X?5pel?=", "=?UTF-8?X?5pel?="},
        {"word without end stays", "=?UTF-8?B?5pel", "=?UTF-8?B?5pel"},
        {"bytes not UTF-8 stay", "=?UTF-8?B?//8=?=", "=?UTF-8?B?//8=?="},
        {"blank after an undecodable word stays",
         "=?x?B?YQ==?= =?UTF-8?B?YQ==?=", "=?x?B?YQ==?= a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeEncodedWords(c.text), c.decoded) << c.name;
}

} // namespace
