/*
 * Relays one TCP connection at a time on loopback between a test's client and a server port,
 * holding every chunk for a fixed one-way delay in each direction. The constructor binds an
 * ephemeral listening port and starts a thread running Serve; the destructor writes to a wake pipe
 * so that thread returns, then closes every descriptor. Serve polls the wake pipe, the listener
 * while no connection is open, and both sockets; Receive queues the bytes with their due time, and
 * PassDue forwards those whose time has come. End of stream travels as an empty chunk and turns
 * into a write shutdown after the same delay; once both directions are done the connection closes
 * and the listener is polled again.
 */
#include "tests/support/delay_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Loops over partial sends; MSG_NOSIGNAL turns a write to a closed peer into an error instead of
// SIGPIPE.
void SendAll(int socket, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t sent = send(socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0)
            return; // the other end is gone
        at += static_cast<std::size_t>(sent);
    }
}

// Bytes go on as soon as they are due: the delay is the relay's, not Nagle's.
void NoDelay(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void CloseIfOpen(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

// Port 0 lets the kernel choose a free port, which getsockname reads back into `port_`; any failed
// step throws before the thread starts.
DelayRelay::DelayRelay(std::uint16_t serverPort, std::chrono::milliseconds oneWay)
    : serverPort_(serverPort)
    , oneWay_(oneWay) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("the relay cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

// The byte on the wake pipe makes poll return with fds[0] set so Serve returns; the join must come
// before the descriptors are closed, or the thread could poll closed ones.
DelayRelay::~DelayRelay() {
    const char stop = 0;
    (void)!write(wake_[1], &stop, 1);
    thread_.join();
    for (int* fd : {&listener_, &client_, &server_, &wake_[0], &wake_[1]})
        CloseIfOpen(*fd);
}

void DelayRelay::Serve() {
    for (;;) {
        // Sleep until something arrives or the next held chunk is due.
        int timeout = -1;
        for (const Direction* direction : {&up_, &down_})
            if (!direction->held.empty()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                    direction->held.front().due - Clock::now());
                const int ms = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        const bool open = client_ >= 0;
        // A negative descriptor makes poll skip that entry: the listener is watched only between
        // connections, and a side whose reading has ended is not read again.
        pollfd fds[] = {{wake_[0], POLLIN, 0},
                        {open ? -1 : listener_, POLLIN, 0},
                        {open && !up_.readClosed ? client_ : -1, POLLIN, 0},
                        {open && !down_.readClosed ? server_ : -1, POLLIN, 0}};
        if (poll(fds, 4, timeout) < 0 || fds[0].revents != 0)
            return;
        if (fds[1].revents != 0) {
            // The connection to the server is made synchronously for each accepted client; if
            // either step fails the thread ends.
            client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            server_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = Loopback(serverPort_);
            if (client_ < 0 || server_ < 0 ||
                connect(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                return;
            NoDelay(client_);
            NoDelay(server_);
            // Fresh directions clear what was held and done from the previous connection.
            up_ = Direction(&client_, &server_);
            down_ = Direction(&server_, &client_);
        }
        if (fds[2].revents != 0)
            Receive(up_);
        if (fds[3].revents != 0)
            Receive(down_);
        // Forwarding follows reading in the same pass, so a zero delay passes bytes on at once.
        PassDue(up_);
        PassDue(down_);
        if (client_ >= 0 && up_.done && down_.done)
            EndConnection();
    }
}

// Reads up to 64 KiB; zero or an error marks the end of reading and queues an empty chunk with the
// same delay, so it arrives after the data before it.
void DelayRelay::Receive(Direction& direction) {
    char bytes[65536];
    const ssize_t received = recv(*direction.from, bytes, sizeof bytes, 0);
    const auto due = Clock::now() + oneWay_;
    if (received <= 0) {
        direction.readClosed = true;
        direction.held.push_back({due, {}});
        return;
    }
    direction.held.push_back({due, std::string(bytes, static_cast<std::size_t>(received))});
}

// Chunks leave in the order received; an empty one shuts down the writing side and marks the
// direction done.
void DelayRelay::PassDue(Direction& direction) {
    while (!direction.held.empty() && direction.held.front().due <= Clock::now()) {
        const Chunk& chunk = direction.held.front();
        if (chunk.bytes.empty()) {
            shutdown(*direction.to, SHUT_WR);
            direction.done = true;
        } else {
            SendAll(*direction.to, chunk.bytes);
        }
        direction.held.pop_front();
    }
}

void DelayRelay::EndConnection() {
    CloseIfOpen(client_);
    CloseIfOpen(server_);
}
