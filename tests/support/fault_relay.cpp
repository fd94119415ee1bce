/*
 * Relays one client connection to a real server on a thread of its own, polling the wake pipe, the
 * listener and both sockets in one loop. Client bytes are cut into lines so that ClientLine can
 * match each one against the fault point, while FromServer passes the server's bytes on according
 * to the phase. The phase only moves forward: Passing, then PassingReply when the command passes
 * and part of its reply should follow, then Broken. Lines from the client after the fault are
 * recorded under the mutex, because the test thread reads them through SentAfterFault. The
 * destructor's write to the wake pipe is what ends the loop before the join.
 */
#include "tests/support/fault_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 lets the kernel choose a free port, as the constructor's listener does; both fields go
// into network byte order.
sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Loops because send may take fewer bytes than asked. MSG_NOSIGNAL turns a write to a closed peer
// into an error return instead of SIGPIPE.
void SendAll(int socket, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return; // the other end is gone; what it missed no longer matters
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

// Setting the descriptor to -1 makes a second call harmless, as when the destructor closes what
// Serve already closed, and poll ignores negative descriptors, so a closed slot drops out of the
// loop.
void CloseIfOpen(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

FaultRelay::FaultRelay(std::uint16_t serverPort, FaultPoint point, FaultKind kind)
    : serverPort_(serverPort)
    , point_(std::move(point))
    , kind_(kind) {
    // Any failure throws before the thread exists; getsockname reads back the port the kernel
    // chose, which Port() reports.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("the relay cannot listen");
    port_ = ntohs(address.sin_port);
    // Started last, once every descriptor Serve polls has been made.
    thread_ = std::thread([this] { Serve(); });
}

FaultRelay::~FaultRelay() {
    // One byte on the pipe wakes poll with fds[0] set, so Serve returns and the join cannot wait
    // forever.
    const char stop = 0;
    (void)!write(wake_[1], &stop, 1);
    thread_.join();
    for (int* fd : {&listener_, &client_, &server_, &wake_[0], &wake_[1]})
        CloseIfOpen(*fd);
}

std::string FaultRelay::SentAfterFault() const {
    std::lock_guard lock(mutex_);
    return sentAfterFault_;
}

void FaultRelay::Serve() {
    for (;;) {
        pollfd fds[] = {{wake_[0], POLLIN, 0},
                        {listener_, POLLIN, 0},
                        {client_, POLLIN, 0},
                        {server_, POLLIN, 0}};
        // No time limit; a poll error or the wake byte ends the loop, and the wake is checked
        // before any ready socket.
        if (poll(fds, 4, -1) < 0 || fds[0].revents != 0)
            return;
        if (fds[1].revents != 0) {
            // After the one accept the listener is closed and drops out of the poll. The server is
            // reached by a blocking connect; if it fails, Serve returns and the client stays open
            // until the destructor.
            client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            CloseIfOpen(listener_); // one connection only
            server_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = Loopback(serverPort_);
            if (connect(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                return;
        }
        if (fds[2].revents != 0 && !FromClient()) {
            // The client is done with the connection, so the server's session ends too.
            CloseIfOpen(client_);
            CloseIfOpen(server_);
        }
        // Only the server side closes here; FromServer has already shut down the client's write
        // side unless the fault was reached.
        if (fds[3].revents != 0 && !FromServer())
            CloseIfOpen(server_);
    }
}

// Bytes without a newline wait in clientPending_: "US" and then "ER taro\r\n" give the single line
// "USER taro\r\n" only after the second recv. Lines end at '\n', so the CR stays in them.
bool FaultRelay::FromClient() {
    char bytes[4096];
    const ssize_t received = recv(client_, bytes, sizeof bytes, 0);
    if (received <= 0)
        return false;
    clientPending_.append(bytes, static_cast<std::size_t>(received));
    for (std::size_t end; (end = clientPending_.find('\n')) != std::string::npos;) {
        const std::string line = clientPending_.substr(0, end + 1);
        clientPending_.erase(0, end + 1);
        ClientLine(line);
    }
    return true;
}

// The first line, while Passing, that starts with the command text is the fault's line; the match
// is a plain prefix, so "DELE 2" also matches "DELE 20".
void FaultRelay::ClientLine(const std::string& line) {
    if (phase_ != Phase::Passing) {
        std::lock_guard lock(mutex_);
        sentAfterFault_ += line;
    } else if (line.starts_with(point_.command)) {
        // A command that does not pass is neither sent on nor recorded; one that passes with an
        // empty replyUntil breaks at once, so none of its reply reaches the client.
        if (point_.commandPasses)
            SendAll(server_, line.data(), line.size());
        if (point_.commandPasses && !point_.replyUntil.empty())
            phase_ = Phase::PassingReply;
        else
            Break();
        return;
    }
    // Once the server has closed, server_ is -1 and lines are dropped.
    if (server_ >= 0)
        SendAll(server_, line.data(), line.size());
}

bool FaultRelay::FromServer() {
    char bytes[65536];
    const ssize_t received = recv(server_, bytes, sizeof bytes, 0);
    // In the Broken phase the client must hear nothing, so with Stall even the server's close is
    // hidden from it.
    if (received <= 0) {
        // Before the fault the client hears the server's own close.
        if (phase_ != Phase::Broken)
            shutdown(client_, SHUT_WR);
        return false;
    }
    std::size_t passing = static_cast<std::size_t>(received);
    if (phase_ == Phase::Broken)
        return true;
    // replySeen_ collects the reply across reads, so a marker split over two reads is still found.
    // passing counts only this read's bytes up to the marker's end: with 10 bytes seen before and
    // "+OK\r\n" found at 8, passing is 8 + 5 - 10 = 3. Bytes after the marker in the same read are
    // dropped.
    if (phase_ == Phase::PassingReply) {
        const std::size_t before = replySeen_.size();
        replySeen_.append(bytes, passing);
        const std::size_t found = replySeen_.find(point_.replyUntil);
        if (found != std::string::npos)
            passing = found + point_.replyUntil.size() - before;
        SendAll(client_, bytes, passing);
        if (found != std::string::npos)
            Break();
        return true;
    }
    SendAll(client_, bytes, passing);
    return true;
}

// With Close, shutting down only the write half gives the client end of stream while its own sends
// still reach the relay and are recorded; with Stall nothing is done.
void FaultRelay::Break() {
    phase_ = Phase::Broken;
    if (kind_ == FaultKind::Close)
        shutdown(client_, SHUT_WR);
}
