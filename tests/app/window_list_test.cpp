// The message list of the real window against the scripted peer, a server without PIPELINING:
// what the list shows, how its marks follow every way of marking, the filter with select all,
// a refused DELE and a batch that breaks off.

#include "app/message_list_model.h"
#include "app/message_list_panel.h"
#include "app/work_progress.h"
#include "tests/app/window_session.h"
#include "tests/support/pump.h"

#include <QApplication>
#include <QFont>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// One message as the scripted server serves it; bytes is the size its LIST line reports.
struct Mail {
    std::string from, subject, date;
    int bytes;
};

// "Subject: 会議の件" in ISO-2022-JP, as an encoded word.
const std::string kJapaneseSubject = "=?ISO-2022-JP?B?GyRCMnE1RCRON28bKEI=?=";

// Row 0 carries the encoded subject, row 1 a date that does not parse and the only shop sender,
// row 2 the same address as row 0 with the display name in capitals, so the filter "taro@" keeps
// rows 0 and 2.
const std::vector<Mail> kMails = {
    {"Taro <taro@example.jp>", kJapaneseSubject, "Mon, 1 Jan 2024 09:00:00 +0900", 1200},
    {"news@shop.example", "SALE", "broken date", 30000},
    {"TARO <taro@example.jp>", "Re: minutes", "Tue, 2 Jan 2024 09:00:00 GMT", 800},
};

// LIST, then TOP n 0 for each: the list as a server without UIDL or PIPELINING answers it.
PeerScript ListOf(const std::vector<Mail>& mails) {
    // LIST answers with one "n size" line per message and a lone dot; then each message gets TOP n
    // 0, whose reply is its header fields, the blank line ending them and the dot.
    PeerScript script = {C("LIST"), S("+OK")};
    for (std::size_t i = 0; i < mails.size(); ++i)
        script.push_back(S(std::to_string(i + 1) + " " + std::to_string(mails[i].bytes)));
    script.push_back(S("."));
    for (std::size_t i = 0; i < mails.size(); ++i)
        script = script + PeerScript{C("TOP " + std::to_string(i + 1) + " 0"),
                                     S("+OK"),
                                     S("From: " + mails[i].from),
                                     S("Subject: " + mails[i].subject),
                                     S("Date: " + mails[i].date),
                                     S(""),
                                     S(".")};
    return script;
}

// Pass an -ERR reply to script a refused mark.
PeerScript Dele(int n, const std::string& reply = "+OK marked") {
    return {C("DELE " + std::to_string(n)), S(reply)};
}

class WindowListTest : public ::testing::Test {
protected:
    // The tests read the list right after the click, so the login and its list are expected to be
    // finished when it returns.
    std::unique_ptr<TFormMain> LoggedIn(FakePeer& peer) {
        session.MessageList = true;
        auto form = session.Open(peer.Port());
        form->btnLogin->click();
        return form;
    }
    static TMessageListPanel& List(TFormMain& form) { return *form.MessageList; }
    // Reads through the table's own model, so a row here is the row as shown, after any filter.
    static QString Cell(TFormMain& form, int row, int column) {
        return List(form).Table->model()->index(row, column).data().toString();
    }
    // The mark column of every shown row joined by '|', e.g. "|削除|" when only the middle of three
    // rows is marked and the other cells are empty.
    static QString Marks(TFormMain& form) {
        QStringList marks;
        for (int row = 0; row < List(form).Table->model()->rowCount(); ++row)
            marks << Cell(form, row, TMessageListModel::colMark);
        return marks.join(QLatin1Char('|'));
    }
    static void Select(TFormMain& form, std::initializer_list<int> rows) {
        // One change, as a click or Ctrl+A makes it: a single row on the way would be shown.
        QItemSelection selection;
        for (int row : rows)
            selection.select(List(form).Table->model()->index(row, 0),
                             List(form).Table->model()->index(row, 0));
        List(form).Table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    }

    WindowSession session;
};

