#include "net/corlink.h"

#include "net/hidden_window.h"
#include "net/socket_transport.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr win::UINT WM_SOCKET = win::WM_USER + 101;
constexpr win::UINT WM_HOSTLOOKUP = win::WM_USER + 102;
constexpr long kSocketEvents =
    win::FD_READ | win::FD_OOB | win::FD_ACCEPT | win::FD_CONNECT | win::FD_CLOSE;
constexpr std::uint16_t kNoSocket = 0xFFFF;

} // namespace

TCorlink::TCorlink(TObject* AOwner)
    : Owner(AOwner) {
    ReportStatus(rlTrace, "Create");
    static win::WNDCLASS notifyClass{.lpfnWndProc = NotifyWindowProc,
                                     .cbWndExtra = sizeof(win::LONG_PTR),
                                     .lpszClassName = "CorlWindowClass"};
    NotifyWindow = CreateHiddenWindow(notifyClass, this);
    HostEntryBuffer.reset(new char[win::MAXGETHOSTSTRUCT]);
    Timer = std::make_unique<TThreadTimer>(this);
    Timer->SetEnabled(false);
    Timer->SetOnTimer([this](TObject* Sender) { TimerTriggered(Sender); });
    try {
        InitializeWinsock();
    } catch (...) {
        // No destructor runs for a component that was never constructed.
        win::DestroyWindow(NotifyWindow);
        throw;
    }
}

TCorlink::~TCorlink() {
    DestroyComponent();
}

void TCorlink::DestroyComponent() {
    if (FComponentDestroying)
        return;
    FComponentDestroying = true;
    // Each step runs even if one before it failed: nothing may outlive the component.
    try {
        ReportStatus(rlTrace, "Destroy");
        Abort();
        Cancel();
    } catch (...) {
    }
    Timer.reset();
    // The window goes before the lookup buffer, so no late lookup result can be written there.
    win::DestroyWindow(NotifyWindow);
    NotifyWindow = 0;
    HostEntryBuffer.reset();
    Destroying = true;
    try {
        RequestCloseSocket();
    } catch (...) {
    }
    if (SocketHandle != kNoSocket)
        win::closesocket(SocketHandle);
    SocketHandle = kNoSocket;
    Transport.reset();
    if (FWinsockStarted) {
        FWinsockStarted = false;
        ReleaseWinsock();
    }
}

void TCorlink::Report(std::string_view Status) {
    LastStatus = Status;
    if (FComponentDestroying || !OnStatus)
        return;
    try {
        OnStatus(this, LastStatus);
    } catch (...) {
        // A status display must not disturb the operation that reported.
    }
}

void TCorlink::ResolveHost() {
    ReportStatus(rlTrace, "Resolve Host");
    RemoteAddress.sin_addr.s_addr = win::inet_addr(Host.c_str());
    if (RemoteAddress.sin_addr.s_addr != win::INADDR_NONE)
        return;
    RemoteAddress.sin_addr.s_addr = 0;
    TimerOn();
    EventArrived = false;
    // The request is not kept: a lookup is never cancelled, and a late answer is harmless.
    win::WSAAsyncGetHostByName(NotifyWindow, WM_HOSTLOOKUP, Host.c_str(), HostEntryBuffer.get(),
                               win::MAXGETHOSTSTRUCT);
    WaitUntil([this] { return EventArrived || TimedOut || Canceled; });
    TimerOff();
    if (TimedOut)
        throw ESockError("Host Lookup Timed Out");
    if (Canceled)
        throw ESockError("Host Lookup Canceled");
    if (!Succeeded)
        throw ESockError("Host Lookup Failed");
    const auto* entry = reinterpret_cast<const win::hostent*>(HostEntryBuffer.get());
    std::memcpy(&RemoteAddress.sin_addr.s_addr, entry->h_addr_list[0], 4);
    if (OnHostResolved)
        OnHostResolved(this);
}

void TCorlink::Connect() {
    ReportStatus(rlTrace, "Connecting");
    Canceled = false;
    if (Connected)
        throw ESockError("Already connected");
    THandlerRetry retry(OnInvalidHost);
    for (;;) {
        try {
            ResolveHost();
        } catch (const ESockError&) {
            // A lookup that failed leaves no address, which the handler may mend; one that was
            // timed out or cancelled ends the connect.
            if (TimedOut || Canceled)
                throw;
        }
        if (RemoteAddress.sin_addr.s_addr != 0)
            break;
        if (!retry.Granted())
            throw ESockError("Null Remote Address");
    }
    RemoteAddress.sin_family = win::AF_INET;
    RemoteAddress.sin_port = win::htons(static_cast<win::u_short>(Port & 0xFFFF));
    EventArrived = false;
    Succeeded = true;
    try {
        if (win::connect(SocketHandle, reinterpret_cast<const win::sockaddr*>(&RemoteAddress),
                         sizeof RemoteAddress) == win::SOCKET_ERROR)
            CheckSocketError(win::WSAEWOULDBLOCK);
        TimerOn();
        WaitUntil([this] { return Connected || TimedOut || Canceled || !Succeeded; });
        TimerOff();
    } catch (...) {
        RenewSocket();
        throw;
    }
    if (!TimedOut && !Canceled && Succeeded)
        return;
    RenewSocket();
    if (OnConnectionFailed)
        OnConnectionFailed(this);
    if (TimedOut)
        throw ESockError("Connection Timed out");
    if (Canceled)
        throw ESockError("Connection Canceled");
    throw ESockError("Connection Failed");
}

void TCorlink::Disconnect() {
    ReportStatus(rlTrace, "Disconnecting");
    RequestCloseSocket();
}

