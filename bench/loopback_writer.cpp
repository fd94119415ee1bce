/*
 * A thread that accepts one loopback connection and sends a fixed number of bytes of 76-character
 * CR LF lines into it, and a plain reader that drains such a connection. The constructor binds
 * port 0, so the kernel picks a free port, which Port() reports. The writer thread starts at once
 * and waits in accept for one client. The destructor joins that thread, so it returns only after a
 * client has connected and the sending and the hold are over.
 */
#include "bench/loopback_writer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds one block of at most 64 KiB from 78-byte lines: 840 lines fit (65,520 bytes), their
// letters cycling from A to Z.
std::string Lines() {
    std::string block;
    for (int i = 0; block.size() + 78 <= 64 * 1024; ++i) {
        std::string line(76, static_cast<char>('A' + i % 26));
        block += line + "\r\n";
    }
    return block;
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

LoopbackWriter::LoopbackWriter(std::uint64_t total, int holdMilliseconds) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The writer sends the block again and again, the last send cut to what is left of total
    // (100,000,000 bytes is 1,526 whole blocks and a part). A send that fails or returns 0 ends
    // the loop early. MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
    thread_ = std::thread([this, total, holdMilliseconds] {
        const int s = ::accept(listener_, nullptr, nullptr);
        const std::string block = Lines();
        for (std::uint64_t sent = 0; sent < total;) {
            const std::size_t size = std::min<std::uint64_t>(block.size(), total - sent);
            const ssize_t n = ::send(s, block.data(), size, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::uint64_t>(n);
        }
        // The hold keeps the connection open after the last byte, so a reader waiting for more
        // meets silence rather than the end of the stream.
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMilliseconds));
        ::close(s);
    });
}

LoopbackWriter::~LoopbackWriter() {
    thread_.join();
    ::close(listener_);
}

std::uint64_t ReadAllPlain(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    std::vector<char> buffer(128 * 1024);
    std::uint64_t total = 0;
    // Counts bytes until recv returns 0 when the writer closes, or fails.
    for (ssize_t n; (n = ::recv(s, buffer.data(), buffer.size(), 0)) > 0;)
        total += static_cast<std::uint64_t>(n);
    ::close(s);
    return total;
}