TEST_F(WindowListTest, AfterLoginEveryMessageIsListedDecodedAsTheFieldsShowIt) {
    // Besides login and list, only the summaries fetched when row 0 and then row 2 is selected
    // alone; the many-row selection between them sends nothing.
    FakePeer peer(WindowLogin(3) + ListOf(kMails) + Summary(1) + Summary(3));
    auto form = LoggedIn(peer);
    ASSERT_EQ(List(*form).Table->model()->rowCount(), 3) << form->StatusText();
    EXPECT_EQ(form->StatusText(), "+OK reset\r\n") << "the login's last word stays";
    EXPECT_EQ(Cell(*form, 0, TMessageListModel::colNumber), QStringLiteral("1"));
    EXPECT_EQ(Cell(*form, 0, TMessageListModel::colFrom), QStringLiteral("Taro <taro@example.jp>"));
    EXPECT_EQ(Cell(*form, 0, TMessageListModel::colSubject), QStringLiteral("会議の件"));
    // The cell decodes the encoded word the same way the window's header decoding does for a field
    // value.
    EXPECT_EQ(Cell(*form, 0, TMessageListModel::colSubject),
              form->HeaderText(" " + kJapaneseSubject).trimmed());
    EXPECT_EQ(Cell(*form, 1, TMessageListModel::colDate), QStringLiteral("broken date"));
    // The size column's sort role is the LIST byte count as a number, whatever text the cell
    // shows.
    EXPECT_EQ(List(*form)
                  .Table->model()
                  ->index(2, TMessageListModel::colSize)
                  .data(TMessageListModel::SortRole)
                  .toLongLong(),
              800);

    // One row selected: it becomes the current message and is shown as View shows it.
    Select(*form, {0});
    EXPECT_EQ(form->edtCurrentMsgNo->text(), QStringLiteral("1"));
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("message 1"));
    // Shift+End extends the selection from row 0 to the last row.
    QTest::keyClick(List(*form).Table, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(form->edtCurrentMsgNo->text(), QStringLiteral("1")) << "many rows show none";
    Select(*form, {2});
    EXPECT_EQ(form->edtCurrentMsgNo->text(), QStringLiteral("3"));
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure() << peer.Unmatched();
}

TEST_F(WindowListTest, MarksFromEveryCommandShowInTheListAndTheirWithdrawalClearsThem) {
    // DeleteIt marks the current message, 2 of 3; the range 1 to 3 then gets DELE 1 and a refused
    // DELE 2; Undelete sends RSET.
    FakePeer peer(WindowLogin(3) + ListOf(kMails) + Dele(2) + Dele(1) +
                  Dele(2, "-ERR message 2 already deleted") + Rset());
    auto form = LoggedIn(peer);
    ASSERT_EQ(List(*form).Table->model()->rowCount(), 3);
    form->btnDeleteIt->click(); // the middle message, 2
    EXPECT_EQ(Marks(*form), QStringLiteral("|削除|"));
    // The range stops at the refusal of 2, marked already: 3 is never sent.
    form->edtDeleFrom->setText(QStringLiteral("1"));
    form->edtDeleTo->setText(QStringLiteral("3"));
    form->btnDelete->click();
    // Row 1 stays marked because its refusal said it was already deleted, and row 2 stays clear
    // since DELE 3 is never sent.
    EXPECT_EQ(Marks(*form), QStringLiteral("削除|削除|"));
    // A marked row is drawn struck out.
    EXPECT_TRUE(List(*form)
                    .Table->model()
                    ->index(0, TMessageListModel::colFrom)
                    .data(Qt::FontRole)
                    .value<QFont>()
                    .strikeOut());
    form->btnUndelete->click();
    EXPECT_EQ(Marks(*form), QStringLiteral("||"));
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure() << peer.Unmatched();
}

TEST_F(WindowListTest, ARefusedWithdrawalLeavesTheMarksShown) {
    // The login's own RSET check is refused too, which leaves the Undelete button disabled.
    FakePeer peer(WindowLogin(3, "-ERR no RSET here") + ListOf(kMails) + Dele(2) +
                  Rset("-ERR no RSET here"));
    auto form = LoggedIn(peer);
    ASSERT_EQ(List(*form).Table->model()->rowCount(), 3);
    form->btnDeleteIt->click();
    form->miEReset->trigger(); // the button is disabled; the menu item still sends RSET
    EXPECT_EQ(Marks(*form), QStringLiteral("|削除|")) << "the server keeps the mark";
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure() << peer.Unmatched();
}

