/*
 * Tests the main window against a temporary config home. The tests cover which controls are
 * enabled and when, how settings are read at start and written at close, and how a bad stored
 * value reaches the general error handler. They also cover the about box, help, the status bar,
 * layout on resize, tab order and accessibility. Settings are written with WriteSettings before
 * Open builds a window, and checked with ReadSettings after it closes.
 */
#include "app/about_box.h"
#include "app/application.h"
#include "app/form_main.h"
#include "app/help_viewer.h"
#include "platform/shift_jis.h"
#include "tests/app/modal_watcher.h"
#include "tests/support/temp_config_home.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FormMainTest : public ::testing::Test {
protected:
    // Each call builds a new window, which reads the settings present at that moment, and shows
    // it.
    std::unique_ptr<TFormMain> Open() {
        auto form = std::make_unique<TFormMain>();
        form->show();
        return form;
    }
    // Every form a test opens reads and writes the settings file under this temporary home.
    TempConfigHome home;
};

TEST_F(FormMainTest, LoginNeedsHostUserAndPasswordAndButtonAndMenuAgree) {
    struct Case {
        const char *name, *host, *user, *password;
        bool enabled;
    };
    // Login needs all three fields non-empty; a lone blank counts as filled, so the fields are not
    // trimmed.
    const Case cases[] = {
        {"all three filled", "pop.example.com", "taro", "pw", true},
        {"no host", "", "taro", "pw", false},
        {"no user", "pop.example.com", "", "pw", false},
        {"no password", "pop.example.com", "taro", "", false},
        {"a blank counts as a character", " ", " ", " ", true},
        {"all three filled again", "h", "u", "p", true},
        {"nothing", "", "", "", false},
    };
    auto form = Open();
    EXPECT_FALSE(form->btnLogin->isEnabled()) << "the password starts empty";
    EXPECT_FALSE(form->miFLogin->isEnabled());
    // Each case sets all three fields on the same window, so button and menu item are checked
    // against the state left by the last setText.
    for (const auto& c : cases) {
        form->edtHostname->setText(QString::fromUtf8(c.host));
        form->edtUserID->setText(QString::fromUtf8(c.user));
        form->edtPassword->setText(QString::fromUtf8(c.password));
        EXPECT_EQ(form->btnLogin->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(form->miFLogin->isEnabled(), c.enabled) << c.name;
    }
}

TEST_F(FormMainTest, StartsLoggedOutWithTheMessageControlsDisabled) {
    auto form = Open();
    // Everything that acts on a message or on the session stays disabled before login.
    for (QPushButton* b : {form->btnLogout, form->btnView, form->btnViewPrev, form->btnViewNext,
                           form->btnDeleteIt, form->btnDelete, form->btnUndelete, form->btnCommit})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QAction* a : {form->miFLogout, form->miVThis, form->miVNext, form->miVPrev,
                       form->miEDelete, form->miEReset, form->miECommit})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Exit, help, about and the view-mode items work without a connection.
    for (QAction* a : {form->miFExit, form->miHHelp, form->miHAbout, form->miVONone, form->miVOBody,
                       form->miVOHeader, form->miVOption->menuAction()})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(form->btnHelp->isEnabled());
    EXPECT_TRUE(form->edtFrom->isReadOnly());
    EXPECT_TRUE(form->edtSubject->isReadOnly());
    EXPECT_EQ(form->Memo1->toPlainText(), QString());
    EXPECT_EQ(form->labelNumMails->text(), QStringLiteral("0"));
}

TEST_F(FormMainTest, FirstStartCreatesTheKeyWithDefaults) {
    auto form = Open();
    // Opening with no settings file writes one at once, holding the defaults: empty host and user,
    // port 110, and view type 2 with None marked.
    EXPECT_TRUE(std::filesystem::exists(home.SettingsFile()));
    EXPECT_EQ(form->edtHostname->text(), QString());
    EXPECT_EQ(form->edtUserID->text(), QString());
    EXPECT_EQ(form->edtPort->text(), QStringLiteral("110"));
    EXPECT_EQ(form->PortNumber, 110);
    EXPECT_EQ(form->ViewType, 2);
    EXPECT_TRUE(form->miVONone->isChecked());
}

