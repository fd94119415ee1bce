// The four settings kept between runs: read when the window is created, written when it closes.
// The password is never among them.

#include "display_codec.h"
#include "form_main.h"
#include "registry.h"
#include "runtime.h"

#include <QLineEdit>

namespace {

constexpr std::string_view kSettingsKey = "\\Software\\n.okavo\\Pelmora";

} // namespace

void TFormMain::FormCreate() {
    LoadExternalConverter();
    PortNumber = 110;
    ViewType = 2;
    MailCount = 0;

    auto key = TRegistryKey::OpenCurrentUser(kSettingsKey);
    if (!key)
        return;
    edtHostname->setText(ToWidgetText(key->ReadString("hostname")));
    edtUserID->setText(ToWidgetText(key->ReadString("userid")));
    PortNumber = key->ReadInteger("port").value_or(110);
    edtPort->setText(QString::number(PortNumber));
    ViewType = key->ReadInteger("viewtype").value_or(2);
    if (ViewType < 0 || ViewType > 2)
        ViewType = 2;
}

void TFormMain::FormClose() {
    auto key = TRegistryKey::OpenCurrentUser(kSettingsKey);
    if (!key)
        return;
    const std::string host = FromWidgetText(edtHostname->text());
    if (host != key->ReadString("hostname"))
        key->WriteString("hostname", host);
    const std::string user = FromWidgetText(edtUserID->text());
    if (user != key->ReadString("userid"))
        key->WriteString("userid", user);

    std::int32_t port = PortNumber;
    try {
        port = StrToInt(FromWidgetText(edtPort->text()));
    } catch (const EConvertError&) {
    }
    key->WriteInteger("port", port >= 1 ? port : PortNumber);
    key->WriteInteger("viewtype", ViewType);
}
