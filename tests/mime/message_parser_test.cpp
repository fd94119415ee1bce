/*
 * Drives TMessageParser over scripted response lines and checks the TMailMessage it fills: header
 * fields, bodies, multipart boundaries, base64 and uuencode decoding, attachments written to a
 * folder, text shown through the host, file naming, and the temporary Temp<n>.mme files. FakeHost
 * implements the host interface and records reports, decode starts, line counts and shown text.
 * ScriptedSource hands out one line per call and counts calls made past the end. Each test calls
 * Fetch, which resets the parser and parses one message. The fixture's temporary folder is the
 * attachment folder unless a test points the host at another.
 */
#include "mime/message_parser.h"
#include "mime/temporary_files.h"
#include "platform/runtime.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

using Lines = std::vector<std::string>;

// The component's side of the parser, recorded.
class FakeHost : public TMessageParserHost {
public:
    // AttachFolder returns this string as given, and callers build it as folder / "", so it ends
    // with a separator.
    explicit FakeHost(std::string folder)
        : folder_(std::move(folder)) {}

    std::string AttachFolder() const override { return folder_; }
    // Tests flip parse to choose whether a single-part body is copied from RawBody or passed on
    // line by line. In a multipart message the tests expect it to make no difference.
    bool ParseSinglePart() const override { return parse; }
    TKestUUProcessor& Coder() override { return coder; }
    void Report(int level, const std::string& text) override { reports.emplace_back(level, text); }
    // The name arrives by reference, so onDecodeStart can change the file the parser writes. The
    // name is recorded before any change, so decodeStarts shows what the parser proposed.
    void DecodeStarting(std::string& fileName) override {
        decodeStarts.push_back(fileName);
        if (onDecodeStart)
            onDecodeStart(fileName);
    }
    // bytesRecvd counts lines passed on since the last clear. It starts at -1, so a value of 0
    // shows ClearLineCount ran even when no line followed. packets is never cleared here; tests
    // reset it themselves.
    void ClearLineCount() override { bytesRecvd = 0; }
    void LinePassedOn() override {
        ++bytesRecvd;
        ++packets;
    }
    // With decodesText set, the tests expect text parts to reach TextForDisplay along with their
    // charset.
    bool DecodesText() const override { return decodesText; }
    // Records what it is given and shows it marked, so a test sees which text went where.
    std::string TextForDisplay(std::string_view bytes, const std::string& charset,
                               bool html) override {
        // Each call is recorded whole, and the returned text carries a marker, so a Body line
        // shows whether it came through the HTML or the plain path.
        shown.push_back({std::string(bytes), charset, html});
        return std::string(html ? "[html]" : "[text]") + std::string(bytes);
    }

    void SetFolder(std::string folder) { folder_ = std::move(folder); }

    // One TextForDisplay call. Defaulted equality lets a whole list of calls be compared at once.
    struct Shown {
        std::string bytes;
        std::string charset;
        bool html;
        bool operator==(const Shown&) const = default;
    };

    bool parse = false;
    bool decodesText = false;
    std::vector<Shown> shown;
    // The coder the parser decodes with. Tests check that its streams are left null once a fetch
    // ends.
    TKestUUProcessor coder{nullptr};
    std::vector<std::pair<int, std::string>> reports;
    Lines decodeStarts;
    // Empty by default; when set, it may rename the file being decoded.
    TVarFileNameEvent onDecodeStart;
    int bytesRecvd = -1;
    int packets = 0;

private:
    std::string folder_;
};

// Lines of a response, then its end; asking again after the end is counted.
struct ScriptedSource {
    Lines lines;
    std::size_t next = 0;
    int askedAfterEnd = 0;

    // The returned function captures this, so the ScriptedSource must outlive the parse. After the
    // last line the first call returns nullopt and moves next past the end; each later call also
    // returns nullopt and adds one to askedAfterEnd.
    TLineSource Source() {
        return [this]() -> std::optional<std::string_view> {
            if (next < lines.size())
                return lines[next++];
            if (next++ > lines.size())
                ++askedAfterEnd;
            return std::nullopt;
        };
    }
};

