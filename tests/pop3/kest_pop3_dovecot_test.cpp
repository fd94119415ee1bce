// The POP3 component against a real server (a private Dovecot): what no scripted peer can show,
// that the server's own byte-stuffing, sizes and numbering come through, and that only a commit
// deletes, and exactly the marked messages.

#include "pop3/kest_pop3.h"
#include "tests/support/dovecot_test.h"
#include "tests/support/encoded_lines.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string IdOf(int n) {
    return "<" + std::to_string(n) + "@pelmora.test>";
}

// A message with CR LF line ends, as it goes over the wire.
std::string MessageText(const Lines& header, const Lines& body) {
    std::string text;
    for (const std::string& line : header)
        text += line + "\r\n";
    text += "\r\n";
    for (const std::string& line : body)
        text += line + "\r\n";
    return text;
}

// Gives message n a Message-ID of IdOf(n), so the deletion tests can tell from the server's list
// which numbers remain.
std::string Numbered(int n) {
    return MessageText({"Message-ID: " + IdOf(n), "Subject: message " + std::to_string(n)},
                       {"Body of message " + std::to_string(n) + "."});
}

// Concatenates the pieces in the order given, e.g. Join({{"a"}, {"b", "c"}}) is {"a", "b", "c"}.
Lines Join(std::initializer_list<Lines> pieces) {
    Lines all;
    for (const Lines& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// Each test starts with a user "demo" whose password is "secret". When the base fixture marks the
// test skipped, SetUp returns before touching the server.
class KestPOP3Dovecot : public DovecotTest {
protected:
    void SetUp() override {
        DovecotTest::SetUp();
        if (IsSkipped())
            return;
        Server().AddUser("demo", "secret");
    }

    std::unique_ptr<TKestPOP3> Component() {
        auto pop = std::make_unique<TKestPOP3>(nullptr);
        pop->Host = "127.0.0.1";
        pop->Port = Server().Port();
        pop->TimeOut = 10000;
        pop->UserID = "demo";
        pop->Password = "secret";
        pop->SetAttachFilePath((folder / "").string());
        return pop;
    }
    std::unique_ptr<TKestPOP3> LoggedIn() {
        auto pop = Component();
        pop->Connect();
        return pop;
    }
    Lines Ids(std::initializer_list<int> numbers) {
        Lines ids;
        for (const int n : numbers)
            ids.push_back(IdOf(n));
        return ids;
    }

    TempFolder folder;
};

// The wrong password differs from the right one only in case. Connect raises "Authentication
// failed" and leaves the component unconnected.
TEST_F(KestPOP3Dovecot, LogsInCountsAndIsRefusedAWrongPassword) {
    Server().PutMessages("demo", {Numbered(1), Numbered(2), Numbered(3)});
    auto pop = LoggedIn();
    EXPECT_EQ(pop->MessageCount(), 3);
    pop->Disconnect();
    EXPECT_FALSE(pop->IsConnected());

    auto wrong = Component();
    wrong->Password = "Secret";
    try {
        wrong->Connect();
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, "Authentication failed");
    }
    EXPECT_FALSE(wrong->IsConnected());
}

// Message 2 is summarised, so the numbering must be the server's. Subject and From keep the space
// after the colon, while MessageId does not. Bytes equals the CR LF text's length as stored, and
// Header ends with the blank separator line.
TEST_F(KestPOP3Dovecot, SummaryFieldsAndTheServersSize) {
    const std::string message = MessageText(
        {"From: taro@example.com", "Subject: summary", "Message-ID: " + IdOf(1), "X-Note: more"},
        {"body line", "another"});
    Server().PutMessages("demo", {Numbered(9), message});
    auto pop = LoggedIn();
    pop->FetchSummary(2);
    EXPECT_EQ(pop->Summary().Subject, " summary");
    EXPECT_EQ(pop->Summary().From, " taro@example.com");
    EXPECT_EQ(pop->Summary().MessageId, IdOf(1));
    EXPECT_EQ(pop->Summary().Bytes, static_cast<std::int32_t>(message.size()));
    EXPECT_EQ(pop->Summary().Header, (TExStringList{"From: taro@example.com", "Subject: summary",
                                                    "Message-ID: " + IdOf(1), "X-Note: more", ""}));
    pop->Disconnect();
}

// The server stuffs the lines that begin with "."; they come back as they were.
TEST_F(KestPOP3Dovecot, PlainMessageComesBackLineForLine) {
    // Each line beginning with "." is stuffed by the server and must come back with the extra dot
    // removed. A lone "." must not be read as the end of the response.
    const Lines body = {"first", ".", "..", ".leading dot", "", "last"};
    Server().PutMessages("demo", {MessageText({"From: a@example.com", "Subject: plain"}, body)});
    auto pop = LoggedIn();
    pop->FetchMessage(1);
    EXPECT_EQ(pop->CurrentMessage().Subject, " plain");
    // Unlike Subject, CurrentMessage's From carries no leading space.
    EXPECT_EQ(pop->CurrentMessage().From, "a@example.com");
    EXPECT_EQ(pop->CurrentMessage().RawBody.Lines(), TExStringList(body.begin(), body.end()));
    EXPECT_EQ(pop->CurrentMessage().Body, pop->CurrentMessage().RawBody.Lines());
    pop->Disconnect();
}

TEST_F(KestPOP3Dovecot, JapaneseMessageKeepsItsBytes) {
    // "こんにちは" in 7-bit JIS, and an encoded word that only the window decodes.
    const std::string jis = "\x1b$B$3$s$K$A$O\x1b(B";
    const std::string subject = "Subject: =?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=";
    Server().PutMessages("demo", {MessageText({subject,
                                               "Content-Type: text/plain; "
                                               "charset=ISO-2022-JP",
                                               "Content-Transfer-Encoding: 7bit"},
                                              {jis, "", jis + " 2"})});
    auto pop = LoggedIn();
    pop->FetchSummary(1);
    // "Subject:" is 8 characters, so substr(8) is the encoded word with its leading space. The
    // subject stays undecoded in both the summary and the message.
    EXPECT_EQ(pop->Summary().Subject, subject.substr(8));
    pop->FetchMessage(1);
    EXPECT_EQ(pop->CurrentMessage().Subject, subject.substr(8));
    // The body lines arrive with their escape bytes untouched.
    EXPECT_EQ(pop->CurrentMessage().Body, (TExStringList{jis, "", jis + " 2"}));
    pop->Disconnect();
}

TEST_F(KestPOP3Dovecot, AttachmentsAreExtractedByteForByte) {
    // About 200 KiB of random bytes between PDF markers, sent base64-encoded as the attachment.
    const std::string pdf = "%PDF-1.4\n" + RandomBytes(200 * 1024) + "\n%%EOF\n";
    // 45 bytes a line: the last line holds 14 and so begins with ".", which the server stuffs.
    const std::string picture = RandomBytes(45 * 40 + 14, 7);
    const Lines uu = UuencodedLines(picture, "picture.bin");
    const std::string multipart = MessageText(
        {"From: a@example.com", "Subject: report", "MIME-Version: 1.0",
         "Content-Type: multipart/mixed; boundary=\"=_sep\""},
        Join({{"This is a multi-part message in MIME format.", "", "--=_sep",
               "Content-Type: text/plain; charset=us-ascii", "", "Hello,", "the report.", "",
               "--=_sep", "Content-Type: application/pdf; name=\"report.pdf\"",
               "Content-Transfer-Encoding: base64",
               "Content-Disposition: attachment; filename=\"report.pdf\"", ""},
              Base64Lines(pdf),
              {"", "--=_sep--"}}));
    const std::string uuencoded =
        MessageText({"Subject: picture", "Content-Type: multipart/mixed; boundary=\"=_pic\""},
                    Join({{"--=_pic", "", "see the picture", "--=_pic",
                           "Content-Type: application/octet-stream; name=\"picture.bin\"",
                           "Content-Transfer-Encoding: X-UUENCODE", ""},
                          uu,
                          {"--=_pic--"}}));
    Server().PutMessages("demo", {multipart, uuencoded});
    auto pop = LoggedIn();

    pop->FetchMessage(1);
    // Body keeps the text part's lines, then an extraction note in place of the attachment. The
    // PDF itself is written to the folder.
    EXPECT_EQ(pop->CurrentMessage().Body,
              (TExStringList{"Hello,", "the report.", "", "\r\nFile \"report.pdf\" extracted"}));
    EXPECT_EQ(pop->CurrentMessage().Attachments, TExStringList{"report.pdf"});
    // Compared with == so that a mismatch does not print 200 KiB of bytes.
    EXPECT_TRUE(TempFolder::Read(folder / "report.pdf") == pdf) << "the PDF differs";

    pop->FetchMessage(2);
    EXPECT_EQ(pop->CurrentMessage().Body,
              (TExStringList{"see the picture", "\r\nFile \"picture.bin\" extracted"}));
    EXPECT_TRUE(TempFolder::Read(folder / "picture.bin") == picture) << "the picture differs";
    pop->Disconnect();
}

// Mail as a newsletter sends it today: a folded subject, UTF-8 in quoted-printable with a line
// the server stuffs, an HTML alternative, and an attachment named in RFC 2231 form.
TEST_F(KestPOP3Dovecot, TextPartsReachTheHostDecodedWithTheirCharset) {
    const std::string mi = "\xE8\xA6\x8B"; // a kanji in UTF-8
    const std::string message =
        MessageText({"From: shop@example.jp",
                     "Subject: =?UTF-8?B?6KaL56mN?=", " =?UTF-8?Q?=E2=9C=93?=", "MIME-Version: 1.0",
                     "Content-Type: multipart/mixed;", "\tboundary=\"mix\""},
                    {"--mix",
                     "Content-Type: multipart/alternative; boundary=alt",
                     "",
                     "--alt",
                     "Content-Type: text/plain; charset=\"UTF-8\"",
                     "Content-Transfer-Encoding: quoted-printable",
                     "",
                     "=E8=A6=8B=E7=A9=8D =F0=9F=8E=81=",
                     ".com",
                     "--alt",
                     "Content-Type: text/html; charset=UTF-8",
                     "",
                     "<p>html</p>",
                     "--alt--",
                     "--mix",
                     "Content-Type: application/pdf",
                     "Content-Transfer-Encoding: base64",
                     "Content-Disposition: attachment;",
                     " filename*=UTF-8''%E8%A6%8B.pdf",
                     "",
                     "aGVsbG8=",
                     "--mix--"});
    Server().PutMessages("demo", {message});
    auto pop = LoggedIn();
    pop->FetchSummary(1);
    // The summary keeps the folded subject undecoded. Unfolding drops the CR LF but keeps the
    // continuation's leading space between the two encoded words.
    EXPECT_EQ(pop->Summary().Subject, " =?UTF-8?B?6KaL56mN?= =?UTF-8?Q?=E2=9C=93?=");

    std::vector<std::string> given;
    // Receives each text part's decoded bytes with its charset and whether it is HTML, and returns
    // the text to place in Body.
    pop->OnTextForDisplay = [&](TObject*, std::string_view bytes, const std::string& charset,
                                bool html) {
        given.push_back(charset + (html ? " html: " : ": ") + std::string(bytes));
        return std::string(bytes);
    };
    pop->FetchMessage(1);
    // Only the text/plain part is passed. The quoted-printable soft break "=" joins the
    // server-stuffed ".com" line onto the one before.
    EXPECT_EQ(given,
              std::vector<std::string>{"UTF-8: " + mi + "\xE7\xA9\x8D \xF0\x9F\x8E\x81.com\r\n"});
    EXPECT_EQ(pop->CurrentMessage().Body, (TExStringList{mi + "\xE7\xA9\x8D \xF0\x9F\x8E\x81.com",
                                                         "\r\nFile \"" + mi + ".pdf\" extracted"}));
    // The name comes from the RFC 2231 filename* form, percent-decoded as UTF-8.
    EXPECT_EQ(pop->CurrentMessage().Attachments, TExStringList{mi + ".pdf"});
    EXPECT_EQ(TempFolder::Read(folder / (mi + ".pdf")), "hello");
    // Checks that nothing named text.tmp was left in the attachment folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "text.tmp")) << "no file for the HTML";
    pop->Disconnect();
}

// Marks 2 and 4, and each mark reports OnSuccess. The server still holds all four messages until
// Disconnect commits. WaitUntilSessionsEnd ensures the server has finished the session before the
// ids are read.
TEST_F(KestPOP3Dovecot, CommitDeletesExactlyTheMarkedMessages) {
    Server().PutMessages("demo", {Numbered(1), Numbered(2), Numbered(3), Numbered(4)});
    auto pop = LoggedIn();
    int successes = 0;
    pop->OnSuccess = [&](TObject*) {
        ++successes;
    };
    pop->MarkDeleted(2);
    pop->MarkDeleted(4);
    EXPECT_EQ(successes, 2);
    EXPECT_EQ(Server().MessageIds("demo"), Ids({1, 2, 3, 4})) << "marks alone delete nothing";
    pop->Disconnect();
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("demo"), Ids({1, 3}));
}

