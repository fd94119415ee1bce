// Faults on the wire against a real server: a relay breaks the window's conversation with
// Dovecot at each step, by closing the connection or by going silent. Every row must end with a
// clear status text, within the time-out and a small margin, with the controls logged out, and
// with the maildir as the user left it: the relay passes on whatever the client still sends, so
// a QUIT after the fault would delete the marks made before it.

#include "tests/faults/broken_session.h"
#include "tests/support/dovecot_test.h"
#include "tests/support/fault_relay.h"

#include <QLineEdit>
#include <algorithm>

namespace {

// A base64 attachment long enough to break off in the middle of.
std::string MakeAttachmentBase64() {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (int line = 0; line < 40; ++line) {
        for (int i = 0; i < 76; ++i)
            text += digits[(line * 7 + i) % 64];
        text += "\r\n";
    }
    return text;
}
const std::string kAttachmentBase64 = MakeAttachmentBase64();

std::string IdOf(int n) {
    std::string id = "<fault-"; // appended: GCC 12 warns falsely on "<" + std::string&&
    id += std::to_string(n);
    id += "@pelmora.test>";
    return id;
}

// Three messages; the window shows message 2 at login, and message 3 carries the attachment.
std::vector<std::string> Mailbox() {
    std::vector<std::string> messages;
    for (int n = 1; n <= 2; ++n)
        messages.push_back("Message-ID: " + IdOf(n) +
                           "\r\nFrom: sender@example.com\r\nSubject: message " + std::to_string(n) +
                           "\r\n\r\nBody.\r\n");
    messages.push_back("Message-ID: " + IdOf(3) +
                       "\r\nFrom: sender@example.com\r\nSubject: report\r\n"
                       "Content-Type: multipart/mixed; boundary=XX\r\n\r\n"
                       "--XX\r\nContent-Type: text/plain\r\n\r\nSee the file.\r\n"
                       "--XX\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
                       "Content-Transfer-Encoding: base64\r\n\r\n" +
                       kAttachmentBase64 + "--XX--\r\n");
    return messages;
}

const Act kMarkThenViewNext = [](TFormMain& form) {
    form.btnDeleteIt->click();
    form.btnViewNext->click();
};
const Act kMarkOneAndTwo = [](TFormMain& form) {
    form.edtDeleFrom->setText(QStringLiteral("1"));
    form.edtDeleTo->setText(QStringLiteral("2"));
    form.btnDelete->click();
};
const Act kMarkThenLogout = [](TFormMain& form) {
    form.btnDeleteIt->click();
    form.btnLogout->click();
};

struct FaultCase {
    const char* name;
    FaultPoint point;
    // What the user does once the login click has returned; nothing when the login is the act.
    Act act = nullptr;
    std::string closedStatus;
    std::string stalledStatus;
    std::string settings = "";
    // What the client sends on a closed connection: a failed login ends with its own QUIT,
    // which deletes nothing, as nothing can be marked before the login.
    std::string sentAfterClose = "";
    // The messages a logout that reached the server carried out.
    std::vector<int> deleted = {};
};

// A login broken off: nothing can be marked yet, and a closed login ends with its own QUIT.
// Dovecot offers AUTH PLAIN, which the window takes unless told to use USER/PASS only.
FaultCase DuringLogin(const char* name, FaultPoint point, std::string settings) {
    return {.name = name,
            .point = std::move(point),
            .closedStatus = Refused("Connection closed by the server"),
            .stalledStatus = Refused("Socket readln aborted"),
            .settings = std::move(settings),
            .sentAfterClose = "QUIT\r\n"};
}
const std::string kUserPassOnly = "auth=dword:1\n";

const std::string kTruncated = "Connection closed by the server before the end of the response";

const FaultCase kCases[] = {
    DuringLogin("after the greeting", {"USER", false, ""}, kUserPassOnly),
    DuringLogin("after USER", {"USER", true, ""}, kUserPassOnly),
    DuringLogin("after PASS", {"PASS", true, ""}, kUserPassOnly),
    DuringLogin("after AUTH PLAIN", {"AUTH PLAIN", true, ""}, ""),
    {.name = "in the middle of TOP, after a mark",
     .point = {"TOP 3", true, "From: "},
     .act = kMarkThenViewNext,
     .closedStatus = kTruncated,
     .stalledStatus = "Socket readln aborted"},
    {.name = "in the middle of RETR, inside a base64 attachment, after a mark",
     .point = {"RETR 3", true, kAttachmentBase64.substr(0, 100)},
     .act = kMarkThenViewNext,
     .closedStatus = kTruncated,
     .stalledStatus = "Socket readln aborted",
     .settings = kViewBody},
    {.name = "before the reply to DELE, after a mark",
     .point = {"DELE 2", true, ""},
     .act = kMarkOneAndTwo,
     .closedStatus = "Connection closed by the server",
     .stalledStatus = "Socket readln aborted"},
    {.name = "before the reply to QUIT, after a mark",
     .point = {"QUIT", true, ""},
     .act = kMarkThenLogout,
     .closedStatus = "Connection closed by the server",
     .stalledStatus = "Socket readln aborted",
     .deleted = {2}},
};

class WindowDovecotFaultsTest : public DovecotTest {
protected:
    void SetUp() override {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        Server().AddUser("taro", "pw");
        Server().PutMessages("taro", Mailbox());
    }

    void Run(const FaultCase& c, FaultKind kind) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expectedIds;
        for (const std::string& id : Server().MessageIds("taro"))
            if (std::ranges::none_of(c.deleted, [&](int n) { return id == IdOf(n); }))
                expectedIds.push_back(id);
        {
            FaultRelay relay(Server().Port(), c.point, kind);
            auto form = session.Open(relay.Port(), c.settings);
            EXPECT_LT(TimedLoginAndAct(*form, c.act), kTimeOut + kMargin);
            EXPECT_TRUE(relay.Reached());
            EXPECT_EQ(form->StatusText(),
                      kind == FaultKind::Close ? c.closedStatus : c.stalledStatus);
            ExpectLoggedOut(*form);
            EXPECT_EQ(relay.SentAfterFault(), kind == FaultKind::Close ? c.sentAfterClose : "");
        }
        Server().WaitUntilSessionsEnd();
        EXPECT_EQ(Server().MessageIds("taro"), expectedIds);
    }

    WindowSession session;
};

TEST_F(WindowDovecotFaultsTest, TheConnectionCloses) {
    for (const FaultCase& c : kCases)
        Run(c, FaultKind::Close);
}

TEST_F(WindowDovecotFaultsTest, TheServerFallsSilent) {
    for (const FaultCase& c : kCases)
        Run(c, FaultKind::Stall);
}

} // namespace