// Concatenates the pieces in order, so a mail can be assembled from header, parts and encoded
// lines.
Lines Join(std::initializer_list<Lines> pieces) {
    Lines all;
    for (const Lines& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// Splits the tool output into lines with TTextLines, so the line ends the tools write never reach
// the parser.
Lines SplitLines(const std::string& text) {
    TTextLines lines;
    lines.AddText(text);
    return {lines.begin(), lines.end()};
}

// A fixed seed gives the same bytes on every run, so a failing comparison can be reproduced. Each
// value is masked to one byte.
std::string RandomBytes(std::size_t count) {
    std::mt19937 random(20240611);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

class MessageParserTest : public ::testing::Test {
protected:
    // The source is rewound and the parser reset before each parse, so one test can fetch several
    // messages into the same record and folder. ResetForFetch has to come before ParseMessage for
    // the earlier fields to be cleared.
    void Fetch(const Lines& lines) {
        source.lines = lines;
        source.next = 0;
        parser.ResetForFetch();
        parser.ParseMessage(source.Source());
    }
    // Returns the exception's message, or a marker that no expected failure text equals when
    // nothing was thrown.
    std::string Failure(const Lines& lines) {
        try {
            Fetch(lines);
        } catch (const Exception& e) {
            return e.Message;
        }
        return "(no failure)";
    }
    std::string Read(const std::string& name) const { return TempFolder::Read(folder / name); }
    bool Has(const std::string& name) const {
        // symlink_status does not follow links, so a dangling link still counts as present.
        return std::filesystem::exists(std::filesystem::symlink_status(folder / name));
    }
    // The temporary files now in the folder, by number.
    std::vector<int> TempNumbers() const {
        std::vector<int> numbers;
        // Only names of the form Temp<number>.mme are kept. stoi reads the digits after "Temp" and
        // stops at the dot, so "Temp12.mme" gives 12.
        for (const auto& entry : std::filesystem::directory_iterator(folder / "")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("Temp") && name.ends_with(".mme"))
                numbers.push_back(std::stoi(name.substr(4)));
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    // Runs the coreutils or sharutils encoder over bytes and gives its lines.
    Lines Encoded(const std::string& command, const std::string& bytes) {
        TempFolder scratch;
        TempFolder::Write(scratch / "in", bytes);
        // The command runs inside the scratch folder, so its "in" argument names the file just
        // written and its output lands in "out". A nonzero exit adds a failure, but the test still
        // goes on.
        const std::string run = "cd '" + (scratch / "").string() + "' && " + command + " > out";
        if (std::system(run.c_str()) != 0)
            ADD_FAILURE() << "cannot run " << command;
        return SplitLines(TempFolder::Read(scratch / "out"));
    }

    // Members are built in declaration order. The folder must exist before host takes its path,
    // and host and message must exist before parser, which is given both.
    TempFolder folder;
    FakeHost host{(folder / "").string()};
    TMailMessage message;
    TMessageParser parser{host, message};
    ScriptedSource source;
};

// The trailing empty string is the line that ends the header. The tests expect message.Header to
// keep it.
const Lines kPlainHeader = {"From: a@example.com", "Subject: plain", "Message-ID: <1@x>", ""};

TEST_F(MessageParserTest, SinglePartBodyCopiedOrPassedLineByLine) {
    const Lines body = {"first", "", ".dot kept as given", "last"};
    // lines is both the expected bytesRecvd and the expected packets count for a body of four
    // lines.
    const struct {
        const char* name;
        bool parse;
        int lines; // counted lines and OnPacketRecvd calls
    } cases[] = {
        {"Parse false copies RawBody, counts nothing", false, 0},
        {"Parse true passes each line on", true, 4},
    };
    for (const auto& c : cases) {
        host.parse = c.parse;
        host.packets = 0;
        Fetch(Join({kPlainHeader, body}));
        EXPECT_EQ(message.Header, Lines(kPlainHeader)) << c.name;
        EXPECT_EQ(message.RawBody.Lines(), body) << c.name;
        EXPECT_EQ(message.Body, body) << c.name;
        EXPECT_TRUE(message.Attachments.empty()) << c.name;
        // With Parse false, the count is 0, not -1: it is cleared even though no line is passed
        // on. The source must also never be asked past its end.
        EXPECT_EQ(host.bytesRecvd, c.lines) << c.name;
        EXPECT_EQ(host.packets, c.lines) << c.name;
        EXPECT_EQ(source.askedAfterEnd, 0) << c.name;
    }
    EXPECT_TRUE(TempNumbers().empty()) << "a plain single part writes no file";
}

TEST_F(MessageParserTest, NextFetchStartsFromAnEmptyRecord) {
    // The second message has no From, Subject or Message-ID, so these come out empty only if the
    // fetch cleared the first message's values.
    Fetch(Join({kPlainHeader, {"one"}}));
    Fetch({"X-Other: 1", "", "two"});
    EXPECT_EQ(message.Header, Lines({"X-Other: 1", ""}));
    EXPECT_EQ(message.Body, Lines{"two"});
    EXPECT_EQ(message.From, "");
    EXPECT_EQ(message.Subject, "");
    EXPECT_EQ(message.MessageId, "");
}

TEST_F(MessageParserTest, HeaderFields) {
    const std::string longSubject = "Subject: " + std::string(20000, 's');
    // field is a pointer to member, so one loop checks whichever field each case names. Values
    // start at a fixed offset in the line: "content-type: " is 14 characters, so the value begins
    // at character 15. Subject keeps its leading blank while From does not. The 16 KiB cap applies
    // to the unfolded value, which substr(8, 16384) takes from the blank after "Subject:".
    const struct {
        const char* name;
        Lines header;
        std::string TMailMessage::*field;
        std::string value;
    } cases[] = {
        {"subject in any case keeps its leading blank",
         {"sUbJeCt: hi"},
         &TMailMessage::Subject,
         " hi"},
        {"from value starts after the blank", {"FROM: a@b"}, &TMailMessage::From, "a@b"},
        {"no from line leaves From empty", {"Subject: x"}, &TMailMessage::From, ""},
        {"field name without blank is not matched", {"Subject:glued"}, &TMailMessage::Subject, ""},
        {"field name alone gives an empty value", {"Subject:"}, &TMailMessage::Subject, ""},
        {"value capped at 16 KiB",
         {longSubject},
         &TMailMessage::Subject,
         longSubject.substr(8, 16384)},
        {"a long folded subject is whole",
         {"Subject: " + std::string(200, 'a'), " " + std::string(200, 'b')},
         &TMailMessage::Subject,
         " " + std::string(200, 'a') + " " + std::string(200, 'b')},
        {"later line wins, its folded line joined",
         {"Subject: one", "Subject: two", " three"},
         &TMailMessage::Subject,
         " two three"},
        {"unfolding keeps the tab that begins a line",
         {"From: Name", "\t<a@b>"},
         &TMailMessage::From,
         "Name\t<a@b>"},
        {"continuation of another field joins nothing",
         {"Subject: s", "X-Other: o", " more"},
         &TMailMessage::Subject,
         " s"},
        {"folded content type is whole",
         {"Content-Type: text/plain;", " charset=\"utf-8\""},
         &TMailMessage::ContentType,
         "text/plain; charset=\"utf-8\""},
        {"content type from character 15",
         {"content-type: text/plain"},
         &TMailMessage::ContentType,
         "text/plain"},
        {"message id from character 13", {"Message-Id: <m@x>"}, &TMailMessage::MessageId, "<m@x>"},
    };
    for (const auto& c : cases) {
        // An empty line is appended to end each case's header.
        Fetch(Join({c.header, {""}}));
        EXPECT_EQ(message.*c.field, c.value) << c.name;
    }
}

TEST_F(MessageParserTest, BoundaryCutFromItsParameter) {
    const struct {
        const char* name;
        Lines header;
        std::string boundary;
    } cases[] = {
        {"quoted", {"Content-Type: multipart/mixed; boundary=\"b-1\""}, "b-1"},
        {"quoted then more parameters",
         {"Content-Type: multipart/mixed; boundary=\"b 2\"; charset=x"},
         "b 2"},
        {"bare at the end", {"Content-Type: multipart/mixed; boundary=b3"}, "b3"},
        {"bare ended by a parameter", {"Content-Type: multipart/mixed; boundary=b4;x=y"}, "b4"},
        {"bare ended by white space", {"Content-Type: multipart/mixed; boundary=b5 x"}, "b5"},
        {"parameter name in upper case", {"Content-Type: multipart/mixed; BOUNDARY=b6"}, "b6"},
        {"parameter value keeps its case", {"Content-Type: multipart/mixed; BoUnDaRy=AbC"}, "AbC"},
        {"folded onto the next line",
         {"Content-Type: multipart/mixed;", "\tboundary=\"folded\""},
         "folded"},
        {"quote never closed takes the rest",
         {"Content-Type: multipart/mixed; boundary=\"open"},
         "open"},
    };
    for (const auto& c : cases) {
        // Each body is one part framed by --boundary and the closing --boundary--. A Body of just
        // "text" shows that the parser matched the cut boundary.
        Fetch(Join({c.header, {""}, {"--" + c.boundary, "", "text", "--" + c.boundary + "--"}}));
        EXPECT_EQ(message.Boundary, c.boundary) << c.name;
        EXPECT_EQ(message.Body, Lines{"text"}) << c.name;
    }
}

TEST_F(MessageParserTest, ResponseEndingInsideTheHeaderEndsIt) {
    // No empty line ever ends this header, so the parser must stop at the source's first nullopt,
    // leave the body empty, and end in pmBody.
    Fetch({"Subject: only a header", "X-More: 1"});
    EXPECT_EQ(message.Header, Lines({"Subject: only a header", "X-More: 1"}));
    EXPECT_TRUE(message.RawBody.empty());
    EXPECT_TRUE(message.Body.empty());
    EXPECT_EQ(source.askedAfterEnd, 0) << "the source must not be asked past its end";
    EXPECT_EQ(parser.PartMode, pmBody);
}

TEST_F(MessageParserTest, SourceFailurePropagates) {
    int calls = 0;
    parser.ResetForFetch();
    // The source returns the same header line twice, then throws on the third call. The exception
    // must leave ParseMessage as it was thrown, and Subject shows that the lines read before it
    // were already parsed.
    EXPECT_THROW(parser.ParseMessage([&]() -> std::optional<std::string_view> {
        if (++calls > 2)
            throw Exception("Connection closed");
        return "Subject: x";
    }),
                 Exception);
    EXPECT_EQ(message.Subject, " x");
}

TEST_F(MessageParserTest, Base64SinglePartIsDecodedIntoItsNamedFile) {
    // A single part with Parse on and base64 transfer encoding: the body goes to a Temp file and
    // is decoded into the file its name parameter gives, and the decoded lines become Body. The
    // one encoded line makes bytesRecvd 1.
    host.parse = true;
    const Lines mail = {"Subject: b64", "Content-Type: text/plain; name=\"a.txt\"",
                        "Content-Transfer-Encoding: base64", "", "aGVsbG8NCndvcmxkDQo="};
    Fetch(mail);
    EXPECT_EQ(Read("a.txt"), "hello\r\nworld\r\n");
    EXPECT_EQ(message.Body, Lines({"hello", "world"}));
    EXPECT_EQ(message.Attachments, Lines{"a.txt"});
    EXPECT_EQ(host.bytesRecvd, 1);
    const std::vector<int> first = TempNumbers();
    ASSERT_EQ(first.size(), 1u);
    // The Temp file keeps the body as received, with a CR LF after each line.
    EXPECT_EQ(Read("Temp" + std::to_string(first[0]) + ".mme"), "aGVsbG8NCndvcmxkDQo=\r\n");
    EXPECT_EQ(host.reports, (std::vector<std::pair<int, std::string>>{{1, "Extracting file"},
                                                                      {1, "Decoding file"}}));
    EXPECT_EQ(host.coder.InputStream, nullptr) << "no stream left behind in the coder";

    // Fetched again: the same bytes are already there under that name.
    Fetch(mail);
    EXPECT_EQ(message.Attachments, Lines{"a.txt"});
    EXPECT_FALSE(Has("a_1.txt"));
    EXPECT_EQ(Read("a.txt"), "hello\r\nworld\r\n");
    EXPECT_EQ(message.Body, Lines({"hello", "world"}));
    // The second fetch takes the next Temp number, and the first fetch's Temp file is still there.
    EXPECT_EQ(TempNumbers(), (std::vector<int>{first[0], first[0] + 1}));
}

TEST_F(MessageParserTest, MultipartTextAndBinaryReport) {
    const std::string pdf = RandomBytes(10000);
    // base64 -w 76 wraps its output at 76 characters, so the 10000 bytes span many lines.
    const Lines encoded = Encoded("base64 -w 76 in", pdf);
    const Lines mail = Join(
        {{"From: a@b", "Subject: report", "Content-Type: multipart/mixed; boundary=\"=_sep\"", ""},
         {"This is a multi-part message in MIME format.", "", "--=_sep", "Content-Type: text/plain",
          "", "Hello,", "the report.", "", "--=_sep",
          "Content-Type: application/pdf; name=\"report.pdf\"", "Content-Transfer-Encoding: base64",
          "Content-Disposition: attachment; filename=\"report.pdf\"", ""},
         encoded,
         {"--=_sep--", "epilogue"}});
    host.parse = false; // Parse plays no part in a multipart message
    Fetch(mail);
    // Body holds the text part's lines, then one notice per extracted file, each starting with CR
    // LF. The preamble and the epilogue do not appear.
    EXPECT_EQ(message.Body,
              Lines({"Hello,", "the report.", "", "\r\nFile \"report.pdf\" extracted"}));
    EXPECT_EQ(message.Attachments, Lines{"report.pdf"});
    // The comparison goes through EXPECT_TRUE, so a mismatch is reported without printing the
    // 10000 bytes.
    EXPECT_TRUE(Read("report.pdf") == pdf) << "extracted bytes differ from the original";
    EXPECT_EQ(host.bytesRecvd, static_cast<int>(3 + encoded.size()));
    EXPECT_EQ(host.decodeStarts, Lines{"report.pdf"});
    EXPECT_EQ(message.Boundary, "=_sep");
    EXPECT_EQ(parser.PartMode, pmFile);
}

// A mail with a 3 MiB base64 attachment and a 2 MiB text attachment (moved, not decoded),
// whose lines hold text close to the separator.
struct LargeMail {
    std::string bytes;
    Lines encoded;
    Lines text;
    Lines lines;
};

LargeMail MakeLargeMail(const Lines& encoded, std::string bytes) {
    LargeMail mail{std::move(bytes), encoded, {}, {}};
    // Text rows are added until there are 40000. Each holds "----=_Part" followed by "_" or "_0"
    // and up to 39 dashes, so it comes close to the boundary "----=_Part_1" without containing it.
    // Every row also starts with "row", so none can be read as a separator line.
    for (int i = 0; mail.text.size() < 40000; ++i)
        mail.text.push_back("row " + std::to_string(i) + " ----=_Part" + (i % 2 ? "_" : "_0") +
                            std::string(i % 40, '-'));
    mail.lines = Join({{"Content-Type: multipart/mixed; boundary=\"----=_Part_1\"", ""},
                       {"------=_Part_1", "", "see attached", "------=_Part_1",
                        "Content-Type: application/octet-stream; name=\"big.bin\"",
                        "Content-Transfer-Encoding: base64", ""},
                       mail.encoded,
                       {"------=_Part_1", "Content-Type: text/plain; name=\"big.txt\"",
                        "Content-Transfer-Encoding: 7bit", ""},
                       mail.text,
                       {"------=_Part_1--"}});
    return mail;
}

// The bytes a part's lines are stored as: each line, the last one included, followed by CR LF.
std::string WithCrLf(const Lines& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\r\n";
    return all;
}

TEST_F(MessageParserTest, LargePartsAreStoredWhileTheyAreDecoded) {
    // 3 << 20 is 3,145,728 bytes, which encodes to a little over 4 MiB of base64 lines.
    std::string bytes = RandomBytes(3 << 20);
    const Lines encoded = Encoded("base64 -w 76 in", bytes);
    const LargeMail mail = MakeLargeMail(encoded, std::move(bytes));
    const std::vector<int> before = TempNumbers();
    Fetch(mail.lines);
    EXPECT_EQ(message.Attachments, Lines({"big.bin", "big.txt"}));
    EXPECT_TRUE(Read("big.bin") == mail.bytes) << "decoded bytes differ from the original";
    EXPECT_TRUE(Read("big.txt") == WithCrLf(mail.text)) << "the moved part differs";
    const std::vector<int> temps = TempNumbers();
    // Exactly one Temp file is added: the base64 part's Temp file stays beside big.bin, while the
    // text part's Temp file became big.txt.
    ASSERT_EQ(temps.size(), before.size() + 1) << "the text part's temporary file was moved";
    EXPECT_TRUE(Read("Temp" + std::to_string(temps.back()) + ".mme") == WithCrLf(encoded))
        << "the temporary file holds the encoded part as received";
    EXPECT_EQ(host.bytesRecvd, static_cast<int>(1 + encoded.size() + mail.text.size()));
    EXPECT_EQ(message.Body, Lines({"see attached", "\r\nFile \"big.bin\" extracted",
                                   "\r\nFile \"big.txt\" extracted"}));
}

TEST_F(MessageParserTest, AFailureToStoreALargePartIsRaised) {
    std::string bytes = RandomBytes(3 << 20);
    const Lines encoded = Encoded("base64 -w 76 in", bytes);
    const LargeMail mail = MakeLargeMail(encoded, std::move(bytes));
    // A file size limit lets the 3 MiB of decoded bytes through but not the 4 MiB temporary
    // file, which is written while the part is decoded.
    rlimit saved{};
    // The old limit and signal handler are saved so both can be put back after the fetch. SIGXFSZ
    // is ignored, so a write past the limit fails with EFBIG instead of ending the test process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 3'500'000;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string failure = Failure(mail.lines);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // The failure names the Temp file being written and ends with the system's text for EFBIG.
    EXPECT_TRUE(failure.starts_with("Cannot write file \"" + (folder / "Temp").string()))
        << failure;
    EXPECT_TRUE(failure.ends_with(".mme\": File too large")) << failure;
    // The parse stopped at the failed write, so the text part after it was never stored.
    EXPECT_FALSE(Has("big.txt")) << "the parser stopped at the failure";
}

TEST_F(MessageParserTest, UuencodedPartDecodedOnlyForUpperCaseEncoding) {
    const std::string bytes = RandomBytes(3000);
    // uuencode writes a begin line naming pic.bin, the data lines and an end line, so all three
    // pass through the parser.
    const Lines encoded = Encoded("uuencode in pic.bin", bytes);
    const auto mail = [&](const std::string& encoding, const std::string& name) {
        return Join({{"Content-Type: multipart/mixed; boundary=sep", ""},
                     {"--sep", "", "text", "--sep",
                      "Content-Type: application/octet-stream; name=\"" + name + "\"",
                      "Content-Transfer-Encoding: " + encoding, ""},
                     encoded,
                     {"--sep--"}});
    };
    // Only the upper-case encoding name selects uudecoding.
    Fetch(mail("X-UUENCODE", "pic.bin"));
    EXPECT_TRUE(Read("pic.bin") == bytes) << "uudecoded bytes differ from the original";

    const std::size_t temps = TempNumbers().size();
    // The lower-case name is not decoded: raw.uue holds the encoded lines with CR LF, and the
    // count of Temp files stays the same because this part's Temp file was renamed.
    Fetch(mail("x-uuencode", "raw.uue"));
    std::string crlf;
    for (const std::string& line : encoded)
        crlf += line + "\r\n";
    EXPECT_EQ(Read("raw.uue"), crlf) << "lower-case x-uuencode is moved, not decoded";
    EXPECT_EQ(TempNumbers().size(), temps) << "the moved temporary file is gone";
    EXPECT_EQ(message.Attachments, Lines{"raw.uue"});
}

TEST_F(MessageParserTest, PartsWithoutNames) {
    const Lines header = {"Content-Type: multipart/mixed; boundary=sep", ""};
    const struct {
        const char* name;
        Lines parts;
        Lines attachments;
    } cases[] = {
        {"unnamed part after a named one takes its name with _1",
         {"--sep", "", "text", "--sep", "Content-Type: text/plain; name=\"n.txt\"", "", "a",
          "--sep", "", "b", "--sep--"},
         {"n.txt", "n_1.txt"}},
        {"no name at all gives text.tmp, then text_1.tmp",
         {"--sep", "", "text", "--sep", "", "a", "--sep", "", "b", "--sep--"},
         {"text.tmp", "text_1.tmp"}},
        {"empty part is not extracted",
         {"--sep", "", "text", "--sep", "Content-Type: x; name=\"e.txt\"", "", "--sep", "", "c",
          "--sep--"},
         {"e.txt"}},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so names written by earlier cases do not push later ones
        // to a numbered name.
        TempFolder own;
        host.SetFolder((own / "").string());
        Fetch(Join({header, c.parts}));
        EXPECT_EQ(message.Attachments, c.attachments) << c.name;
        // Body is the first part's text plus one extracted notice per attachment.
        EXPECT_EQ(message.Body.front(), "text") << c.name;
        EXPECT_EQ(message.Body.size(), 1 + c.attachments.size()) << c.name;
    }
    host.SetFolder((folder / "").string());
}

TEST_F(MessageParserTest, AlternativesAfterTheFirstAreNotStored) {
    const std::vector<int> before = TempNumbers();
    // The boundary parameter sits on a folded line. Only the first alternative, the plain text,
    // reaches Body; the HTML one leaves neither a Temp file nor text.tmp.
    Fetch({"Content-Type: multipart/alternative;", " boundary=\"alt\"", "", "--alt",
           "Content-Type: text/plain", "", "plain", "--alt", "Content-Type: text/html", "",
           "<p>html</p>", "--alt--"});
    EXPECT_EQ(message.Body, Lines{"plain"});
    EXPECT_TRUE(message.Attachments.empty());
    EXPECT_EQ(TempNumbers(), before) << "no file for the HTML alternative";
    EXPECT_FALSE(Has("text.tmp"));
}

TEST_F(MessageParserTest, DecodeStartMayRenameTheFile) {
    // The handler prepends a parent step, but the parser still cuts it, so the file lands in the
    // folder as renamed-n.txt and the notice uses that name.
    host.onDecodeStart = [](std::string& name) {
        name = "../renamed-" + name;
    };
    Fetch({"Content-Type: multipart/mixed; boundary=sep", "", "--sep", "", "text", "--sep",
           "Content-Type: text/plain; name=\"n.txt\"", "", "a", "--sep--"});
    EXPECT_EQ(message.Attachments, Lines{"renamed-n.txt"});
    EXPECT_EQ(message.Body.back(), "\r\nFile \"renamed-n.txt\" extracted");
    EXPECT_EQ(Read("renamed-n.txt"), "a\r\n");
}

TEST_F(MessageParserTest, OpenCasesFailClearly) {
    const struct {
        const char* name;
        bool parse;
        Lines mail;
        std::string failure;
    } cases[] = {
        {"multipart body without any separator line",
         false,
         {"Content-Type: multipart/mixed; boundary=sep", "", "no", "divider", "here"},
         "Multipart message without a separator line"},
        {"multipart body that is empty",
         false,
         {"Content-Type: multipart/mixed; boundary=sep", ""},
         "Multipart message without a separator line"},
        {"multipart without a boundary parameter",
         false,
         {"Content-Type: multipart/mixed", "", "--x", "", "text", "--x--"},
         "Multipart message without a boundary"},
        {"multipart with an empty quoted boundary",
         false,
         {"Content-Type: multipart/mixed; boundary=\"\"", "", "--", "text"},
         "Multipart message without a boundary"},
        {"base64 single part with an empty body",
         true,
         {"Content-Transfer-Encoding: base64", ""},
         "Base64 message body without content"},
    };
    // Each malformed message must raise an Exception whose text names the problem. Parse matters
    // only for the base64 single part.
    for (const auto& c : cases) {
        host.parse = c.parse;
        EXPECT_EQ(Failure(c.mail), c.failure) << c.name;
    }
}

TEST_F(MessageParserTest, HostileNamesNeverLeaveTheFolder) {
    // The attachment folder is two levels deep, so a name that escaped it would land in a folder
    // that exists and is checked at the end.
    const std::filesystem::path inner = folder / "a" / "b";
    std::filesystem::create_directories(inner);
    host.SetFolder((inner / "").string());
    const struct {
        const char* name;
        std::string header;
        std::string file;
    } cases[] = {
        {"parent steps", "name=\"../../x\"", "x"},
        {"absolute path", "name=\"/etc/passwd\"", "passwd"},
        {"drive and backslash", "name=\"C:\\y\"", "y"},
        {"backslash parent", "name=\"..\\z\"", "z"},
        {"dot dot", "name=\"..\"", "text.tmp"},
        {"dot (the same bytes as the part before)", "filename=\".\"", "text.tmp"},
        {"control characters", "name=\"c\x01\x1b\x7f.txt\"", "c.txt"},
        {"NUL", std::string("name=\"n\0ul.txt\"", 15), "nul.txt"},
        // Where text is shown as bytes, RFC 2231 parameters are not decoded: a percent-encoded
        // slash stays a literal text, and a quoted value is cut like any other name.
        {"RFC 2231 percent-encoded parent steps", "filename*=UTF-8''..%2F..%2Fx", "text.tmp"},
        {"RFC 2231 quoted value with parent steps", "filename*=\"UTF-8''../../w\"", "w"},
        {"RFC 2231 continuations", "name*0=\"../\"; name*1=\"../v\"", "text.tmp"},
        // Nor are encoded words: their text is the name, cut at any slash.
        {"encoded word carrying parent steps", "name=\"=?ISO-2022-JP?B?Li4vLi4veA==?=\"",
         "=?ISO-2022-JP?B?Li4vLi4veA==?="},
        {"encoded word with slashes in its text", "name=\"=?UTF-8?B?/../../t?=\"", "t?="},
    };
    for (const auto& c : cases) {
        // Each hostile parameter names a part holding "data". The expected names show leading
        // paths cut at '/' or '\', control characters and NUL removed, and "." or ".." replaced by
        // text.tmp.
        Fetch({"Content-Type: multipart/mixed; boundary=sep", "", "--sep", "", "t", "--sep",
               "Content-Type: text/plain; " + c.header, "", "data", "--sep--"});
        EXPECT_EQ(message.Attachments, Lines{c.file}) << c.name;
        EXPECT_EQ(TempFolder::Read(inner / c.file), "data\r\n") << c.name;
    }
    // Each place an escaped name could have landed must be empty.
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a" / "x"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a" / "z"));
    EXPECT_FALSE(std::filesystem::exists(folder / "w"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a" / "v"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a" / "t?="));
}

using Shown = FakeHost::Shown;

TEST_F(MessageParserTest, TextPartsAreShownThroughTheHost) {
    const Lines mixedTop = {"Content-Type: multipart/mixed;", " boundary=\"mix\"", ""};
    const Lines altTop = {"Content-Type: multipart/alternative; boundary=alt", ""};
    const Lines altPart = {"--alt",  "Content-Type: text/plain; charset=utf-8", "", "plain",
                           "--alt",  "Content-Type: text/html; charset=utf-8",  "", "<p>html</p>",
                           "--alt--"};
    const Lines htmlOnlyAlt = {"--alt",  "Content-Type: text/html",     "", "<b>only</b>",
                               "--alt",  "Content-Type: text/calendar", "", "BEGIN:VCALENDAR",
                               "--alt--"};
    // Each case lists the expected TextForDisplay calls (decoded bytes, charset and HTML flag),
    // the Body lines carrying the host's marker, and the attachments. Decoded text has CR LF after
    // each line. A trailing "=" joins the next line, hex digits may be lower case, and trailing
    // blanks are dropped, as "end  " turning into "end" shows. A mixed-case "Base64" still selects
    // decoding. Body splits the shown text back into lines.
    const struct {
        const char* name;
        Lines mail;
        std::vector<Shown> shown;
        Lines body;
        Lines attachments;
    } cases[] = {
        {"single-part quoted-printable with a folded charset",
         {"Content-Type: text/plain;", "\tcharset=\"UTF-8\"",
          "Content-Transfer-Encoding: quoted-printable", "", "=E6=97=A5=e6=9c=ac=", "end  ",
          "a=3Db"},
         {{"\xE6\x97\xA5\xE6\x9C\xAC"
           "end\r\na=b\r\n",
           "UTF-8", false}},
         {"[text]\xE6\x97\xA5\xE6\x9C\xAC"
          "end",
          "a=b"},
         {}},
        {"single-part base64 with its charset",
         {"Content-Type: text/plain; charset=ISO-2022-JP", "Content-Transfer-Encoding: Base64", "",
          "GyRCJCIbKEI=", ""},
         {{"\x1B$B$\"\x1B(B", "ISO-2022-JP", false}},
         {"[text]\x1B$B$\"\x1B(B"},
         {}},
        {"no content type is plain text without a charset",
         {"Subject: x", "", "raw \xE3\x81\x82"},
         {{"raw \xE3\x81\x82\r\n", "", false}},
         {"[text]raw \xE3\x81\x82"},
         {}},
        {"HTML only",
         {"Content-Type: text/html; charset=\"Shift_JIS\"", "", "<p>a</p>"},
         {{"<p>a</p>\r\n", "Shift_JIS", true}},
         {"[html]<p>a</p>"},
         {}},
        {"alternative shows its plain text and stores no other",
         Join({altTop, altPart}),
         {{"plain\r\n", "utf-8", false}},
         {"[text]plain"},
         {}},
        {"alternative without plain text shows the HTML",
         Join({altTop, htmlOnlyAlt}),
         {{"<b>only</b>\r\n", "", true}},
         {"[html]<b>only</b>"},
         {}},
        {"mixed holding an alternative and an attachment",
         Join({mixedTop,
               {"preamble", "--mix", "Content-Type: multipart/alternative; boundary=alt", ""},
               altPart,
               {"--mix", "Content-Type: application/pdf; name=\"a.pdf\"",
                "Content-Transfer-Encoding: base64", "", "aGVsbG8=", "--mix--", "epilogue"}}),
         {{"plain\r\n", "utf-8", false}},
         {"[text]plain", "\r\nFile \"a.pdf\" extracted"},
         {"a.pdf"}},
        {"alternative of plain text and related HTML with its image",
         Join({{"Content-Type: multipart/alternative; boundary=alt", ""},
               {"--alt", "Content-Type: text/plain", "", "plain", "--alt",
                "Content-Type: multipart/related; boundary=rel", "", "--rel",
                "Content-Type: text/html", "", "<img src=cid:i>", "--rel",
                "Content-Type: image/png; name=i.png", "", "png", "--rel--", "--alt--"}}),
         {{"plain\r\n", "", false}},
         {"[text]plain"},
         {}},
        {"related HTML with its image when there is no plain text",
         {"Content-Type: multipart/related; boundary=rel", "", "--rel", "Content-Type: text/html",
          "Content-Transfer-Encoding: quoted-printable", "", "<p>=E2=9C=93</p>", "--rel",
          "Content-Type: image/png; name=i.png", "", "png", "--rel--"},
         {{"<p>\xE2\x9C\x93</p>\r\n", "", true}},
         {"[html]<p>\xE2\x9C\x93</p>", "\r\nFile \"i.png\" extracted"},
         {"i.png"}},
        {"plain text in mixed is decoded, a text attachment stays a file",
         Join({mixedTop,
               {"--mix", "Content-Type: text/plain; charset=utf-8",
                "Content-Transfer-Encoding: quoted-printable", "", "caf=C3=A9", "--mix",
                "Content-Type: text/plain", "Content-Disposition: attachment; filename=notes.txt",
                "", "notes", "--mix--"}}),
         {{"caf\xC3\xA9\r\n", "utf-8", false}},
         {"[text]caf\xC3\xA9", "\r\nFile \"notes.txt\" extracted"},
         {"notes.txt"}},
        {"a nested multipart without a boundary is stored whole",
         Join({mixedTop,
               {"--mix", "", "t", "--mix", "Content-Type: multipart/related", "", "--x", "inner",
                "--mix--"}}),
         {{"t\r\n", "", false}},
         {"[text]t", "\r\nFile \"text.tmp\" extracted"},
         {"text.tmp"}},
        {"an encoding does not carry over, the text comes first",
         Join({mixedTop,
               {"--mix", "Content-Type: application/octet-stream; name=b.bin",
                "Content-Transfer-Encoding: base64", "", "aGk=", "--mix",
                "Content-Type: text/plain", "", "aGk=", "--mix--"}}),
         {{"aGk=\r\n", "", false}},
         {"[text]aGk=", "\r\nFile \"b.bin\" extracted"},
         {"b.bin"}},
    };
    // Text decoding is on for every case, so each text part goes through TextForDisplay.
    host.decodesText = true;
    for (const auto& c : cases) {
        TempFolder own;
        host.SetFolder((own / "").string());
        host.shown.clear();
        Fetch(c.mail);
        EXPECT_EQ(host.shown, c.shown) << c.name;
        EXPECT_EQ(message.Body, c.body) << c.name;
        EXPECT_EQ(message.Attachments, c.attachments) << c.name;
        // Every file other than a Temp file must be an attachment, so shown text never ends up in
        // a file.
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(own / ""))
            files += entry.path().filename().string().starts_with("Temp") ? 0 : 1;
        EXPECT_EQ(files, c.attachments.size()) << c.name << ": only attachments are written";
    }
    host.SetFolder((folder / "").string());
}

TEST_F(MessageParserTest, ALargeQuotedPrintableBodyIsDecodedWhole) {
    // Many lines, every one soft-broken, so the body lies in many blocks of memory and soft
    // line breaks stand at their edges.
    Lines mail = {"Content-Type: text/plain; charset=utf-8",
                  "Content-Transfer-Encoding: quoted-printable", ""};
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        // Each line ends in "=", a soft break, so all 100000 lines join into one decoded line that
        // only "end" closes with CR LF.
        mail.push_back("=E3=81=82" + std::to_string(i) + "=");
        expected += "\xE3\x81\x82" + std::to_string(i);
    }
    mail.push_back("end");
    host.decodesText = true;
    Fetch(mail);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_TRUE(host.shown[0].bytes == expected + "end\r\n") << "the decoded body differs";
}

