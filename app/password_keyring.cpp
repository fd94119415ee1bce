#include "app/password_keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Pelmora");
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// One entry per user at a host. The bytes of both are kept as they are (Latin-1 maps each byte
// to one character and back).
QString KeyOf(const std::string& host, const std::string& user) {
    return QString::fromLatin1(user) + QLatin1Char('@') + QString::fromLatin1(host);
}

// Runs the job to its end; the job is the caller's (no auto-delete).
bool Run(QKeychain::Job& job, const std::string& host, const std::string& user) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a plain file in place of the service
    job.setKey(KeyOf(host, user));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

} // namespace

namespace PasswordKeyring {

QString UnavailableReason() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return QStringLiteral("デスクトップのセッションバス（D-Bus）に接続できないため、"
                              "パスワードを保存できません。");
    const QDBusConnectionInterface* names = bus.interface();
    const bool running = names->isServiceRegistered(kSecretService).value();
    const bool startable = names->activatableServiceNames().value().contains(kSecretService);
    if (!running && !startable)
        return QStringLiteral("パスワードを保管するサービス（Secret Service。GNOME "
                              "キーリングなど）が見つからないため、パスワードを保存できません。");
    return {};
}

std::optional<std::string> Read(const std::string& host, const std::string& user) {
    QKeychain::ReadPasswordJob job(kService);
    if (!Run(job, host, user))
        return std::nullopt;
    const QByteArray bytes = job.binaryData();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool Store(const std::string& host, const std::string& user, const std::string& password) {
    QKeychain::WritePasswordJob job(kService);
    job.setBinaryData(QByteArray(password.data(), static_cast<qsizetype>(password.size())));
    return Run(job, host, user);
}

void Remove(const std::string& host, const std::string& user) {
    QKeychain::DeletePasswordJob job(kService);
    Run(job, host, user);
}

} // namespace PasswordKeyring