TEST_F(WindowListTest, AllRowsOfOneSenderAreMarkedFromTheKeyboardAndARefusalLeavesItsRow) {
    FakePeer peer(WindowLogin(3) + ListOf(kMails) + Dele(1) + Dele(3, "-ERR not today"));
    auto form = LoggedIn(peer);
    ASSERT_EQ(List(*form).Table->model()->rowCount(), 3);
    // Typed key by key, so the filter updates as it would for a user; "taro@" matches rows 0 and
    // 2.
    QTest::keyClicks(List(*form).edtFilter, QStringLiteral("taro@"));
    ASSERT_EQ(List(*form).Table->model()->rowCount(), 2);
    // The Ctrl+A and Delete keys reach the table only when its window is active and the table has
    // focus.
    QApplication::setActiveWindow(form.get());
    List(*form).Table->setFocus();
    // Ctrl+A selects only the two rows the filter shows, so Delete sends DELE 1 and DELE 3, never
    // DELE 2.
    QTest::keyClick(List(*form).Table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(List(*form).btnMarkSelected->isEnabled());
    QTest::keyClick(List(*form).Table, Qt::Key_Delete);
    // Two rows shown: message 1 marked, message 3 left clear after its refusal.
    EXPECT_EQ(Marks(*form), QStringLiteral("削除|"));
    EXPECT_EQ(form->StatusText(), ShiftJis(u8"メール 3 の削除指定は断られました: -ERR not today"));
    List(*form).edtFilter->clear();
    // Clearing the filter brings back message 2, unmarked, with the marks kept per message.
    EXPECT_EQ(Marks(*form), QStringLiteral("削除||"));
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure() << peer.Unmatched();
}

TEST_F(WindowListTest, ABatchThatBreaksOffShowsTheUnknownRowsAndDropsTheConnection) {
    // DELE 1 is accepted; the peer closes on DELE 2, so 2 gets no reply and DELE 3 is never sent.
    FakePeer peer(WindowLogin(3) + ListOf(kMails) + Dele(1) +
                  PeerScript{C("DELE 2"), CloseConnection()});
    auto form = LoggedIn(peer);
    ASSERT_EQ(List(*form).Table->model()->rowCount(), 3);
    Select(*form, {0, 1, 2});
    List(*form).btnMarkSelected->click();
    // Whether 2 and 3 were marked cannot be known once the connection is gone, so both show
    // unknown rather than clear.
    EXPECT_EQ(Marks(*form), QStringLiteral("削除|不明|不明"));
    EXPECT_NE(form->StatusText().find(ShiftJis(u8"「不明」")), std::string::npos)
        << form->StatusText();
    EXPECT_EQ(EnabledMessageControls(*form), "");
    EXPECT_FALSE(List(*form).btnMarkSelected->isEnabled());
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure() << peer.Unmatched();
}

TEST_F(WindowListTest, TheListFillsWhileTheWindowStaysUsableAndCancelDropsWithoutQuit) {
    // The third summary comes too late: the cancel has dropped the connection before it.
    PeerScript script = WindowLogin(3) + ListOf(kMails);
    // The Pause goes right after the TOP 3 0 command, holding back the third summary's reply by
    // 1500 ms.
    const auto third = std::find(script.begin(), script.end(), C("TOP 3 0"));
    script.insert(third + 1, Pause(1500));
    FakePeer peer(script);
    QString barText;
    int rowsWhileWaiting = -1, filteredWhileWaiting = -1;
    QTimer watch;
    TFormMain* watched = nullptr;
    // Runs inside the login's wait and acts once, the first time the cancel button is visible: it
    // reads the bar and row count, tries the filter, then cancels.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!watched || !barText.isEmpty() || !watched->Progress->CancelButton->isVisible())
            return;
        barText = watched->Progress->Bar->text();
        rowsWhileWaiting = List(*watched).Table->model()->rowCount();
        // The filter works while the list is under way.
        List(*watched).edtFilter->setText(QStringLiteral("SHOP"));
        filteredWhileWaiting = List(*watched).Table->model()->rowCount();
        List(*watched).edtFilter->clear();
        watched->Progress->CancelButton->click();
    });
    watch.start(5);
    session.MessageList = true;
    auto form = session.Open(peer.Port());
    // Set before the click, since the timer acts only while the login runs.
    watched = form.get();
    form->btnLogin->click();
    EXPECT_EQ(barText, QStringLiteral("2 / 3"));
    EXPECT_EQ(rowsWhileWaiting, 2) << "rows appear as their summaries arrive";
    EXPECT_EQ(filteredWhileWaiting, 1);
    EXPECT_EQ(form->StatusText(), ShiftJis(u8"操作を中止し、接続を切りました。"
                                           u8"このログインの削除指定は実行されません。"));
    EXPECT_EQ(EnabledMessageControls(*form), "");
    EXPECT_EQ(List(*form).Table->model()->rowCount(), 2);
    // Waits up to 5 s for the peer to finish its script or fail; a failure would mean a command
    // the script does not hold, such as QUIT.
    EXPECT_TRUE(PumpUntil([&] { return peer.ScriptUsed() || !peer.Failure().empty(); }, 5000));
    EXPECT_EQ(peer.Failure(), "") << "no QUIT after the cancel";
}