TEST_F(MessageParserTest, FoldedSubjectAndFromAreWholeWhenTextIsShown) {
    host.decodesText = true;
    // Even with text decoding on, the folded Subject and From are joined whole, and their encoded
    // words are kept as written.
    Fetch({"Subject: =?UTF-8?B?5pel?=", " =?UTF-8?B?5pys?=", "From: Name", "\t<a@b>", "", "x"});
    EXPECT_EQ(message.Subject, " =?UTF-8?B?5pel?= =?UTF-8?B?5pys?=");
    EXPECT_EQ(message.From, "Name\t<a@b>");
}

TEST_F(MessageParserTest, FileNamesAreDecodedWhenTextIsShown) {
    const std::filesystem::path inner = folder / "a" / "b";
    std::filesystem::create_directories(inner);
    // With text decoding on, RFC 2231 values and encoded words in names are decoded to UTF-8, and
    // continuations are joined even across folded lines. filename wins over name, and anything
    // that does not decode stays as written. Decoded names are then cut like any other name.
    const struct {
        const char* name;
        Lines header;
        std::string file;
    } cases[] = {
        {"RFC 2231 in UTF-8",
         {"Content-Type: application/pdf",
          "Content-Disposition: attachment; filename*=UTF-8''%E8%A6%8B%E7%A9%8D%E6%9B%B8.pdf"},
         "\xE8\xA6\x8B\xE7\xA9\x8D\xE6\x9B\xB8.pdf"},
        {"RFC 2231 with a language, charset in lower case",
         {"Content-Disposition: attachment; filename*=utf-8'ja'%E8%A6%8B.pdf"},
         "\xE8\xA6\x8B.pdf"},
        {"RFC 2231 in Shift_JIS",
         {"Content-Type: text/plain; name*=Shift_JIS''%8C%A9.txt"},
         "\xE8\xA6\x8B.txt"},
        {"continuations folded, a character split between them",
         {"Content-Disposition: attachment;", " filename*0*=UTF-8''%E8%A6;",
          " filename*1*=%8B%E7%A9%8D;", "\tfilename*2=\".pdf\""},
         "\xE8\xA6\x8B\xE7\xA9\x8D.pdf"},
        {"unencoded continuations",
         {"Content-Disposition: attachment; filename*0=\"long \"; filename*1=name.txt"},
         "long name.txt"},
        {"encoded word in name",
         {"Content-Type: application/pdf; name=\"=?UTF-8?B?6KaL56mN5pu4LnBkZg==?=\""},
         "\xE8\xA6\x8B\xE7\xA9\x8D\xE6\x9B\xB8.pdf"},
        {"encoded words in ISO-2022-JP and Q, the blank between them dropped",
         {"Content-Disposition: attachment; filename=\"=?iso-2022-jp?b?GyRCOCsbKEI=?= "
          "=?UTF-8?Q?=E7=A9=8D_1?=.txt\""},
         "\xE8\xA6\x8B\xE7\xA9\x8D 1.txt"},
        {"filename wins over name",
         {"Content-Type: text/plain; name=other.txt",
          "Content-Disposition: inline; filename=f.txt"},
         "f.txt"},
        {"unknown charset stays as written",
         {"Content-Disposition: attachment; filename*=x-none''abc%41"},
         "x-none''abc%41"},
        {"bytes that are not text in their charset stay as written",
         {"Content-Disposition: attachment; filename*=UTF-8''%FF%FE.txt"},
         "UTF-8''%FF%FE.txt"},
        {"undecodable word stays",
         {"Content-Type: text/plain; name=\"=?UTF-8?B?***?=\""},
         "=?UTF-8?B?***?="},
        {"decoded parent steps are cut",
         {"Content-Disposition: attachment; filename*=UTF-8''..%2F..%2Fx"},
         "x"},
        {"encoded word carrying parent steps",
         {"Content-Type: text/plain; name=\"=?UTF-8?B?Li4vLi4veQ==?=\""},
         "y"},
        {"decoded to a dot dot",
         {"Content-Disposition: attachment; filename*=UTF-8''%2E%2E"},
         "text.tmp"},
        {"decoded control characters go",
         {"Content-Disposition: attachment; filename*=UTF-8''a%00%0Ab.txt"},
         "ab.txt"},
        {"a name too long for the file system is cut at a character",
         {"Content-Disposition: attachment; filename*=UTF-8''" +
          [] {
              // 100 copies of one three-byte character, 300 bytes before ".pdf", which is too long
              // for a single name.
              std::string encoded;
              for (int i = 0; i < 100; ++i)
                  encoded += "%E8%A6%8B";
              return encoded;
          }() +
          ".pdf"},
         [] {
             // The expected name keeps 78 whole characters, 234 bytes, and then ".pdf", so no
             // character is split by the cut.
             std::string name;
             for (int i = 0; i < 78; ++i)
                 name += "\xE8\xA6\x8B";
             return name + ".pdf";
         }()},
        {"backslash after a UTF-8 character still separates",
         {"Content-Disposition: attachment; filename*=UTF-8''%E8%A6%8B%5C..%5Cz.txt"},
         "z.txt"},
    };
    // Text decoding is on for every case, so these names are decoded before they are cut.
    host.decodesText = true;
    for (const auto& c : cases) {
        TempFolder own;
        const std::filesystem::path attach = own / "a" / "b";
        std::filesystem::create_directories(attach);
        host.SetFolder((attach / "").string());
        Fetch(Join({{"Content-Type: multipart/mixed; boundary=sep", "", "--sep", "", "t", "--sep"},
                    c.header,
                    {"", "data", "--sep--"}}));
        EXPECT_EQ(message.Attachments, Lines{c.file}) << c.name;
        EXPECT_EQ(message.Body.back(), "\r\nFile \"" + c.file + "\" extracted") << c.name;
        EXPECT_EQ(TempFolder::Read(attach / c.file), "data\r\n") << c.name;
        // Walks the whole case folder: each entry must be the attachment folder, its parent, or a
        // file directly inside the attachment folder, so no decoded name made a file anywhere
        // else.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(own / ""))
            EXPECT_TRUE(entry.path().parent_path() == attach || entry.path() == attach ||
                        entry.path() == own / "a")
                << c.name << ": " << entry.path();
    }
    host.SetFolder((folder / "").string());
}

