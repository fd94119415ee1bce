// Viewing on the real window against the scripted peer: Previous and Next with their wrap,
// numbers that do not parse, and the view options while logged out.

#include "tests/app/modal_watcher.h"
#include "tests/app/window_session.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test opens its forms through this session. Its config home is also where the attachment
// test writes user-dirs.dirs.
class WindowViewingTest : public ::testing::Test {
protected:
    WindowSession session;
};

// Each case sets the number field, presses one button through a member pointer, and checks both
// the number left in the field and what the server was asked. The form does no range check of its
// own, so 11 and -3 reach the peer.
TEST_F(WindowViewingTest, PreviousAndNextWrapAroundAndOnlyTheServerJudgesTheNumber) {
    struct Case {
        const char* name;
        const char* before;
        QPushButton* TFormMain::*button;
        const char* after;
        bool refused;
    };
    const Case cases[] = {
        {"Previous from 1 wraps to the count", "1", &TFormMain::btnViewPrev, "7", false},
        {"Next from the count wraps to 1", "7", &TFormMain::btnViewNext, "1", false},
        {"Next in the middle steps on", "3", &TFormMain::btnViewNext, "4", false},
        {"Previous in the middle steps back", "3", &TFormMain::btnViewPrev, "2", false},
        {"Previous from 0 wraps to the count", "0", &TFormMain::btnViewPrev, "7", false},
        {"Next above the count gives 1", "12", &TFormMain::btnViewNext, "1", false},
        {"Previous above the count asks the server, which refuses", "12", &TFormMain::btnViewPrev,
         "11", true},
        {"View asks for what stands there", "-3", &TFormMain::btnView, "-3", true},
    };
    // The wraps below land on 7, the number passed to WindowLogin.
    PeerScript script = WindowLogin(7);
    // The peer expects one request per case, in case order, for the number in "after": a refused
    // TOP for that number, or its Summary otherwise. So the field text after each click must also
    // be the number that was sent.
    for (const auto& c : cases)
        script = script + (c.refused ? NoSuchMessage(std::string("TOP ") + c.after + " 0")
                                     : Summary(std::stoi(c.after)));
    FakePeer peer(script);
    auto form = session.Open(peer.Port());
    form->btnLogin->click();
    for (const auto& c : cases) {
        form->edtCurrentMsgNo->setText(QString::fromLatin1(c.before));
        (form.get()->*c.button)->click();
        EXPECT_EQ(form->edtCurrentMsgNo->text(), QString::fromLatin1(c.after)) << c.name;
        // NotExist must be set exactly when the server refused the request.
        EXPECT_EQ(form->NotExist, c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("not exist")) << c.name;
            // The status bar shows the server's reply line as received, CR LF included.
            EXPECT_EQ(form->StatusText(), "-ERR no such message\r\n") << c.name;
        } else {
            EXPECT_EQ(form->Memo1->toPlainText(), QString()) << c.name;
            // On success the memo is empty and the subject ends with the number, for example
            // "message 7" after Previous from 1.
            EXPECT_EQ(form->edtSubject->text().trimmed(),
                      QStringLiteral("message ") + QString::fromLatin1(c.after))
                << c.name;
            EXPECT_EQ(form->StatusText(), "Summary Retrieved") << c.name;
        }
    }
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
}

// The peer's script holds only the login, so any command a case sent would break ScriptUsed at the
// end. The general handler shows one box, the message with a period added, and leaves the status
// bar and memo alone.
TEST_F(WindowViewingTest, ANumberThatDoesNotParseIsReportedAndNothingIsSent) {
    // The status bar holds Shift-JIS bytes, so its expected text is converted with ShiftJis, while
    // the box text is compared as a QString.
    const std::string notANumber = ShiftJis(u8"'abc' は整数ではありません");
    const QString shownInABox = QStringLiteral("'abc' は整数ではありません.");
    struct Case {
        const char* name;
        QLineEdit* TFormMain::*field;
        // This is a callable rather than a button pointer because some cases go through a menu
        // action's trigger and others through a button's click.
        std::function<void(TFormMain&)> command;
        bool reachesTheGeneralHandler;
    };
    const Case cases[] = {
        {"View reports it in the status bar", &TFormMain::edtCurrentMsgNo,
         [](TFormMain& f) { f.btnView->click(); }, false},
        {"Previous leaves it to the general handler", &TFormMain::edtCurrentMsgNo,
         [](TFormMain& f) { f.miVPrev->trigger(); }, true},
        {"Next leaves it to the general handler", &TFormMain::edtCurrentMsgNo,
         [](TFormMain& f) { f.btnViewNext->click(); }, true},
        {"marking one reports it in the status bar", &TFormMain::edtCurrentMsgNo,
         [](TFormMain& f) { f.btnDeleteIt->click(); }, false},
        {"a range from it leaves it to the general handler", &TFormMain::edtDeleFrom,
         [](TFormMain& f) { f.btnDelete->click(); }, true},
        {"a range to it leaves it to the general handler", &TFormMain::edtDeleTo,
         [](TFormMain& f) { f.miEDelete->trigger(); }, true},
    };
    FakePeer peer(WindowLogin(7));
    auto form = session.Open(peer.Port());
    form->btnLogin->click();
    for (const auto& c : cases) {
        // The range fields, and at the end of each round the number field, get valid values again,
        // so only the field under test holds "abc".
        form->edtDeleFrom->setText(QStringLiteral("1"));
        form->edtDeleTo->setText(QStringLiteral("3"));
        (form.get()->*c.field)->setText(QStringLiteral("abc"));
        form->SetStatusText("before");
        form->Memo1->setPlainText(QStringLiteral("before"));
        // A new watcher is made for each case, so shown holds only the boxes that this command
        // opened.
        ModalWatcher watcher;
        c.command(*form);
        // The bad text is left in the field, neither replaced nor cleared.
        EXPECT_EQ((form.get()->*c.field)->text(), QStringLiteral("abc")) << c.name;
        if (c.reachesTheGeneralHandler) {
            ASSERT_EQ(watcher.shown.size(), 1u) << c.name;
            EXPECT_EQ(watcher.shown[0].text, shownInABox) << c.name;
            EXPECT_EQ(form->StatusText(), "before") << c.name;
            EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("before")) << c.name;
        } else {
            EXPECT_TRUE(watcher.shown.empty()) << c.name;
            EXPECT_EQ(form->StatusText(), notANumber) << c.name;
        }
        form->edtCurrentMsgNo->setText(QStringLiteral("4"));
    }
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("before"));
    // View with a bad number still replaces the memo with "not exist", although nothing is sent.
    form->edtCurrentMsgNo->setText(QStringLiteral("abc"));
    form->btnView->click();
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("not exist"));
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
}

