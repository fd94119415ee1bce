#include "tests/support/dovecot_server.h"

#include "tests/support/free_port.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char kDovecot[] = "/usr/sbin/dovecot";
const char kPop3[] = "/usr/lib/dovecot/pop3"; // from dovecot-pop3d, not dovecot-core
// Dovecot refuses to run mail sessions as root, so maildirs belong to this user.
const char kMailUser[] = "nobody";
const auto kStartDeadline = std::chrono::seconds(10);
const int kPortAttempts = 5;

struct Account {
    uid_t uid;
    gid_t gid;
};

Account MailAccount() {
    const passwd* entry = ::getpwnam(kMailUser);
    if (entry == nullptr)
        throw std::runtime_error(std::string("no system user ") + kMailUser);
    return {entry->pw_uid, entry->pw_gid};
}

// Auth runs as group dovecot and reads the passwd files.
gid_t DovecotGroup() {
    const group* entry = ::getgrnam("dovecot");
    if (entry == nullptr)
        throw std::runtime_error("no system group dovecot");
    return entry->gr_gid;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

void Own(const fs::path& path, Account owner) {
    if (::chown(path.c_str(), owner.uid, owner.gid) != 0)
        throw std::runtime_error("cannot chown " + path.string() + ": " + std::strerror(errno));
}

// Names become paths and passwd-file fields.
void CheckUserName(const std::string& name) {
    const bool safe = !name.empty() && name.front() != '.' &&
                      std::all_of(name.begin(), name.end(), [](unsigned char c) {
                          return std::isalnum(c) || c == '.' || c == '_' || c == '-';
                      });
    if (!safe)
        throw std::invalid_argument("unsuitable test user name: " + name);
}

void CheckPassword(const std::string& password) {
    if (password.find_first_of(":\r\n") != std::string::npos)
        throw std::invalid_argument("a test password cannot hold ':' or a line end");
}

// Only the server we started answers with this greeting, not a stranger that took the port.
// APOP's timestamp may follow it.
bool Greets(const std::string& host, std::uint16_t port, const std::string& greeting) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    address.sin_port = htons(port);
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string line;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        char c;
        while (line.size() < 512 && ::recv(fd, &c, 1, 0) == 1) {
            line += c;
            if (c == '\n')
                break;
        }
    }
    ::close(fd);
    const std::string expected = "+OK " + greeting;
    return line.compare(0, expected.size(), expected) == 0 && line.size() >= expected.size() + 2 &&
           line.compare(line.size() - 2, 2, "\r\n") == 0 &&
           (line.size() == expected.size() + 2 || line[expected.size()] == ' ');
}

// (comm, process group) of a process, from /proc/<pid>/stat.
bool ReadStat(const fs::path& statFile, std::string& comm, pid_t& group) {
    const std::string stat = ReadFile(statFile);
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    comm = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent;
    return static_cast<bool>(rest >> state >> parent >> group);
}

} // namespace

std::string DovecotServer::UnavailableReason() {
    if (::geteuid() != 0)
        return "the Dovecot tests need root: Dovecot's master starts as root and drops privileges";
    if (::access(kDovecot, X_OK) != 0 || ::access(kPop3, X_OK) != 0)
        return "Dovecot's POP3 server is not installed (Debian package dovecot-pop3d)";
    for (const char* user : {"dovecot", "dovenull", kMailUser})
        if (::getpwnam(user) == nullptr)
            return std::string("system user ") + user + " is missing (reinstall dovecot-core)";
    return {};
}

