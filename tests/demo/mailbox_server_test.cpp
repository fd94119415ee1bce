/*
 * Drives the demo POP3 server over a real socket with a line-level client. It covers login, the
 * reading commands with dot stuffing, DELE marks that RSET withdraws or QUIT carries out,
 * refusals, CAPA and UIDL, pipelined commands, an over-long line and a second connection. The
 * server starts from the four messages below. Messages() shows what the server has stored: a QUIT
 * changes it, while RSET, a dropped connection and an over-long line leave it alone. Status cuts a
 * reply down to its first word, so most checks need no exact text.
 */
#include "tests/demo/pop3_client.h"
#include "tests/demo_server/pop3_mailbox_server.h"

#include <gtest/gtest.h>

namespace {

// The sizes in the replies are the lengths of these strings, with every CR LF counted.
const std::string First = "From: a@example.jp\r\nSubject: one\r\n\r\nfirst body\r\nsecond line\r\n";
// Lines that begin with "." must reach the client with another "." in front.
const std::string Dotted =
    "From: b@example.jp\r\nSubject: dots\r\n\r\n.\r\n..x\r\nplain\r\n.end\r\n";
const std::string Third = "From: c@example.jp\r\nSubject: three\r\n\r\nthree\r\n";
const std::string Fourth = "From: d@example.jp\r\nSubject: four\r\n\r\nfour\r\n";

// Each call gives a fresh copy, used both to seed the server and as the unchanged mailbox to
// compare against.
std::vector<std::string> Mailbox() {
    return {First, Dotted, Third, Fourth};
}

std::string Size(const std::string& message) {
    return std::to_string(message.size());
}

// "+OK" or "-ERR": the first word of a reply.
std::string Status(const std::string& reply) {
    // The reply is cut at the first blank or CR, so "+OK 4 120\r\n" and "+OK\r\n" both give "+OK".
    return reply.substr(0, reply.find_first_of(" \r"));
}

class MailboxServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Listen()); }

    // A client in the TRANSACTION state.
    std::unique_ptr<Pop3Client> LoggedIn() {
        auto client = std::make_unique<Pop3Client>(server.Port());
        // These are EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a
        // function that returns void.
        EXPECT_EQ(Status(client->Greeting()), "+OK");
        EXPECT_EQ(Status(client->Command("USER demo")), "+OK");
        EXPECT_EQ(Status(client->Command("PASS secret")), "+OK");
        return client;
    }

    Pop3MailboxServer server{"demo", "secret", Mailbox()};
};

// Before the login, STAT is refused. A wrong PASS, or a USER unknown to the server, leaves the
// session needing USER again. Command names match in any case, and STAT gives the count and the
// sum of the sizes.
TEST_F(MailboxServerTest, LoginIsRefusedUntilUserAndPasswordMatch) {
    Pop3Client client(server.Port());
    EXPECT_EQ(Status(client.Greeting()), "+OK");
    EXPECT_EQ(Status(client.Command("STAT")), "-ERR");
    EXPECT_EQ(Status(client.Command("USER demo")), "+OK");
    EXPECT_EQ(Status(client.Command("PASS wrong")), "-ERR");
    EXPECT_EQ(Status(client.Command("STAT")), "-ERR") << "still in AUTHORIZATION";
    EXPECT_EQ(Status(client.Command("PASS secret")), "-ERR") << "a failed PASS wants USER again";
    EXPECT_EQ(Status(client.Command("USER intruder")), "-ERR");
    EXPECT_EQ(Status(client.Command("PASS secret")), "-ERR");
    EXPECT_EQ(Status(client.Command("user demo")), "+OK");
    EXPECT_EQ(Status(client.Command("pass secret")), "+OK");
    const std::string total =
        std::to_string(First.size() + Dotted.size() + Third.size() + Fourth.size());
    EXPECT_EQ(client.Command("stat"), "+OK 4 " + total + "\r\n");
}

