// The mail corpus (tests/data/mail) through the window: each message served by a POP3 server,
// logged in to and shown in the body view with the converter library loaded. From, Subject and
// the text area must say what Python's email package makes of the same file, and From and
// Subject must read the same again in the header view, which takes them from the summary. The
// oracle script runs here, so no expectation is copied by hand. One row per message, named after
// its file.

#include "tests/app/window_session.h"
#include "tests/demo_server/mailbox_folder.h"
#include "tests/demo_server/pop3_mailbox_server.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

const std::filesystem::path kCorpus = PELMORA_TEST_DATA "/mail";

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus, error))
        if (entry.path().extension() == ".eml")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a reader sees of a message: From, Subject, the body's text, and the files its parts were
// written to.
struct TShown {
    QString from;
    QString subject;
    QString text;
    QStringList attachments;
};

struct TOracleAnswer {
    TShown shown;
    bool html = false;
};

// Python's reading of the message file, or why there is none.
std::optional<TOracleAnswer> AskOracle(const std::filesystem::path& file, std::string& failure) {
    QProcess python;
    python.start(QStringLiteral(PELMORA_PYTHON3),
                 {QStringLiteral(PELMORA_MAIL_ORACLE), QString::fromStdString(file.string())});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        failure = "the oracle " PELMORA_PYTHON3 " " PELMORA_MAIL_ORACLE " failed: " +
                  python.errorString().toStdString() + "\n" +
                  python.readAllStandardError().toStdString();
        return std::nullopt;
    }
    const QJsonArray answers = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    if (answers.size() != 1) {
        failure = "the oracle gave no answer for " + file.string();
        return std::nullopt;
    }
    const QJsonObject answer = answers.first().toObject();
    TOracleAnswer oracle;
    oracle.shown.from = answer["from"].toString();
    oracle.shown.subject = answer["subject"].toString();
    oracle.shown.text = answer["body"].toString();
    for (const QJsonValue name : answer["attachments"].toArray())
        oracle.shown.attachments.append(name.toString());
    oracle.html = answer["html"].toBool();
    return oracle;
}

// The window's view of the message: the text area splits into the body's text and the lines the
// body view adds for each extracted part (an empty line, then File "name" extracted).
TShown ShownBy(const TFormMain& form) {
    static const QRegularExpression extracted(QStringLiteral("^File \"(.*)\" extracted$"));
    QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'));
    TShown shown{form.edtFrom->text(), form.edtSubject->text(), {}, {}};
    const auto dropEmptyEnd = [&lines] {
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    };
    dropEmptyEnd();
    for (QRegularExpressionMatch match;
         !lines.isEmpty() && (match = extracted.match(lines.last())).hasMatch();) {
        shown.attachments.prepend(match.captured(1));
        lines.removeLast();
        dropEmptyEnd();
    }
    shown.text = lines.join(QLatin1Char('\n'));
    return shown;
}

// The one place where the window's text and Python's are made comparable. Each rule is a
// convention of presentation, not of decoding:
// - From and Subject lose the white space at their ends: the window keeps the blank after the
//   field's colon, Python drops it.
// - Lines end in LF: Python keeps a part's CR LF, the text area shows LF.
// - No-break spaces read as spaces, line and paragraph separators as line ends: the text area's
//   plain text gives them so (QTextDocument::toPlainText).
// - Empty lines at the end go: the window ends every line with a line end, and Python drops the
//   line end before a part's boundary, which belongs to the boundary (RFC 2046 5.1.1).
// - An HTML body is compared with every run of white space made one blank: where lines break
//   is the renderer's layout (the oracle breaks at every block edge), and Qt's HTML import
//   collapses every kind of space, the ideographic one included.
QString Comparable(QString text, bool html) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (html)
        return text.simplified();
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

TShown Comparable(TShown shown, bool html) {
    shown.from = shown.from.trimmed();
    shown.subject = shown.subject.trimmed();
    shown.text = Comparable(shown.text, html);
    return shown;
}

// Equal texts, or both texts in UTF-8 and where they part, by code point: a wave dash and a
// full-width tilde look alike. Texts of one length are compared character by character (the
// first few differences), others up to where they part.
::testing::AssertionResult SameText(const char* what, const QString& expected, const QString& got) {
    if (expected == got)
        return ::testing::AssertionSuccess();
    const QList<uint> a = expected.toUcs4();
    const QList<uint> b = got.toUcs4();
    const auto codePoint = [](const QList<uint>& text, qsizetype i) {
        if (i == text.size())
            return std::string("the end");
        return "U+" + QString::number(text[i], 16)
                          .toUpper()
                          .rightJustified(4, QLatin1Char('0'))
                          .toStdString();
    };
    std::string where;
    int shown = 0;
    for (qsizetype at = 0; at <= std::min(a.size(), b.size()) && shown < 5; ++at) {
        if (at < a.size() && at < b.size() && a[at] == b[at])
            continue;
        if (at == a.size() && at == b.size())
            break;
        where += (shown++ ? ", " : "") + std::to_string(at) + " (expected " + codePoint(a, at) +
                 ", got " + codePoint(b, at) + ")";
        if (a.size() != b.size())
            break;
    }
    return ::testing::AssertionFailure()
           << what << " differs at character " << where
           << "\n  expected: " << expected.toStdString() << "\n  got:      " << got.toStdString();
}

class WindowMailCorpusTest : public ::testing::TestWithParam<std::string> {
protected:
    WindowSession session;
};

TEST_P(WindowMailCorpusTest, ShowsFromSubjectAndBodyAsPythonDecodesThem) {
    const std::filesystem::path file = kCorpus / GetParam();
    std::string failure;
    const std::optional<TOracleAnswer> oracle = AskOracle(file, failure);
    ASSERT_TRUE(oracle) << failure;

    Pop3MailboxServer server("taro", "pw", {LoadMailFile(file)});
    ASSERT_TRUE(server.Listen());
    auto form = session.Open(server.Port(), "viewtype=dword:1\n");
    ASSERT_TRUE(form->NkfAvailable) << "the converter library stands beside the test program";
    // The login shows the only message, in the body view.
    form->btnLogin->click();
    ASSERT_EQ(form->labelNumMails->text(), QStringLiteral("1")) << form->StatusText();
    ASSERT_FALSE(form->NotExist) << form->StatusText();

    const TShown expected = Comparable(oracle->shown, oracle->html);
    const TShown got = Comparable(ShownBy(*form), oracle->html);
    EXPECT_TRUE(SameText("From", expected.from, got.from));
    EXPECT_TRUE(SameText("Subject", expected.subject, got.subject));
    EXPECT_TRUE(SameText("The body", expected.text, got.text));
    EXPECT_TRUE(SameText("The files named in the body view",
                         expected.attachments.join(QLatin1Char('\n')),
                         got.attachments.join(QLatin1Char('\n'))));
    for (const QString& name : got.attachments)
        EXPECT_TRUE(QFile::exists(QDir::current().filePath(name)))
            << "the body view names a file that is not there: " << name.toStdString();

    // The header view takes From and Subject from the summary (TOP), read apart from the
    // whole message: they must read the same.
    form->miVOHeader->trigger();
    ASSERT_FALSE(form->NotExist) << form->StatusText();
    const TShown summary = Comparable(ShownBy(*form), false);
    EXPECT_TRUE(SameText("From in the header view", expected.from, summary.from));
    EXPECT_TRUE(SameText("Subject in the header view", expected.subject, summary.subject));
}

INSTANTIATE_TEST_SUITE_P(Corpus, WindowMailCorpusTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](unsigned char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

} // namespace
