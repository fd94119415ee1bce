// The message list's parts without a window: dates read from real Date: headers, sorting by
// each column's value and the filter on From and Subject.

#include "app/mail_date.h"
#include "app/message_list_filter.h"
#include "app/message_list_model.h"

#include <QFont>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Expected instants are built in UTC. Each check compares against `date.toUTC()`, so the machine's
// local zone never affects a result.
QDateTime Utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// Each header value starts with the blank that follows "Date:". An invalid `expected` means
// `ParseMailDate` must return an invalid `QDateTime`.
TEST(MailDateTest, RealDateHeadersAreReadAsTheyMean) {
    struct Case {
        const char* name;
        const char* value;
        QDateTime expected; // invalid: no date
    };
    // Worked offsets: 09:30 at +0900 is nine hours back, 00:30 UTC. 23:59:59 at -0700 is seven
    // hours on, 06:59:59 the next day. EST adds five hours (12:00 → 17:00), PDT adds seven, and
    // JST takes nine off (12:00 → 03:00).
    const Case cases[] = {
        {"the modern form with a numeric zone", " Mon, 1 Jan 2024 09:30:00 +0900",
         Utc(2024, 1, 1, 0, 30)},
        {"no day of the week", " 3 Feb 2025 23:59:59 -0700", Utc(2025, 2, 4, 6, 59, 59)},
        {"no seconds", " Tue, 5 Mar 2024 10:00 +0000", Utc(2024, 3, 5, 10, 0)},
        {"a wrong day of the week keeps the date", " Fri, 1 Jan 2024 00:00:00 +0000",
         Utc(2024, 1, 1, 0, 0)},
        {"GMT", " Wed, 10 Apr 2024 12:00:00 GMT", Utc(2024, 4, 10, 12, 0)},
        {"UT", " Wed, 10 Apr 2024 12:00:00 UT", Utc(2024, 4, 10, 12, 0)},
        {"EST", " Wed, 10 Jan 2024 12:00:00 EST", Utc(2024, 1, 10, 17, 0)},
        {"PDT", " Wed, 10 Jul 2024 12:00:00 PDT", Utc(2024, 7, 10, 19, 0)},
        {"JST as Japanese mail writes it", " Wed, 10 Jul 2024 12:00:00 JST",
         Utc(2024, 7, 10, 3, 0)},
        {"a military letter counts as no offset", " Wed, 10 Jul 2024 12:00:00 A",
         Utc(2024, 7, 10, 12, 0)},
        {"an unknown zone name counts as no offset", " Wed, 10 Jul 2024 12:00:00 XYZ",
         Utc(2024, 7, 10, 12, 0)},
        {"a missing zone counts as no offset", " Wed, 10 Jul 2024 12:00:00",
         Utc(2024, 7, 10, 12, 0)},
        {"a comment after the zone", " Thu, 11 Jul 2024 08:00:00 +0200 (CEST)",
         Utc(2024, 7, 11, 6, 0)},
        {"nested comments and folding blanks", "  Thu,\t11 Jul 2024 (a (b)) 08:00:00 +0000",
         Utc(2024, 7, 11, 8, 0)},
        {"a two-digit year below 50 is of the 2000s", " Sat, 1 Jun 24 00:00:00 +0000",
         Utc(2024, 6, 1, 0, 0)},
        {"a two-digit year from 50 is of the 1900s", " Tue, 1 Jun 99 00:00:00 +0000",
         Utc(1999, 6, 1, 0, 0)},
        {"a three-digit year adds 1900", " 1 Jun 101 00:00:00 +0000", Utc(2001, 6, 1, 0, 0)},
        {"a one-digit hour", " 1 Jun 2024 9:05:00 +0000", Utc(2024, 6, 1, 9, 5)},
        {"a month in small letters", " 1 jun 2024 09:05:00 +0000", Utc(2024, 6, 1, 9, 5)},
        {"missing", "", {}},
        {"blank", "   ", {}},
        {"not a date", " yesterday", {}},
        {"no such month", " 1 Foo 2024 00:00:00 +0000", {}},
        {"no time", " 1 Jun 2024", {}},
        {"a broken time", " 1 Jun 2024 25:61:00 +0000", {}},
        {"8-bit garbage", " \x93\xfa\x95\x74 1 Jun 2024", {}},
    };
    for (const Case& c : cases) {
        const QDateTime date = ParseMailDate(c.value);
        // Validity is checked for every case, including the ones expected to fail. The value
        // itself is compared only when a date is expected.
        EXPECT_EQ(date.isValid(), c.expected.isValid()) << c.name;
        if (c.expected.isValid()) {
            // On a mismatch, the parsed date's text is printed beside the case name.
            EXPECT_EQ(date.toUTC(), c.expected) << c.name << ": " << date.toString().toStdString();
        }
    }
}

// Strings come in as UTF-16 literals, so the Japanese text does not depend on how the source file
// is encoded. `DateText` is the RFC 2822 form of a valid date and empty for a missing one.
TListRow Row(std::int32_t number, const char16_t* from, const char16_t* subject, QDateTime date,
             std::int64_t bytes) {
    TListRow row;
    row.Number = number;
    row.From = QString::fromUtf16(from);
    row.Subject = QString::fromUtf16(subject);
    row.Date = date;
    row.DateText = date.isValid() ? date.toString(Qt::RFC2822Date) : QString();
    row.Bytes = bytes;
    return row;
}

