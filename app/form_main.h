#pragma once
// The working window: login fields, message count, number fields, From and Subject, the text
// area, the menu and the status bar, with the settings kept between runs.

#include "nkf32.h"

#include <QMainWindow>
#include <cstdint>
#include <string>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

class TFormMain : public QMainWindow {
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
    QMenu *miFile, *miEdit, *miView, *miVOption, *miHelp;
    QAction *miFLogin, *miFLogout, *miFN1, *miFExit, *miEDelete, *miEReset, *miECommit, *miVThis,
        *miVNext, *miVPrev, *miVN1, *miVONone, *miVOBody, *miVOHeader, *miHHelp, *miHAbout;

    // Held state.
    std::int32_t PortNumber = 110;
    std::int32_t ViewType = 2;
    std::int32_t MailCount = 0;

    // The converter: the external library when the start-up probe found it whole, else the
    // built-in one. Chosen once, at creation.
    bool NkfAvailable = false;
    std::string NkfVersion;
    // The raw From and Subject of the message on show, encoded words still encoded.
    std::string CurrentFrom;
    std::string CurrentSubject;

    void LoadExternalConverter();
    std::string NkfConvertHeader(const std::string& value);
    void ShowFromSubject();
    std::string ConvertBodyText(const std::string& body);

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void SetViewType(std::int32_t viewType);

    std::string NkfConvert(const char* options, const std::string& input);

    decltype(&::GetNkfVersion) getNkfVersion_ = nullptr;
    decltype(&::SetNkfOption) setNkfOption_ = nullptr;
    decltype(&::NkfConvert) nkfConvert_ = nullptr;
    std::string statusText_;
    QLabel* statusLabel_;
    QActionGroup* viewOptions_;
};
