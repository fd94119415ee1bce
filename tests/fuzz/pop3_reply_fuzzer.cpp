// The POP3 client played a fuzzed server script over loopback: the input is everything the
// server sends, after which it closes its side. The client logs in, fetches a summary and a
// whole message (extracting parts into a temporary folder), marks, withdraws the marks, lists
// every message and marks two in a batch, and logs out; every step may fail, none may crash,
// and none may wait, since the server's close always arrives.

#include "platform/runtime.h"
#include "pop3/kest_pop3.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int Listener = -1;
std::uint16_t ListenPort = 0;
std::string AttachFolder;

void Listen() {
    Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (Listener < 0 || ::bind(Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(Listener, 16) != 0 ||
        ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    ListenPort = ntohs(address.sin_port);
}

// The server's side of one connection: accepted when the client first reports a wait, then
// fed the script as fast as the socket takes it, then half-closed.
class ScriptedServer {
public:
    explicit ScriptedServer(std::string script)
        : script_(std::move(script)) {}
    ~ScriptedServer() {
        writable_.reset();
        if (socket_ >= 0) {
            // A reset leaves no TIME_WAIT behind, so millions of runs do not use up the ports.
            const linger reset{1, 0};
            ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(socket_);
        }
    }

    void Poll() {
        if (socket_ < 0) {
            socket_ = ::accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK);
            if (socket_ < 0)
                return;
            writable_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Write);
            QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { Feed(); });
        }
        Feed();
    }

private:
    void Feed() {
        while (sent_ < script_.size()) {
            const ssize_t count =
                ::send(socket_, script_.data() + sent_, script_.size() - sent_, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            sent_ += static_cast<std::size_t>(count);
        }
        if (!halfClosed_) {
            ::shutdown(socket_, SHUT_WR);
            halfClosed_ = true;
            writable_->setEnabled(false);
        }
    }

    std::string script_;
    std::size_t sent_ = 0;
    int socket_ = -1;
    bool halfClosed_ = false;
    std::unique_ptr<QSocketNotifier> writable_;
};

template <class Operation> void Try(Operation operation) {
    try {
        operation();
    } catch (const Exception&) {
        // The server refused or broke off: a reported failure is the right answer.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    Listen();
    std::string pattern = (fs::temp_directory_path() / "pelmora-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    AttachFolder = pattern + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptedServer server(std::string(reinterpret_cast<const char*>(data), size));
    {
        TKestPOP3 client(nullptr);
        client.Host = "127.0.0.1";
        client.Port = ListenPort;
        client.TimeOut = 5000;
        client.ReportLevel = 8;
        client.UserID = "taro";
        client.Password = "pw";
        client.Parse = true;
        client.SetAttachFilePath(AttachFolder);
        client.OnStatus = [&](TObject*, const std::string&) {
            server.Poll();
        };
        Try([&] { client.Connect(); });
        if (client.IsConnected()) {
            Try([&] { client.FetchSummary(1); });
            Try([&] { client.FetchMessage(1); });
            Try([&] { client.MarkDeleted(1); });
            Try([&] { client.ResetMarks(); });
            Try([&] { client.FetchSummaries(); });
            Try([&] { client.MarkDeletedBatch({1, 2}); });
            Try([&] { client.Disconnect(); });
        }
        client.Abort();
    }
    QCoreApplication::processEvents();
    for (const fs::directory_entry& entry : fs::directory_iterator(AttachFolder))
        fs::remove_all(entry.path());
    return 0;
}
