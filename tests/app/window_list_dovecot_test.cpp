// The message list against a real POP3 server that offers PIPELINING: a large mailbox listed
// whole, and a selection marked in one batch that deletes exactly those messages once
// committed, and none while the user has not committed.

#include "app/message_list_model.h"
#include "app/message_list_panel.h"
#include "tests/app/window_session.h"
#include "tests/support/dovecot_test.h"
#include "tests/support/fault_relay.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Large enough that marking every message sends far more DELE commands than fit in the first
// pipelined window, which the broken-off batch test needs for its fault at DELE 480.
constexpr int kMessages = 500;

std::string IdOf(int n) {
    std::string id = "<";
    id += std::to_string(n);
    id += "@list.test>";
    return id;
}

// Fills taro's mailbox on the real server and logs the window in with its message list; Select and
// IdsWithout work in message numbers, so they hold however the table's rows are ordered.
class WindowListDovecotTest : public DovecotTest {
protected:
    // Through `port` when given: a relay in front of the server.
    std::unique_ptr<TFormMain> LoggedIn(std::uint16_t port = 0) {
        // Each message has its own Message-ID and the Subject "message n", while From cycles
        // through seven senders by n % 7, e.g. message 500 comes from sender3.
        std::vector<std::string> messages;
        for (int n = 1; n <= kMessages; ++n)
            messages.push_back("Message-ID: " + IdOf(n) + "\r\nFrom: sender" +
                               std::to_string(n % 7) + "@example.com\r\nSubject: message " +
                               std::to_string(n) +
                               "\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\nBody.\r\n");
        Server().AddUser("taro", "pw");
        Server().PutMessages("taro", messages);
        session.MessageList = true;
        // Port 0 means no relay: connect straight to the server, only after the mailbox is filled
        // so the login's list sees all of it.
        auto form = session.Open(port ? port : Server().Port());
        form->btnLogin->click();
        return form;
    }
    // Selects the rows of these message numbers, in one change.
    static void Select(TFormMain& form, std::initializer_list<int> numbers) {
        QItemSelection selection;
        QAbstractItemModel* shown = form.MessageList->Table->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            // Reads the number column rather than trusting the row, since the view's rows may be
            // ordered or filtered apart from the mailbox.
            const QModelIndex index = shown->index(row, TMessageListModel::colNumber);
            if (std::count(numbers.begin(), numbers.end(), index.data().toInt()))
                selection.select(index, index);
        }
        // ClearAndSelect drops any earlier selection and Rows widens each cell to its whole row,
        // all in one selection change.
        form.MessageList->Table->selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Expected surviving IDs in mailbox order; an empty list gives the whole mailbox, meaning
    // nothing was deleted.
    std::vector<std::string> IdsWithout(std::initializer_list<int> numbers) {
        std::vector<std::string> ids;
        for (int n = 1; n <= kMessages; ++n) {
            if (!std::count(numbers.begin(), numbers.end(), n))
                ids.push_back(IdOf(n));
        }
        return ids;
    }

    WindowSession session;
};

TEST_F(WindowListDovecotTest, ThreeSelectedRowsMarkedAndCommittedDeleteExactlyThoseThree) {
    auto form = LoggedIn();
    QAbstractItemModel* shown = form->MessageList->Table->model();
    ASSERT_EQ(shown->rowCount(), kMessages) << form->StatusText();
    EXPECT_EQ(shown->index(kMessages - 1, TMessageListModel::colSubject).data().toString(),
              QStringLiteral("message %1").arg(kMessages));

    Select(*form, {7, 250, 499});
    form->MessageList->btnMarkSelected->click();
    EXPECT_EQ(form->StatusText(), ShiftJis(u8"3 通を削除指定しました。"));
    form->btnCommit->click();
    EXPECT_EQ(form->labelNumMails->text(), QString::number(kMessages - 3));
    EXPECT_EQ(shown->rowCount(), kMessages - 3) << "listed again for the new login";
    // The server renumbers after the deletes, so the last message, 497, sits on the last row, 496.
    EXPECT_EQ(form->MessageList->Model->RowOf(kMessages - 3), kMessages - 4);
    for (int row = 0; row < shown->rowCount(); ++row)
        ASSERT_EQ(shown->index(row, TMessageListModel::colMark).data().toString(), QString());

    form->btnLogout->click();
    EXPECT_EQ(shown->rowCount(), 0);
    // Waits until the server has finished the logged-out session before reading its mailbox.
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("taro"), IdsWithout({7, 250, 499}));
}

TEST_F(WindowListDovecotTest, EverythingSelectedAndMarkedIsKeptUntilCommit) {
    auto form = LoggedIn();
    ASSERT_EQ(form->MessageList->Table->model()->rowCount(), kMessages);
    form->MessageList->Table->selectAll();
    form->MessageList->btnMarkSelected->click();
    EXPECT_EQ(form->StatusText(), ShiftJis(u8"500 通を削除指定しました。"));
    form->close();
    // Closing and destroying the window without a commit must leave every message in place, though
    // all 500 were marked.
    form.reset();
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("taro"), IdsWithout({}));
}

TEST_F(WindowListDovecotTest, ABatchBrokenOffShowsTheUnknownRowsAndDeletesNothing) {
    // The server gets DELE 480, beyond the first window of commands, but its reply and every
    // later one never come back.
    FaultRelay relay(Server().Port(), {"DELE 480", true, ""}, FaultKind::Close);
    auto form = LoggedIn(relay.Port());
    QAbstractItemModel* shown = form->MessageList->Table->model();
    ASSERT_EQ(shown->rowCount(), kMessages) << form->StatusText();
    form->MessageList->Table->selectAll();
    form->MessageList->btnMarkSelected->click();
    EXPECT_TRUE(relay.Reached());
    // Marked up to the last reply that came, unknown from there on.
    QStringList marks;
    for (int row = 0; row < kMessages; ++row)
        marks << shown->index(row, TMessageListModel::colMark).data().toString();
    const qsizetype firstUnknown = marks.indexOf(QStringLiteral("不明"));
    ASSERT_GT(firstUnknown, 0) << "the replies of the first window came";
    // DELE 480 is row 479 and its reply never came, so the unknown marks begin there at the
    // latest.
    EXPECT_LE(firstUnknown, 479);
    EXPECT_EQ(marks.mid(0, firstUnknown), QStringList(firstUnknown, QStringLiteral("削除")));
    EXPECT_EQ(marks.mid(firstUnknown),
              QStringList(kMessages - firstUnknown, QStringLiteral("不明")));
    EXPECT_EQ(EnabledMessageControls(*form), "") << "the connection is gone";
    // A QUIT would move the POP3 session into its update state and delete the messages marked so
    // far.
    EXPECT_EQ(relay.SentAfterFault().find("QUIT"), std::string::npos) << relay.SentAfterFault();
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("taro"), IdsWithout({}));
}

} // namespace