TEST_F(FormMainTest, StoredSettingsFillTheWindowAndABadViewTypeGivesNone) {
    struct Case {
        const char* name;
        const char* viewtype;
        int expected;
        QAction* TFormMain::*marked;
    };
    // Only 0 and 1 stored as dword are taken; 7, -1, or a number stored as text all fall back to
    // 2, None.
    const Case cases[] = {
        {"header", "dword:0", 0, &TFormMain::miVOHeader},
        {"body", "dword:1", 1, &TFormMain::miVOBody},
        {"above the range", "dword:7", 2, &TFormMain::miVONone},
        {"below the range", "dword:-1", 2, &TFormMain::miVONone},
        {"stored as text", "string:\"1\"", 2, &TFormMain::miVONone},
    };
    for (const auto& c : cases) {
        // Each case rewrites the whole settings file before opening a new window.
        home.WriteSettings(
            std::string("hostname=string:\"pop.example.com\"\nuserid=string:\"taro\"\n"
                        "port=dword:995\nviewtype=") +
            c.viewtype + "\n");
        auto form = Open();
        EXPECT_EQ(form->ViewType, c.expected) << c.name;
        // marked is a pointer to member, so each case names the menu action that must be checked.
        EXPECT_TRUE((form.get()->*c.marked)->isChecked()) << c.name;
        EXPECT_EQ(form->edtHostname->text(), QStringLiteral("pop.example.com")) << c.name;
        EXPECT_EQ(form->edtUserID->text(), QStringLiteral("taro")) << c.name;
        EXPECT_EQ(form->edtPort->text(), QStringLiteral("995")) << c.name;
        EXPECT_EQ(form->PortNumber, 995) << c.name;
    }
}

TEST_F(FormMainTest, ViewOptionMarkFollowsViewType) {
    home.WriteSettings("viewtype=dword:1\n");
    auto form = Open();
    // Emitting aboutToShow stands in for opening the View menu, when the marks are set from
    // ViewType.
    emit form->miView->aboutToShow();
    EXPECT_TRUE(form->miVOBody->isChecked());

    form->miVOHeader->trigger();
    EXPECT_EQ(form->ViewType, 0);
    EXPECT_TRUE(form->miVOHeader->isChecked());
    EXPECT_FALSE(form->miVOBody->isChecked());
    EXPECT_FALSE(form->miVONone->isChecked());

    // A mark set behind the handler's back is put right at the next change of any item.
    form->miVONone->setChecked(true);
    // Enabling the logout item is such a change, and the marks return to match ViewType 0.
    form->miFLogout->setEnabled(true);
    EXPECT_TRUE(form->miVOHeader->isChecked());
    EXPECT_FALSE(form->miVONone->isChecked());

    // Triggering the current mode again must neither clear its mark nor change ViewType.
    form->miVOHeader->trigger(); // already the view mode
    EXPECT_EQ(form->ViewType, 0);
    EXPECT_TRUE(form->miVOHeader->isChecked());
}

TEST_F(FormMainTest, PortFieldAtCloseStoresAWholeNumberOfAtLeastOneElseThePortHeld) {
    struct Case {
        const char* name;
        const char* field;
        int stored;
    };
    // Only a whole number from 1 up is stored. Zero, negatives, text, empty, and a value beyond 32
    // bits all keep 110, while 70000 shows that no port-range check is made.
    const Case cases[] = {
        {"not a number", "abc", 110},
        {"zero", "0", 110},
        {"negative", "-5", 110},
        {"empty", "", 110},
        {"a new port", "995", 995},
        {"no upper bound", "70000", 70000},
        {"too large for 32 bits", "4294967296", 110},
    };
    for (const auto& c : cases) {
        home.WriteSettings("port=dword:110\n");
        auto form = Open();
        form->edtPort->setText(QString::fromUtf8(c.field));
        form->close();
        // The trailing newline is part of the search, so a stored "port=dword:1100" would not
        // match 110.
        EXPECT_NE(home.ReadSettings().find("port=dword:" + std::to_string(c.stored) + "\n"),
                  std::string::npos)
            << c.name << ": " << home.ReadSettings();
    }
}

