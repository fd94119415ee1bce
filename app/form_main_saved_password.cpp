// The password the desktop keeps when the user asks: the File menu's check item, filling the
// field at start, storing after a login that succeeded, removing when the item is turned off.
// The settings hold whether, never the password.

#include "app/display_codec.h"
#include "app/form_main.h"
#include "app/password_keyring.h"
#include "platform/shift_jis.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

void TFormMain::CreateSavePasswordItem() {
    miFSavePassword = miFile->addAction(QStringLiteral("パスワードを保存する(&S)"));
    miFSavePassword->setObjectName(QStringLiteral("miFSavePassword"));
    miFSavePassword->setCheckable(true);
    const QString reason = PasswordKeyring::UnavailableReason();
    if (!reason.isEmpty()) {
        miFSavePassword->setEnabled(false);
        // A screen reader reads a menu item's text alone, not its tip.
        miFSavePassword->setText(QStringLiteral("パスワードを保存する(&S) (利用できません)"));
        miFSavePassword->setToolTip(reason);
        miFile->setToolTipsVisible(true);
    }
}

void TFormMain::miFSavePasswordClick() {
    SavePassword = miFSavePassword->isChecked();
    if (!SavePassword)
        PasswordKeyring::Remove(FromWidgetText(edtHostname->text()),
                                FromWidgetText(edtUserID->text()));
    MainMenu1Change();
}

void TFormMain::FillSavedPassword() {
    const std::string host = FromWidgetText(edtHostname->text());
    const std::string user = FromWidgetText(edtUserID->text());
    if (!SavePassword || !miFSavePassword->isEnabled() || host.empty() || user.empty())
        return;
    if (const auto password = PasswordKeyring::Read(host, user))
        edtPassword->setText(ToWidgetText(*password));
}

void TFormMain::StoreSavedPassword() {
    if (!SavePassword || !miFSavePassword->isEnabled())
        return;
    if (!PasswordKeyring::Store(KestPOP3.Host, KestPOP3.UserID, KestPOP3.Password))
        SetStatusText(ShiftJis(u8"パスワードを保存できませんでした"));
}