// In the body view the parts after the first are written into the current folder; started
// from the desktop menu, whose current folder is the home folder, into a folder of their own
// under the download folder, whose name may be Japanese.
TEST_F(WindowViewingTest, TheBodyViewExtractsAttachmentsWhereTheUserExpectsThem) {
    // One multipart message: a plain text part shown in the memo, and a base64 part named note.txt
    // that must be written out with the contents checked below.
    const PeerScript retrieve = {C("RETR 1"),
                                 S("+OK"),
                                 S("From: a@example.com"),
                                 S("Subject: with attachment"),
                                 S("MIME-Version: 1.0"),
                                 S("Content-Type: multipart/mixed; boundary=\"XYZ\""),
                                 S(""),
                                 S("--XYZ"),
                                 S("Content-Type: text/plain"),
                                 S(""),
                                 S("see the note"),
                                 S("--XYZ"),
                                 S("Content-Type: text/plain; name=\"note.txt\""),
                                 S("Content-Disposition: attachment; filename=\"note.txt\""),
                                 S("Content-Transfer-Encoding: base64"),
                                 S(""),
                                 S("aGVsbG8K"),
                                 S("--XYZ--"),
                                 S(".")};
    const PeerScript login = WindowLogin(1);
    // This is taken before HOME changes; the second case makes this folder the home folder.
    const QString current = QDir::currentPath();
    // Saved so that HOME can be put back after both cases.
    const QByteArray home = qgetenv("HOME");
    const struct {
        const char* name;
        QString home;
        QString folder; // where note.txt must land
    } cases[] = {
        {"started from a shell: the current folder", QDir::tempPath(), current},
        {"started in the home folder: the download folder's own folder", current,
         current + QStringLiteral("/ダウンロード/Pelmora")},
    };
    // The desktop's name for the download folder, as a Japanese session writes it.
    QFile userDirs(QString::fromStdString((session.home.Root() / "user-dirs.dirs").string()));
    // The second case expects note.txt under the folder named in this file, so the escaped name
    // here and the path in that case must change together.
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_DOWNLOAD_DIR=\"$HOME/\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3"
                   "\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89\"\n");
    userDirs.close();
    for (const auto& c : cases) {
        // HOME changes before the form opens. The first case makes it differ from the current
        // folder, and the second makes it equal to it.
        qputenv("HOME", c.home.toLocal8Bit());
        // The summary of the login, then the whole message, then the reset check.
        FakePeer peer(PeerScript(login.begin(), login.end() - 2) + retrieve + Rset());
        auto form = session.Open(peer.Port(), "viewtype=dword:1\n");
        form->btnLogin->click();
        // The whole exchange, RETR and RSET included, happens within the login click.
        EXPECT_TRUE(peer.ScriptUsed()) << c.name << ": " << peer.Failure();
        EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("with attachment")) << c.name;
        const QString memo = form->Memo1->toPlainText();
        EXPECT_TRUE(memo.startsWith(QStringLiteral("see the note\n"))) << c.name;
        EXPECT_TRUE(memo.contains(QStringLiteral("File \"note.txt\" extracted"))) << c.name;
        QFile note(QDir(c.folder).filePath(QStringLiteral("note.txt")));
        ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(note.readAll(), QByteArray("hello\n")) << c.name;
        // Removed so that a later case or run cannot pass on a file left over from this one.
        note.remove();
    }
    qputenv("HOME", home);
}

// The form is opened on port 1 with no FakePeer, so every option here runs while logged out.
TEST_F(WindowViewingTest, AViewOptionWhileLoggedOutShowsNotExist) {
    auto form = session.Open(1);
    for (QAction* option : {form->miVOHeader, form->miVOBody, form->miVONone}) {
        form->Memo1->setPlainText(QStringLiteral("before"));
        option->trigger();
        // objectName names the option that failed.
        EXPECT_EQ(form->StatusText(), "Not Connected") << option->objectName().toStdString();
        EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("not exist"));
        EXPECT_TRUE(form->NotExist);
    }
    // The mode already chosen fetches nothing.
    form->SetStatusText("before");
    form->miVONone->trigger();
    EXPECT_EQ(form->StatusText(), "before");
}

} // namespace
