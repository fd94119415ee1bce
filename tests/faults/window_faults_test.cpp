// Faults on the wire, met through the real window: the server closes the connection, stalls,
// or sends garbage at each step of a session. Every row must end with a clear status text,
// within the time-out and a small margin, without a crash, with the controls logged out where
// the connection died, and without QUIT, the only command that deletes.

#include "tests/faults/broken_session.h"

namespace {

// A stall outlasts the client's time-out by far.
constexpr int kStall = 30000;

// Logged in to a mailbox of one message, whose summary the window shows.
PeerScript LoggedInToOne() {
    return WindowLogin(1);
}

// A message whose base64 attachment the server breaks off in.
const std::string kAttachmentHead =
    "From: a@example.com\r\n"
    "Subject: report\r\n"
    "Content-Type: multipart/mixed; boundary=XX\r\n"
    "\r\n"
    "--XX\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "See the file.\r\n"
    "--XX\r\n"
    "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKiss\r\n"
    "LS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZ";

// The body view's login: the summary, then the whole message.
PeerScript BodyViewLoginUntilRetr() {
    // Answers RETR 1 with +OK and nothing more, leaving each row to append the body bytes and the
    // fault itself.
    return Greeting() + Login() + Stat(1) + Summary(1) + PeerScript{C("RETR 1"), S("+OK")};
}

// One row: the script the fake server plays, what the user does, the status text the window must
// end with, and whether the connection must be gone.
struct FaultCase {
    const char* name;
    PeerScript script;
    // What the user does once the login click has returned; nothing when the login is the act.
    std::function<void(TFormMain&)> act;
    std::string status;
    // False means the session must survive the fault, with the component still connected, as in
    // the garbage rows the client reads past.
    bool loggedOut;
    std::string settings = "";
};

// Marks the shown message; after LoggedInToOne this sends DELE 1, where the DELE rows break.
const Act kMarkIt = [](TFormMain& form) {
    form.btnDeleteIt->click();
};
// Logout sends QUIT, where the last row of the closing and stalling tables breaks.
const Act kLogout = [](TFormMain& form) {
    form.btnLogout->click();
};
const Act kView = [](TFormMain& form) {
    form.btnView->click();
};

class WindowFaultsTest : public ::testing::Test {
protected:
    void Run(const FaultCase& c) {
        SCOPED_TRACE(c.name);
        // A fresh peer for each row, so every row starts from its own connection and script.
        FakePeer peer(c.script);
        auto form = session.Open(peer.Port(), c.settings);
        // A stall lasts kStall, 30 000 ms, so a row passes only if the client gives up on its own
        // within kTimeOut plus kMargin, 1000 + 1500 = 2500 ms.
        EXPECT_LT(TimedLoginAndAct(*form, c.act), kTimeOut + kMargin);
        EXPECT_EQ(form->StatusText(), c.status);
        if (c.loggedOut)
            ExpectLoggedOut(*form);
        else
            EXPECT_TRUE(form->KestPOP3.IsConnected());
        // The conversation reached the fault, and no QUIT, nor anything else the script does
        // not expect, reached the server.
        EXPECT_EQ(peer.Failure(), "");
        // Every scripted step was played, so the fault really happened rather than the client
        // stopping short of it.
        EXPECT_TRUE(peer.ScriptUsed());
    }

