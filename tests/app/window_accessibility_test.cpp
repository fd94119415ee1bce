// What assistive technology is told of the window, through Qt's accessibility interfaces: each
// label is read as the text it shows, and a new status text is announced as a name change. The
// same is checked on the real AT-SPI bus, as a screen reader reads it, by tests/atspi.

#include "app/about_box.h"
#include "app/help_viewer.h"
#include "app/work_progress.h"
#include "tests/app/modal_watcher.h"
#include "tests/app/window_session.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// `Name` reads the accessible name through Qt's accessibility interface, which is what a screen
// reader is given. `Description` below does the same for the description.
QString Name(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}
QString Description(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Description);
}

// Qt announces a label's new text as a name change only while the label has no name of its own;
// the offscreen platform has no bridge to tell, so tests/atspi listens for the change on the bus.
bool NamedByItsText(QLabel* label) {
    // The name matching the text is not enough by itself: a name set by hand to the same text
    // would pass that check but stop the announcements.
    return label->accessibleName().isEmpty() && Name(label) == label->text();
}

class WindowAccessibilityTest : public ::testing::Test {
protected:
    // The status label is found by its object name among the status bar's children. The result is
    // null if no such child exists, which the test asserts against.
    QLabel* StatusLabel(TFormMain& form) {
        return form.StatusBar1->findChild<QLabel*>(QStringLiteral("StatusText"));
    }
    WindowSession session;
};

TEST_F(WindowAccessibilityTest, TheStatusLineIsReadAsItsTextAndEachNewTextIsAnnounced) {
    auto form = session.Open(110);
    QLabel* status = StatusLabel(*form);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Description(status), QStringLiteral("状態"));
    // `SetStatusText` takes bytes. The trailing CRLF must not reach the name.
    form->SetStatusText("+OK Dovecot ready.\r\n");
    EXPECT_EQ(Name(status), QStringLiteral("+OK Dovecot ready."));
    EXPECT_TRUE(NamedByItsText(status));
    // The second text is sent as Shift_JIS bytes and must be read out decoded. The name is checked
    // again after each change.
    form->SetStatusText(ShiftJis(u8"サーバーに接続できません(Connection refused)"));
    EXPECT_EQ(Name(status), QStringLiteral("サーバーに接続できません(Connection refused)"));
    EXPECT_TRUE(NamedByItsText(status));
}

// `FakePeer` plays a login script. The security label says nothing before login and names the
// connection's protection after it.
TEST_F(WindowAccessibilityTest, TheProtectionIsReadAsItsTextAndWhatItIsAsItsDescription) {
    FakePeer peer(WindowLogin(0));
    auto form = session.Open(peer.Port());
    EXPECT_EQ(Name(form->labelSecurity), QString()) << "logged out: nothing to say";
    EXPECT_EQ(Description(form->labelSecurity), QStringLiteral("接続の保護"));
    form->btnLogin->click();
    // The label is only meaningful once the script has run; `Failure` reports why if it did not.
    ASSERT_TRUE(peer.ScriptUsed()) << peer.Failure();
    EXPECT_EQ(Name(form->labelSecurity), QStringLiteral("暗号化なし"));
    EXPECT_EQ(Description(form->labelSecurity),
              QStringLiteral(
                  "接続の保護。この接続は暗号化されていません。パスワードはそのまま送られます。"));
    EXPECT_TRUE(NamedByItsText(form->labelSecurity));
    EXPECT_EQ(Name(form->labelNumMails), QStringLiteral("0"));
    EXPECT_EQ(Description(form->labelNumMails), QStringLiteral("受信メール数"));
}

// Each view option renames `Memo1`. The body option comes again last to show its name returns
// after the "none" view.
TEST_F(WindowAccessibilityTest, TheTextAreaSaysWhichPartOfTheMessageItHolds) {
    auto form = session.Open(110);
    struct Case {
        QAction* option;
        const char* name;
    };
    const Case cases[] = {{form->miVOHeader, "表示中のメールのヘッダ"},
                          {form->miVOBody, "表示中のメールの本文"},
                          {form->miVONone, "メール内容 (非表示)"},
                          {form->miVOBody, "表示中のメールの本文"}};
    for (const Case& c : cases) {
        c.option->trigger();
        EXPECT_EQ(Name(form->Memo1), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(Description(form->Memo1),
              QStringLiteral("ここにはメール内容を表示させることができます。"));
}

TEST_F(WindowAccessibilityTest, TheProgressBarAndCancelSayWhatTheyAre) {
    auto form = session.Open(110);
    // The progress bar already has its name before any work starts.
    EXPECT_EQ(Name(form->Progress->Bar), QStringLiteral("進行状況")) << "before any work";
    EXPECT_EQ(Description(form->Progress->Bar), QStringLiteral("実行中の処理の進行状況"));
    EXPECT_EQ(Name(form->Progress->CancelButton), QStringLiteral("キャンセル"));
    EXPECT_TRUE(Description(form->Progress->CancelButton)
                    .startsWith(QStringLiteral("実行中の処理を中止し")));
}

// The names are read inside the watcher's callback, while the About box is still open. The box is
// closed right after that callback returns.
TEST_F(WindowAccessibilityTest, TheAboutBoxNamesItsPictureAndPanel) {
    auto form = session.Open(110);
    QString icon, panel;
    ModalWatcher watcher([&](QDialog* dialog) {
        auto* box = dynamic_cast<TAboutBox*>(dialog);
        ASSERT_NE(box, nullptr);
        icon = Name(box->ProgramIcon);
        panel = Name(box->Panel1);
    });
    form->miHAbout->trigger();
    // Exactly one dialog was shown and answered once `trigger` has returned.
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(icon, QStringLiteral("Pelmora のアイコン"));
    EXPECT_EQ(panel, QStringLiteral("バージョン情報"));
}

// The help viewer is found among the visible top-level widgets and closed at the end, so it does
// not outlive the test.
TEST_F(WindowAccessibilityTest, TheHelpViewerIsAWindowAndNamesItsText) {
    auto form = session.Open(110);
    form->btnHelp->click();
    THelpViewer* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (viewer = dynamic_cast<THelpViewer*>(w)))
            break;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(viewer)->role(), QAccessible::Window);
    EXPECT_EQ(Name(viewer), QStringLiteral("Pelmora ヘルプ"));
    EXPECT_EQ(Name(viewer->Browser), QStringLiteral("ヘルプの本文"));
    viewer->close();
}

} // namespace