TEST_F(FormMainTest, UnchangedHostAndUserAreNotRewrittenAndAClearedHostIsWrittenEmpty) {
    // Written the way this program never writes them: a rewrite would show.
    home.WriteSettings("hostname=string:\"\\x70op\"\nuserid=string:\"\\x74aro\"\n");
    {
        auto form = Open();
        // The escaped form loads as the plain host name shown here; since the field is left
        // unchanged, the file must keep its escaped text.
        ASSERT_EQ(form->edtHostname->text(), QStringLiteral("pop"));
        form->close();
    }
    std::string text = home.ReadSettings();
    EXPECT_NE(text.find("hostname=string:\"\\x70op\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("userid=string:\"\\x74aro\"\n"), std::string::npos) << text;
    // View type is written at close even though the file held none, so the default 2 appears.
    EXPECT_NE(text.find("viewtype=dword:2\n"), std::string::npos) << text;

    {
        auto form = Open();
        // Clearing the host counts as a change, so it is written as an empty string, while the
        // untouched user keeps its escaped text.
        form->edtHostname->clear();
        form->close();
    }
    text = home.ReadSettings();
    EXPECT_NE(text.find("hostname=string:\"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("userid=string:\"\\x74aro\"\n"), std::string::npos) << text;
}

TEST_F(FormMainTest, HostUserPortAndViewModeSurviveARestartThePasswordDoesNot) {
    {
        auto form = Open();
        form->edtHostname->setText(QStringLiteral("mail.example.jp"));
        form->edtUserID->setText(QStringLiteral("花子"));
        form->edtPassword->setText(QStringLiteral("s3cret-pass"));
        form->edtPort->setText(QStringLiteral("10110"));
        form->miVOBody->trigger();
        form->miFExit->trigger(); // Exit closes exactly as the close button does
        EXPECT_FALSE(form->isVisible());
    }
    // No part of the password reaches the settings file.
    EXPECT_EQ(home.ReadSettings().find("s3cret-pass"), std::string::npos);
    auto form = Open();
    EXPECT_EQ(form->edtHostname->text(), QStringLiteral("mail.example.jp"));
    EXPECT_EQ(form->edtUserID->text(), QStringLiteral("花子"));
    EXPECT_EQ(form->edtPort->text(), QStringLiteral("10110"));
    EXPECT_EQ(form->PortNumber, 10110);
    EXPECT_EQ(form->ViewType, 1);
    EXPECT_TRUE(form->miVOBody->isChecked());
    // Because the password is never stored, the new window's login stays disabled even with host
    // and user filled.
    EXPECT_EQ(form->edtPassword->text(), QString());
    EXPECT_FALSE(form->btnLogin->isEnabled());
}

