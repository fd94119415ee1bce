/*
 * Tests the Winsock layer built on POSIX sockets: errno translation, address parsing, startup
 * rules, and the asynchronous model in which WSAAsyncSelect and WSAAsyncGetHostByName report by
 * posting messages to a window. The AsyncSocket fixture starts Winsock, creates a window whose
 * procedure Record files message 1125 as a socket notification and 1126 as a lookup result, and
 * opens a TCP socket registered for events; a local QTcpServer plays the peer. Tests pump until
 * notifications arrive, then pump a little longer and compare the exact sequence, so duplicate or
 * missing events show.
 */
#include "platform/winsock.h"
#include "platform/winsock_errno.h"
#include "tests/support/pump.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One socket notification, split into the socket from wParam and the event and error halves of
// lParam.
struct Notification {
    win::WPARAM handle;
    win::WORD event;
    win::WORD error;
    bool operator==(const Notification&) const = default;
};

// Lets gtest print notifications when two vectors differ.
std::ostream& operator<<(std::ostream& out, const Notification& n) {
    return out << "{socket " << n.handle << ", event " << n.event << ", error " << n.error << "}";
}

std::vector<Notification> notifications;
std::vector<win::LPARAM> lookups;

// Sorts messages by number into the two vectors; any other message is ignored.
win::LRESULT Record(win::HWND, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == 1125)
        notifications.push_back(
            {wParam, win::WSAGETSELECTEVENT(lParam), win::WSAGETSELECTERROR(lParam)});
    if (message == 1126)
        lookups.push_back(lParam);
    return 0;
}

TEST(WinsockErrors, ErrnoMapsOntoTheWinsockNumbers) {
    const struct {
        const char* name;
        int posix;
        int winsock;
    } rows[] = {
        {"refused", ECONNREFUSED, 10061},
        {"reset", ECONNRESET, 10054},
        {"not connected", ENOTCONN, 10057},
        {"timed out", ETIMEDOUT, 10060},
        {"host unreachable", EHOSTUNREACH, 10065},
        {"network unreachable", ENETUNREACH, 10051},
        {"connect under way is would-block", EINPROGRESS, 10035},
        {"nothing to read is would-block", EAGAIN, 10035},
        {"broken pipe: can't win::send after shutdown", EPIPE, 10058},
        {"descriptors exhausted", EMFILE, 10024},
        {"address in use", EADDRINUSE, 10048},
        {"no memory is no buffer space", ENOMEM, 10055},
        {"unexpected errno still fails", EIO, 10107},
        {"no error", 0, 0},
    };
    // 0 maps to 0, and an errno with no Winsock counterpart, such as EIO, must still map to a
    // nonzero number so a failure never reads as success.
    for (const auto& row : rows)
        EXPECT_EQ(win::detail::WinsockError(row.posix), row.winsock) << row.name;
}

TEST(WinsockAddresses, InetAddrTakesOnlyDottedAddresses) {
    const struct {
        const char* name;
        const char* text;
        win::u_long address;
    } rows[] = {
        {"loopback", "127.0.0.1", 0x0100007Fu},
        {"all zeros", "0.0.0.0", 0},
        {"host name", "localhost", win::INADDR_NONE},
        {"empty", "", win::INADDR_NONE},
        {"three parts", "10.0.1", win::INADDR_NONE},
        {"trailing text", "10.0.0.1 x", win::INADDR_NONE},
        {"part too big", "10.0.0.256", win::INADDR_NONE},
    };
    for (const auto& row : rows)
        EXPECT_EQ(win::inet_addr(row.text), row.address) << row.name;
    EXPECT_EQ(win::inet_addr(nullptr), win::INADDR_NONE);
    // 110 is 0x006E; swapped it becomes 0x6E00, which equals 110 << 8 on a little-endian host.
    EXPECT_EQ(win::htons(110), 110 << 8);
}

