// FetchSummary (TOP, LIST) and FetchMessage (RETR) against the scripted peer: what lands in the
// records, the events in their order, the lines sent, and the ways a response can go wrong.

#include "platform/shift_jis.h"
#include "tests/pop3/pop3_script.h"
#include "tests/support/encoded_lines.h"
#include "tests/support/pump.h"
#include "tests/support/temp_folder.h"

#include <QElapsedTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;
using Lines = std::vector<std::string>;

Lines Join(std::initializer_list<Lines> pieces) {
    Lines all;
    for (const Lines& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// A component that also records each line passed on and its status texts of level 1.
class FetchingPOP3 : public RecordingPOP3 {
public:
    // ReportLevel 1 makes the component pass its status texts to OnStatus, and each one is kept in
    // Statuses. Each packet passed on adds "packet" to the inherited Events, so a test can see how
    // packets fall between "retrieve start" and "retrieve end".
    explicit FetchingPOP3(quint16 port)
        : RecordingPOP3(port) {
        ReportLevel = 1;
        OnStatus = [this](TObject*, const std::string& status) {
            Statuses.push_back(status);
        };
        OnPacketRecvd = [this](TObject*) {
            Events.push_back("packet");
        };
    }
    // Holds the status texts in the order they arrived. Tests clear it after Connect so that only
    // the fetch's own statuses are compared.
    Lines Statuses;
};

// ---- FetchSummary ----

TEST(KestPOP3Summary, FieldsFollowTheLineRulesAndBytesComeFromList) {
    // Each line tests one rule: " two" continues the folded Subject, and "SUBJECT" and
    // "Message-Id" differ in case from the names that are matched. The leading-dot line reaches
    // the peer stuffed and must come back with one dot.
    const Lines header = {"Received: from x",
                          "Subject: one",
                          " two",
                          "SUBJECT: upper case is not matched",
                          "From: a@example.com",
                          "Message-ID: <1@x>",
                          "Message-Id: <not@matched>",
                          ".odd line with a leading dot",
                          ""};
    // After a login reporting one message, the peer expects TOP before LIST, then QUIT from
    // Disconnect. Any other order leaves the script unused.
    FakePeer peer(LoggedIn(1) + Top(1, Stuffed(header)) + List(1, "+OK 1 320") + Quit());
    FetchingPOP3 pop(peer.Port());
    pop.Connect();
    // The events and statuses of Connect are cleared, so the expectations cover FetchSummary
    // alone.
    pop.Events.clear();
    pop.Statuses.clear();
    pop.FetchSummary(1);
    // The value after "Subject:" is " one", and the continuation line " two" is appended with its
    // leading blank. That gives " one two".
    EXPECT_EQ(pop.Summary().Subject, " one two") << "a folded subject is unfolded";
    // In the summary, From keeps the blank after the colon. FetchMessage's From below has no
    // leading blank.
    EXPECT_EQ(pop.Summary().From, " a@example.com");
    EXPECT_EQ(pop.Summary().MessageId, "<1@x>");
    EXPECT_EQ(pop.Summary().Header, TExStringList(header.begin(), header.end()))
        << "every physical line, unstuffed, the empty line last, the \".\" never";
    EXPECT_EQ(pop.Summary().Bytes, 320);
    EXPECT_EQ(pop.Events, (Events{"retrieve start", "retrieve end"}));
    // The TOP reply's "+OK" and the whole LIST line are reported with their CR LF. The header
    // lines themselves produce no status.
    EXPECT_EQ(pop.Statuses, (Lines{"+OK\r\n", "+OK 1 320\r\n", "Summary Retrieved"}));
    EXPECT_FALSE(pop.Busy());
    pop.Disconnect();
    // Fails unless the peer received every scripted line, including the QUIT that Disconnect
    // sends.
    ExpectScriptUsed(peer);
}

// The size is the third blank-separated word of the LIST reply. The cases show trailing CR LF, LF
// or tab being trimmed, and a word that does not convert raising a failure.
TEST(KestPOP3Summary, ListSizeWordIsTrimmedAndMustBeANumber) {
    const Lines header = {"Subject: second", ""};
    const struct {
        const char* name;
        PeerStep listReply;
        std::int32_t bytes;  // after the second summary
        std::string failure; // of the second summary
    } cases[] = {
        {"CR LF after the size trimmed", S("+OK 2 320"), 320, ""},
        {"lone LF after the size trimmed", SBytes("+OK 2 320\n"), 320, ""},
        {"tab after the size trimmed", S("+OK 2 320\t"), 320, ""},
        {"words after the size ignored", S("+OK 2 320 octets"), 320, ""},
        {"size that is no number", S("+OK 2 big"), 77, ShiftJis(u8"'big' は整数ではありません")},
        {"no size word at all", S("+OK 2"), 77, ShiftJis(u8"'' は整数ではありません")},
        {"refused LIST is not judged, its third word fails to convert", S("-ERR no such message"),
         77, ShiftJis(u8"'such' は整数ではありません")},
    };
    for (const auto& c : cases) {
        // Message 1's summary sets Bytes to 77 first. For a failing case, Bytes stays 77, which
        // shows that a size that fails to convert leaves the previous size in place.
        FakePeer peer(LoggedIn(2) + Top(1, {"Subject: first", ""}) + List(1, "+OK 1 77") +
                      Top(2, header) + PeerScript{C("LIST 2"), c.listReply} + Quit());
        FetchingPOP3 pop(peer.Port());
        pop.Connect();
        pop.FetchSummary(1);
        pop.Events.clear();
        // FailureOf yields the failure text, or an empty string when FetchSummary raised nothing.
        EXPECT_EQ(FailureOf([&] { pop.FetchSummary(2); }), c.failure) << c.name;
        EXPECT_EQ(pop.Summary().Bytes, c.bytes) << c.name;
        // The TOP header is stored before the LIST reply is judged, so the subject is already "
        // second" even when the size fails.
        EXPECT_EQ(pop.Summary().Subject, " second") << c.name << ": the header is kept";
        // A failed size conversion raises only "retrieve start"; "retrieve end" comes only on
        // success.
        const Events events =
            c.failure.empty() ? Events{"retrieve start", "retrieve end"} : Events{"retrieve start"};
        EXPECT_EQ(pop.Events, events) << c.name;
        EXPECT_FALSE(pop.Busy()) << c.name;
        pop.Disconnect();
        ExpectScriptUsed(peer, c.name);
    }
}

// The script has no LIST 5, so the test fails if a LIST follows the refused TOP. Message 1's
// summary must survive untouched.
TEST(KestPOP3Summary, ARefusedTopLeavesTheSummaryAndSendsNoList) {
    FakePeer peer(LoggedIn(2) + Top(1, {"Subject: kept", "From: k@x", ""}) + List(1, "+OK 1 99") +
                  PeerScript{C("TOP 5 0"), S("-ERR no such message")} + Quit());
    FetchingPOP3 pop(peer.Port());
    pop.Connect();
    pop.FetchSummary(1);
    pop.Events.clear();
    // The failure text is the whole refusal line, CR LF included.
    EXPECT_EQ(FailureOf([&] { pop.FetchSummary(5); }), "-ERR no such message\r\n");
    EXPECT_EQ(pop.Summary().Subject, " kept");
    EXPECT_EQ(pop.Summary().From, " k@x");
    EXPECT_EQ(pop.Summary().Bytes, 99);
    EXPECT_EQ(pop.Summary().Header, (TExStringList{"Subject: kept", "From: k@x", ""}));
    // Like a bad size, a refused TOP raises "retrieve start" without "retrieve end".
    EXPECT_EQ(pop.Events, Events{"retrieve start"});
    EXPECT_FALSE(pop.Busy());
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// ---- FetchMessage ----

// The message as it is, and as the peer sends it: a line that begins with "." gets another.
const Lines kPlainHeader = {"From: a@example.com", "Subject: plain", "Message-ID: <1@x>", ""};
// The "." and ".." lines go over the wire as ".." and "...". Unstuffing must remove exactly one
// dot, and a body line "." must not end the response.
const Lines kDottedBody = {"first", ".", "..", ".leading dot", "", "last"};

// The same stuffed message is fetched with Parse off and on. Only the number of lines passed on
// may differ.
TEST(KestPOP3Message, PlainMessageIsUnstuffedCountedAndAnnounced) {
    const struct {
        const char* name;
        bool parse;
        int passedOn;
    } cases[] = {
        {"Parse false: Body is a copy of RawBody, nothing passed on", false, 0},
        {"Parse true: every line passed on", true, 6},
    };
    for (const auto& c : cases) {
        FakePeer peer(LoggedIn(1) + Retr(1, Stuffed(Join({kPlainHeader, kDottedBody}))) + Quit());
        FetchingPOP3 pop(peer.Port());
        // Parse is set before Connect and holds for the FetchMessage that follows.
        pop.Parse = c.parse;
        pop.Connect();
        pop.Events.clear();
        pop.Statuses.clear();
        pop.FetchMessage(1);
        const TMailMessage& message = pop.CurrentMessage();
        EXPECT_EQ(message.Header, TExStringList(kPlainHeader.begin(), kPlainHeader.end()))
            << c.name;
        EXPECT_EQ(message.RawBody.Lines(), TExStringList(kDottedBody.begin(), kDottedBody.end()))
            << c.name;
        // For this single-part plain message, Body equals RawBody's lines whether or not it was
        // parsed.
        EXPECT_EQ(message.Body, message.RawBody.Lines()) << c.name;
        EXPECT_EQ(message.Subject, " plain") << c.name;
        // Unlike Summary().From, FetchMessage's From has no leading blank, while Subject keeps it.
        EXPECT_EQ(message.From, "a@example.com") << c.name;
        EXPECT_EQ(message.MessageId, "<1@x>") << c.name;
        // BytesRecvd equals the count of lines passed on: 6, the body's line count, with Parse
        // true, and 0 without.
        EXPECT_EQ(pop.BytesRecvd(), c.passedOn) << c.name;
        // The expected events are built as start, then one "packet" per line passed on, then end.
        Events events = {"retrieve start"};
        events.insert(events.end(), c.passedOn, "packet");
        events.push_back("retrieve end");
        EXPECT_EQ(pop.Events, events) << c.name;
        // The first status is RETR's "+OK" line and the last is "Message Retrieved".
        EXPECT_EQ(pop.Statuses.front(), "+OK\r\n") << c.name;
        EXPECT_EQ(pop.Statuses.back(), "Message Retrieved") << c.name;
        EXPECT_FALSE(pop.Busy()) << c.name;
        pop.Disconnect();
        ExpectScriptUsed(peer, c.name);
    }
}

TEST(KestPOP3Message, TextPartsReachOnTextForDisplayWithTheirCharset) {
    // Quoted-printable UTF-8 with a line that begins with a dot: it is unstuffed before it is
    // decoded.
    const Lines message = {"From: a@example.com",
                           "Subject: =?UTF-8?Q?=E2=9C=93?=",
                           " =?UTF-8?B?8J+YgA==?=",
                           "Content-Type: text/plain;",
                           " charset=\"UTF-8\"",
                           "Content-Transfer-Encoding: quoted-printable",
                           "",
                           "=E2=9C=93 done =F0=9F=98=80=",
                           ".dot=20",
                           "caf=C3=A9"};
    // Stuffing sends ".dot=20" as "..dot=20". Quoted-printable decoding must see it only after the
    // extra dot is gone.
    FakePeer peer(LoggedIn(1) + Retr(1, Stuffed(message)) + Quit());
    FetchingPOP3 pop(peer.Port());
    struct Given {
        TObject* sender;
        std::string bytes;
        std::string charset;
        bool html;
    };
    std::vector<Given> given;
    // The handler records its arguments and returns "shown\n" plus the bytes. The expected Body
    // shows the returned text is split at "\n" and at "\r\n", and the final line end adds no empty
    // line.
    pop.OnTextForDisplay = [&](TObject* sender, std::string_view bytes, const std::string& charset,
                               bool html) {
        given.push_back({sender, std::string(bytes), charset, html});
        return "shown\n" + std::string(bytes);
    };
    pop.Connect();
    pop.FetchMessage(1);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].sender, &pop);
    // The soft line break "=" at the end of the first body line joins it with ".dot", and "=20"
    // leaves a trailing blank before the CR LF.
    EXPECT_EQ(given[0].bytes, "\xE2\x9C\x93 done \xF0\x9F\x98\x80.dot \r\ncaf\xC3\xA9\r\n");
    // The charset is read from the folded Content-Type and loses its quotes.
    EXPECT_EQ(given[0].charset, "UTF-8");
    EXPECT_FALSE(given[0].html);
    EXPECT_EQ(pop.CurrentMessage().Body,
              TExStringList({"shown", "\xE2\x9C\x93 done \xF0\x9F\x98\x80.dot ", "caf\xC3\xA9"}));
    EXPECT_EQ(pop.CurrentMessage().Subject, " =?UTF-8?Q?=E2=9C=93?= =?UTF-8?B?8J+YgA==?=")
        << "the folded subject whole, its words left to the window";
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// A uuencoded line whose length character is "." (14 bytes) comes stuffed; the extra dot must
// be gone before the line reaches the file, or the decoded bytes are wrong.
TEST(KestPOP3Message, StuffedLinesAreUnstuffedBeforeTheyReachAFile) {
    // A uuencoded line holds at most 45 bytes, so 59 bytes make one full line and a 14-byte line,
    // which is the case the comment above describes.
    const std::string bytes = RandomBytes(45 + 14);
    const Lines uu = UuencodedLines(bytes, "dot.bin");
    // Guards the precondition: without a dot-led line, the test would prove nothing about
    // unstuffing.
    ASSERT_TRUE(std::any_of(uu.begin(), uu.end(), [](const std::string& l) {
        return l.starts_with('.');
    })) << "the case needs a line that begins with \".\"";
    // The text part's ".." stays a literal "..", and the uuencoded part is to be written into the
    // folder.
    const Lines message =
        Join({{"Subject: uu", "Content-Type: multipart/mixed; boundary=\"sep\"", ""},
              {"--sep", "Content-Type: text/plain", "", "see", "..", "--sep",
               "Content-Type: application/octet-stream; name=\"dot.bin\"",
               "Content-Transfer-Encoding: X-UUENCODE", ""},
              uu,
              {"--sep--"}});
    TempFolder folder;
    FakePeer peer(LoggedIn(1) + Retr(1, Stuffed(message)) + Quit());
    FetchingPOP3 pop(peer.Port());
    // Appending "" gives the folder path a trailing separator.
    pop.SetAttachFilePath((folder / "").string());
    pop.Connect();
    pop.FetchMessage(1);
    // Body keeps the text part's lines and gains a note line for the extracted file.
    EXPECT_EQ(pop.CurrentMessage().Body,
              (TExStringList{"see", "..", "\r\nFile \"dot.bin\" extracted"}));
    EXPECT_EQ(pop.CurrentMessage().Attachments, TExStringList{"dot.bin"});
    // The file must match the random bytes exactly. A leftover dot would change the decoded
    // 14-byte line.
    EXPECT_TRUE(TempFolder::Read(folder / "dot.bin") == bytes) << "decoded bytes differ";
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// Names taken from Content-Type's name and Content-Disposition's filename must be cut to their
// last component and written inside the attachment folder.
TEST(KestPOP3Message, NamesFromTheMailNeverLeadOutOfTheAttachmentFolder) {
    TempFolder top;
    const std::filesystem::path inner = top / "a" / "b";
    std::filesystem::create_directories(inner);
    // No line begins with ".", so the message is sent unstuffed. The first part has no header and
    // is text, not an attachment.
    const Lines message = {"Content-Type: multipart/mixed; boundary=sep",
                           "",
                           "--sep",
                           "",
                           "text",
                           "--sep",
                           "Content-Type: text/plain; name=\"../../escape.txt\"",
                           "",
                           "payload",
                           "--sep",
                           "Content-Disposition: attachment; filename=\"/tmp/../abs.txt\"",
                           "",
                           "second",
                           "--sep--"};
    FakePeer peer(LoggedIn(1) + Retr(1, message) + Quit());
    FetchingPOP3 pop(peer.Port());
    pop.SetAttachFilePath((inner / "").string());
    std::vector<std::string> offered;
    // The name is passed by reference. The test only records what the handler is offered.
    pop.OnDecodeStart = [&](std::string& name) {
        offered.push_back(name);
    };
    pop.Connect();
    pop.FetchMessage(1);
    // "../../escape.txt" and "/tmp/../abs.txt" are reduced to their final names.
    EXPECT_EQ(pop.CurrentMessage().Attachments, (TExStringList{"escape.txt", "abs.txt"}));
    EXPECT_EQ(offered, (Lines{"escape.txt", "abs.txt"})) << "the handler sees the safe name";
    EXPECT_EQ(TempFolder::Read(inner / "escape.txt"), "payload\r\n");
    EXPECT_EQ(TempFolder::Read(inner / "abs.txt"), "second\r\n");
    // From inner, which is top/a/b, "../../escape.txt" would land in top. Checking top and top/a
    // shows neither climb happened.
    EXPECT_FALSE(std::filesystem::exists(top / "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(top / "a" / "escape.txt"));
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// Unlike a refused TOP, a refused RETR still raises "retrieve end", and the message from the
// earlier RETR remains current.
TEST(KestPOP3Message, ARefusedRetrKeepsThePreviousMessageAndStillEnds) {
    FakePeer peer(LoggedIn(2) + Retr(1, Join({kPlainHeader, {"kept body"}})) +
                  PeerScript{C("RETR 2"), S("-ERR no such message")} + Quit());
    FetchingPOP3 pop(peer.Port());
    pop.Connect();
    pop.FetchMessage(1);
    pop.Events.clear();
    EXPECT_EQ(FailureOf([&] { pop.FetchMessage(2); }), "-ERR no such message\r\n");
    EXPECT_EQ(pop.Events, (Events{"retrieve start", "retrieve end"}));
    EXPECT_EQ(pop.CurrentMessage().Subject, " plain");
    EXPECT_EQ(pop.CurrentMessage().Body, TExStringList{"kept body"});
    EXPECT_EQ(pop.CurrentMessage().Header.size(), kPlainHeader.size());
    EXPECT_FALSE(pop.Busy());
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// DELE goes out only after the RETR completes. A refusal raises the DELE line as the failure but
// leaves the built Body and both events in place.
TEST(KestPOP3Message, DeleteOnReadMarksTheMessageAfterItWasRead) {
    const struct {
        const char* name;
        std::string deleReply;
        std::string failure;
    } cases[] = {
        {"accepted", "+OK marked", ""},
        {"refused: the whole line, Body already built", "-ERR locked", "-ERR locked\r\n"},
    };
    for (const auto& c : cases) {
        FakePeer peer(LoggedIn(1) + Retr(1, Join({kPlainHeader, {"body"}})) +
                      PeerScript{C("DELE 1"), S(c.deleReply)} + Quit());
        FetchingPOP3 pop(peer.Port());
        pop.DeleteOnRead = true;
        pop.Connect();
        pop.Events.clear();
        EXPECT_EQ(FailureOf([&] { pop.FetchMessage(1); }), c.failure) << c.name;
        EXPECT_EQ(pop.CurrentMessage().Body, TExStringList{"body"}) << c.name;
        EXPECT_EQ(pop.Events, (Events{"retrieve start", "retrieve end"}))
            << c.name << ": no OnSuccess or OnFailure here";
        pop.Disconnect();
        ExpectScriptUsed(peer, c.name);
    }
}

// Responses the parser cannot make sense of end the fetch at once with a clear failure, after
// the whole response was read: the conversation stays in step (the QUIT after it is answered).
TEST(KestPOP3Message, MalformedMessagesEndAtTheirTerminatingDot) {
    // Each case gives the wire lines of a RETR reply, the failure expected (empty for none), and
    // the header that must be kept. The first case is not an error at all.
    const struct {
        const char* name;
        bool parse;
        Lines wire;
        std::string failure;
        TExStringList header;
    } cases[] = {
        {"header without an empty line: the \".\" ends it",
         false,
         {"Subject: cut", "X-Last: 1"},
         "",
         {"Subject: cut", "X-Last: 1"}},
        {"multipart body without any separator line",
         false,
         {"Content-Type: multipart/mixed; boundary=sep", "", "no", "divider"},
         "Multipart message without a separator line",
         {"Content-Type: multipart/mixed; boundary=sep", ""}},
        {"base64 single part that is empty",
         true,
         {"Content-Transfer-Encoding: base64", ""},
         "Base64 message body without content",
         {"Content-Transfer-Encoding: base64", ""}},
    };
    // Each case gets its own folder and peer, so files and script state do not carry over.
    for (const auto& c : cases) {
        TempFolder folder;
        FakePeer peer(LoggedIn(1) + Retr(1, c.wire) + Quit());
        FetchingPOP3 pop(peer.Port());
        pop.SetAttachFilePath((folder / "").string());
        pop.Parse = c.parse;
        pop.Connect();
        pop.Events.clear();
        // The fetch must return within a second of the ".", with no further read waiting for data
        // that never comes.
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(FailureOf([&] { pop.FetchMessage(1); }), c.failure) << c.name;
        EXPECT_LT(clock.elapsed(), 1000) << c.name << ": waited past the end of the response";
        EXPECT_EQ(pop.CurrentMessage().Header, c.header) << c.name;
        // "retrieve end" comes last even when the fetch fails.
        EXPECT_EQ(pop.Events.back(), "retrieve end") << c.name;
        EXPECT_FALSE(pop.Busy()) << c.name;
        // An empty failure here shows the QUIT reply was read in order, so no part of the
        // malformed response was left unread.
        EXPECT_EQ(FailureOf([&] { pop.Disconnect(); }), "") << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

} // namespace