// Viewing a message again must not pile up copies: a part already there byte for byte, under
// its name or a numbered one, is named again instead of written again.
TEST_F(MessageParserTest, ViewingAMessageAgainKeepsOneCopyOfEachPart) {
    const auto mail = [](const char* decoded, const char* raw) {
        return Lines{"Content-Type: multipart/mixed; boundary=sep",
                     "",
                     "--sep",
                     "",
                     "text",
                     "--sep",
                     "Content-Type: text/plain; name=\"a.txt\"",
                     "Content-Transfer-Encoding: base64",
                     "",
                     decoded,
                     "--sep",
                     "Content-Type: text/plain; name=\"b.txt\"",
                     "Content-Transfer-Encoding: 7bit",
                     "",
                     raw,
                     "--sep--"};
    };
    const Lines first = mail("aGVsbG8=", "raw"); // "hello"
    const Lines other = mail("b3RoZXI=", "raw"); // "other"
    // The cases run in order on one folder, so each depends on the files the cases before it left
    // behind.
    const struct {
        const char* name;
        const Lines* fetched;
        Lines attachments;
    } cases[] = {
        {"first view writes both parts", &first, {"a.txt", "b.txt"}},
        {"the same message again writes nothing new", &first, {"a.txt", "b.txt"}},
        {"another a.txt gets the next name; the same b.txt is kept", &other, {"a_1.txt", "b.txt"}},
        {"the first again finds its a.txt", &first, {"a.txt", "b.txt"}},
        {"the other again finds its a_1.txt", &other, {"a_1.txt", "b.txt"}},
    };
    for (const auto& c : cases) {
        Fetch(*c.fetched);
        EXPECT_EQ(message.Attachments, c.attachments) << c.name;
        EXPECT_EQ(message.Body.back(), "\r\nFile \"" + c.attachments.back() + "\" extracted")
            << c.name;
    }
    // a.txt holds "hello" with no line end, because base64 parts are written as decoded, while the
    // 7bit part keeps its line and CR LF.
    EXPECT_EQ(Read("a.txt"), "hello");
    EXPECT_EQ(Read("a_1.txt"), "other");
    EXPECT_EQ(Read("b.txt"), "raw\r\n");
    for (const char* copy : {"a_2.txt", "b_1.txt"})
        EXPECT_FALSE(Has(copy)) << copy;

    // A link is never taken for an earlier copy, nor a name the handler chose.
    std::filesystem::create_symlink(folder / "a.txt", folder / "c.txt");
    // c.txt is a link to a.txt and reads as the same bytes, yet it counts only as a taken name, so
    // the part is written as c_1.txt.
    Fetch(Lines{"Content-Type: multipart/mixed; boundary=sep", "", "--sep", "", "t", "--sep",
                "Content-Type: text/plain; name=\"c.txt\"", "Content-Transfer-Encoding: base64", "",
                "aGVsbG8=", "--sep--"});
    EXPECT_EQ(message.Attachments, Lines{"c_1.txt"});
    host.onDecodeStart = [](std::string& name) {
        name = "chosen.txt";
    };
    Fetch(first);
    // A name chosen by the handler is used as given for both parts, with no check for an earlier
    // copy.
    EXPECT_EQ(message.Attachments, (Lines{"chosen.txt", "chosen.txt"}));
    host.onDecodeStart = nullptr;
}