TEST_F(FormMainTest, ANonStringHostReachesTheGeneralErrorHandlerAndTheWindowStillOpens) {
    // A dword where the host string is expected makes loading fail; the general handler reports
    // it, and the rest of the file goes unread.
    home.WriteSettings("hostname=dword:5\nuserid=string:\"taro\"\nport=dword:995\n");
    ModalWatcher watcher;
    auto form = Open();
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(watcher.shown[0].title, QStringLiteral("Pelmora"));
    EXPECT_EQ(watcher.shown[0].text, QStringLiteral("'hostname' のデータ型が不正です."));
    EXPECT_EQ(watcher.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(form->isVisible());
    // The values after it are not read: their defaults stand.
    EXPECT_EQ(form->edtUserID->text(), QString());
    EXPECT_EQ(form->edtPort->text(), QStringLiteral("110"));
    EXPECT_EQ(form->PortNumber, 110);
}

TEST_F(FormMainTest, ANonStringUserAtCloseIsReportedAndTheWindowStillCloses) {
    home.WriteSettings("userid=dword:5\n");
    ModalWatcher watcher; // the same value fails at start too
    auto form = Open();
    form->edtHostname->setText(QStringLiteral("new.example.com"));
    form->close();
    // Two boxes: the first from loading at start, the second from saving at close; only the second
    // is checked.
    ASSERT_EQ(watcher.shown.size(), 2u);
    EXPECT_EQ(watcher.shown[1].text, QStringLiteral("'userid' のデータ型が不正です."));
    EXPECT_FALSE(form->isVisible());
    // What was written before the error stays written; what follows it is not.
    const std::string text = home.ReadSettings();
    // Host is written before user, so it reached the file; port comes after user and was never
    // written.
    EXPECT_NE(text.find("hostname=string:\"new.example.com\""), std::string::npos) << text;
    EXPECT_EQ(text.find("port="), std::string::npos) << text;
}

TEST_F(FormMainTest, AboutShowsTheApplicationTitle) {
    auto form = Open();
    QString product, caption;
    // The callback inspects the about box while it is open, before it is dismissed.
    ModalWatcher watcher([&](QDialog* dialog) {
        auto* box = dynamic_cast<TAboutBox*>(dialog);
        ASSERT_NE(box, nullptr);
        product = box->ProductName->text();
        caption = box->windowTitle();
    });
    form->miHAbout->trigger();
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(product, QStringLiteral("Pelmora"));
    EXPECT_EQ(caption, QStringLiteral("About Pelmora"));
}

TEST_F(FormMainTest, HelpShowsTheHelpFileBesideTheProgram) {
    auto form = Open();
    form->btnHelp->click();
    // After help is asked for, HelpFile holds a full path in the program's folder rather than the
    // bare name set in main.
    EXPECT_EQ(Application()->HelpFile,
              (QCoreApplication::applicationDirPath() + "/app_tests.hlp").toStdString());
    THelpViewer* viewer = nullptr;
    // The viewer is found as a visible top-level widget, since the test holds no pointer to it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (viewer = dynamic_cast<THelpViewer*>(w)))
            break;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Pelmora ヘルプ"));
    EXPECT_TRUE(viewer->Browser->toPlainText().contains(QStringLiteral("削除実行")));
    // Closed so that the later test, which looks for visible viewers, does not find this one.
    viewer->close();
}

TEST_F(FormMainTest, AMissingHelpFileIsNamedInAMessage) {
    ModalWatcher watcher;
    // For a missing file, WinHelp returns false, shows one box naming the path, and opens no empty
    // viewer.
    EXPECT_FALSE(WinHelp(nullptr, "/nonexistent/pelmora.hlp", HELP_CONTENTS, 0));
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_TRUE(watcher.shown[0].text.contains(QStringLiteral("/nonexistent/pelmora.hlp")));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && dynamic_cast<THelpViewer*>(w)) << "a blank viewer";
}