DovecotServer::DovecotServer() {
    const gid_t dovecot = DovecotGroup();
    std::string pattern = (fs::temp_directory_path() / "pelmora-dovecot-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    root_ = pattern;
    // Dovecot's unprivileged processes must reach the maildirs and sockets below.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    greeting_ = "Pelmora test server " + root_.filename().string();
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "state");
    // Only Dovecot's auth process reads the passwords.
    fs::create_directories(root_ / "passwd.d");
    Own(root_ / "passwd.d", {0, dovecot});
    fs::permissions(root_ / "passwd.d",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

DovecotServer::~DovecotServer() {
    Stop();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void DovecotServer::AddUser(const std::string& name, const std::string& password) {
    CheckUserName(name);
    CheckPassword(password);
    // One passwd file per user: Dovecot rereads a changed passwd file at most once a second, so
    // a user added to a shared one right after a login would stay unknown for a while.
    const fs::path passwd = root_ / "passwd.d" / name;
    if (fs::exists(passwd))
        throw std::invalid_argument("test user added twice: " + name);
    const Account owner = MailAccount();
    const fs::path home = root_ / "home" / name;
    for (const char* sub : {"cur", "new", "tmp"})
        fs::create_directories(Maildir(name) / sub);
    for (const fs::path& dir :
         {home, Maildir(name), Maildir(name) / "cur", Maildir(name) / "new", Maildir(name) / "tmp"})
        Own(dir, owner);
    WriteFile(passwd, name + ":{PLAIN}" + password + "\n");
    Own(passwd, {0, DovecotGroup()});
    fs::permissions(passwd, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

fs::path DovecotServer::Maildir(const std::string& user) const {
    CheckUserName(user);
    return root_ / "home" / user / "Maildir";
}

void DovecotServer::EnableTls(const fs::path& certificate, const fs::path& key) {
    if (master_ > 0)
        throw std::logic_error("TLS is enabled before the Dovecot test server starts");
    tlsCertificate_ = certificate;
    tlsKey_ = key;
}

void DovecotServer::SetAuthMechanisms(const std::string& mechanisms, bool plaintextOnlyOverTls) {
    if (master_ > 0)
        throw std::logic_error("mechanisms are chosen before the Dovecot test server starts");
    mechanisms_ = mechanisms;
    plaintextOnlyOverTls_ = plaintextOnlyOverTls;
    address_ = plaintextOnlyOverTls ? "127.0.0.2" : "127.0.0.1";
}

std::string DovecotServer::TlsSettings() const {
    if (tlsCertificate_.empty())
        return "ssl = no\n";
    // The master reads the files as root, so they may stay where the test made them.
    return "ssl = yes\n"
           "ssl_cert = <" +
           tlsCertificate_.string() +
           "\n"
           "ssl_key = <" +
           tlsKey_.string() +
           "\n"
           "ssl_dh = </usr/share/dovecot/dh.pem\n";
}

void DovecotServer::WriteConfig() const {
    const Account mail = MailAccount();
    const std::string root = root_.string();
    std::ostringstream config;
    config << "# Everything Dovecot keeps at run time stays in this folder.\n"
           << "base_dir = " << root << "/run\n"
           << "state_dir = " << root << "/state\n"
           << "log_path = " << root << "/dovecot.log\n"
           << "protocols = pop3\n"
           << "listen = " << address_ << "\n"
           << "login_greeting = " << greeting_ << "\n"
           << "disable_plaintext_auth = " << (plaintextOnlyOverTls_ ? "yes" : "no") << "\n"
           << "auth_mechanisms = " << mechanisms_ << "\n"
           << "# A refused password answers at once, not after seconds.\n"
           << "auth_failure_delay = 0\n"
           << "passdb {\n"
           << "  driver = passwd-file\n"
           << "  args = scheme=PLAIN username_format=%u " << root << "/passwd.d/%u\n"
           << "}\n"
           << "userdb {\n"
           << "  driver = static\n"
           << "  args = uid=" << mail.uid << " gid=" << mail.gid << " home=" << root << "/home/%u\n"
           << "}\n"
           << TlsSettings() << "first_valid_uid = " << mail.uid << "\n"
           << "mail_location = maildir:~/Maildir\n"
           << "service pop3-login {\n"
           << "  inet_listener pop3 {\n"
           << "    address = " << address_ << "\n"
           << "    port = " << port_ << "\n"
           << "  }\n"
           << "  inet_listener pop3s {\n"
           << "    address = " << address_ << "\n"
           << "    port = " << tlsPort_ << "\n"
           << (tlsPort_ != 0 ? "    ssl = yes\n" : "") << "  }\n"
           << "}\n"
           << "# No growing wait after a refused password. Without the socket the auth process\n"
           << "# finds no penalty service and keeps no score.\n"
           << "service anvil {\n"
           << "  unix_listener anvil-auth-penalty {\n"
           << "    mode = 0\n"
           << "  }\n"
           << "}\n";
    WriteFile(root_ / "dovecot.conf", config.str());
}

void DovecotServer::Start() {
    if (master_ > 0)
        throw std::logic_error("the Dovecot test server is already running");
    const std::string reason = UnavailableReason();
    if (!reason.empty())
        throw std::runtime_error(reason);
    // Dovecot's children outlive its master by a moment; as their reaper we can wait for them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        port_ = FreeLoopbackPort();
        // Without TLS the pop3s listener is off (port 0). The kernel may hand out the port it
        // just gave, and Dovecot refuses two listeners on one port.
        tlsPort_ = 0;
        while (!tlsCertificate_.empty() && (tlsPort_ == 0 || tlsPort_ == port_))
            tlsPort_ = FreeLoopbackPort();
        WriteConfig();
        if (Launch())
            return;
    }
    throw std::runtime_error("Dovecot found no free port in " + std::to_string(kPortAttempts) +
                             " attempts:\n" + Log());
}

bool DovecotServer::Launch() {
    const std::string config = (root_ / "dovecot.conf").string();
    const std::string errors = (root_ / "dovecot.stderr").string();
    // Each attempt starts with empty logs, so that only its own failure is read.
    WriteFile(root_ / "dovecot.log", "");
    const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errorFd < 0)
        throw std::runtime_error("cannot open " + errors);
    const char* argv[] = {kDovecot, "-F", "-c", config.c_str(), nullptr};
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(errorFd);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        // Its own process group, so that Stop reaches every Dovecot process, and a master
        // that ends with the test program even when that one crashes.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(errorFd, STDOUT_FILENO);
        ::dup2(errorFd, STDERR_FILENO);
        ::execv(kDovecot, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(errorFd);
    ::setpgid(child, child); // also here, so the group exists before we signal it
    master_ = child;

    const auto deadline = Clock::now() + kStartDeadline;
    for (;;) {
        int status;
        if (::waitpid(master_, &status, WNOHANG) == master_) {
            // The master gave up (most likely the port was taken); its children follow.
            Stop();
            if (Log().find("Address already in use") != std::string::npos)
                return false;
            throw std::runtime_error("Dovecot did not start (wait status " +
                                     std::to_string(status) + "):\n" + Log());
        }
        if (Greets(address_, port_, greeting_))
            return true;
        if (Clock::now() > deadline) {
            Stop();
            throw std::runtime_error("Dovecot did not greet on port " + std::to_string(port_) +
                                     " within 10 s:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void DovecotServer::Stop() {
    if (master_ <= 0)
        return;
    // Nothing of the server's state is wanted any more, and a polite SIGTERM leaves some of
    // its processes lingering for up to a second.
    ::kill(-master_, SIGKILL);
    // The master's children are ours to reap once it is gone (we are their subreaper).
    int status;
    while (::waitpid(-master_, &status, 0) > 0 || errno == EINTR) {
    }
    master_ = -1;
}

std::string DovecotServer::Log() const {
    return ReadFile(root_ / "dovecot.stderr") + ReadFile(root_ / "dovecot.log");
}

void DovecotServer::PutMessages(const std::string& user, const std::vector<std::string>& messages) {
    const Account owner = MailAccount();
    const fs::path maildir = Maildir(user);
    if (!fs::is_directory(maildir / "new"))
        throw std::invalid_argument("no such test user: " + user);
    for (const std::string& message : messages) {
        // Dovecot numbers new mail by the time in its file name; one second apart per message
        // makes that order the order of delivery.
        char name[64];
        ++delivered_;
        std::snprintf(name, sizeof name, "%010d.Q%d.pelmora", 1000000000 + delivered_, delivered_);
        // Written in tmp and moved into new, so Dovecot never sees half a message.
        const fs::path draft = maildir / "tmp" / name;
        WriteFile(draft, message);
        Own(draft, owner);
        fs::rename(draft, maildir / "new" / name);
    }
}

std::vector<std::string> DovecotServer::Messages(const std::string& user) const {
    // Dovecot moves messages from new to cur and appends flags after ':'; the name before
    // that is ours, and its fixed-width time sorts in delivery order.
    std::vector<std::pair<std::string, fs::path>> files;
    for (const char* sub : {"new", "cur"})
        for (const auto& entry : fs::directory_iterator(Maildir(user) / sub))
            if (entry.is_regular_file()) {
                const std::string name = entry.path().filename().string();
                files.emplace_back(name.substr(0, name.find(':')), entry.path());
            }
    std::sort(files.begin(), files.end());
    std::vector<std::string> messages;
    for (const auto& file : files)
        messages.push_back(ReadFile(file.second));
    return messages;
}

std::vector<std::string> DovecotServer::MessageIds(const std::string& user) const {
    std::vector<std::string> ids;
    for (const std::string& message : Messages(user))
        ids.push_back(MessageIdOf(message));
    return ids;
}

void DovecotServer::WaitUntilSessionsEnd(std::chrono::milliseconds deadline) const {
    const auto end = Clock::now() + deadline;
    for (;;) {
        bool busy = false;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::string comm;
            pid_t group;
            std::error_code gone;
            if (!entry.is_directory(gone) || gone ||
                !std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])))
                continue;
            if (ReadStat(entry.path() / "stat", comm, group) && group == master_ &&
                (comm == "pop3" || comm == "pop3-login"))
                busy = true;
        }
        if (!busy)
            return;
        if (Clock::now() > end)
            throw std::runtime_error("POP3 sessions still running after the deadline");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string MessageIdOf(const std::string& message) {
    std::istringstream lines(message);
    std::string line;
    const std::string field = "message-id:";
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break; // end of the header
        std::string start = line.substr(0, field.size());
        std::transform(start.begin(), start.end(), start.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (start == field) {
            const auto value = line.find_first_not_of(" \t", field.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}
