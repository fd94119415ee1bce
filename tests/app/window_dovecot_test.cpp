// The window end to end against a real POP3 server: what it shows after login and commit, and
// what is left in the maildir afterwards. Only QUIT deletes; closing the window never does.

#include "tests/app/window_session.h"
#include "tests/support/dovecot_test.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

std::string IdOf(int n) {
    std::string id = "<"; // appended: GCC 12 warns falsely on "<" + std::string&&
    id += std::to_string(n);
    id += "@pelmora.test>";
    return id;
}

std::vector<std::string> IdsOf(std::initializer_list<int> numbers) {
    std::vector<std::string> ids;
    for (int n : numbers)
        ids.push_back(IdOf(n));
    return ids;
}

// `DovecotTest` supplies `Server()`, the POP3 server each test fills and then inspects.
class WindowDovecotTest : public DovecotTest {
protected:
    // A mailbox of `count` messages, message n with Subject "message n".
    std::unique_ptr<TFormMain> LoggedInTo(int count) {
        // Each message is header lines and a body, separated by a blank line, all with CRLF
        // endings. Message n's sender is "sender{n}@example.com", which `ExpectShown` checks.
        std::vector<std::string> messages;
        for (int n = 1; n <= count; ++n)
            messages.push_back("Message-ID: " + IdOf(n) + "\r\nFrom: sender" + std::to_string(n) +
                               "@example.com\r\nSubject: message " + std::to_string(n) +
                               "\r\n\r\nBody of message " + std::to_string(n) + ".\r\n");
        Server().AddUser("taro", "pw");
        Server().PutMessages("taro", messages);
        auto form = session.Open(Server().Port());
        form->btnLogin->click();
        return form;
    }
    // Logs out and waits until the server has finished with the session.
    std::vector<std::string> IdsLeftAfterLogout(TFormMain& form) {
        form.btnLogout->click();
        EXPECT_EQ(form.StatusText(), "Connection Closed.");
        // Waiting for the server to end the session makes sure the QUIT has taken effect before
        // the maildir is read.
        Server().WaitUntilSessionsEnd();
        return Server().MessageIds("taro");
    }
    static void ExpectShown(const TFormMain& form, int count, int number) {
        // `ExpectShown` checks the message count, the current message number, and that the From
        // field belongs to that number.
        EXPECT_EQ(form.labelNumMails->text(), QString::number(count));
        EXPECT_EQ(form.edtCurrentMsgNo->text(), QString::number(number));
        EXPECT_EQ(form.edtFrom->text().trimmed(),
                  QStringLiteral("sender%1@example.com").arg(number));
    }

    WindowSession session;
};

TEST_F(WindowDovecotTest, CommitDeletesExactlyTheMarkedMessageAndShowsTheMailboxAnew) {
    auto form = LoggedInTo(7);
    // With seven messages, the window opens on message 4.
    ExpectShown(*form, 7, 4);
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("message 4"));
    EXPECT_EQ(EnabledMessageControls(*form), kAllMessageControls) << "Dovecot accepts RSET";

    // `btnDeleteIt` marks the message on display.
    form->btnDeleteIt->click();
    EXPECT_TRUE(form->StatusText().starts_with("+OK")) << form->StatusText();
    form->btnCommit->click();
    // After message 4 is deleted, six remain and the window moves to message 3. The IDs left are
    // 1–3 and 5–7.
    ExpectShown(*form, 6, 3);
    EXPECT_EQ(form->MailCount, 6);
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("message 3"));
    EXPECT_EQ(EnabledMessageControls(*form), kAllMessageControls);
    EXPECT_EQ(IdsLeftAfterLogout(*form), IdsOf({1, 2, 3, 5, 6, 7}));
}

TEST_F(WindowDovecotTest, ARangeBeyondTheCountMarksUpToTheLastMessage) {
    auto form = LoggedInTo(7);
    // With seven messages, the range 2 to 9 marks messages 2 through 7. The server refuses 8, and
    // the status line keeps that last reply. After the commit only message 1 is left.
    form->edtDeleFrom->setText(QStringLiteral("2"));
    form->edtDeleTo->setText(QStringLiteral("9"));
    form->miEDelete->trigger();
    EXPECT_TRUE(form->StatusText().starts_with("-ERR")) << "the refusal of 8";
    form->miECommit->trigger();
    ExpectShown(*form, 1, 1);
    EXPECT_EQ(IdsLeftAfterLogout(*form), IdsOf({1}));
}

TEST_F(WindowDovecotTest, WithdrawnMarksAreNotCarriedOut) {
    auto form = LoggedInTo(7);
    // Message 4 and then messages 5–7 are marked, and `Undelete` withdraws all of them. All seven
    // remain and message 4 stays on display.
    form->btnDeleteIt->click();
    form->edtDeleFrom->setText(QStringLiteral("5"));
    form->edtDeleTo->setText(QStringLiteral("7"));
    form->btnDelete->click();
    form->btnUndelete->click();
    EXPECT_TRUE(form->StatusText().starts_with("+OK")) << form->StatusText();
    form->btnCommit->click();
    ExpectShown(*form, 7, 4);
    EXPECT_EQ(IdsLeftAfterLogout(*form), IdsOf({1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(WindowDovecotTest, ClosingTheWindowKeepsEveryMarkedMessage) {
    auto form = LoggedInTo(7);
    form->edtDeleFrom->setText(QStringLiteral("1"));
    form->edtDeleTo->setText(QStringLiteral("7"));
    form->btnDelete->click();
    ASSERT_TRUE(form->StatusText().starts_with("+OK")) << form->StatusText();
    form->close();
    EXPECT_FALSE(form->isVisible());
    // Destroying the form ends its connection before the wait on the server.
    form.reset();
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("taro"), IdsOf({1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(WindowDovecotTest, AJapaneseMessageDecodesInTheBodyViewAndStaysRawInTheHeaderView) {
    // The raw Subject line is kept so the header view can be checked against it character for
    // character.
    const std::string subject = "Subject: =?iso-2022-jp?B?GyRCRnxLXDhsJE4lRiU5JUgbKEI=?=";
    Server().AddUser("taro", "pw");
    Server().PutMessages("taro",
                         {"Message-ID: <jp@pelmora.test>\r\n"
                          "From: =?ISO-2022-JP?B?GyRCOzNFREJATzobKEI=?= <yamada@example.jp>\r\n" +
                          subject +
                          "\r\n"
                          "MIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
                          "\r\n"
                          "\x1b$BK\\J8$G$9!#\x1b(B\r\n"
                          "second line\r\n"});
    // The window opens with this setting line. The checks that follow expect the decoded body in
    // `Memo1`.
    auto form = session.Open(Server().Port(), "viewtype=dword:1\n");
    form->btnLogin->click();
    EXPECT_EQ(form->edtFrom->text().trimmed(), QStringLiteral("山田太郎 <yamada@example.jp>"));
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("日本語のテスト"));
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("本文です。\nsecond line")))
        << form->Memo1->toPlainText().toStdString();

    form->miVOHeader->trigger();
    // The header view shows the raw lines. The whole Subject line must appear as it was sent.
    const QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QString::fromStdString(subject))) << "unconverted, letter case kept";
    EXPECT_TRUE(lines.contains(QStringLiteral("Message-ID: <jp@pelmora.test>")));
    // From and Subject are still decoded.
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("日本語のテスト"));

    // The "none" view empties `Memo1`, while the From and Subject fields stay decoded.
    form->miVONone->trigger();
    EXPECT_EQ(form->Memo1->toPlainText(), QString());
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("日本語のテスト"));
}

} // namespace
