#pragma once
// The WinSock 1.1 calls the socket layer makes, on POSIX sockets and Qt's event loop.
// Constants and records have their WinSock values and layouts, which differ from POSIX ones,
// hence the namespace. Failures are reported through WSAGetLastError with WinSock numbers.
// Sockets are used on the GUI thread only.

#include "platform/message_window.h"

#include <cstdint>

// POSIX defines some of the same names as macros with other values.
#if defined(SO_LINGER) || defined(SOL_SOCKET) || defined(AF_INET) || defined(INADDR_NONE) ||       \
    defined(htons)
#error "include winsock.h before the POSIX socket headers, or not beside them"
#endif

namespace win {

using WORD = std::uint16_t;
using u_short = std::uint16_t;
using u_long = std::uint32_t;
using SOCKET = std::uintptr_t;
using HANDLE = std::uintptr_t;

constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;
constexpr u_long INADDR_NONE = 0xFFFFFFFF;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int IPPROTO_TCP = 6;
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_LINGER = 0x0080;
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;

constexpr long FD_READ = 1;
constexpr long FD_WRITE = 2;
constexpr long FD_OOB = 4;
constexpr long FD_ACCEPT = 8;
constexpr long FD_CONNECT = 16;
constexpr long FD_CLOSE = 32;

constexpr int MAXGETHOSTSTRUCT = 1024;

// Error numbers (the WSA base 10000 plus the BSD number, and the resolver's 11001 to 11004).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

struct in_addr {
    u_long s_addr; // network byte order
};

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    u_short sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

struct linger {
    u_short l_onoff;
    u_short l_linger;
};

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

// The event (low word) and error (high word) of a notification's lParam.
constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) {
    return static_cast<WORD>(lParam & 0xFFFF);
}
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) {
    return static_cast<WORD>((lParam >> 16) & 0xFFFF);
}

int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int af, int type, int protocol);
// SOL_SOCKET/SO_LINGER only; anything else fails with WSAENOPROTOOPT.
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int connect(SOCKET s, const sockaddr* name, int namelen);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int closesocket(SOCKET s);

// A dotted IPv4 address in network byte order; INADDR_NONE for anything else.
u_long inet_addr(const char* cp);
u_short htons(u_short hostshort);

// Makes the socket non-blocking and posts `message` to the window with wParam = the socket and
// lParam = event | error << 16: FD_CONNECT once when a connect completes, carrying its result;
// FD_READ when data waits, again only after the next recv; FD_OOB when urgent data waits, again
// only after a recv with MSG_OOB; FD_CLOSE once, when the peer has closed or reset. A mask of
// 0 stops the notifications.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);

// Looks the name up through the system resolver (the hosts file included) on a thread of its
// own and posts `message` to the window: wParam = the returned handle, lParam = needed
// length | error << 16 (WSAHOST_NOT_FOUND and friends). On success the buffer holds a hostent
// whose h_addr_list[0] is the first IPv4 address. The buffer must live as long as the window;
// nothing is written when the window is gone. Returns 0 when the lookup cannot start.
HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buf, int buflen);

// Not WinSock: waits at most `milliseconds` (negative: no limit) for room to send, without
// dispatching messages. The stand-in for a select() on one socket's write set.
bool WaitUntilWritable(SOCKET s, int milliseconds);

} // namespace win
