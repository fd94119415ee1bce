#pragma once
// The working window: login fields, message count, number fields, From and Subject, the text
// area, the menu and the status bar, with the settings kept between runs, and the POP3 component
// the user's commands drive.

#include "net/tls_errors.h"
#include "nkf32/nkf32.h"
#include "pop3/kest_pop3.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class TMessageListPanel;
class TWorkProgress;
struct TListRow;

// What the text area shows beside From and Subject. The numbers are those stored as the
// "viewtype" setting.
enum TViewType : std::int32_t { vtHeader = 0, vtBody = 1, vtNone = 2 };

// A TObject as well, so that it can own the POP3 component as the component family expects.
class TFormMain : public QMainWindow, public TObject {
public:
    TFormMain();

    // Controls, named as the handlers and the tests know them.
    QLabel *Label6, *labelServer, *labelPort, *labelUserID, *labelPwd, *Label7, *Label10,
        *labelNumMails, *labelCurrentMsg, *labelDeleMsgs, *labelDeleFrom, *labelDeleTo, *labelFrom,
        *labelSubject;
    QLineEdit *edtHostname, *edtPort, *edtUserID, *edtPassword, *edtCurrentMsgNo, *edtDeleFrom,
        *edtDeleTo, *edtFrom, *edtSubject;
    QPushButton *btnLogin, *btnView, *btnViewPrev, *btnViewNext, *btnDeleteIt, *btnDelete,
        *btnUndelete, *btnCommit, *btnLogout, *btnHelp;
    QPlainTextEdit* Memo1;
    QStatusBar* StatusBar1;
    // The bar and Cancel button of a long fetch or range of marks, in the status bar.
    TWorkProgress* Progress;
    QMenu *miFile, *miEdit, *miView, *miVOption, *miHelp;
    // The TLS choice: a submenu of the File menu with one radio item per mode.
    QMenu* miFTls;
    QAction *miFTNever, *miFTOffered, *miFTRequired;
    // The sign-in choice: a submenu of the File menu, the strongest mechanism or USER/PASS only.
    QMenu* miFAuth;
    QAction *miFAAutomatic, *miFAUserPass;
    // Beside the status line: whether the connection is protected, and how.
    QLabel* labelSecurity;
    QAction *miFLogin, *miFLogout, *miFN1, *miFExit, *miEDelete, *miEReset, *miECommit, *miVThis,
        *miVNext, *miVPrev, *miVN1, *miVONone, *miVOBody, *miVOHeader, *miHHelp, *miHAbout;
    // Every waiting message in a table below the text area, shown or hidden by miVList.
    TMessageListPanel* MessageList;
    QAction* miVList;

    TKestPOP3 KestPOP3;
    // What the status bar shows of the component's reports: the server's replies and the
    // progress texts (rlReplies), none of the socket's own steps.
    static constexpr std::int32_t StatusReportLevel = 2;
    // Milliseconds each wait of a conversation may last.
    static constexpr std::int32_t ServerTimeOut = 60000;

    // Held state.
    std::int32_t PortNumber = 110;
    TViewType ViewType = vtNone;
    // TLSMode of the component at each login.
    TTlsMode TlsMode = tmWhenOffered;
    // AuthMode of the component at each login.
    TAuthMode AuthMode = amAutomatic;
    std::int32_t MailCount = 0;
    // The last fetch for display failed.
    bool NotExist = false;
    // The message list is shown ("messagelist" in the settings).
    bool MessageListShown = true;

    // The converter: the external library when the start-up probe found it whole, else the
    // built-in one. Chosen once, at creation.
    bool NkfAvailable = false;
    std::string NkfVersion;
    // The library found also gives UTF-8 (it has NkfConvertSized): From, Subject and body are
    // then shown in Unicode, every character the mail holds, instead of through Shift-JIS.
    bool NkfGivesUtf8 = false;
    // The raw From and Subject of the message on show, encoded words still encoded.
    std::string CurrentFrom;
    std::string CurrentSubject;

    void LoadExternalConverter();
    std::string NkfConvertHeader(const std::string& value);
    void ShowFromSubject();
    // A raw From or Subject value as the From and Subject fields show it.
    QString HeaderText(std::string value);
    std::string ConvertBodyText(const std::string& body);
    // A text part's bytes (transfer encoding undone) as UTF-8 display text: `Charset` as the
    // part names it (empty: detected), HTML turned into plain text. Only when NkfGivesUtf8.
    std::string TextForDisplay(std::string_view Bytes, const std::string& Charset, bool Html);
    // What the text area shows of a body in the body view.
    QString BodyForDisplay(const TTextLines& body);

    // The one line of the status bar, as Shift-JIS text; each call replaces it.
    void SetStatusText(const std::string& text);
    const std::string& StatusText() const { return statusText_; }

    void UpdateLoginBtn();
    void MainMenu1Change();
    void FormCreate();
    void FormClose();
    void btnHelpClick();
    void btnAboutClick();
    void btnExitClick();
    void miVOHeaderClick();
    void miVOBodyClick();
    void miVONoneClick();