// The four rows are chosen so that each column orders them differently. Message 2 has no date. The
// byte counts sort one way as numbers and another way as text. Message 4 is written in half-width
// katakana for the filter tests.
class MessageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.Append(
            Row(1, u"山田太郎 <taro@example.jp>", u"会議の件", Utc(2024, 3, 1, 0, 0), 900));
        model.Append(Row(2, u"news@shop.example", u"SALE 本日限り", {}, 12000));
        model.Append(Row(3, u"TARO <taro@example.jp>", u"Re: 会議の件", Utc(2023, 1, 1, 0, 0), 80));
        model.Append(Row(4, u"ｶﾀｶﾅ商店", u"ｾｰﾙ のお知らせ", Utc(2025, 1, 1, 0, 0), 100000));
        // The rows are already in the model when the filter takes it. Every check reads through
        // the filter, never the model directly.
        filter.setSourceModel(&model);
    }
    // The message numbers of the shown rows, top to bottom.
    std::vector<int> Shown() const {
        std::vector<int> numbers;
        for (int row = 0; row < filter.rowCount(); ++row)
            numbers.push_back(filter.index(row, TMessageListModel::colNumber).data().toInt());
        return numbers;
    }

    TMessageListModel model;
    TMessageListFilter filter;
};

TEST_F(MessageListTest, HeadersNameTheColumns) {
    QStringList names;
    // The six header names are joined with single blanks, so a failure shows the whole header line
    // at once.
    for (int column = 0; column < model.columnCount(); ++column)
        names << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(names.join(QLatin1Char(' ')), QStringLiteral("番号 差出人 件名 日付 サイズ 削除"));
}

// All cases sort the same filter one after another; each `sort` call replaces the one before it.
TEST_F(MessageListTest, EachColumnSortsByItsValue) {
    struct Case {
        const char* name;
        int column;
        Qt::SortOrder order;
        std::vector<int> expected;
    };
    // Size by number gives 80, 900, 12000, 100000, which is messages 3, 1, 2, 4. Compared as text,
    // "100000" would come first. For the sender, "news" before "TARO" only holds when letter case
    // is ignored, because a case-sensitive order puts capital T ahead of small n.
    const Case cases[] = {
        {"number, descending", TMessageListModel::colNumber, Qt::DescendingOrder, {4, 3, 2, 1}},
        {"size by number, not by text",
         TMessageListModel::colSize,
         Qt::AscendingOrder,
         {3, 1, 2, 4}},
        {"date by time; a missing one first",
         TMessageListModel::colDate,
         Qt::AscendingOrder,
         {2, 3, 1, 4}},
        {"sender in any letter case", TMessageListModel::colFrom, Qt::AscendingOrder, {2, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        filter.sort(c.column, c.order);
        EXPECT_EQ(Shown(), c.expected) << c.name;
    }
}

TEST_F(MessageListTest, TheFilterMatchesFromAndSubjectInAnyCaseAndWidth) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<int> expected;
    };
    // Each case replaces the previous filter text. "Taro@" finds messages 1 and 3 through the From
    // address. "ｓａｌｅ" finds message 2's "SALE", and "セール" finds message 4's half-width "ｾｰﾙ".
    const Case cases[] = {
        {"empty shows all", u"", {1, 2, 3, 4}},
        {"a sender in other letter case", u"Taro@", {1, 3}},
        {"a Japanese subject", u"会議", {1, 3}},
        {"full-width letters match half-width ones", u"ｓａｌｅ", {2}},
        {"full-width katakana match half-width ones", u"セール", {4}},
        {"a name", u"山田", {1}},
        {"blanks around are ignored", u"  shop  ", {2}},
        {"nothing matches", u"存在しない", {}},
    };
    // Sorting by number fixes the order, so each expected list reads in message-number order.
    filter.sort(TMessageListModel::colNumber, Qt::AscendingOrder);
    for (const Case& c : cases) {
        filter.SetFilterText(QString::fromUtf16(c.text));
        EXPECT_EQ(Shown(), c.expected) << c.name;
    }
}

TEST_F(MessageListTest, MarksShowInTheMarkColumnAndStrikeTheRowThrough) {
    // `SetMark` takes a message number, not a row. Message 3 sits in row 2 and message 4 in row 3,
    // as the checks below read them.
    model.SetMark(3, TRowMark::Marked);
    model.SetMark(4, TRowMark::Unknown);
    model.SetMark(99, TRowMark::Marked); // no such row: nothing happens
    // Reads the display text of the mark column for a row index.
    const auto mark = [&](int row) {
        return model.index(row, TMessageListModel::colMark).data().toString();
    };
    EXPECT_EQ(mark(0), QString());
    EXPECT_EQ(mark(2), QStringLiteral("削除"));
    EXPECT_EQ(mark(3), QStringLiteral("不明"));
    // A marked row's font is struck out.
    EXPECT_TRUE(model.index(2, TMessageListModel::colSubject)
                    .data(Qt::FontRole)
                    .value<QFont>()
                    .strikeOut());
    // An unmarked row gives no font at all, so the view keeps its default.
    EXPECT_FALSE(model.index(0, TMessageListModel::colSubject).data(Qt::FontRole).isValid());
    // `ClearMarks` removes both the Marked and the Unknown mark.
    model.ClearMarks();
    EXPECT_EQ(mark(2), QString());
    EXPECT_EQ(mark(3), QString());
}

} // namespace
