// Login, logout and closing, clicked on the real window against the scripted peer.

#include "tests/app/window_session.h"
#include "tests/support/free_port.h"
#include "tests/support/pump.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One session per test; tests with several cases open a fresh window from it for each case.
class WindowLoginTest : public ::testing::Test {
protected:
    WindowSession session;
};

TEST_F(WindowLoginTest, LoginShowsTheCountTheMiddleMessageAndTheResetCheck) {
    const std::string noReset =
        ShiftJis(u8"このサーバーでは削除指定の取消（RSETコマンド）は使えません");
    const std::string messageControls = kAllMessageControls;
    // number is the expected current message, rsetReply the reply to the login's RSET check,
    // enabled the names of the enabled message controls joined by spaces.
    struct Case {
        const char* name;
        int count;
        const char* number;
        std::string rsetReply;
        std::string status;
        std::string enabled;
    };
    // The current message is the middle one, (count + 1) / 2 in integer division: 7 gives 4, 5
    // gives 3, 2 gives 1, and 0 gives 0.
    const Case cases[] = {
        {"seven messages show the fourth", 7, "4", "+OK", "+OK\r\n", messageControls},
        {"one message shows the first", 1, "1", "+OK", "+OK\r\n", messageControls},
        {"two show the first", 2, "1", "+OK", "+OK\r\n", messageControls},
        {"five show the third", 5, "3", "+OK", "+OK\r\n", messageControls},
        {"an empty mailbox fetches nothing, and Undelete still comes on", 0, "0", "+OK", "+OK\r\n",
         "btnLogout btnUndelete miFLogout"},
        {"a refused RSET turns off the Undelete button alone", 7, "4", "-ERR unknown command",
         noReset,
         "btnLogout btnView btnViewPrev btnViewNext btnDeleteIt btnDelete btnCommit miFLogout "
         "miVThis miVNext miVPrev miEDelete miEReset miECommit"},
        {"a refused RSET on an empty mailbox", 0, "0", "-ERR unknown command", noReset,
         "btnLogout miFLogout"},
    };
    for (const auto& c : cases) {
        FakePeer peer(WindowLogin(c.count, c.rsetReply));
        auto form = session.Open(peer.Port());
        form->btnLogin->click();
        EXPECT_TRUE(peer.ScriptUsed()) << c.name << ": " << peer.Failure();
        EXPECT_EQ(form->labelNumMails->text(), QString::number(c.count)) << c.name;
        EXPECT_EQ(form->MailCount, c.count) << c.name;
        EXPECT_EQ(form->edtCurrentMsgNo->text(), QString::fromLatin1(c.number)) << c.name;
        // An empty mailbox has no summary to show, so its Subject is not checked; otherwise the
        // scripted summary's subject is "message n".
        if (c.count > 0) {
            EXPECT_EQ(form->edtSubject->text().trimmed(),
                      QStringLiteral("message ") + QString::fromLatin1(c.number))
                << c.name;
        }
        EXPECT_EQ(form->StatusText(), c.status) << c.name;
        EXPECT_EQ(EnabledMessageControls(*form), c.enabled) << c.name;
        EXPECT_FALSE(form->btnLogin->isEnabled()) << c.name;
        EXPECT_FALSE(form->miFLogin->isEnabled()) << c.name;
        // A successful login keeps the connection open for later commands.
        EXPECT_TRUE(peer.Connected()) << c.name;
    }
}

TEST_F(WindowLoginTest, FailedLoginsEndWithTheLoginFailureTextAndNoMessageControls) {
    // Nothing listens on this port, which is what the case without a script connects to.
    const std::uint16_t deadPort = FreeLoopbackPort();
    struct Case {
        const char* name;
        PeerScript script; // empty: no server at all
        const char* message;
    };
    const Case cases[] = {
        {"a refused password",
         Greeting() + PeerScript{C("USER taro"), S("+OK"), C("PASS pw"), S("-ERR denied"),
                                 C("QUIT"), S("+OK"), CloseConnection()},
         "Authentication failed"},
        // The component closes the connection and still reports the login; the reset check
        // then meets the closed connection.
        {"a refused STAT",
         Greeting() + Login() +
             PeerScript{C("STAT"), S("-ERR mailbox locked"), C("QUIT"), S("+OK"),
                        CloseConnection()},
         "Not Connected"},
        {"nobody listening", {}, "Connection Failed"},
    };
    for (const auto& c : cases) {
        // A peer is made only for a case with a script, freshly for each case, and ends with the
        // iteration.
        std::optional<FakePeer> peer;
        if (!c.script.empty())
            peer.emplace(c.script);
        auto form = session.Open(peer ? peer->Port() : deadPort);
        form->btnLogin->click();
        if (peer) {
            EXPECT_TRUE(peer->ScriptUsed()) << c.name << ": " << peer->Failure();
        }
        // Every failure shows the same prefix with the component's reason in parentheses.
        EXPECT_EQ(form->StatusText(), ShiftJis(u8"サーバーに接続できません(") + c.message + ")")
            << c.name;
        EXPECT_EQ(EnabledMessageControls(*form), "") << c.name;
        EXPECT_TRUE(form->btnLogin->isEnabled()) << c.name;
        EXPECT_TRUE(form->miFLogin->isEnabled()) << c.name;
    }
}