TEST_F(FormMainTest, StatusBarShowsOneLine) {
    auto form = Open();
    // StatusText keeps the text exactly as given, line end included; only the label's display is
    // flattened.
    form->SetStatusText("+OK Dovecot ready.\r\n");
    EXPECT_EQ(form->StatusText(), "+OK Dovecot ready.\r\n");
    auto* label = form->StatusBar1->findChild<QLabel*>(QStringLiteral("StatusText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("+OK Dovecot ready."));
    // CR LF and a lone LF each become one blank, joining the lines into one.
    form->SetStatusText("first\r\nsecond\nthird");
    EXPECT_EQ(label->text(), QStringLiteral("first second third"));
    // Status text given as Shift-JIS bytes is shown decoded.
    form->SetStatusText(ShiftJis(u8"サーバーに接続できません(x)"));
    EXPECT_EQ(label->text(), QStringLiteral("サーバーに接続できません(x)"));
}

TEST_F(FormMainTest, ControlsKeepTheirDistanceToTheirAnchoredEdges) {
    auto form = Open();
    // Shown, the message list takes the window's growth in height; hidden, the controls do.
    form->miVList->trigger();
    // processEvents lets the pending layout run, so the geometries read afterwards are the settled
    // ones.
    QCoreApplication::processEvents();
    const QRect host = form->edtHostname->geometry(), port = form->edtPort->geometry(),
                memo = form->Memo1->geometry(), server = form->labelServer->geometry(),
                help = form->btnHelp->geometry(), login = form->btnLogin->geometry();
    // Absolute positions pin the starting layout, so the resize checks below compare against known
    // rectangles.
    EXPECT_EQ(host, QRect(120, 32, 241, 21));
    EXPECT_EQ(memo, QRect(24, 272, 545, 113));
    // Growing by 100 by 60: the host field widens by 100, port and help move right by 100, Memo1
    // gains both, and the controls anchored top-left stay put.
    form->resize(form->size() + QSize(100, 60));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->edtHostname->geometry(), host.adjusted(0, 0, 100, 0));
    EXPECT_EQ(form->edtPort->geometry(), port.translated(100, 0));
    EXPECT_EQ(form->btnHelp->geometry(), help.translated(100, 0));
    EXPECT_EQ(form->Memo1->geometry(), memo.adjusted(0, 0, 100, 60));
    EXPECT_EQ(form->labelServer->geometry(), server);
    EXPECT_EQ(form->btnLogin->geometry(), login);
}

TEST_F(FormMainTest, TabOrderAccessibleNamesAndThePasswordField) {
    auto form = Open();
    const QWidget* expected[] = {
        form->edtHostname, form->edtPort,         form->edtUserID,   form->edtPassword,
        form->btnLogin,    form->edtCurrentMsgNo, form->btnView,     form->btnViewPrev,
        form->btnViewNext, form->btnDeleteIt,     form->edtDeleFrom, form->edtDeleTo,
        form->btnDelete,   form->btnUndelete,     form->btnCommit,   form->btnLogout,
        form->edtFrom,     form->edtSubject,      form->Memo1,       form->btnHelp};
    // Walks the focus chain from the host field, skipping widgets that take no Tab focus or have
    // another parent, and expects the listed order.
    QWidget* w = form->edtHostname;
    for (const QWidget* next : expected) {
        EXPECT_EQ(w, next) << w->objectName().toStdString();
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) ||
               w->parentWidget() != form->edtHostname->parentWidget());
    }
    // Each field's accessible name says what it holds; the label beside it may not (the range's
    // second field stands before "まで", after "から").
    const std::pair<QLineEdit*, const char*> names[] = {
        {form->edtHostname, "サーバー名"},
        {form->edtPort, "ポート番号"},
        {form->edtUserID, "ユーザーID"},
        {form->edtPassword, "パスワード"},
        {form->edtCurrentMsgNo, "表示・削除するメールの番号"},
        {form->edtDeleFrom, "一括削除する範囲の最初のメールの番号"},
        {form->edtDeleTo, "一括削除する範囲の最後のメールの番号"},
        {form->edtFrom, "表示中のメールの差出人 (From)"},
        {form->edtSubject, "表示中のメールの件名 (Subject)"}};
    for (const auto& [edit, name] : names)
        EXPECT_EQ(edit->accessibleName(), QString::fromUtf8(name));
    // The buddies tie each range label's shortcut to its own field.
    EXPECT_EQ(form->labelDeleMsgs->buddy(), form->edtDeleFrom);
    EXPECT_EQ(form->labelDeleTo->buddy(), form->edtDeleTo);
    EXPECT_EQ(form->btnLogin->accessibleDescription(),
              QStringLiteral("POPサーバーにログインします。"));

    EXPECT_EQ(form->edtPassword->echoMode(), QLineEdit::Password);
    // The mask character is asked of the field's own style, which must give '*'.
    EXPECT_EQ(form->edtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                    form->edtPassword),
              '*');
    // These fields take no input-method composition; From, Subject and the memo are not checked.
    for (QLineEdit* e : {form->edtHostname, form->edtUserID, form->edtPassword,
                         form->edtCurrentMsgNo, form->edtDeleFrom, form->edtDeleTo})
        EXPECT_FALSE(e->testAttribute(Qt::WA_InputMethodEnabled)) << e->objectName().toStdString();
}

} // namespace