// Marking a number beyond the single message is refused by the server. The exception carries the
// whole "-ERR" line with CR LF, and OnFailure runs as well.
TEST_F(KestPOP3Dovecot, TheServersRefusalOfAMarkIsRaised) {
    Server().PutMessages("demo", {Numbered(1)});
    auto pop = LoggedIn();
    bool failed = false;
    pop->OnFailure = [&](TObject*) {
        failed = true;
    };
    try {
        pop->MarkDeleted(7);
        ADD_FAILURE() << "a mark of a missing message went through";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message.starts_with("-ERR ")) << error.Message;
        EXPECT_TRUE(error.Message.ends_with("\r\n")) << "the whole line";
    }
    EXPECT_TRUE(failed);
    pop->Disconnect();
}

// RSET withdraws both marks, so the commit at Disconnect deletes nothing and all three ids remain.
TEST_F(KestPOP3Dovecot, ResetWithdrawsTheMarks) {
    Server().PutMessages("demo", {Numbered(1), Numbered(2), Numbered(3)});
    auto pop = LoggedIn();
    pop->MarkDeleted(1);
    pop->MarkDeleted(3);
    pop->ResetMarks();
    pop->Disconnect();
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("demo"), Ids({1, 2, 3}));
}

// Ending the session by destroying the component, or by Abort, sends no QUIT, so the marks are
// never carried out. Each pass adds two more messages, so before is read after they are put.
TEST_F(KestPOP3Dovecot, EndingWithoutCommitDeletesNothing) {
    const struct {
        const char* name;
        void (*end)(std::unique_ptr<TKestPOP3>&);
    } cases[] = {
        {"component destroyed",
         [](std::unique_ptr<TKestPOP3>& pop) {
             pop.reset();
         }},
        {"Abort",
         [](std::unique_ptr<TKestPOP3>& pop) {
             pop->Abort();
             EXPECT_FALSE(pop->IsConnected());
             pop->Disconnect(); // closed: sends nothing
         }},
    };
    for (const auto& c : cases) {
        Server().PutMessages("demo", {Numbered(1), Numbered(2)});
        const Lines before = Server().MessageIds("demo");
        auto pop = LoggedIn();
        pop->MarkDeleted(1);
        pop->MarkDeleted(2);
        c.end(pop);
        Server().WaitUntilSessionsEnd();
        EXPECT_EQ(Server().MessageIds("demo"), before) << c.name;
    }
}

} // namespace
