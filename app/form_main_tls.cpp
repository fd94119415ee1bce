// TLS in the window: the mode menu, what the status bar says about the connection, and trusting
// a certificate that could not be verified; and the sign-in mechanism menu.

#include "app/application.h"
#include "app/display_codec.h"
#include "app/form_main.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

void TFormMain::miFTNeverClick() {
    TlsMode = tmNever;
    MainMenu1Change();
}

void TFormMain::miFTOfferedClick() {
    TlsMode = tmWhenOffered;
    MainMenu1Change();
}

void TFormMain::miFTRequiredClick() {
    TlsMode = tmRequired;
    MainMenu1Change();
}

// Logged in: the protocol version and cipher, or a plain warning; logged out: nothing. A screen
// reader reads the text as the label's name, and what the label is and its tip as the description.
void TFormMain::ShowSecurity() {
    QString text, tip;
    if (KestPOP3.IsConnected() && KestPOP3.IsSecure()) {
        text = ToWidgetText(KestPOP3.SecurityDescription());
        tip = QStringLiteral("この接続はTLSで保護されています。");
    } else if (KestPOP3.IsConnected()) {
        text = QStringLiteral("暗号化なし");
        const TAuthMechanism mechanism = KestPOP3.AuthMechanism();
        tip =
            mechanism == TAuthMechanism::UserPass || mechanism == TAuthMechanism::Plain
                ? QStringLiteral("この接続は暗号化されていません。パスワードはそのまま送られます。")
                : QStringLiteral("この接続は暗号化されていません。ログインは%1で行い、"
                                 "パスワードそのものは送っていません。")
                      .arg(QString::fromLatin1(MechanismName(mechanism)));
    }
    labelSecurity->setText(text);
    labelSecurity->setToolTip(tip);
    labelSecurity->setAccessibleDescription(tip.isEmpty() ? QStringLiteral("接続の保護")
                                                          : QStringLiteral("接続の保護。") + tip);
}

bool TFormMain::TrustCertificate(const ECertificateError& error) {
    if (error.Fingerprint.empty() || !CanPinCertificateOf(error.Host))
        return false;
    const QString text =
        QStringLiteral("サーバーの証明書を確認できませんでした。\n\n"
                       "ホスト: %1\n理由: %2\nSHA-256: %3\n\n"
                       "この指紋がサーバーの管理者から知らされたものと同じ場合に限り、"
                       "この証明書を信頼してください。信頼すると、以後このホストでは"
                       "この証明書だけを受け入れます。\n\nこの証明書を信頼しますか？")
            .arg(ToWidgetText(error.Host), ToWidgetText(error.Reason),
                 ToWidgetText(error.Fingerprint));
    QMessageBox box(QMessageBox::Warning, ToWidgetText(Application()->Title), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("TrustCertificate"));
    box.setDefaultButton(QMessageBox::No);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (box.exec() != QMessageBox::Yes)
        return false;
    StorePinnedCertificate(error.Host, error.Fingerprint);
    return true;
}

void TFormMain::miFAAutomaticClick() {
    AuthMode = amAutomatic;
    MainMenu1Change();
}

void TFormMain::miFAUserPassClick() {
    AuthMode = amUserPass;
    MainMenu1Change();
}
