// What each field, button, menu item and component event runs. A button and its menu item share
// one handler; every command that talks to the server goes through RunCommand, the window's own
// commands (help, about, exit, the TLS choice) run at once.

#include "app/application.h"
#include "app/form_main.h"
#include "app/message_list_model.h"
#include "app/message_list_panel.h"
#include "app/work_progress.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

void TFormMain::BindWindowEvents() {
    for (QLineEdit* field : {edtHostname, edtUserID, edtPassword})
        connect(field, &QLineEdit::textChanged, this, Guarded([this] { UpdateLoginBtn(); }));
    // The radio mark follows ViewType whenever any menu item changes, and when a menu opens.
    for (QAction* item : {miFLogin, miFLogout, miFExit, miEDelete, miEReset, miECommit, miVThis,
                          miVNext, miVPrev, miVONone, miVOBody, miVOHeader, miHHelp, miHAbout,
                          miFTNever, miFTOffered, miFTRequired, miFAAutomatic, miFAUserPass})
        connect(item, &QAction::changed, this, Guarded([this] { MainMenu1Change(); }));
    // パスワードを保存する is not among them: a click toggles its mark before its handler reads it.
    for (QMenu* menu : {miFile, miFTls, miFAuth, miEdit, miView, miVOption, miHelp})
        connect(menu, &QMenu::aboutToShow, this, Guarded([this] { MainMenu1Change(); }));
    connect(MessageList->Table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Guarded([this] { ShowSelectedMail(); }));
}

void TFormMain::BindCommands() {
    using Handler = void (TFormMain::*)();
    const auto serverCommand = [this](Handler handler) {
        return Guarded([this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    const auto windowCommand = [this](Handler handler) {
        return Guarded([this, handler] { (this->*handler)(); });
    };
    const auto bind = [this](QPushButton* button, QAction* item, const auto& run) {
        if (button)
            connect(button, &QPushButton::clicked, this, run);
        if (item)
            connect(item, &QAction::triggered, this, run);
    };
    bind(btnLogin, miFLogin, serverCommand(&TFormMain::btnLoginClick));
    bind(btnLogout, miFLogout, serverCommand(&TFormMain::btnLogoutClick));
    bind(btnView, miVThis, serverCommand(&TFormMain::btnViewClick));
    bind(btnViewPrev, miVPrev, serverCommand(&TFormMain::btnViewPrevClick));
    bind(btnViewNext, miVNext, serverCommand(&TFormMain::btnViewNextClick));
    bind(btnDeleteIt, nullptr, serverCommand(&TFormMain::btnDeleteItClick));
    bind(btnDelete, miEDelete, serverCommand(&TFormMain::btnDeleteClick));
    bind(btnUndelete, miEReset, serverCommand(&TFormMain::btnUndeleteClick));
    bind(btnCommit, miECommit, serverCommand(&TFormMain::btnCommitClick));
    bind(nullptr, miVOHeader, serverCommand(&TFormMain::miVOHeaderClick));
    bind(nullptr, miVOBody, serverCommand(&TFormMain::miVOBodyClick));
    bind(nullptr, miVONone, serverCommand(&TFormMain::miVONoneClick));
    bind(MessageList->btnMarkSelected, MessageList->actMarkSelected,
         serverCommand(&TFormMain::btnMarkSelectedClick));

    bind(btnHelp, miHHelp, windowCommand(&TFormMain::btnHelpClick));
    bind(nullptr, miHAbout, windowCommand(&TFormMain::btnAboutClick));
    bind(nullptr, miFExit, windowCommand(&TFormMain::btnExitClick));
    bind(nullptr, miFTNever, windowCommand(&TFormMain::miFTNeverClick));
    bind(nullptr, miFTOffered, windowCommand(&TFormMain::miFTOfferedClick));
    bind(nullptr, miFTRequired, windowCommand(&TFormMain::miFTRequiredClick));
    bind(nullptr, miFAAutomatic, windowCommand(&TFormMain::miFAAutomaticClick));
    bind(nullptr, miFAUserPass, windowCommand(&TFormMain::miFAUserPassClick));
    bind(nullptr, miFSavePassword, windowCommand(&TFormMain::miFSavePasswordClick));
    bind(nullptr, miVList, windowCommand(&TFormMain::miVListClick));
}

void TFormMain::BindComponentEvents() {
    // Each login lists its messages once the connect handler has shown the middle one.
    KestPOP3.OnConnect = [this](TObject* sender) {
        MessageList->Model->Clear();
        KestPOP3Connect(sender);
        FillMessageList();
    };
    KestPOP3.OnDisconnect = [this](TObject* sender) {
        KestPOP3Disconnect(sender);
        UpdateListActions();
    };
    KestPOP3.OnStatus = [this](TObject* sender, const std::string& status) {
        KestPOP3Status(sender, status);
    };
    KestPOP3.OnFailure = [this](TObject* sender) {
        KestPOP3Failure(sender);
    };
    KestPOP3.OnInvalidHost = [this](bool& handled) {
        KestPOP3InvalidHost(handled);
    };
    KestPOP3.OnHostResolved = [this](TObject* sender) {
        KestPOP3HostResolved(sender);
    };
    KestPOP3.OnConnectionFailed = [this](TObject* sender) {
        KestPOP3ConnectionFailed(sender);
    };
    KestPOP3.OnConnectionRequired = [this](bool& handled) {
        KestPOP3ConnectionRequired(handled);
    };
    // The bar exists by the time a fetch can report: the window is built before any login.
    KestPOP3.OnRetrieveProgress = [this](TObject*, std::int64_t bytes) {
        Progress->SetDone(bytes);
    };
    KestPOP3.OnListedMessage = [this](TObject*, const TListedMessage& message) {
        MessageList->Model->Append(ListRowOf(message));
    };
    KestPOP3.OnMarkResult = [this](TObject*, const TMarkResult& result) {
        if (result.Outcome == TMarkOutcome::Marked)
            MessageList->Model->SetMark(result.MessageNo, TRowMark::Marked);
    };
    KestPOP3.OnBatchProgress = [this](TObject*, std::int32_t done, std::int32_t total) {
        Progress->SetTotal(total);
        Progress->SetDone(done);
    };
}
