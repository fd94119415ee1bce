// The settings kept between runs: read when the window is created, written when it closes.
// The password is never among them.

#include "app/display_codec.h"
#include "app/form_main.h"
#include "app/number_field.h"
#include "platform/registry.h"
#include "platform/runtime.h"
#include "platform/shift_jis.h"

#include <QLineEdit>
#include <cctype>

namespace {

constexpr std::string_view kSettingsKey = "\\Software\\n.okavo\\Pelmora";

// The value holding what is known of a host: the prefix ("pin:" for the certificate trusted,
// "tls-offered:") and the host in lower case. Empty for a host that cannot name a value (a name
// or an address has no other characters).
std::string HostValueName(std::string name, const std::string& host) {
    for (const unsigned char c : host) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':')
            return {};
        name += static_cast<char>(std::tolower(c));
    }
    return host.empty() ? std::string() : name;
}

std::string PinValueName(const std::string& host) {
    return HostValueName("pin:", host);
}

// A stored mode, or the default when it is missing, unreadable or outside [first, last].
template <class Mode>
Mode ReadMode(const TRegistryKey& key, const std::string& name, Mode first, Mode last,
              Mode fallback) {
    const std::int32_t value = key.ReadInteger(name).value_or(fallback);
    return value >= first && value <= last ? static_cast<Mode>(value) : fallback;
}

} // namespace

void TFormMain::FormCreate() {
    LoadExternalConverter();
    PortNumber = 110;
    ViewType = vtNone;
    TlsMode = tmWhenOffered;
    MailCount = 0;
    MessageListShown = true;

    auto key = TRegistryKey::OpenCurrentUser(kSettingsKey);
    if (!key)
        return;
    edtHostname->setText(ToWidgetText(key->ReadString("hostname")));
    edtUserID->setText(ToWidgetText(key->ReadString("userid")));
    PortNumber = key->ReadInteger("port").value_or(110);
    edtPort->setText(QString::number(PortNumber));
    ViewType = ReadMode(*key, "viewtype", vtHeader, vtNone, vtNone);
    TlsMode = ReadMode(*key, "tls", tmNever, tmRequired, tmWhenOffered);
    AuthMode = ReadMode(*key, "auth", amAutomatic, amUserPass, amAutomatic);
    SavePassword = key->ReadInteger("savepassword").value_or(0) == 1;
    FillSavedPassword();
    MessageListShown = key->ReadInteger("messagelist").value_or(1) != 0;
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
        port = NumberIn(edtPort);
    } catch (const EConvertError&) {
    }
    key->WriteInteger("port", port >= 1 ? port : PortNumber);
    key->WriteInteger("viewtype", ViewType);
    key->WriteInteger("tls", TlsMode);
    key->WriteInteger("auth", AuthMode);
    key->WriteInteger("savepassword", SavePassword ? 1 : 0);
    key->WriteInteger("messagelist", MessageListShown ? 1 : 0);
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

bool TFormMain::TlsOfferedBefore(const std::string& host) {
    const std::string name = HostValueName("tls-offered:", host);
    auto key = TRegistryKey::OpenCurrentUser(kSettingsKey);
    return !name.empty() && key && key->ReadInteger(name).has_value();
}

void TFormMain::RememberTlsOffered(const std::string& host) {
    const std::string name = HostValueName("tls-offered:", host);
    auto key = TRegistryKey::OpenCurrentUser(kSettingsKey);
    if (!name.empty() && key && !TlsOfferedBefore(host))
        key->WriteInteger(name, 1);
}
