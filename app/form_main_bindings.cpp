// What each button, menu item and component event runs. A button and its menu item share one
// handler; every command that talks to the server goes through RunCommand.

#include "app/application.h"
#include "app/form_main.h"

#include <QAction>
#include <QPushButton>

void TFormMain::BindCommands() {
    const auto command = [this](void (TFormMain::*handler)()) {
        return Guarded([this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    const auto bind = [&](QPushButton* button, QAction* item, void (TFormMain::*handler)()) {
        if (button)
            connect(button, &QPushButton::clicked, this, command(handler));
        if (item)
            connect(item, &QAction::triggered, this, command(handler));
    };
    bind(btnLogin, miFLogin, &TFormMain::btnLoginClick);
    bind(btnLogout, miFLogout, &TFormMain::btnLogoutClick);
    bind(btnView, miVThis, &TFormMain::btnViewClick);
    bind(btnViewPrev, miVPrev, &TFormMain::btnViewPrevClick);
    bind(btnViewNext, miVNext, &TFormMain::btnViewNextClick);
    bind(btnDeleteIt, nullptr, &TFormMain::btnDeleteItClick);
    bind(btnDelete, miEDelete, &TFormMain::btnDeleteClick);
    bind(btnUndelete, miEReset, &TFormMain::btnUndeleteClick);
    bind(btnCommit, miECommit, &TFormMain::btnCommitClick);
    bind(nullptr, miVOHeader, &TFormMain::miVOHeaderClick);
    bind(nullptr, miVOBody, &TFormMain::miVOBodyClick);
    bind(nullptr, miVONone, &TFormMain::miVONoneClick);
}

void TFormMain::BindComponentEvents() {
    KestPOP3.OnConnect = [this](TObject* sender) {
        KestPOP3Connect(sender);
    };
    KestPOP3.OnDisconnect = [this](TObject* sender) {
        KestPOP3Disconnect(sender);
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
}