// The temporary files of the run go when it ends; one that still holds the only copy of its
// part (its rename failed) stays.
TEST_F(MessageParserTest, TemporaryFilesGoAtTheEndUnlessTheyHoldTheOnlyCopy) {
    RemoveTemporaryFiles(); // those of earlier tests
    // This fetch leaves two Temp files, one for the decoded a.txt part and one for the empty e.txt
    // part.
    Fetch({"Content-Type: multipart/mixed; boundary=sep", "", "--sep", "", "t", "--sep",
           "Content-Type: text/plain; name=\"a.txt\"", "Content-Transfer-Encoding: base64", "",
           "aGVsbG8=", "--sep", "Content-Type: text/plain; name=\"e.txt\"", "", "--sep--"});
    // moved.txt is a dangling link, so renaming the unnamed part's Temp file to it fails, and that
    // Temp file keeps the only copy of "raw".
    std::filesystem::create_symlink(folder / "nowhere", folder / "moved.txt");
    host.onDecodeStart = [](std::string& name) {
        name = "moved.txt";
    };
    Fetch({"Content-Type: multipart/mixed; boundary=sep", "", "--sep", "", "t", "--sep", "", "raw",
           "--sep--"});
    host.onDecodeStart = nullptr;
    const std::vector<int> before = TempNumbers();
    ASSERT_EQ(before.size(), 3u) << "decoded, empty, and the one whose rename failed";
    // Only the Temp file still holding the only copy of its part may survive the removal.
    RemoveTemporaryFiles();
    EXPECT_EQ(TempNumbers(), std::vector<int>{before.back()});
    EXPECT_EQ(Read("Temp" + std::to_string(before.back()) + ".mme"), "raw\r\n");
    EXPECT_EQ(Read("a.txt"), "hello");
}