    WindowSession session;
};

// A close after the greeting surfaces when the client next sends, hence the send error; once
// logged in, the close shows as the bare message without the Refused wrapping.
TEST_F(WindowFaultsTest, TheServerClosesTheConnection) {
    const FaultCase cases[] = {
        {"after the greeting", Greeting() + PeerScript{CloseConnection()}, nullptr,
         Refused("10058:Can't send after socket shutdown"), true},
        {"after USER", Greeting() + PeerScript{C("USER taro"), CloseConnection()}, nullptr,
         Refused("Connection closed by the server"), true},
        {"after PASS",
         Greeting() + PeerScript{C("USER taro"), S("+OK"), C("PASS pw"), CloseConnection()},
         nullptr, Refused("Connection closed by the server"), true},
        {"in the middle of TOP",
         Greeting() + Login() + Stat(1) +
             PeerScript{C("TOP 1 0"), S("+OK"), S("From: a@example.com"), CloseConnection()},
         nullptr, Refused("Not Connected"), true},
        {"in the middle of RETR, inside a base64 attachment",
         BodyViewLoginUntilRetr() + PeerScript{SBytes(kAttachmentHead), CloseConnection()}, nullptr,
         Refused("Not Connected"), true, kViewBody},
        {"before the reply to DELE", LoggedInToOne() + PeerScript{C("DELE 1"), CloseConnection()},
         kMarkIt, "Connection closed by the server", true},
        {"before the reply to QUIT", LoggedInToOne() + PeerScript{C("QUIT"), CloseConnection()},
         kLogout, "Connection closed by the server", true},
    };
    for (const FaultCase& c : cases)
        Run(c);
}

// Each Pause far outlasts the time-out, so every row here measures the client's own time-out; from
// STAT on, a stalled login ends in "Not Connected" rather than the read's own message.
TEST_F(WindowFaultsTest, TheServerStalls) {
    const FaultCase cases[] = {
        {"after the greeting", Greeting() + PeerScript{C("USER taro"), Pause(kStall)}, nullptr,
         Refused("Socket readln aborted"), true},
        {"after USER",
         Greeting() + PeerScript{C("USER taro"), S("+OK"), C("PASS pw"), Pause(kStall)}, nullptr,
         Refused("Socket readln aborted"), true},
        {"after PASS", Greeting() + Login() + PeerScript{C("STAT"), Pause(kStall)}, nullptr,
         Refused("Not Connected"), true},
        {"in the middle of TOP",
         Greeting() + Login() + Stat(1) +
             PeerScript{C("TOP 1 0"), S("+OK"), S("From: a@example.com"), Pause(kStall)},
         nullptr, Refused("Not Connected"), true},
        {"in the middle of RETR, inside a base64 attachment",
         BodyViewLoginUntilRetr() + PeerScript{SBytes(kAttachmentHead), Pause(kStall)}, nullptr,
         Refused("Not Connected"), true, kViewBody},
        {"before the reply to DELE", LoggedInToOne() + PeerScript{C("DELE 1"), Pause(kStall)},
         kMarkIt, "Socket readln aborted", true},
        {"before the reply to QUIT", LoggedInToOne() + PeerScript{C("QUIT"), Pause(kStall)},
         kLogout, "Socket readln aborted", true},
    };
    for (const FaultCase& c : cases)
        Run(c);
}

TEST_F(WindowFaultsTest, TheServerSendsGarbage) {
    // The explicit length 18 keeps all 17 written bytes and the literal's own terminating NUL;
    // building from a bare pointer would stop at the first NUL, after "+OK ".
    const std::string binary("+OK \0\x01\x02\xFF\xFE\x80 ready\0", 18);
    // 1 << 20 = 1 048 576 bytes with no line end at all.
    const std::string megabyte(1 << 20, 'x');
    std::string endlessHeader;
    // Lines of 10 + 70 + 2 = 82 bytes until the text reaches 2u << 20 = 2 097 152 bytes, that is
    // 25 576 complete header lines, unlike the one endless line of the megabyte rows.
    while (endlessHeader.size() < (2u << 20))
        endlessHeader += "X-Filler: " + std::string(70, 'f') + "\r\n";
    // Turns the CRLF into LF only at the end of what the server sends; the client's lines are
    // matched as scripted.
    const auto lfOnly = [](PeerScript script) {
        for (PeerStep& step : script)
            if (step.kind == PeerStep::Send && step.bytes.ends_with("\r\n"))
                step.bytes.replace(step.bytes.size() - 2, 2, "\n");
        return script;
    };
    // Where loggedOut is false the status is the last reply line with its ending, hence "+OK
    // reset\n" in the LF row against "+OK reset\r\n" elsewhere; 2147483647 messages must lead to a
    // summary of message 1 073 741 824, while 99999999999 counts as none and RSET follows STAT at
    // once.
    const FaultCase cases[] = {
        {"binary bytes and NULs in reply lines",
         PeerScript{SBytes(binary + "\r\n"), C("CAPA"), S("-ERR unknown command"), C("USER taro"),
                    SBytes(binary + "\r\n"), C("PASS pw"), SBytes(binary + "\r\n"), C("STAT"),
                    S("+OK 1 4096"), C("TOP 1 0"), SBytes(binary + "\r\n"),
                    SBytes("Subject: " + binary + "\r\n"), S("."), C("LIST 1"),
                    SBytes(binary + "\r\n"), C("RSET"), S("+OK")},
         nullptr, "+OK\r\n", false},
        {"a 1 MB greeting without LF: out of step, dropped without QUIT",
         PeerScript{SBytes("+OK " + megabyte), Pause(kStall)}, nullptr,
         Refused("Range check error"), true},
        {"a 1 MB header line without LF after a mark: out of step, dropped without QUIT",
         LoggedInToOne() + PeerScript{C("DELE 1"), S("+OK marked"), C("TOP 1 0"), S("+OK"),
                                      SBytes(megabyte), Pause(kStall)},
         [](TFormMain& form) {
             // The mark comes first, so the broken TOP follows a DELE the server accepted; the
             // peer must see no QUIT afterwards, or message 1 would go.
             form.btnDeleteIt->click();
             form.btnView->click();
         },
         "Range check error", true},
        {"replies ended by LF alone", lfOnly(LoggedInToOne()), nullptr, "+OK reset\n", false},
        {"an endless header after a mark",
         LoggedInToOne() + PeerScript{C("DELE 1"), S("+OK marked"), C("TOP 1 0"), S("+OK"),
                                      SBytes(endlessHeader), Pause(kStall)},
         [](TFormMain& form) {
             form.btnDeleteIt->click();
             form.btnView->click();
         },
         "Header too long", true},
        {"a STAT count of 2^31 - 1",
         Greeting() + Login() + Stat(2147483647) + Summary(1073741824) + Rset(), nullptr,
         "+OK reset\r\n", false},
        {"a STAT count past 2^31 - 1 counts as none",
         Greeting() + Login() + PeerScript{C("STAT"), S("+OK 99999999999 1")} + Rset(), nullptr,
         "+OK reset\r\n", false},
        {"a LIST size that is not a number",
         Greeting() + Login() + Stat(1) +
             PeerScript{C("TOP 1 0"), S("+OK"), S("Subject: one"), S("."), C("LIST 1"),
                        S("+OK 1 many")} +
             Rset(),
         nullptr, "+OK reset\r\n", false},
    };
    for (const FaultCase& c : cases)
        Run(c);
}

} // namespace
