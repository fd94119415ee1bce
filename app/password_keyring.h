#pragma once
// The password of a host and user in the desktop's Secret Service (through QtKeychain), for the
// window's パスワードを保存する. Each call waits for the service, pumping the thread's events
// as every wait of the program does.

#include <QString>
#include <optional>
#include <string>

namespace PasswordKeyring {

// Why no password can be kept (no session bus, or no Secret Service on it, neither running nor
// startable), or empty when one can.
QString UnavailableReason();

// The stored password's bytes, or nothing when none is stored or the service fails.
std::optional<std::string> Read(const std::string& host, const std::string& user);
// Whether the service kept it.
bool Store(const std::string& host, const std::string& user, const std::string& password);
// Removes what is stored for the host and user; nothing stored is no failure.
void Remove(const std::string& host, const std::string& user);

} // namespace PasswordKeyring