class AsyncSocket : public ::testing::Test {
protected:
    void SetUp() override {
        notifications.clear();
        lookups.clear();
        win::WSADATA data;
        ASSERT_EQ(win::WSAStartup(0x0101, &data), 0);
        EXPECT_EQ(data.wVersion, 0x0101);
        win::WNDCLASS record;
        // The class is registered once per process and reused by later fixtures and by the second
        // window in ALookupOutlivingItsWindowWritesNothing.
        if (!win::GetClassInfo(win::GetModuleHandle(nullptr), "SocketTestClass", &record)) {
            record = {.lpfnWndProc = Record,
                      .hInstance = win::GetModuleHandle(nullptr),
                      .lpszClassName = "SocketTestClass"};
            win::RegisterClass(&record);
        }
        window = win::CreateWindowEx(0, "SocketTestClass", "", win::WS_POPUP, 0, 0, 0, 0, 0, 0,
                                     win::GetModuleHandle(nullptr), nullptr);
        s = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
        ASSERT_LE(s, 0xFFFFu) << "handles fit in 16 bits";
        // Events are selected before connect so that FD_CONNECT cannot be missed.
        ASSERT_EQ(win::WSAAsyncSelect(s, window, 1125, 61), 0);
    }
    void TearDown() override {
        // A test that closed the socket itself sets s to INVALID_SOCKET so it is not closed twice.
        if (s != win::INVALID_SOCKET)
            win::closesocket(s);
        win::DestroyWindow(window);
        win::WSACleanup();
    }

    void ConnectTo(quint16 port) {
        win::sockaddr_in address{};
        address.sin_family = win::AF_INET;
        address.sin_port = win::htons(port);
        address.sin_addr.s_addr = win::inet_addr("127.0.0.1");
        // A nonblocking connect cannot finish at once, so SOCKET_ERROR with WSAEWOULDBLOCK is the
        // only accepted start; the outcome comes later as FD_CONNECT.
        ASSERT_EQ(win::connect(s, reinterpret_cast<win::sockaddr*>(&address), sizeof address),
                  win::SOCKET_ERROR);
        ASSERT_EQ(win::WSAGetLastError(), win::WSAEWOULDBLOCK);
    }

    // The peer's side of an accepted connection.
    QTcpSocket* Accept() {
        // A zero timeout only polls; PumpUntil keeps retrying until a connection is queued, and
        // the result is null if none ever is.
        server.waitForNewConnection(0);
        PumpUntil([&] { return server.hasPendingConnections(); });
        return server.nextPendingConnection();
    }

    win::HWND window = 0;
    win::SOCKET s = win::INVALID_SOCKET;
    QTcpServer server;
};