TEST_F(MessageParserTest, PlantedLinksAreNeverWrittenThrough) {
    TempFolder outside;
    const std::filesystem::path victim = outside / "victim";
    // The file outside the folder that every planted link points to; its contents are checked at
    // the end.
    TempFolder::Write(victim, "precious");
    const Lines base64Part = {"Content-Type: multipart/mixed; boundary=sep",
                              "",
                              "--sep",
                              "",
                              "t",
                              "--sep",
                              "Content-Type: text/plain; name=\"a.txt\"",
                              "Content-Transfer-Encoding: base64",
                              "",
                              "aGVsbG8=",
                              "--sep--"};

    // A link at the attachment's name: the name counts as taken.
    std::filesystem::create_symlink(victim, folder / "a.txt");
    // The link at a.txt counts as a taken name, so the part goes to a_1.txt.
    Fetch(base64Part);
    EXPECT_EQ(message.Attachments, Lines{"a_1.txt"});
    EXPECT_EQ(Read("a_1.txt"), "hello");

    // A link at the next temporary file's name: the link is replaced, not its target.
    const int next = TempNumbers().back() + 1;
    // The next fetch is expected to take the number after the highest Temp file present.
    const std::string nextTemp = "Temp" + std::to_string(next) + ".mme";
    std::filesystem::create_symlink(victim, folder / nextTemp);
    Fetch(base64Part);
    // The Temp file must be a plain file holding the encoded line, not a link that was written
    // through.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / nextTemp));
    EXPECT_EQ(Read(nextTemp), "aGVsbG8=\r\n");

    // A handler that picks a linked name: the decoded file replaces the link itself.
    std::filesystem::create_symlink(victim, folder / "chosen.txt");
    host.onDecodeStart = [](std::string& name) {
        name = "chosen.txt";
    };
    Fetch(base64Part);
    // The decoded file replaced the link that was at the chosen name.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "chosen.txt"));
    EXPECT_EQ(Read("chosen.txt"), "hello");

    // Moved rather than decoded: a linked name is left alone and the part stays in its
    // temporary file.
    std::filesystem::create_symlink(victim, folder / "moved.txt");
    host.onDecodeStart = [](std::string& name) {
        name = "moved.txt";
    };
    Fetch({"Content-Type: multipart/mixed; boundary=sep", "", "--sep", "", "t", "--sep", "", "raw",
           "--sep--"});
    // A part moved rather than decoded leaves the linked name untouched, and its bytes stay in its
    // Temp file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "moved.txt"));
    EXPECT_EQ(Read("Temp" + std::to_string(TempNumbers().back()) + ".mme"), "raw\r\n");

    // The file outside the folder must be unchanged after all four cases.
    EXPECT_EQ(TempFolder::Read(victim), "precious");
}

} // namespace
