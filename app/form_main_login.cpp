// Login and logout, and the window's answers to the POP3 component's events.

#include "app/attachment_folder.h"
#include "app/display_codec.h"
#include "app/form_main.h"
#include "app/message_list_model.h"
#include "app/message_list_panel.h"
#include "platform/runtime.h"
#include "platform/shift_jis.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

// Copies the window's fields and settings into the component, then connects. The controls are
// enabled by the component's connect event (KestPOP3Connect), not here.
void TFormMain::btnLoginClick() {
    KestPOP3.SetAttachFilePath(AttachmentFolder());
    // Reading a message does not mark it; marks come only from the delete buttons.
    KestPOP3.DeleteOnRead = false;
    KestPOP3.ReportLevel = StatusReportLevel;
    KestPOP3.TimeOut = ServerTimeOut;
    KestPOP3.Host = FromWidgetText(edtHostname->text());
    KestPOP3.Port = PortNumber;
    KestPOP3.UserID = FromWidgetText(edtUserID->text());
    KestPOP3.Password = FromWidgetText(edtPassword->text());
    KestPOP3.TLSMode = TlsMode;
    KestPOP3.AuthMode = AuthMode;
    // A host recorded as having offered TLS is expected to offer it again; when it does not,
    // ETlsWithdrawn is caught below.
    KestPOP3.TlsExpected = TlsOfferedBefore(KestPOP3.Host);
    KestPOP3.PinnedCertificate = PinnedCertificateOf(KestPOP3.Host);
    const auto failed = [this](const Exception& error) {
        SetStatusText(ShiftJis(u8"サーバーに接続できません(") + error.Message + ")");
        // A login that failed after the connect event (a refused STAT) must not leave the
        // message controls of a connection that is gone.
        if (!KestPOP3.IsConnected())
            SetLoggedOutControls();
    };
    try {
        KestPOP3.Connect();
        // Only a secure connection records the host, so a plain login never sets the expectation.
        if (KestPOP3.IsSecure())
            RememberTlsOffered(KestPOP3.Host);
        // Reached only when Connect returned without throwing, so a refused password is never
        // stored.
        StoreSavedPassword();
    } catch (const ETlsWithdrawn&) {
        failed(Exception(ShiftJis(u8"このサーバーが以前は提供していたTLSによる保護がなくなって"
                                  u8"います。パスワードは送っていません")));
    } catch (const ECertificateError& error) {
        failed(error);
        // Trusted now, the certificate is accepted at once: the user asked to log in.
        if (TrustCertificate(error) && !closing_)
            btnLoginClick();
    } catch (const Exception& error) {
        failed(error);
    }
}

void TFormMain::btnLogoutClick() {
    try {
        KestPOP3.Disconnect();
        // QUIT has carried out the marks and the numbers end with the login.
        MessageList->Model->Clear();
    } catch (const Exception& error) {
        SetStatusText(error.Message);
    }
}

void TFormMain::ShowMailCount() {
    labelNumMails->setText(QString::number(MailCount));
    // Starts at the middle message, rounded up: 7 messages give 3 + 1 = 4, 1 gives 1, 0 gives 0.
    edtCurrentMsgNo->setText(QString::number(MailCount / 2 + MailCount % 2));
}

// Enables the logged-in controls, shows the count, and shows a message only when the mailbox is
// not empty. CheckResetSupport runs last and may rethrow after the controls are set.
void TFormMain::KestPOP3Connect(TObject*) {
    btnLogout->setEnabled(true);
    miFLogout->setEnabled(true);
    ShowSecurity();
    MailCount = KestPOP3.MessageCount();
    ShowMailCount();
    if (MailCount > 0) {
        for (QPushButton* button :
             {btnView, btnViewNext, btnViewPrev, btnDeleteIt, btnDelete, btnUndelete, btnCommit})
            button->setEnabled(true);
        for (QAction* item : {miVThis, miVNext, miVPrev, miEDelete, miEReset, miECommit})
            item->setEnabled(true);
        ShowCurrentMail();
    }
    btnLogin->setEnabled(false);
    miFLogin->setEnabled(false);
    CheckResetSupport();
}

// Sends RSET right after login, before any mark exists, so only the reply matters. A thrown
// failure is held until the undelete button is set, then rethrown to the caller.
void TFormMain::CheckResetSupport() {
    std::exception_ptr failure;
    try {
        KestPOP3.ResetMarks();
    } catch (...) {
        failure = std::current_exception();
    }
    // The reply to RSET reached the status bar as a status report.
    if (StatusText().find("-ERR") != std::string::npos) {
        SetStatusText(ShiftJis(u8"このサーバーでは削除指定の取消（RSETコマンド）は使えません"));
        btnUndelete->setEnabled(false);
    } else {
        btnUndelete->setEnabled(true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TFormMain::KestPOP3Disconnect(TObject*) {
    SetStatusText("Connection Closed.");
    ShowSecurity();
    SetLoggedOutControls();
}

// Also used by the login and cancel paths when the connection is gone without a disconnect event.
void TFormMain::SetLoggedOutControls() {
    btnLogin->setEnabled(true);
    for (QPushButton* button : {btnLogout, btnView, btnViewNext, btnViewPrev, btnDeleteIt,
                                btnDelete, btnUndelete, btnCommit})
        button->setEnabled(false);
    miFLogin->setEnabled(true);
    for (QAction* item : {miFLogout, miVThis, miVNext, miVPrev, miEDelete, miEReset, miECommit})
        item->setEnabled(false);
}

void TFormMain::KestPOP3Status(TObject*, const std::string& Status) {
    SetStatusText(Status);
}

void TFormMain::KestPOP3Failure(TObject*) {
    SetStatusText(ShiftJis(u8"そのメッセージはすでに削除されているかまたは存在しません。"));
}

void TFormMain::KestPOP3InvalidHost(bool&) {
    SetStatusText("Invalid Hostname.");
}

void TFormMain::KestPOP3HostResolved(TObject*) {
    SetStatusText("Hostname Resolved...");
}

void TFormMain::KestPOP3ConnectionFailed(TObject*) {
    SetStatusText("Connection Failed.");
}

void TFormMain::KestPOP3ConnectionRequired(bool&) {
    SetStatusText("Not Connected.");
}