TEST_F(WindowLoginTest, LoginAgainIsRefusedAndLogoutEndsTheConversation) {
    FakePeer peer(WindowLogin(7) + PeerScript{C("QUIT"), S("+OK bye"), CloseConnection()});
    auto form = session.Open(peer.Port());
    form->btnLogin->click();
    ASSERT_EQ(form->labelNumMails->text(), QStringLiteral("7"));

    // Editing a field re-enables Login; the component refuses, the connection stays.
    form->edtPassword->setText(QStringLiteral("pw2"));
    ASSERT_TRUE(form->miFLogin->isEnabled());
    // The second login reaches the component, which refuses it with Already connected.
    form->miFLogin->trigger();
    EXPECT_EQ(form->StatusText(), ShiftJis(u8"サーバーに接続できません(Already connected)"));
    EXPECT_TRUE(peer.Connected());
    EXPECT_EQ(EnabledMessageControls(*form), kAllMessageControls);

    form->edtPassword->clear(); // the enabling rule turns Login off...
    // Logout sends QUIT, which the peer answers before closing.
    form->btnLogout->click();
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    EXPECT_EQ(form->StatusText(), "Connection Closed.");
    EXPECT_EQ(EnabledMessageControls(*form), "");
    EXPECT_TRUE(form->btnLogin->isEnabled()) << "...and the disconnect turns it on regardless";
    EXPECT_TRUE(form->miFLogin->isEnabled());
    // What was on show stays.
    EXPECT_EQ(form->labelNumMails->text(), QStringLiteral("7"));
    // Message 4 is the middle of seven, shown at login.
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("message 4"));

    form->miFLogout->setEnabled(true); // a logout without a connection changes nothing
    form->miFLogout->trigger();
    EXPECT_EQ(form->StatusText(), "Connection Closed.");
}

// Calls `action` once, from inside the window's wait, when message 4's summary is being
// fetched at login (the component is busy, and the number shows 4).
class DuringTheFetch {
public:
    DuringTheFetch(TFormMain& form, std::function<void()> action) {
        // Polls every 2 ms from within whatever event loop is running, so the action happens
        // inside the login's wait; the timer stops before the action, so it runs once even if the
        // action processes events.
        QObject::connect(&poll_, &QTimer::timeout, [this, &form, action] {
            if (form.KestPOP3.Busy() && form.edtCurrentMsgNo->text() == QStringLiteral("4")) {
                poll_.stop();
                done = true;
                action();
            }
        });
        poll_.start(2);
    }
    bool done = false;

private:
    QTimer poll_;
};

TEST_F(WindowLoginTest, CommandsClickedDuringAFetchSendNothing) {
    // The reply to TOP 4 0 is held back 300 ms, keeping the component busy with message 4 while
    // the timer fires.
    PeerScript script = Greeting() + Login() + Stat(7) + PeerScript{C("TOP 4 0"), Pause(300)};
    const PeerScript summary = Summary(4);
    // Appends the summary's reply lines, skipping its first step, the TOP command the script
    // already holds.
    script.insert(script.end(), summary.begin() + 1, summary.end());
    // After the fetch only the login's RSET check is scripted, so any command sent by the clicks
    // would fail the peer.
    FakePeer peer(script + Rset());
    auto form = session.Open(peer.Port());
    DuringTheFetch during(*form, [&] {
        // Enabled while the login's fetch waits: each would interleave a command with it.
        form->btnLogin->click();
        form->btnLogout->click();
        form->btnDeleteIt->click();
        form->btnCommit->click();
        form->btnUndelete->click();
        form->btnViewNext->click();
        form->miVOHeader->trigger();
    });
    form->btnLogin->click();
    // The action ran, so each click came while the fetch was waiting.
    EXPECT_TRUE(during.done);
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    EXPECT_EQ(form->edtCurrentMsgNo->text(), QStringLiteral("4"));
    // The view is unchanged by the header-view trigger: ViewType stays 2 and None stays checked.
    EXPECT_EQ(form->ViewType, 2);
    EXPECT_TRUE(form->miVONone->isChecked());
    EXPECT_EQ(form->StatusText(), "+OK reset\r\n");
    EXPECT_TRUE(peer.Connected());
}

// The close arrives inside the login's wait for a summary that never comes. The wait ends at
// once, no QUIT is sent (so the server would keep every marked message), the settings are
// saved, the window goes, and the program's event loop really ends.
TEST_F(WindowLoginTest, ClosingDuringAStalledFetchEndsTheProgramWithoutQuit) {
    // TOP 4 0 has no reply, so the fetch waits until the close ends it.
    FakePeer peer(Greeting() + Login() + Stat(7) + PeerScript{C("TOP 4 0")});
    auto form = session.Open(peer.Port());
    DuringTheFetch during(*form, [&] { form->close(); });
    QTimer start, hung;
    start.setSingleShot(true);
    hung.setSingleShot(true);
    // The login is started from the event loop, so the close happens inside QApplication::exec,
    // the program's own loop.
    QObject::connect(&start, &QTimer::timeout, [&] { form->btnLogin->click(); });
    // If the loop has not ended after 20 s, exec returns 1 and the check below fails instead of
    // hanging.
    QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    start.start(0);
    hung.start(20000);
    EXPECT_EQ(QApplication::exec(), 0) << "the program went on after its window closed";
    EXPECT_TRUE(during.done);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return !peer.Connected(); })) << "the connection was kept";
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    // The settings are written on the close despite the stalled fetch.
    EXPECT_NE(session.home.ReadSettings().find("viewtype=dword:2\n"), std::string::npos)
        << session.home.ReadSettings();
}

} // namespace