TEST_F(AsyncSocket, ConnectReadAndCloseArriveOnceEach) {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ConnectTo(server.serverPort());
    ASSERT_TRUE(PumpUntil([] { return !notifications.empty(); }));
    EXPECT_EQ(notifications, (std::vector<Notification>{{s, win::FD_CONNECT, 0}}));
    QTcpSocket* peer = Accept();
    ASSERT_TRUE(peer);

    notifications.clear();
    peer->write("hello");
    peer->flush();
    ASSERT_TRUE(PumpUntil([] { return !notifications.empty(); }));
    // Pumping 30 ms more after the first notification gives a duplicate FD_READ time to appear.
    PumpFor(30);
    EXPECT_EQ(notifications, (std::vector<Notification>{{s, win::FD_READ, 0}}))
        << "unread data is announced once";

    notifications.clear();
    char buffer[16];
    // MSG_PEEK leaves all five bytes queued, so this read must announce FD_READ again.
    EXPECT_EQ(win::recv(s, buffer, 2, win::MSG_PEEK), 2);
    ASSERT_TRUE(PumpUntil([] { return !notifications.empty(); }));
    EXPECT_EQ(notifications, (std::vector<Notification>{{s, win::FD_READ, 0}}))
        << "a win::recv re-arms win::FD_READ while data remains";

    notifications.clear();
    EXPECT_EQ(win::recv(s, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // With the data drained the nonblocking read fails with WSAEWOULDBLOCK, and no FD_READ may
    // follow.
    EXPECT_EQ(win::recv(s, buffer, sizeof buffer, 0), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAEWOULDBLOCK);
    PumpFor(30);
    EXPECT_TRUE(notifications.empty());

    EXPECT_EQ(win::send(s, "ab", 2, 0), 2);
    ASSERT_TRUE(PumpUntil([&] { return peer->bytesAvailable() == 2; }));

    peer->close();
    ASSERT_TRUE(PumpUntil([] { return !notifications.empty(); }));
    PumpFor(30);
    EXPECT_EQ(notifications, (std::vector<Notification>{{s, win::FD_CLOSE, 0}}));
    // After FD_CLOSE a read returns 0 for end of stream, and that read must not announce the close
    // a second time.
    EXPECT_EQ(win::recv(s, buffer, sizeof buffer, 0), 0);
    PumpFor(30);
    EXPECT_EQ(notifications.size(), 1u) << "FD_CLOSE comes once";
}

TEST_F(AsyncSocket, DataBeforeTheCloseStaysReadable) {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ConnectTo(server.serverPort());
    QTcpSocket* peer = Accept();
    peer->write("last words\r\n");
    peer->flush();
    peer->close();
    // Write, flush and close happen back to back, yet the data is announced as FD_READ and
    // FD_CLOSE waits until all 12 bytes of "last words\r\n" are read.
    ASSERT_TRUE(PumpUntil([] { return notifications.size() >= 2; }));
    PumpFor(30);
    EXPECT_EQ(notifications,
              (std::vector<Notification>{{s, win::FD_CONNECT, 0}, {s, win::FD_READ, 0}}));
    char buffer[64];
    EXPECT_EQ(win::recv(s, buffer, sizeof buffer, 0), 12);
    ASSERT_TRUE(PumpUntil([] { return notifications.size() >= 3; }));
    EXPECT_EQ(notifications.back(), (Notification{s, win::FD_CLOSE, 0}));
}

TEST_F(AsyncSocket, RefusedConnectIsReportedWithFdConnect) {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // Closing the listener frees the port, so a connect to it is refused.
    server.close();
    ConnectTo(port);
    ASSERT_TRUE(PumpUntil([] { return !notifications.empty(); }));
    PumpFor(30);
    EXPECT_EQ(notifications,
              (std::vector<Notification>{{s, win::FD_CONNECT, win::WSAECONNREFUSED}}))
        << "no win::FD_CLOSE or win::FD_READ for a connection that never was";
}

TEST_F(AsyncSocket, SendingToAVanishedPeerFailsWithoutSignal) {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ConnectTo(server.serverPort());
    QTcpSocket* peer = Accept();
    peer->abort();
    ASSERT_TRUE(PumpUntil([] { return notifications.size() >= 2; }));
    int result = 0;
    // The first sends may still be taken into the local buffer; up to 100 tries give the reset
    // time to surface as an error, and the process must not be killed by SIGPIPE meanwhile.
    for (int i = 0; i < 100 && result != win::SOCKET_ERROR; ++i)
        result = win::send(s, "x", 1, 0);
    EXPECT_EQ(result, win::SOCKET_ERROR);
    // Only the range is checked, since which Winsock error appears first is not fixed here.
    EXPECT_GT(win::WSAGetLastError(), 10000);
}

TEST_F(AsyncSocket, SocketCallsFailWithWinsockNumbers) {
    // A handle that names no open socket fails with the Winsock number WSAENOTSOCK, not a POSIX
    // error.
    EXPECT_EQ(win::recv(0xFFFF, nullptr, 0, 0), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAENOTSOCK);
    char byte;
    EXPECT_EQ(win::recv(s, &byte, 1, 0), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAENOTCONN);
    // Linger on with a zero timeout is accepted; an unknown option number gives WSAENOPROTOOPT.
    const win::linger option{1, 0};
    EXPECT_EQ(win::setsockopt(s, win::SOL_SOCKET, win::SO_LINGER,
                              reinterpret_cast<const char*>(&option), sizeof option),
              0);
    EXPECT_EQ(win::setsockopt(s, win::SOL_SOCKET, 0x1234, nullptr, 0), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAENOPROTOOPT);
    EXPECT_EQ(win::closesocket(s), 0);
    // A second close finds the handle already gone.
    EXPECT_EQ(win::closesocket(s), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAENOTSOCK);
    // Keeps TearDown from closing the handle again.
    s = win::INVALID_SOCKET;
}

TEST(WinsockStartup, SocketsNeedAStartup) {
    // Runs without the fixture, so no WSAStartup is in effect: socket creation and cleanup both
    // fail.
    EXPECT_EQ(win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP), win::INVALID_SOCKET);
    EXPECT_EQ(win::WSAGetLastError(), win::WSANOTINITIALISED);
    EXPECT_EQ(win::WSACleanup(), win::SOCKET_ERROR);
}

TEST_F(AsyncSocket, LookupFillsTheHostEntry) {
    std::vector<char> buffer(win::MAXGETHOSTSTRUCT);
    // A nonzero task handle means the lookup started; the result arrives as message 1126 with the
    // error in the high word of lParam.
    ASSERT_NE(win::WSAAsyncGetHostByName(window, 1126, "localhost", buffer.data(), 1024), 0u);
    ASSERT_TRUE(PumpUntil([] { return !lookups.empty(); }));
    EXPECT_EQ(win::WSAGETSELECTERROR(lookups[0]), 0);
    // On success the hostent and the address data it points to are written into the caller's
    // buffer, so h_addr_list is read from there.
    const auto* entry = reinterpret_cast<const win::hostent*>(buffer.data());
    EXPECT_EQ(entry->h_addrtype, win::AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    win::u_long address;
    std::memcpy(&address, entry->h_addr_list[0], 4);
    EXPECT_EQ(address, win::inet_addr("127.0.0.1"));
}

TEST_F(AsyncSocket, LookupOfAnUnknownNameReportsAResolverError) {
    std::vector<char> buffer(win::MAXGETHOSTSTRUCT);
    ASSERT_NE(win::WSAAsyncGetHostByName(window, 1126, "no-such-host.invalid", buffer.data(), 1024),
              0u);
    // Up to 30000 ms for the resolver to give up on a name under the reserved .invalid domain.
    ASSERT_TRUE(PumpUntil([] { return !lookups.empty(); }, 30000));
    const int error = win::WSAGETSELECTERROR(lookups[0]);
    // Which one depends on the resolver: no such name, or no server to ask.
    EXPECT_TRUE(error == win::WSAHOST_NOT_FOUND || error == win::WSATRY_AGAIN ||
                error == win::WSANO_DATA)
        << error;
}

TEST_F(AsyncSocket, ALookupOutlivingItsWindowWritesNothing) {
    auto buffer = std::make_unique<std::vector<char>>(win::MAXGETHOSTSTRUCT, 'x');
    ASSERT_NE(win::WSAAsyncGetHostByName(window, 1126, "localhost", buffer->data(), 1024), 0u);
    // The window is destroyed while the lookup runs and its buffer is freed, so the result must be
    // discarded rather than written or posted.
    win::DestroyWindow(window);
    window = 0;
    buffer.reset(); // a write now would be a use after free (caught by the sanitizer build)
    std::vector<char> other(win::MAXGETHOSTSTRUCT);
    const win::HWND second = win::CreateWindowEx(0, "SocketTestClass", "", win::WS_POPUP, 0, 0, 0,
                                                 0, 0, 0, win::GetModuleHandle(nullptr), nullptr);
    // A second lookup on a new window shows results still flow; only its own message may arrive,
    // so lookups holds one entry after another 50 ms.
    ASSERT_NE(win::WSAAsyncGetHostByName(second, 1126, "localhost", other.data(), 1024), 0u);
    ASSERT_TRUE(PumpUntil([] { return !lookups.empty(); }));
    PumpFor(50);
    EXPECT_EQ(lookups.size(), 1u);
    win::DestroyWindow(second);
}

} // namespace
