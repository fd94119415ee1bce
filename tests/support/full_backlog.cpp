/*
 * Fills a loopback listener's accept queue with nonblocking connects that are never accepted,
 * keeping each socket open until destruction so the queue stays full. It stops at the first
 * connect that is not answered within 300 ms, or after 16 connects.
 */
#include "tests/support/full_backlog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FullBacklogListener::FullBacklogListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Queue connections nobody accepts until one is left without an answer.
    for (int i = 0; i < 16; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd watch{s, POLLOUT, 0};
        // A connect counts as answered when the socket turns writable within 300 ms; the
        // unanswered socket is kept in queued_ like the others and closed only by the destructor.
        const bool answered = ::poll(&watch, 1, 300) == 1;
        queued_.push_back(s);
        if (!answered)
            break;
    }
}

FullBacklogListener::~FullBacklogListener() {
    for (const int s : queued_)
        ::close(s);
    ::close(listener_);
}
