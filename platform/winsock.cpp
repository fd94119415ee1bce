/*
 * Implements the Winsock calls on POSIX sockets, using each descriptor as its socket handle. A
 * process-wide map keyed by descriptor holds each socket's registration. WSAAsyncSelect attaches
 * three Qt socket notifiers, all disabled at first; each handler disables its notifier and posts
 * the Winsock event to the registered window. A notifier comes back on through recv, a completed
 * connection or a new WSAAsyncSelect, so each event is posted once until that happens. Failures
 * store a Winsock code through detail::SetLastError and return SOCKET_ERROR or INVALID_SOCKET.
 */
#include "platform/winsock_posix.h"

#include "platform/message_window_delivery.h"
#include "platform/winsock_errno.h"

#include <QSocketNotifier>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace win {
namespace {

// Counts WSAStartup calls not yet matched by WSACleanup; socket refuses to work while it is zero.
// Serials only grow, so a descriptor reused after closesocket gets a new serial.
int startups = 0;
std::uint64_t lastSerial = 0;

// A socket's registration for notifications. The notifiers are enabled only while their event
// can be posted: an unconnected socket polls as hung up, and a reported close stays readable.
struct SocketState {
    std::uint64_t serial = 0; // tells this socket from a later one with the same descriptor
    HWND window = 0;
    UINT message = 0;
    long events = 0;
    bool connected = false;
    bool closeReported = false;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
    std::unique_ptr<QSocketNotifier> urgent;
};

// A function-local static, so the map is built on first use.
std::unordered_map<SOCKET, SocketState>& Sockets() {
    static std::unordered_map<SOCKET, SocketState> sockets;
    return sockets;
}

SocketState* Find(SOCKET s) {
    auto& sockets = Sockets();
    const auto it = sockets.find(s);
    return it == sockets.end() ? nullptr : &it->second;
}

// Callers that return a SOCKET discard this value with the comma operator and return
// INVALID_SOCKET.
int Fail(int winsockError) {
    detail::SetLastError(winsockError);
    return SOCKET_ERROR;
}

int FailFromErrno() {
    return Fail(detail::WinsockError(errno));
}

// Events still queued when their socket is closed are withdrawn: the descriptor, and so the
// handle, may already belong to the next socket.
void Post(SOCKET s, const SocketState& state, long event, int error) {
    // Events the window did not ask for are dropped. lParam carries the error in its upper bits
    // above the event bit: (error << 16) | event.
    if (!(state.events & event))
        return;
    detail::PostPreparedMessage(state.window, state.message, s,
                                (static_cast<LPARAM>(error) << 16) | event,
                                [s, serial = state.serial] {
                                    // Runs on the window's thread just before delivery. The
                                    // message goes through only if the handle is still in the map
                                    // with the serial it was posted under.
                                    const SocketState* now = Find(s);
                                    return now && now->serial == serial;
                                });
}

// Data and urgent data are watched only once a connection exists.
void ArmConnected(SocketState& state) {
    // The reader stays off once FD_CLOSE has been posted, since a closed connection would keep
    // polling as readable. The writer is not touched here; it serves only a pending connect.
    if (state.reader && !state.closeReported)
        state.reader->setEnabled(true);
    if (state.urgent)
        state.urgent->setEnabled(true);
}

void OnReadable(SOCKET s) {
    // The state exists here: the notifiers belong to it and are destroyed when it is erased.
    SocketState* state = Find(s);
    state->reader->setEnabled(false);
    char byte;
    // Peeks one byte without taking it, to tell data from end of stream. On data, FD_READ is
    // posted and the reader stays off until recv. A transient error re-arms the reader. A zero
    // read or a hard error posts FD_CLOSE and keeps the reader off for good.
    const ssize_t n = ::recv(static_cast<int>(s), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return Post(s, *state, FD_READ, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return state->reader->setEnabled(true);
    state->closeReported = true;
    Post(s, *state, FD_CLOSE, n == 0 ? 0 : detail::WinsockError(errno));
}

void OnConnectDone(SOCKET s) {
    SocketState* state = Find(s);
    state->writer->setEnabled(false);
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the non-blocking connect. If getsockopt itself fails, its
    // errno stands in.
    if (::getsockopt(static_cast<int>(s), posix::kSolSocket, SO_ERROR, &error, &length) != 0)
        error = errno;
    // Only success arms data and urgent watching; FD_CONNECT is posted in either case.
    if (error == 0) {
        state->connected = true;
        ArmConnected(*state);
    }
    Post(s, *state, FD_CONNECT, detail::WinsockError(error));
}

void OnUrgent(SOCKET s) {
    SocketState* state = Find(s);
    // Stays off until recv is called with MSG_OOB.
    state->urgent->setEnabled(false);
    Post(s, *state, FD_OOB, 0);
}

std::unique_ptr<QSocketNotifier> Notifier(SOCKET s, QSocketNotifier::Type type,
                                          void (*handler)(SOCKET)) {
    auto notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(s), type);
    notifier->setEnabled(false);
    // The lambda captures the handle, not the state, so each activation looks the state up again.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [s, handler] { handler(s); });
    return notifier;
}

// Maps only the Winsock MSG_OOB and MSG_PEEK bits to the platform's values; any other flag bit is
// dropped.
int PosixFlags(int flags) {
    return ((flags & MSG_OOB) ? ::MSG_OOB : 0) | ((flags & MSG_PEEK) ? ::MSG_PEEK : 0);
}

} // namespace

int WSAStartup(WORD versionRequested, WSADATA* data) {
    if (!data)
        return WSAEFAULT;
    // The low byte of the request must be at least 1. Any such request is answered with 1.1; for
    // example 0x0202 gets wVersion 0x0101.
    if ((versionRequested & 0xFF) < 1)
        return WSAVERNOTSUPPORTED;
    *data = {};
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    std::strcpy(data->szDescription, "POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 0xFFFF;
    ++startups;
    return 0;
}

int WSACleanup() {
    // Each cleanup undoes one startup. Sockets that are already open stay usable.
    if (startups == 0)
        return Fail(WSANOTINITIALISED);
    --startups;
    return 0;
}

SOCKET socket(int af, int type, int protocol) {
    if (startups == 0)
        return Fail(WSANOTINITIALISED), INVALID_SOCKET;
    const int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return FailFromErrno(), INVALID_SOCKET;
    // A new socket gets a fresh serial and no registration; with events zero, nothing is posted
    // for it.
    Sockets()[static_cast<SOCKET>(fd)].serial = ++lastSerial;
    return static_cast<SOCKET>(fd);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    if (!Find(s))
        return Fail(WSAENOTSOCK);
    // Only SO_LINGER at SOL_SOCKET is supported. The Winsock linger is copied out and rebuilt as
    // the POSIX struct, since layout and constants differ.
    if (level != SOL_SOCKET || optname != SO_LINGER)
        return Fail(WSAENOPROTOOPT);
    if (!optval || optlen < static_cast<int>(sizeof(linger)))
        return Fail(WSAEFAULT);
    linger value;
    std::memcpy(&value, optval, sizeof value);
    const ::linger posix{value.l_onoff != 0, value.l_linger};
    if (::setsockopt(static_cast<int>(s), posix::kSolSocket, posix::kSoLinger, &posix,
                     sizeof posix) != 0)
        return FailFromErrno();
    return 0;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    SocketState* state = Find(s);
    if (!state)
        return Fail(WSAENOTSOCK);
    // Only IPv4 is handled. Each field is copied on its own into the POSIX layout.
    if (!name || namelen < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    sockaddr_in address;
    std::memcpy(&address, name, sizeof address);
    ::sockaddr_in posix{};
    posix.sin_family = static_cast<sa_family_t>(address.sin_family);
    posix.sin_port = address.sin_port;
    posix.sin_addr.s_addr = address.sin_addr.s_addr;
    const int result =
        ::connect(static_cast<int>(s), reinterpret_cast<const ::sockaddr*>(&posix), sizeof posix);
    const int error = result == 0 ? 0 : errno;
    // An immediate success posts FD_CONNECT right away, just as a later completion would.
    if (result == 0) {
        state->connected = true;
        ArmConnected(*state);
        Post(s, *state, FD_CONNECT, 0);
        return 0;
    }
    // A registered socket is non-blocking: the outcome arrives as FD_CONNECT.
    if (state->writer && (error == EINPROGRESS || error == EINTR)) {
        state->writer->setEnabled(true);
        return Fail(WSAEWOULDBLOCK);
    }
    return Fail(detail::WinsockError(error));
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
    if (!Find(s))
        return Fail(WSAENOTSOCK), INVALID_SOCKET;
    ::sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd =
        ::accept4(static_cast<int>(s), reinterpret_cast<::sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return FailFromErrno(), INVALID_SOCKET;
    // The accepted socket gets its own entry with a fresh serial, marked connected but with no
    // registration.
    SocketState& state = Sockets()[static_cast<SOCKET>(fd)];
    state.serial = ++lastSerial;
    state.connected = true;
    // The peer address is written only when the caller's buffer holds a sockaddr_in; otherwise
    // addr and addrlen stay untouched.
    if (addr && addrlen && *addrlen >= static_cast<int>(sizeof(sockaddr_in))) {
        sockaddr_in address{};
        address.sin_family = static_cast<short>(peer.sin_family);
        address.sin_port = peer.sin_port;
        address.sin_addr.s_addr = peer.sin_addr.s_addr;
        std::memcpy(addr, &address, sizeof address);
        *addrlen = sizeof address;
    }
    return static_cast<SOCKET>(fd);
}

int send(SOCKET s, const char* buf, int len, int flags) {
    if (!Find(s))
        return Fail(WSAENOTSOCK);
    ssize_t n;
    do // MSG_NOSIGNAL: a peer that has gone must give an error, not SIGPIPE.
        n = ::send(static_cast<int>(s), buf, static_cast<size_t>(len),
                   PosixFlags(flags) | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n < 0 ? FailFromErrno() : static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags) {
    SocketState* state = Find(s);
    if (!state)
        return Fail(WSAENOTSOCK);
    ssize_t n;
    do
        n = ::recv(static_cast<int>(s), buf, static_cast<size_t>(len), PosixFlags(flags));
    while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : 0;
    // recv re-enables FD_READ (and with MSG_OOB, FD_OOB).
    if (state->connected && !state->closeReported && state->reader && !state->reader->isEnabled())
        state->reader->setEnabled(true);
    if ((flags & MSG_OOB) && state->connected && state->urgent)
        state->urgent->setEnabled(true);
    if (n < 0)
        return Fail(detail::WinsockError(error));
    return static_cast<int>(n);
}

int closesocket(SOCKET s) {
    auto& sockets = Sockets();
    const auto it = sockets.find(s);
    if (it == sockets.end())
        return Fail(WSAENOTSOCK);
    // Erasing first destroys the notifiers while their descriptor is still open. It also makes
    // queued events fail their serial check.
    sockets.erase(it); // the notifiers go before the descriptor they watch
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(static_cast<int>(s)) != 0 && errno != EINTR)
        return FailFromErrno();
    return 0;
}

u_long inet_addr(const char* cp) {
    ::in_addr address;
    // Accepts only dotted IPv4 text. The result is in network byte order.
    if (!cp || ::inet_pton(posix::kAfInet, cp, &address) != 1)
        return INADDR_NONE;
    return address.s_addr;
}

u_short htons(u_short hostshort) {
    // Swaps bytes on a little-endian host, so 0x1F90 becomes 0x901F; a big-endian host keeps the
    // value.
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<u_short>((hostshort >> 8) | (hostshort << 8));
    return hostshort;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events) {
    SocketState* state = Find(s);
    if (!state)
        return Fail(WSAENOTSOCK);
    const int fd = static_cast<int>(s);
    // The socket becomes non-blocking even when events is zero. The old notifiers are dropped
    // before the new registration.
    if (const int flags = ::fcntl(fd, F_GETFL);
        flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return FailFromErrno();
    state->reader.reset();
    state->writer.reset();
    state->urgent.reset();
    state->window = window;
    state->message = message;
    state->events = events;
    // Zero events only cancels the registration.
    if (events == 0)
        return 0;
    ::sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // getpeername decides whether the socket is already connected; an accepted socket, for
    // example, gets data watching at once.
    state->connected = ::getpeername(fd, reinterpret_cast<::sockaddr*>(&peer), &length) == 0;
    state->reader = Notifier(s, QSocketNotifier::Read, OnReadable);
    state->writer = Notifier(s, QSocketNotifier::Write, OnConnectDone);
    state->urgent = Notifier(s, QSocketNotifier::Exception, OnUrgent);
    if (state->connected)
        ArmConnected(*state);
    return 0;
}

// True only when the socket became writable in time. A timeout or an error gives false. After
// EINTR the poll restarts with the full time-out.
bool WaitUntilWritable(SOCKET s, int milliseconds) {
    ::pollfd watch{static_cast<int>(s), POLLOUT, 0};
    int result;
    do
        result = ::poll(&watch, 1, milliseconds);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

} // namespace win
