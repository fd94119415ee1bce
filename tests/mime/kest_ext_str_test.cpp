/*
 * Checks how TExStringList turns text into lines. SetText replaces the list and AddText appends to
 * it, and both treat CR LF, LF and a lone CR as line ends and keep empty lines. LoadFromFile reads
 * one entry per line and raises when the file is missing.
 */
#include "mime/kest_ext_str.h"
#include "platform/runtime.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(ExStringList, SplitsTextAtEveryKindOfLineEnd) {
    const TextCase cases[] = {
        {"empty text has no lines", "", {}},
        {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
        {"LF lines", "a\nb\n", {"a", "b"}},
        {"a lone CR ends a line", "a\rb", {"a", "b"}},
        {"last line without line end counts", "a\r\nb", {"a", "b"}},
        {"empty lines are kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"lone CRs before an LF", "a\rb\r\rc\nd\r\n", {"a", "b", "", "c", "d"}},
        {"a line end at the start", "\nx", {"", "x"}},
        {"Shift-JIS bytes pass unchanged", "\x82\xa0\x95\x5c\r\n", {"\x82\xa0\x95\x5c"}},
    };
    for (const auto& c : cases) {
        // The list starts with a stale entry, so an exact match shows SetText dropped it; the
        // second list starts with "kept" to show AddText appends after what is there.
        TExStringList list{"stale"};
        list.SetText(c.text);
        EXPECT_EQ(std::vector<std::string>(list), c.lines) << c.name;
        EXPECT_EQ(list.Count(), static_cast<int>(c.lines.size())) << c.name;
        TExStringList added{"kept"};
        added.AddText(c.text);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(std::vector<std::string>(added), expected) << c.name;
    }
}

TEST(ExStringList, LoadsAFileOneEntryPerLine) {
    TempFolder folder;
    const auto path = folder / "body.txt";
    // Twenty thousand numbered CR LF lines, so the first and last entries can be checked by index
    // after the load.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TempFolder::Write(path, text);

    TExStringList list;
    list.LoadFromFile(path);
    ASSERT_EQ(list.Count(), 20000);
    EXPECT_EQ(list[0], "line 0");
    EXPECT_EQ(list[19999], "line 19999");
}

TEST(ExStringList, AMissingFileRaises) {
    TempFolder folder;
    TExStringList list;
    EXPECT_THROW(list.LoadFromFile(folder / "none.txt"), Exception);
}

} // namespace
