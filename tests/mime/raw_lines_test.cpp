/*
 * Tests TRawLines, which is filled one line at a time with Add. Find returns the index of the
 * first line, at or after from, that holds the text; when no line does, it returns the line count
 * (6 in the table). Runs returns views over neighbouring lines, each line followed by CR LF. Lines
 * gives back the stored strings, and Clear empties the store so it can be used again.
 */
#include "mime/raw_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds the lines in order, so index i in the vector is line i in the store.
TRawLines Of(const std::vector<std::string>& lines) {
    TRawLines raw;
    for (const std::string& line : lines)
        raw.Add(line);
    return raw;
}

// Joins the runs so the test checks their content, whatever the number of pieces.
std::string Joined(const std::vector<std::string_view>& runs) {
    std::string all;
    for (const std::string_view run : runs)
        all += run;
    return all;
}

TEST(RawLines, FindsTheFirstLineHoldingTheTextAndNeverAcrossALineEnd) {
    const TRawLines raw =
        Of({"plain", "ends with --=_s", "ep and more", "x--=_sep", "", "--=_sep--"});
    const struct {
        const char* name;
        int from;
        std::string text;
        int found;
    } cases[] = {
        {"inside a line", 0, "--=_sep", 3},
        {"from a later line on", 4, "--=_sep", 5},
        {"split over a line end does not count", 0, "_sep and", 6},
        {"CR LF between lines is not text", 0, "plain\r\nends", 6},
        {"a line end alone is found nowhere", 0, "\r\n", 6},
        {"a whole line", 0, "plain", 0},
        {"at a line's very end", 0, "_s", 1},
        {"an empty text is in no line", 0, "", 6},
        {"nothing left to search", 6, "x", 6},
        {"a text longer than any line", 0, std::string(40, '-'), 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raw.Find(c.from, c.text), c.found) << c.name;
}

TEST(RawLines, ManyAndLongLinesKeepTheirBytesAndTheirCrLf) {
    // Enough lines to fill several blocks and index chunks, one longer than a block, and
    // a separator among them.
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i)
        lines.push_back("line " + std::to_string(i) + std::string(i % 90, 'a'));
    // One line of 3 << 20 = 3145728 bytes, which is index 40000.
    lines.push_back(std::string(3 << 20, 'L'));
    lines.push_back("--boundary--");
    lines.push_back("");
    const TRawLines raw = Of(lines);

    ASSERT_EQ(raw.Count(), static_cast<int>(lines.size()));
    EXPECT_EQ(raw.Lines(), std::vector<std::string>(lines.begin(), lines.end()));
    // With 40000 numbered lines plus the long one, "--boundary--" sits at index 40001.
    EXPECT_EQ(raw.Find(0, "--boundary"), 40001);
    EXPECT_EQ(raw.Find(0, "line 39999a"), 39999);

    std::string expected;
    // Each line from 17 on ends with CR LF, so the final empty line adds a bare "\r\n".
    for (std::size_t i = 17; i < lines.size(); ++i)
        expected += lines[i] + "\r\n";
    const std::vector<std::string_view> runs = raw.Runs(17, raw.Count());
    EXPECT_EQ(Joined(runs), expected);
    EXPECT_LT(runs.size(), 40u) << "lines next to each other make one run";
    // An empty range of lines yields no runs at all.
    EXPECT_TRUE(raw.Runs(5, 5).empty());

    // Clear followed by Add checks that nothing from before the clear comes back.
    TRawLines cleared = Of(lines);
    cleared.Clear();
    EXPECT_TRUE(cleared.empty());
    cleared.Add("again");
    EXPECT_EQ(cleared.Lines(), std::vector<std::string>{"again"});
}

} // namespace