// TOP n 0 gives the header and the blank line, and TOP 1 1 adds one body line. TOP 2 1's single
// line is "." and comes out as "..". Only RETR's first line carries the size. A TOP without its
// line count is refused.
TEST_F(MailboxServerTest, ReadingCommandsGiveSizesAndByteStuffedText) {
    auto client = LoggedIn();
    EXPECT_EQ(client->MultiLine("LIST"), "+OK 4 messages\r\n1 " + Size(First) + "\r\n2 " +
                                             Size(Dotted) + "\r\n3 " + Size(Third) + "\r\n4 " +
                                             Size(Fourth) + "\r\n.\r\n");
    EXPECT_EQ(client->Command("LIST 2"), "+OK 2 " + Size(Dotted) + "\r\n");
    EXPECT_EQ(client->MultiLine("TOP 1 0"),
              "+OK\r\nFrom: a@example.jp\r\nSubject: one\r\n\r\n.\r\n");
    EXPECT_EQ(client->MultiLine("top 1 1"),
              "+OK\r\nFrom: a@example.jp\r\nSubject: one\r\n\r\nfirst body\r\n.\r\n");
    EXPECT_EQ(client->MultiLine("RETR 2"),
              "+OK " + Size(Dotted) +
                  " octets\r\nFrom: b@example.jp\r\nSubject: dots\r\n\r\n..\r\n...x\r\nplain\r\n"
                  "..end\r\n.\r\n");
    EXPECT_EQ(client->MultiLine("TOP 2 1"),
              "+OK\r\nFrom: b@example.jp\r\nSubject: dots\r\n\r\n..\r\n.\r\n");
    EXPECT_EQ(Status(client->MultiLine("RETR 5")), "-ERR");
    EXPECT_EQ(Status(client->MultiLine("TOP 1")), "-ERR");
}

// Marked messages leave STAT's count and total until RSET, after which the QUIT removes nothing.
TEST_F(MailboxServerTest, MarksWithdrawnByRsetAreNotCarriedOutByQuit) {
    auto client = LoggedIn();
    EXPECT_EQ(Status(client->Command("DELE 1")), "+OK");
    EXPECT_EQ(Status(client->Command("DELE 3")), "+OK");
    EXPECT_EQ(client->Command("STAT"),
              "+OK 2 " + std::to_string(Dotted.size() + Fourth.size()) + "\r\n");
    EXPECT_EQ(Status(client->Command("RSET")), "+OK");
    EXPECT_EQ(client->Command("LIST 3"), "+OK 3 " + Size(Third) + "\r\n");
    EXPECT_EQ(Status(client->Command("QUIT")), "+OK");
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_EQ(server.Messages(), Mailbox());
}

TEST_F(MailboxServerTest, QuitRemovesExactlyTheMarkedMessagesAndTheNextSessionNumbersAfresh) {
    auto client = LoggedIn();
    EXPECT_EQ(Status(client->Command("DELE 1")), "+OK");
    EXPECT_EQ(Status(client->Command("DELE 3")), "+OK");
    // Within the session, the remaining messages keep the numbers 2 and 4.
    EXPECT_EQ(client->MultiLine("LIST"),
              "+OK 2 messages\r\n2 " + Size(Dotted) + "\r\n4 " + Size(Fourth) + "\r\n.\r\n")
        << "numbers stay as they were within the session";
    EXPECT_EQ(Status(client->Command("QUIT")), "+OK");
    EXPECT_EQ(server.Messages(), (std::vector<std::string>{Dotted, Fourth}));

    // Logging in again right after the QUIT reply, as a commit does, finds the new mailbox.
    auto again = LoggedIn();
    // After the commit the messages are numbered afresh: the old 2 is now 1, the old 4 is now 2,
    // and 3 no longer exists.
    EXPECT_EQ(again->Command("STAT"),
              "+OK 2 " + std::to_string(Dotted.size() + Fourth.size()) + "\r\n");
    EXPECT_EQ(again->Command("LIST 1"), "+OK 1 " + Size(Dotted) + "\r\n");
    EXPECT_EQ(again->MultiLine("TOP 2 0"),
              "+OK\r\nFrom: d@example.jp\r\nSubject: four\r\n\r\n.\r\n");
    EXPECT_EQ(Status(again->Command("LIST 3")), "-ERR");
    EXPECT_TRUE(client->WaitClosed());
}

TEST_F(MailboxServerTest, ADroppedConnectionRemovesNothing) {
    auto client = LoggedIn();
    EXPECT_EQ(Status(client->Command("DELE 1")), "+OK");
    EXPECT_EQ(Status(client->Command("DELE 2")), "+OK");
    client->Drop();
    // Waits until the server has seen the drop, so the mailbox is checked only after the session
    // has ended.
    ASSERT_TRUE(PumpUntil([&] { return !server.SessionOpen(); }));
    EXPECT_EQ(server.Messages(), Mailbox());
    EXPECT_EQ(Status(LoggedIn()->Command("LIST 1")), "+OK");
}