    // Login and logout, and the component's events.
    void btnLoginClick();
    void btnLogoutClick();
    void KestPOP3Connect(TObject* Sender);
    void KestPOP3Disconnect(TObject* Sender);
    void KestPOP3Status(TObject* Sender, const std::string& Status);
    void KestPOP3Failure(TObject* Sender);
    void KestPOP3InvalidHost(bool& Handled);
    void KestPOP3HostResolved(TObject* Sender);
    void KestPOP3ConnectionFailed(TObject* Sender);
    void KestPOP3ConnectionRequired(bool& Handled);
    void CheckResetSupport();

    // TLS: the mode menu, what the status bar says about the connection, and the question
    // whether to trust a certificate that could not be verified.
    void miFTNeverClick();
    void miFTOfferedClick();
    void miFTRequiredClick();
    void ShowSecurity();
    // Asks the user; a yes stores the certificate's fingerprint as the one accepted from its
    // host. Whether the user said yes.
    bool TrustCertificate(const ECertificateError& error);
    // The fingerprint stored for the host ("pin:<host>" in the settings key), or empty.
    static std::string PinnedCertificateOf(const std::string& host);
    static bool CanPinCertificateOf(const std::string& host);
    static void StorePinnedCertificate(const std::string& host, const std::string& fingerprint);

    // Sign-in: the mechanism menu, and the hosts that have offered TLS ("tls-offered:<host>" in
    // the settings key), whose logins may not go on without it unless TLS is never used.
    void miFAAutomaticClick();
    void miFAUserPassClick();
    static bool TlsOfferedBefore(const std::string& host);
    static void RememberTlsOffered(const std::string& host);

    // パスワードを保存する, a check item of the File menu kept as the "savepassword" setting: on,
    // a login that succeeds stores the password in the desktop's Secret Service for the host and
    // user, and the next start fills the field from there; turned off, the stored one is removed.
    // Disabled, with the reason as its tip, where no Secret Service can be reached.
    QAction* miFSavePassword;
    bool SavePassword = false;
    void miFSavePasswordClick();
    void CreateSavePasswordItem();
    void FillSavedPassword();
    void StoreSavedPassword();

    // Viewing.
    void ShowCurrentMail();
    void btnViewClick();
    void btnViewPrevClick();
    void btnViewNextClick();

    // Marks and commit.
    void btnDeleteItClick();
    void btnDeleteClick();
    void btnUndeleteClick();
    void btnCommitClick();

    // The message list.
    void miVListClick();
    void SetMessageListShown(bool shown);
    // Lists every message of the login into the empty list, when the list is shown.
    void FillMessageList();
    // Marks the selected rows in one batch.
    void btnMarkSelectedClick();
    // One row selected: that message becomes the current one and is shown.
    void ShowSelectedMail();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void CreateTlsMenu();
    void CreateAuthMenu();
    void CreateProgress();
    void CreateMessageList();
    TListRow ListRowOf(const TListedMessage& message);
    // The mark command is enabled while logged in with rows selected.
    void UpdateListActions();
    // After a command: a cancel asked for during it has dropped the connection without QUIT;
    // the window says so and stands logged out.
    void ReportCancel();
    // What the fields and menus keep up to date as the user types and opens them.
    void BindWindowEvents();
    void BindCommands();
    void BindComponentEvents();
    void SetViewType(TViewType viewType);
    // Runs a command that talks to the server, unless one is under way already (its waits
    // let clicks through) or the window is closing.
    void RunCommand(const std::function<void()>& command);
    // The controls of the logged-out state; Login is enabled whatever the fields hold.
    void SetLoggedOutControls();
    // The middle message number of MailCount into the number field.
    void ShowMailCount();

    std::string NkfConvert(const char* options, const std::string& input);
    std::string NkfConvertToUtf8(const std::string& options, std::string_view input);

    decltype(&::GetNkfVersion) getNkfVersion_ = nullptr;
    decltype(&::SetNkfOption) setNkfOption_ = nullptr;
    decltype(&::NkfConvert) nkfConvert_ = nullptr;
    decltype(&::NkfConvertSized) nkfConvertSized_ = nullptr;
    // The converter library's UTF-8 output, kept up to this size between calls.
    static constexpr std::size_t kKeptOutputBuffer = 32u << 20;
    std::string utf8Output_;
    std::string statusText_;
    bool commandRunning_ = false;
    bool selectionWaiting_ = false; // a list selection made while a command ran
    // Set once the window has been asked to close: the wait under way has been aborted, and no
    // new conversation may start while the handlers below unwind.
    bool closing_ = false;
    QLabel* statusLabel_;
    QActionGroup* viewOptions_;
    QActionGroup* tlsOptions_;
    QActionGroup* authOptions_;
    QSplitter* splitter_;
    int listHeight_ = 0;
};
