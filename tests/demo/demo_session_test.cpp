// The demo as Pelmora lives it, without the window: our POP3 client against the demo server and
// its sample mailbox, reading, extracting attachments and committing deletions.

#include "pop3/kest_pop3.h"
#include "tests/demo_server/mailbox_folder.h"
#include "tests/demo_server/pop3_mailbox_server.h"

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Reads the whole file as bytes; a file that was never written reads as an empty string.
std::string FileText(const QTemporaryDir& folder, const std::string& name) {
    std::ifstream in(folder.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DemoSessionTest : public ::testing::Test {
protected:
    // Listen must succeed first, because the client's port comes from it.
    void SetUp() override {
        ASSERT_TRUE(server.Listen());
        ASSERT_TRUE(attachments.isValid());
        pop3.Host = "127.0.0.1";
        pop3.Port = server.Port();
        pop3.TimeOut = 5000;
        pop3.UserID = "demo";
        pop3.Password = "demo";
        pop3.SetAttachFilePath(attachments.path().toStdString());
    }

    // Declared before pop3, so the server exists before the client is built and outlives it.
    Pop3MailboxServer server{"demo", "demo", LoadMailboxFolder(PELMORA_TEST_DATA "/demo")};
    QTemporaryDir attachments;
    TKestPOP3 pop3{nullptr};
};

// Message 3's two attachments land under their own names in the temporary folder. The PNG's
// signature and end-chunk bytes show that the binary file came out whole. Message 10 keeps body
// lines "." and "..", so the client must undo the server's dot stuffing exactly once.
TEST_F(DemoSessionTest, AttachmentsOfTheSampleMailboxAreExtractedWhole) {
    pop3.Connect();
    ASSERT_EQ(pop3.MessageCount(), 12);

    pop3.FetchMessage(3);
    EXPECT_EQ(pop3.CurrentMessage().Attachments, (TExStringList{"memo.txt", "map.png"}));
    EXPECT_TRUE(FileText(attachments, "memo.txt").starts_with("議事録（４月２日）\n"));
    const std::string picture = FileText(attachments, "map.png");
    EXPECT_TRUE(picture.starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(picture.ends_with(std::string("IEND\xae\x42\x60\x82", 8)));

    pop3.FetchMessage(4);
    EXPECT_EQ(FileText(attachments, "sales.csv"),
              "month,orders,returns\n2024-01,120,3\n2024-02,134,5\n2024-03,151,2\n");

    pop3.FetchMessage(10);
    const TTextLines& body = pop3.CurrentMessage().Body;
    EXPECT_NE(std::find(body.begin(), body.end(), "."), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), ".."), body.end());
    pop3.Abort();
}

// The mark on message 1 is withdrawn by ResetMarks before the others are placed. Disconnect then
// carries out the marks on 2 and 12, leaving message 1 and messages 3 to 11, ten in all.
TEST_F(DemoSessionTest, CommitDeletesOnlyTheMarkedMessages) {
    const std::vector<std::string> before = server.Messages();
    pop3.Connect();
    pop3.MarkDeleted(1);
    pop3.ResetMarks();
    pop3.MarkDeleted(2);
    pop3.MarkDeleted(12);
    pop3.Disconnect();

    // Messages 3 to 11 are taken by skipping two at the front and one at the end, and message 1 is
    // then put back in front.
    std::vector<std::string> expected(before.begin() + 2, before.end() - 1);
    expected.insert(expected.begin(), before[0]);
    EXPECT_EQ(server.Messages(), expected);
    pop3.Connect();
    EXPECT_EQ(pop3.MessageCount(), 10);
    pop3.Abort();
}

// The list a window fills: every sample with its id, size and header fields, then a batch mark
// that only a commit carries out.
TEST_F(DemoSessionTest, TheBatchListsTheSamplesAndTheBatchMarkIsCommitted) {
    const std::vector<std::string> before = server.Messages();
    pop3.TLSMode = tmWhenOffered; // CAPA: the demo server offers PIPELINING and UIDL
    pop3.Connect();
    EXPECT_TRUE(pop3.Capabilities().Pipelining);
    std::vector<TListedMessage> listed;
    // The callback runs for each message during FetchSummaries; it is the only thing that fills
    // listed.
    pop3.OnListedMessage = [&](TObject*, const TListedMessage& message) {
        listed.push_back(message);
    };
    pop3.FetchSummaries();
    ASSERT_EQ(listed.size(), before.size());
    // Each entry carries its 1-based number, its exact size in bytes and the server's "demo-n" id.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i + 1));
        EXPECT_EQ(listed[i].Number, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(listed[i].Bytes, static_cast<std::int64_t>(before[i].size()));
        EXPECT_EQ(listed[i].UniqueId, "demo-" + std::to_string(i + 1));
        EXPECT_FALSE(listed[i].Summary.From.empty());
        EXPECT_FALSE(listed[i].Summary.Date.empty());
    }
    // The Subject keeps the blank that follows the colon.
    EXPECT_EQ(listed[0].Summary.Subject, " Welcome to the demo mailbox");
    const std::vector<TMarkResult> marks = pop3.MarkDeletedBatch({3, 7, 13});
    EXPECT_EQ(marks[0].Outcome, TMarkOutcome::Marked);
    EXPECT_EQ(marks[1].Outcome, TMarkOutcome::Marked);
    // 13 lies beyond the twelve messages, so its result carries the server's refusal line without
    // CR LF.
    EXPECT_EQ(marks[2], (TMarkResult{13, TMarkOutcome::Refused, "-ERR no such message"}));
    pop3.Disconnect();
    std::vector<std::string> expected = before;
    // Index 6 is erased before index 2, so the later position is not shifted by the earlier
    // removal.
    expected.erase(expected.begin() + 6);
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(server.Messages(), expected);
}

} // namespace
