/*
 * Starts and releases WinSock across components through one shared count, opens each component's
 * socket, and turns WinSock error numbers into ESockError texts. InitializeWinsock runs OpenSocket
 * under the count, and ReleaseWinsock gives the count back when DestroyComponent finds
 * FWinsockStarted set.
 */
#include "net/corlink.h"

#include "net/error_table.h"
#include "net/socket_transport.h"

namespace {

// Components holding WinSock: the first one starts it, and the last one to leave cleans it up.
std::int32_t users = 0;

} // namespace

std::int32_t TCorlink::WinsockUsers() {
    return users;
}

void TCorlink::InitializeWinsock() {
    ReportStatus(rlTrace, "Initializing Winsock");
    try {
        if (++users == 1)
            win::WSAStartup(0x0101, &WinsockData);
        try {
            OpenSocket(win::IPPROTO_TCP, true);
        } catch (...) {
            // A socket that could not be opened gives back its count, so the failed component
            // holds no share.
            if (--users == 0)
                win::WSACleanup();
            throw;
        }
    } catch (...) {
        throw ESockError("Initializaton of windows sockets failed");
    }
    FWinsockStarted = true;
}

void TCorlink::ReleaseWinsock() {
    if (--users == 0)
        win::WSACleanup();
}

void TCorlink::OpenSocket(int Protocol, bool ResetOnClose) {
    const win::SOCKET socket = win::socket(win::AF_INET, win::SOCK_STREAM, Protocol);
    // INVALID_SOCKET is above 0xFFFF too, so a failed socket call also ends in ERangeError; only a
    // real handle is closed.
    if (socket > 0xFFFF) {
        if (socket != win::INVALID_SOCKET)
            win::closesocket(socket);
        throw ERangeError();
    }
    SocketHandle = static_cast<std::uint16_t>(socket);
    if (ResetOnClose) {
        // Closing then resets the connection at once and drops unsent data.
        const win::linger option{1, 0};
        win::setsockopt(SocketHandle, win::SOL_SOCKET, win::SO_LINGER,
                        reinterpret_cast<const char*>(&option), sizeof option);
        if (SocketHandle == 0xFFFF)
            CheckSocketError(win::WSAEWOULDBLOCK);
    }
    // WM_USER + 101 is the WM_SOCKET that HandleNotification switches on.
    win::WSAAsyncSelect(SocketHandle, NotifyWindow, win::WM_USER + 101,
                        win::FD_READ | win::FD_OOB | win::FD_ACCEPT | win::FD_CONNECT |
                            win::FD_CLOSE);
    Transport = std::make_unique<TSocketTransport>(SocketHandle);
    Input.Clear();
}

std::string TCorlink::CheckSocketError(int Tolerated) {
    RaiseSocketError(win::WSAGetLastError(), Tolerated);
    return {};
}

void TCorlink::RaiseSocketError(int ErrorNo, int Tolerated) {
    // LastErrorNo is set even when nothing is raised; the tolerated number and numbers up to 10000
    // are only recorded.
    LastErrorNo = ErrorNo;
    if (ErrorNo != Tolerated && ErrorNo > 10000)
        throw ESockError(LookupErrorText(static_cast<std::uint16_t>(ErrorNo)));
}

std::string TCorlink::LookupErrorText(std::uint16_t ErrorNo) {
    ReportStatus(rlTrace, "Looking Up Error Message");
    if (ErrorNo != 0)
        if (const char* text = WinsockErrorText(ErrorNo))
            return std::to_string(ErrorNo) + ":" + text;
    return "Unknown Error No. " + std::to_string(ErrorNo);
}
