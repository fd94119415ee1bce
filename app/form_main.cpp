#include "app/form_main.h"

#include "app/about_box.h"
#include "app/application.h"
#include "app/display_codec.h"
#include "app/fonts.h"
#include "app/help_viewer.h"
#include "app/program_icon.h"
#include "platform/scope_exit.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

TFormMain::TFormMain()
    : KestPOP3(this) {
    // The component's stored settings; Login sets most of them again before each connect.
    KestPOP3.Port = 110;
    KestPOP3.TimeOut = ServerTimeOut;
    KestPOP3.ReportLevel = StatusReportLevel;
    KestPOP3.Parse = false;
    KestPOP3.DeleteOnRead = false;
    KestPOP3.SetAttachFilePath("./");
    BindComponentEvents();

    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Pelmora"));
    setWindowIcon(ProgramIcon());
    setFont(GothicFont(13));
    CreateControls();
    CreateMenu();
    CreateProgress();
    CreateMessageList();
    // The client area's size is given; the menu bar and the status bar come on top of it.
    resize(centralWidget()->minimumSizeHint() +
           QSize(0, menuBar()->sizeHint().height() + StatusBar1->height()));

    BindWindowEvents();
    BindCommands();

    UpdateLoginBtn();
    MainMenu1Change();
    edtHostname->setFocus();

    // As the framework does for a creation handler: what it raises is shown, and the window
    // opens all the same.
    try {
        FormCreate();
    } catch (...) {
        Application()->HandleException();
    }
    SetMessageListShown(MessageListShown);
    MainMenu1Change();
}

void TFormMain::SetStatusText(const std::string& text) {
    statusText_ = text;
    // One line: a reply's CR LF, or a line break inside a text, must not open a second one.
    QString shown = ToWidgetText(text);
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    statusLabel_->setText(shown);
}

void TFormMain::UpdateLoginBtn() {
    const bool filled = !edtHostname->text().isEmpty() && !edtUserID->text().isEmpty() &&
                        !edtPassword->text().isEmpty();
    btnLogin->setEnabled(filled);
    miFLogin->setEnabled(filled);
}

void TFormMain::MainMenu1Change() {
    miFTNever->setChecked(TlsMode == tmNever);
    miFTOffered->setChecked(TlsMode == tmWhenOffered);
    miFTRequired->setChecked(TlsMode == tmRequired);
    miFAAutomatic->setChecked(AuthMode == amAutomatic);
    miFAUserPass->setChecked(AuthMode == amUserPass);
    miFSavePassword->setChecked(SavePassword);
    miVOHeader->setChecked(ViewType == vtHeader);
    miVOBody->setChecked(ViewType == vtBody);
    miVONone->setChecked(ViewType == vtNone);
    // The text area's accessible name says which part of the message it holds.
    const QString textArea = ViewType == vtHeader ? QStringLiteral("表示中のメールのヘッダ")
                             : ViewType == vtBody ? QStringLiteral("表示中のメールの本文")
                                                  : QStringLiteral("メール内容 (非表示)");
    if (Memo1->accessibleName() != textArea)
        Memo1->setAccessibleName(textArea);
}

void TFormMain::btnHelpClick() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    Application()->HelpFile = FromWidgetText(program.absolutePath() + QLatin1Char('/') +
                                             program.completeBaseName() + QStringLiteral(".hlp"));
    WinHelp(this, Application()->HelpFile, HELP_CONTENTS, 0);
}

void TFormMain::btnAboutClick() {
    TAboutBox box(this);
    box.ProductName->setText(ToWidgetText(Application()->Title));
    box.ProductName->adjustSize();
    box.exec();
}

void TFormMain::btnExitClick() {
    close();
}

void TFormMain::miVOHeaderClick() {
    SetViewType(vtHeader);
}
void TFormMain::miVOBodyClick() {
    SetViewType(vtBody);
}
void TFormMain::miVONoneClick() {
    SetViewType(vtNone);
}

void TFormMain::SetViewType(TViewType viewType) {
    if (ViewType == viewType)
        return;
    ViewType = viewType;
    MainMenu1Change();
    ShowCurrentMail();
}

void TFormMain::RunCommand(const std::function<void()>& command) {
    if (commandRunning_ || closing_)
        return;
    commandRunning_ = true;
    const TScopeExit done([this] { commandRunning_ = false; });
    try {
        command();
    } catch (...) {
        ReportCancel();
        throw;
    }
    ReportCancel();
    // A row selected in the list while the command waited (a list still filling) is shown once
    // the command has ended.
    if (selectionWaiting_) {
        selectionWaiting_ = false;
        QTimer::singleShot(0, this, Guarded([this] { ShowSelectedMail(); }));
    }
}

// The close may arrive inside a network wait, with a command handler still on the stack below
// it: the window and its component must outlive that handler. So the wait is aborted here (the
// connection drops without QUIT, and the server keeps every marked message), the settings are
// saved and the window hides; it is destroyed by its owner once the stack has unwound.
void TFormMain::closeEvent(QCloseEvent* event) {
    closing_ = true;
    KestPOP3.Abort();
    // A failure while saving is shown by the general error handler; the window still closes,
    // so the user is never kept from quitting by a settings file.
    try {
        FormClose();
    } catch (...) {
        Application()->HandleException();
    }
    // The help viewer is a window of its own: it goes with the window, so the program ends here.
    WinHelp(this, Application()->HelpFile, HELP_QUIT, 0);
    event->accept();
}