void TCorlink::RequestCloseSocket() {
    ReportStatus(rlSocket, "Request Close Socket");
    Connected = false;
    if (SocketHandle == kNoSocket)
        return;
    if (win::closesocket(SocketHandle) == win::SOCKET_ERROR) {
        CheckSocketError(win::WSAEWOULDBLOCK);
        return;
    }
    SocketHandle = kNoSocket;
    // Until a fresh socket exists, reads and writes fail as on a socket that is not there.
    Transport = std::make_unique<TSocketTransport>(win::INVALID_SOCKET);
    Input.Clear();
    if (OnDisconnect && !FComponentDestroying)
        OnDisconnect(this);
    if (!Destroying)
        OpenSocket(0, false);
}

// A socket whose connect did not complete is still connecting, or has failed: asked to connect
// again it answers "Operation already in progress" until the kernel gives up on it, minutes
// later. So it is closed and a fresh one takes its place, as after a closed connection; none
// stood, so no OnDisconnect. Should no fresh socket be had, the next connect says so; the
// failure at hand is the one to report.
void TCorlink::RenewSocket() {
    if (SocketHandle != kNoSocket)
        win::closesocket(SocketHandle);
    SocketHandle = kNoSocket;
    Connected = false;
    Transport = std::make_unique<TSocketTransport>(win::INVALID_SOCKET);
    Input.Clear();
    try {
        OpenSocket(0, false);
    } catch (...) {
    }
}

void TCorlink::Cancel() {
    ReportStatus(rlTrace, "Canceling");
    Canceled = true;
}

void TCorlink::Abort() {
    ReportStatus(rlTrace, "Abort");
    Cancel();
}

void TCorlink::CheckConnection() {
    ReportStatus(rlTrace, "Checking Connection");
    THandlerRetry retry(OnConnectionRequired);
    while (!Connected)
        if (!retry.Granted())
            throw Exception("Not Connected");
}

win::SOCKET TCorlink::Accept() {
    ReportStatus(rlSocket, "Accepting");
    WaitUntil([this] { return EventArrived || Canceled; });
    if (Canceled)
        throw ESockError("Accepting Canceled");
    if (!Succeeded)
        throw ESockError("Error creating Data Connection");
    win::sockaddr_in peer{};
    int length = sizeof peer;
    const win::SOCKET accepted =
        win::accept(SocketHandle, reinterpret_cast<win::sockaddr*>(&peer), &length);
    if (accepted == win::INVALID_SOCKET)
        CheckSocketError(win::WSAEWOULDBLOCK);
    win::WSAAsyncSelect(accepted, NotifyWindow, WM_SOCKET, kSocketEvents);
    RemoteAddress = peer;
    return accepted;
}

win::LRESULT TCorlink::NotifyWindowProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam,
                                        win::LPARAM LParam) {
    auto* component = static_cast<TCorlink*>(BoundObject(Window));
    if (!component || Msg < WM_SOCKET)
        return win::DefWindowProc(Window, Msg, WParam, LParam);
    component->HandleNotification(Msg, WParam, LParam);
    return 0;
}

void TCorlink::HandleNotification(win::UINT Msg, win::WPARAM, win::LPARAM LParam) {
    try {
        Succeeded = win::WSAGETSELECTERROR(LParam) == 0;
        if (Msg == WM_SOCKET) {
            switch (win::WSAGETSELECTEVENT(LParam)) {
            case win::FD_CONNECT:
                if (Succeeded) {
                    Connected = true;
                    if (OnConnect)
                        OnConnect(this);
                }
                break;
            case win::FD_CLOSE:
                // Unread data keeps the connection until it has been read.
                if (!DataAvailable())
                    RequestCloseSocket();
                break;
            case win::FD_ACCEPT:
                Connected = true;
                break;
            default:
                break;
            }
        } else if (Msg == WM_HOSTLOOKUP) {
            EventArrived = true;
        }
    } catch (...) {
        // Nothing may cross the event loop that delivered the notification.
    }
}

template <class Done> void TCorlink::WaitUntil(Done done) {
    ArmTimer();
    while (!done())
        win::WaitMessage();
}

void TCorlink::WaitForRead() {
    if (Canceled)
        return;
    ArmTimer();
    win::WaitMessage();
}

void TCorlink::EndIfCanceled(const char* Text) {
    if (!Canceled)
        return;
    Canceled = false;
    throw EAbortError(Text);
}

void TCorlink::TimerOn() {
    ReportStatus(rlTrace, "Timer On");
    TimedOut = false;
    if (TimeOut < 0)
        throw ERangeError();
    FTimerDue = true;
}

// Only a wait can deliver the timer, so it is armed when the operation first waits; an
// operation that finds its data at hand never touches the system's timers.
void TCorlink::ArmTimer() {
    if (!FTimerDue || Timer->Enabled())
        return;
    Timer->SetInterval(static_cast<std::uint32_t>(TimeOut));
    Timer->SetEnabled(true);
}

void TCorlink::TimerOff() {
    ReportStatus(rlTrace, "Timer Off");
    FTimerDue = false;
    Timer->SetEnabled(false);
}

void TCorlink::TimerTriggered(TObject*) {
    ReportStatus(rlTrace, "Timer Triggered");
    TimerOff();
    TimedOut = true;
    EventArrived = true;
    Abort();
}

int TCorlink::RemainingTime(std::chrono::steady_clock::time_point Start) const {
    if (TimeOut == 0)
        return -1;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - Start)
                           .count();
    return static_cast<int>(std::max<std::int64_t>(TimeOut - spent, 0));
}
