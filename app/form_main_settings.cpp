// The settings kept between runs: read when the window is created, written when it closes.
// The password is never among them.

#include "app/display_codec.h"
#include "app/form_main.h"
#include "platform/registry.h"
#include "platform/runtime.h"
#include "platform/shift_jis.h"

#include <QLineEdit>
#include <cctype>

namespace {

constexpr std::string_view kSettingsKey = "\\Software\\n.okavo\\Pelmora";

// The value holding the certificate trusted for a host: "pin:" and the host in lower case.
// Empty for a host that cannot name a value (a name or an address has no other characters).
std::string PinValueName(const std::string& host) {
    std::string name = "pin:";
    for (const unsigned char c : host) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':')
            return {};
        name += static_cast<char>(std::tolower(c));
    }
    return host.empty() ? std::string() : name;
}

} // namespace

void TFormMain::FormCreate() {
    LoadExternalConverter();
    PortNumber = 110;
    ViewType = 2;
    TlsMode = 1;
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
    TlsMode = key->ReadInteger("tls").value_or(1);
    if (TlsMode < 0 || TlsMode > 2)
        TlsMode = 1;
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
    key->WriteInteger("tls", TlsMode);
}

std::string TFormMain::PinnedCertificateOf(const std::string& host) {
    const std::string name = PinValueName(host);
    auto key = TRegistryKey::OpenCurrentUser(kSettingsKey);
    if (name.empty() || !key)
        return {};
    try {
        return key->ReadString(name);
    } catch (const Exception&) {
        return {}; // a damaged pin pins nothing: the certificate must then verify
    }
}

bool TFormMain::CanPinCertificateOf(const std::string& host) {
    return !PinValueName(host).empty();
}

void TFormMain::StorePinnedCertificate(const std::string& host, const std::string& fingerprint) {
    auto key = TRegistryKey::OpenCurrentUser(kSettingsKey);
    if (!key)
        throw Exception(FormatMessage(ShiftJis(u8"'%s' の設定に失敗しました"), PinValueName(host)));
    key->WriteString(PinValueName(host), fingerprint);
}
