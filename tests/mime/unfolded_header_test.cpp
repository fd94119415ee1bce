/*
 * Checks TUnfoldedHeader and the free function FieldBody. TUnfoldedHeader takes header lines one
 * at a time through Add and joins each line that starts with a blank or tab onto the field before
 * it. Fields() is compared whole with each row's list, so the order and the exact whitespace of
 * the joined text both count. FieldBody is checked for names in another case, trimming of a folded
 * value, the last duplicate winning, and names that only share a prefix.
 */
#include "mime/unfolded_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A continuation keeps its leading whitespace, so " two" after "Subject: one" gives "Subject: one
// two" with that one blank; this is why the encoded-word row keeps its separator.
TEST(UnfoldedHeader, Rows) {
    const struct {
        const char* name;
        Lines lines;
        Lines fields;
    } cases[] = {
        {"one line a field", {"A: 1", "B: 2"}, {"A: 1", "B: 2"}},
        {"a blank continues, and stays", {"Subject: one", " two"}, {"Subject: one two"}},
        {"a tab continues, and stays",
         {"Subject: one", "\ttwo", "  three"},
         {"Subject: one\ttwo  three"}},
        {"continuation joins only the field above",
         {"A: 1", " a", "B: 2", " b"},
         {"A: 1 a", "B: 2 b"}},
        {"a continuation with nothing above is a field", {" lone", "A: 1"}, {" lone", "A: 1"}},
        {"a line of blanks continues", {"A: 1", "   ", "B: 2"}, {"A: 1   ", "B: 2"}},
        {"encoded words keep the blank between them",
         {"Subject: =?UTF-8?B?5pel?=", " =?UTF-8?B?5pys?="},
         {"Subject: =?UTF-8?B?5pel?= =?UTF-8?B?5pys?="}},
    };
    for (const auto& c : cases) {
        // A fresh header per row, so no field carries over from the row before.
        TUnfoldedHeader header;
        for (const std::string& line : c.lines)
            header.Add(line);
        EXPECT_EQ(header.Fields(), c.fields) << c.name;
    }
}

TEST(UnfoldedHeader, FieldBodyFindsTheLastFieldOfThatNameInAnyCase) {
    const struct {
        const char* name;
        Lines lines;
        std::string field;
        std::string body;
    } cases[] = {
        {"name in another case", {"content-TYPE: text/plain"}, "Content-Type", "text/plain"},
        {"folded value, blanks at the ends trimmed",
         {"Content-Type: multipart/mixed;", "\tboundary=\"b\"  "},
         "Content-Type",
         "multipart/mixed;\tboundary=\"b\""},
        {"the last one wins", {"X: 1", "X: 2"}, "X", "2"},
        {"blank before the colon", {"Subject : s"}, "Subject", "s"},
        {"a longer name is another field", {"Content-Type-X: no"}, "Content-Type", ""},
        {"missing", {"A: 1"}, "B", ""},
        {"no colon", {"Subject"}, "Subject", ""},
    };
    for (const auto& c : cases) {
        TUnfoldedHeader header;
        for (const std::string& line : c.lines)
            header.Add(line);
        // An empty expected body stands for a missing field, a longer name and a line with no
        // colon alike.
        EXPECT_EQ(FieldBody(header, c.field), c.body) << c.name;
    }
}

} // namespace
