#include "app/form_main.h"

#include "app/about_box.h"
#include "app/application.h"
#include "app/display_codec.h"
#include "app/fonts.h"
#include "app/help_viewer.h"
#include "app/program_icon.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

TFormMain::TFormMain()
    : KestPOP3(this) {
    // The component's stored settings; Login sets most of them again before each connect.
    KestPOP3.Port = 110;
    KestPOP3.TimeOut = 60000;
    KestPOP3.ReportLevel = 2;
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
    // The client area's size is given; the menu bar and the status bar come on top of it.
    resize(centralWidget()->minimumSize() +
           QSize(0, menuBar()->sizeHint().height() + StatusBar1->height()));

    for (QLineEdit* field : {edtHostname, edtUserID, edtPassword})
        connect(field, &QLineEdit::textChanged, this, Guarded([this] { UpdateLoginBtn(); }));
    // The radio mark follows ViewType whenever any menu item changes, and when a menu opens.
    for (QAction* item :
         {miFLogin, miFLogout, miFExit, miEDelete, miEReset, miECommit, miVThis, miVNext, miVPrev,
          miVONone, miVOBody, miVOHeader, miHHelp, miHAbout, miFTNever, miFTOffered, miFTRequired})
        connect(item, &QAction::changed, this, Guarded([this] { MainMenu1Change(); }));
    for (QMenu* menu : {miFile, miFTls, miEdit, miView, miVOption, miHelp})
        connect(menu, &QMenu::aboutToShow, this, Guarded([this] { MainMenu1Change(); }));

    connect(btnHelp, &QPushButton::clicked, this, Guarded([this] { btnHelpClick(); }));
    connect(miHHelp, &QAction::triggered, this, Guarded([this] { btnHelpClick(); }));
    connect(miHAbout, &QAction::triggered, this, Guarded([this] { btnAboutClick(); }));
    connect(miFExit, &QAction::triggered, this, Guarded([this] { btnExitClick(); }));
    connect(miFTNever, &QAction::triggered, this, Guarded([this] { miFTNeverClick(); }));
    connect(miFTOffered, &QAction::triggered, this, Guarded([this] { miFTOfferedClick(); }));
    connect(miFTRequired, &QAction::triggered, this, Guarded([this] { miFTRequiredClick(); }));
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
    miFTNever->setChecked(TlsMode == 0);
    miFTOffered->setChecked(TlsMode == 1);
    miFTRequired->setChecked(TlsMode == 2);
    miVOHeader->setChecked(ViewType == 0);
    miVOBody->setChecked(ViewType == 1);
    miVONone->setChecked(ViewType == 2);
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
    SetViewType(0);
}
void TFormMain::miVOBodyClick() {
    SetViewType(1);
}
void TFormMain::miVONoneClick() {
    SetViewType(2);
}

void TFormMain::SetViewType(std::int32_t viewType) {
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
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{commandRunning_};
    try {
        command();
    } catch (...) {
        ReportCancel();
        throw;
    }
    ReportCancel();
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
    event->accept();
}