// Message 2 is marked first so that the first rows meet a mark; the other rows are malformed, out
// of range or unknown. The STAT afterwards shows that none of them changed anything.
TEST_F(MailboxServerTest, CommandsOnMarkedOrUnknownMessagesAreRefused) {
    auto client = LoggedIn();
    ASSERT_EQ(Status(client->Command("DELE 2")), "+OK");
    const struct {
        const char* proves;
        const char* command;
    } cases[] = {
        {"a marked message cannot be marked again", "DELE 2"},
        {"a marked message cannot be read", "RETR 2"},
        {"a marked message has no header", "TOP 2 0"},
        {"a marked message is not listed", "LIST 2"},
        {"numbers start at 1", "DELE 0"},
        {"no number beyond the last", "DELE 5"},
        {"a number is decimal digits", "DELE two"},
        {"a sign is no digit", "DELE -1"},
        {"DELE wants a number", "DELE"},
        {"an unknown command", "XTND XMIT"},
        {"a marked message has no unique id", "UIDL 2"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.proves);
        EXPECT_EQ(Status(client->Command(row.command)), "-ERR");
    }
    EXPECT_EQ(client->Command("STAT"),
              "+OK 3 " + std::to_string(First.size() + Third.size() + Fourth.size()) + "\r\n")
        << "only message 2 is marked";
}

// CAPA is answered before any login. The drop is waited out because only one session is served at
// a time. An id stays with its message: after the QUIT removes message 1, the new message 1
// answers demo-2.
TEST_F(MailboxServerTest, CapaOffersPipeliningAndUniqueIdsOutliveTheSession) {
    Pop3Client client(server.Port());
    EXPECT_EQ(client.MultiLine("CAPA"),
              "+OK capability list follows\r\nUSER\r\nTOP\r\nUIDL\r\nPIPELINING\r\n.\r\n")
        << "before the login too (RFC 2449)";
    client.Drop();
    ASSERT_TRUE(PumpUntil([&] { return !server.SessionOpen(); }));
    auto first = LoggedIn();
    const std::string ids = first->MultiLine("UIDL");
    EXPECT_EQ(ids, "+OK\r\n1 demo-1\r\n2 demo-2\r\n3 demo-3\r\n4 demo-4\r\n.\r\n");
    EXPECT_EQ(first->Command("UIDL 3"), "+OK 3 demo-3\r\n");
    EXPECT_EQ(Status(first->Command("DELE 1")), "+OK");
    EXPECT_EQ(first->MultiLine("UIDL"), "+OK\r\n2 demo-2\r\n3 demo-3\r\n4 demo-4\r\n.\r\n");
    EXPECT_EQ(Status(first->Command("QUIT")), "+OK");
    EXPECT_TRUE(first->WaitClosed());
    EXPECT_EQ(LoggedIn()->Command("UIDL 1"), "+OK 1 demo-2\r\n")
        << "the message keeps its id under its new number";
}

// RFC 2449 §6.6: commands sent together are answered one after another, in order.
TEST_F(MailboxServerTest, CommandsArrivingTogetherAreAnsweredInOrder) {
    auto client = LoggedIn();
    // All six commands go out in one write. Each reply is then read in turn, a multi-line one up
    // to its final ".". The second DELE 2 meets the mark that the first one set.
    client->Send("DELE 2\r\nTOP 1 0\r\nDELE 2\r\nLIST\r\nUIDL 4\r\nSTAT\r\n");
    EXPECT_EQ(Status(client->Reply()), "+OK");
    EXPECT_EQ(client->MultiLineReply(), "+OK\r\nFrom: a@example.jp\r\nSubject: one\r\n\r\n.\r\n");
    EXPECT_EQ(client->Reply(), "-ERR message 2 already deleted\r\n");
    EXPECT_EQ(client->MultiLineReply(), "+OK 3 messages\r\n1 " + Size(First) + "\r\n3 " +
                                            Size(Third) + "\r\n4 " + Size(Fourth) + "\r\n.\r\n");
    EXPECT_EQ(client->Reply(), "+OK 4 demo-4\r\n");
    EXPECT_EQ(client->Reply(),
              "+OK 3 " + std::to_string(First.size() + Third.size() + Fourth.size()) + "\r\n");
}

TEST_F(MailboxServerTest, AnOverLongLineEndsTheSessionWithoutRemovingAnything) {
    auto client = LoggedIn();
    EXPECT_EQ(Status(client->Command("DELE 1")), "+OK");
    // The 300-byte argument makes the line too long: the server answers -ERR and closes, and the
    // DELE mark placed before it is not carried out.
    EXPECT_EQ(Status(client->Command("NOOP " + std::string(300, 'x'))), "-ERR");
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_EQ(server.Messages(), Mailbox());
}

TEST_F(MailboxServerTest, ASecondConnectionIsTurnedAwayWhileASessionIsOpen) {
    auto client = LoggedIn();
    Pop3Client second(server.Port());
    // The second client's greeting is already -ERR, and the first session still answers
    // afterwards, so turning the second away did not disturb it.
    EXPECT_EQ(Status(second.Greeting()), "-ERR");
    EXPECT_TRUE(second.WaitClosed());
    EXPECT_EQ(Status(client->Command("NOOP")), "+OK");
}

} // namespace
