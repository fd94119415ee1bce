// Marks, their withdrawal and commit on the real window against the scripted peer, which
// sees every command the window sends and nothing else.

#include "tests/app/window_session.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test gets its own WindowSession, so a fresh settings folder and current folder, which are
// restored when the fixture is destroyed.
class WindowMarksTest : public ::testing::Test {
protected:
    WindowSession session;
};

// Builds one DELE command and one "+OK marked" reply per number from `from` to `to`, both
// included; when `from` is greater than `to` the script is empty. For example, Dele(3, 5) expects
// DELE 3, DELE 4 and DELE 5 in that order.
PeerScript Dele(int from, int to) {
    PeerScript script;
    for (int n = from; n <= to; ++n)
        script = script + PeerScript{C("DELE " + std::to_string(n)), S("+OK marked")};
    return script;
}

// All the cases run on one login: their conversations are joined in order into a single script. A
// case that sends a command the script does not expect, or leaves one out, breaks the peer for
// every case after it.
TEST_F(WindowMarksTest, ARangeIsMarkedInAscendingOrderUpToTheFirstRefusal) {
    struct Case {
        const char* name;
        const char *from, *to;
        PeerScript conversation;
        std::string status; // empty: left as it was
    };
    // The last case ends the range at 2147483647, the largest int; the script expects exactly two
    // DELEs, so the window's loop must stop after that number.
    const Case cases[] = {
        {"3 to 5 marks 3, 4 and 5", "3", "5", Dele(3, 5), "+OK marked\r\n"},
        {"equal numbers mark nothing", "5", "5", {}, ""},
        {"a reversed range marks nothing", "5", "3", {}, ""},
        {"2 to 9 on 7 stops at the refusal of 8 and never sends 9", "2", "9",
         Dele(2, 7) + NoSuchMessage("DELE 8"), "-ERR no such message\r\n"},
        {"no check against the count: 0 and below go to the server", "-1", "0",
         NoSuchMessage("DELE -1"), "-ERR no such message\r\n"},
        {"a range may end at the largest number",
         "2147483646",
         "2147483647",
         {C("DELE 2147483646"), S("+OK marked"), C("DELE 2147483647"), S("+OK marked")},
         "+OK marked\r\n"},
    };
    // With 7 messages, WindowLogin fetches the summary of message 7/2 + 7%2 = 4, which is why
    // every case expects the number field to read 4.
    PeerScript script = WindowLogin(7);
    for (const auto& c : cases)
        script = script + c.conversation;
    FakePeer peer(script);
    auto form = session.Open(peer.Port());
    form->btnLogin->click();
    for (const auto& c : cases) {
        // A case with an empty status only passes if no reply overwrote "before", which shows that
        // no command was sent.
        form->SetStatusText("before");
        form->edtDeleFrom->setText(QString::fromLatin1(c.from));
        form->edtDeleTo->setText(QString::fromLatin1(c.to));
        form->btnDelete->click();
        EXPECT_EQ(form->StatusText(), c.status.empty() ? "before" : c.status) << c.name;
        // Marking, even a range, never moves the current message number.
        EXPECT_EQ(form->edtCurrentMsgNo->text(), QStringLiteral("4")) << c.name;
    }
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    EXPECT_EQ(EnabledMessageControls(*form), kAllMessageControls);
}

// The login's RSET is refused here as well, and the test expects the undelete button to be off
// afterwards.
TEST_F(WindowMarksTest, MarkOneWithdrawAndACommitWhoseQuitIsRefused) {
    FakePeer peer(WindowLogin(7, "-ERR no RSET here") + Dele(4, 4) + NoSuchMessage("DELE 9") +
                  Rset("-ERR no RSET here") +
                  PeerScript{C("QUIT"), S("-ERR cannot delete"), CloseConnection()});
    auto form = session.Open(peer.Port());
    form->btnLogin->click();
    ASSERT_FALSE(form->btnUndelete->isEnabled());

    // The delete button marks the current message, 4, which Dele(4, 4) answers.
    form->btnDeleteIt->click();
    EXPECT_EQ(form->StatusText(), "+OK marked\r\n");
    EXPECT_EQ(form->edtCurrentMsgNo->text(), QStringLiteral("4")) << "the number does not advance";
    // The script holds no TOP after the mark, so the subject is still the one from the login
    // summary.
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("message 4"));

    // A typed number is marked as it stands: DELE 9 goes out with no summary first, and the peer
    // refuses it.
    form->edtCurrentMsgNo->setText(QStringLiteral("9"));
    form->btnDeleteIt->click();
    EXPECT_EQ(form->StatusText(), "-ERR no such message\r\n");

    // The menu item still sends RSET where the button was turned off.
    form->miEReset->trigger();
    EXPECT_EQ(form->StatusText(), "-ERR no RSET here\r\n");

    // The connection closes all the same, and there is no new login.
    form->btnCommit->click();
    // The refused QUIT ends the script; the peer then closes the connection.
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    EXPECT_EQ(form->StatusText(), "-ERR cannot delete\r\n");
    EXPECT_EQ(EnabledMessageControls(*form), "");
    EXPECT_TRUE(form->btnLogin->isEnabled());
}

} // namespace