TEST_F(WindowListTest, ARowSelectedWhileTheListFillsIsShownOnceItIsFilled) {
    PeerScript script = WindowLogin(3) + ListOf(kMails);
    const auto third = std::find(script.begin(), script.end(), C("TOP 3 0"));
    // A 600 ms pause after TOP 3 0 gives the timer time to select row 0 while only two rows are
    // in.
    script.insert(third + 1, Pause(600));
    // Summary(1) comes after the list: the selected row is fetched only once the list is filled.
    FakePeer peer(script + Summary(1));
    std::vector<std::int32_t> selectedWhileFilling;
    QTimer watch;
    TFormMain* watched = nullptr;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Two rows in, the third summary still awaited.
        if (!watched || !selectedWhileFilling.empty() ||
            List(*watched).Table->model()->rowCount() != 2)
            return;
        Select(*watched, {0});
        // SelectedNumbers gives message numbers, here {1}.
        selectedWhileFilling = List(*watched).SelectedNumbers();
    });
    watch.start(5);
    session.MessageList = true;
    auto form = session.Open(peer.Port());
    watched = form.get();
    form->btnLogin->click();
    ASSERT_EQ(selectedWhileFilling, std::vector<std::int32_t>{1});
    // The selected message's summary arrives after the list, so the subject is awaited rather than
    // read at once.
    EXPECT_TRUE(PumpUntil([&] { return form->edtSubject->text().trimmed() == "message 1"; }, 5000))
        << form->edtSubject->text().toStdString();
    EXPECT_EQ(form->edtCurrentMsgNo->text(), QStringLiteral("1"));
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure() << peer.Unmatched();
}

TEST_F(WindowListTest, TheListIsShownFromTheViewMenuAndTheWindowGrowsToHoldIt) {
    session.MessageList = false;
    // DELE 2 comes before the list: with the list hidden no LIST is sent at login, and DeleteIt
    // marks the middle message, 2.
    FakePeer peer(WindowLogin(3) + Dele(2) + ListOf(kMails));
    auto form = session.Open(peer.Port());
    form->btnLogin->click();
    form->btnDeleteIt->click();
    EXPECT_TRUE(List(*form).isHidden());
    EXPECT_FALSE(form->miVList->isChecked());
    const QRect memo = form->Memo1->geometry();
    const int height = form->height();
    form->miVList->trigger();
    // Lets the window apply its new size before the geometry is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->miVList->isChecked());
    EXPECT_FALSE(List(*form).isHidden());
    EXPECT_GT(form->height(), height + 100);
    EXPECT_EQ(form->Memo1->geometry(), memo) << "the controls keep their places";
    EXPECT_EQ(List(*form).Table->model()->rowCount(), 3) << "listed when shown";
    EXPECT_EQ(Marks(*form), QStringLiteral("|削除|")) << "with the mark made while hidden";
    form->close();
    // Closing saves the shown list in the settings.
    EXPECT_NE(session.home.ReadSettings().find("messagelist=dword:1"), std::string::npos);
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure() << peer.Unmatched();
}

} // namespace
