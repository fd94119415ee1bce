/*
 * Checks how the lines of a multi-line response fill a TSummary and how a response ends. Each line
 * is tested with IsResponseEnd, freed of one stuffed dot by Unstuffed, and then passed to
 * TakeSummaryLine, in the same order a client reads the response. TakeSummaryLine keeps every line
 * without its line end in Header and fills Subject, From and MessageId from exactly spelled field
 * names. Folded lines join the field they continue only while that field is the last one seen.
 */
#include "mime/summary.h"
#include "pop3/response_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// `subject` and `from` keep the blank after the colon; `messageId` loses it; `header` lists each
// line as stored.
struct SummaryCase {
    const char* name;
    std::vector<std::string> lines; // as received, up to and with the "." line
    std::string subject;
    std::string from;
    std::string messageId;
    TExStringList header;
};

TEST(TakeSummaryLine, FieldsAndHeaderFollowTheLineRules) {
    // 300 characters, so the 256-character cap shows as a cut, not as the whole id.
    const std::string longId(300, 'i');
    const SummaryCase cases[] = {
        {"subject and from keep the blank after the colon",
         {"Subject: hello\r\n", "From: a@b\r\n", ".\r\n"},
         " hello",
         " a@b",
         "",
         {"Subject: hello", "From: a@b"}},
        {"other letter cases are not matched",
         {"SUBJECT: x\r\n", "subject: y\r\n", "FROM: z\r\n", "Message-Id: <m>\r\n", ".\r\n"},
         "",
         "",
         "",
         {"SUBJECT: x", "subject: y", "FROM: z", "Message-Id: <m>"}},
        {"message id loses the blank and the line end",
         {"Message-ID: <1@x>\r\n", ".\r\n"},
         "",
         "",
         "<1@x>",
         {"Message-ID: <1@x>"}},
        {"message id is capped at 256 characters",
         {"Message-ID: " + longId + "\r\n", ".\r\n"},
         "",
         "",
         longId.substr(0, 256),
         {"Message-ID: " + longId}},
        {"a later line overwrites, its folded lines join it",
         {"Subject: first\r\n", "Subject: second\r\n", " continued\r\n", ".\r\n"},
         " second continued",
         "",
         "",
         {"Subject: first", "Subject: second", " continued"}},
        {"unfolding keeps the blanks and tabs that begin each line",
         {"Subject: =?UTF-8?B?5pel?=\r\n", "\t=?UTF-8?B?5pys?=\r\n", "  end\r\n", "From: Name\r\n",
          " <a@b>\r\n", ".\r\n"},
         " =?UTF-8?B?5pel?=\t=?UTF-8?B?5pys?=  end",
         " Name <a@b>",
         "",
         {"Subject: =?UTF-8?B?5pel?=", "\t=?UTF-8?B?5pys?=", "  end", "From: Name", " <a@b>"}},
        {"a continuation of another field joins nothing",
         {"Subject: s\r\n", "Received: x\r\n", " by y\r\n", " continued\r\n", "Message-ID:\r\n",
          " <folded@x>\r\n", ".\r\n"},
         " s",
         "",
         " <folded@x>",
         {"Subject: s", "Received: x", " by y", " continued", "Message-ID:", " <folded@x>"}},
        {"bare LF ends lose only the LF",
         {"Subject: lf\n", "From: f\n", "Message-ID: <lf>\n", ".\n"},
         " lf",
         " f",
         "<lf>",
         {"Subject: lf", "From: f", "Message-ID: <lf>"}},
        {"field names with nothing after them give empty values",
         {"Subject:\r\n", "From:\r\n", "Message-ID:\r\n", ".\r\n"},
         "",
         "",
         "",
         {"Subject:", "From:", "Message-ID:"}},
        {"empty line before the end is kept, a stuffed dot is removed",
         {"X: 1\r\n", "..x\r\n", "..\r\n", ". \r\n", "\r\n", ".\r\n"},
         "",
         "",
         "",
         {"X: 1", ".x", ".", " ", ""}},
    };
    for (const SummaryCase& c : cases) {
        TSummary summary;
        // Bytes is set beforehand to show that TakeSummaryLine leaves it alone.
        summary.Bytes = 7;
        std::size_t taken = 0;
        // Reading stops at the lone "." as a client would; every other line is unstuffed first, so
        // "..x" reaches TakeSummaryLine as ".x".
        while (taken < c.lines.size() && !IsResponseEnd(c.lines[taken]))
            TakeSummaryLine(summary, Unstuffed(c.lines[taken++]));
        // The "." line is always the last one in a case, so all lines but it must have been taken.
        EXPECT_EQ(taken, c.lines.size() - 1) << c.name << ": the \".\" line ends the response";
        EXPECT_EQ(summary.Subject, c.subject) << c.name;
        EXPECT_EQ(summary.From, c.from) << c.name;
        EXPECT_EQ(summary.MessageId, c.messageId) << c.name;
        EXPECT_EQ(summary.Header, c.header) << c.name;
        EXPECT_EQ(summary.Bytes, 7) << c.name;
    }
}

// Each line, however short, becomes one header entry; CR LF or LF is removed, while a lone CR is
// no line end and stays.
TEST(TakeSummaryLine, ShortLinesAreSafe) {
    const struct {
        const char* name;
        std::string line;
        std::string stored;
    } cases[] = {
        {"nothing at all", "", ""},
        {"only LF", "\n", ""},
        {"only CR LF", "\r\n", ""},
        {"lone CR stays", "\r", "\r"},
    };
    for (const auto& c : cases) {
        TSummary summary;
        TakeSummaryLine(summary, c.line);
        EXPECT_EQ(summary.Header, TExStringList{c.stored}) << c.name;
    }
}

// A lone dot with CR LF, LF or nothing after it ends the response; Unstuffed drops one leading dot
// from any line, so ". \r\n" is not an end yet still loses its dot.
TEST(ResponseLines, OnlyALoneDotEndsTheResponseAndOneStuffedDotGoes) {
    const struct {
        const char* name;
        std::string line;
        bool end;
        std::string unstuffed;
    } cases[] = {
        {"the end with CR LF", ".\r\n", true, "\r\n"},
        {"the end with LF", ".\n", true, "\n"},
        {"the end without line end", ".", true, ""},
        {"a stuffed lone dot", "..\r\n", false, ".\r\n"},
        {"a stuffed dotted line", "..begin\r\n", false, ".begin\r\n"},
        {"a dot and a blank", ". \r\n", false, " \r\n"},
        {"an ordinary line", "text\r\n", false, "text\r\n"},
        {"an empty line", "\r\n", false, "\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsResponseEnd(c.line), c.end) << c.name;
        EXPECT_EQ(Unstuffed(c.line), c.unstuffed) << c.name;
    }
}

} // namespace
