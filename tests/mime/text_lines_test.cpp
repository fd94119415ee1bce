/*
 * Tests TTextLines. AddText splits text at CR LF, a bare LF or a lone CR, counting CR LF as one
 * line end and LF CR as two. A final line end makes no extra empty line, and bytes are kept as
 * they are. The tests also check appending to existing lines, ReplaceLast, loading a file over
 * prior content, and the exception raised for a missing file.
 */
#include "mime/text_lines.h"
#include "platform/runtime.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(TextLines, SplitsTextAtEveryKindOfLineEnd) {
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
        TTextLines taken;
        taken.AddText(c.text);
        // TTextLines compares equal with a vector of strings, line by line.
        EXPECT_EQ(taken, c.lines) << c.name;
        EXPECT_EQ(taken.Count(), static_cast<int>(c.lines.size())) << c.name;
        // Lines held before, lines added after, and one replaced: each keeps its own bytes.
        TTextLines added{"kept", "stale"};
        // "stale" is replaced by a string holding CR LF, which is stored as one line and not
        // split.
        added.ReplaceLast("\r\nlast");
        // The new lines follow the existing ones and are not joined onto the last.
        added.AddText(c.text);
        added.Add("after");
        std::vector<std::string> expected{"kept", "\r\nlast"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("after");
        EXPECT_EQ(added, expected) << c.name;
    }
}

TEST(TextLines, LoadsAFileOneEntryPerLine) {
    TempFolder folder;
    const auto path = folder / "body.txt";
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TempFolder::Write(path, text);

    // "stale" must not survive: a count of exactly 20000 shows that loading replaced the list.
    TTextLines list{"stale"};
    list.LoadFromFile(path);
    ASSERT_EQ(list.Count(), 20000);
    EXPECT_EQ(list[0], "line 0");
    EXPECT_EQ(list[19999], "line 19999");
}

TEST(TextLines, AMissingFileRaises) {
    TempFolder folder;
    TTextLines list;
    // Exception comes from platform/runtime.h.
    EXPECT_THROW(list.LoadFromFile(folder / "none.txt"), Exception);
}

} // namespace
