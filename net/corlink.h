#pragma once
// TCorlink: the TCP client component. It works through asynchronous WinSock notifications that
// reach a hidden window of its own; every wait pumps the thread's messages (blocking until the
// next event, never spinning) until a notification, the time-out timer or a cancel ends it.
// GUI thread only.

#include "net/handler_retry.h"
#include "net/line_input.h"
#include "net/sock_errors.h"
#include "net/thread_timer.h"
#include "net/transport.h"
#include "platform/object.h"
#include "platform/winsock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

using TOnStatus = std::function<void(TObject* Sender, const std::string& Status)>;
using TOnHostResolved = std::function<void(TObject* Sender)>;

// The level of a status text. ReportLevel is a threshold: a text reaches OnStatus when its level
// is at most ReportLevel.
enum TReportLevel : std::int32_t {
    rlReplies = 1, // the server's replies and the POP3 component's progress texts
    rlSocket = 4,  // what the socket does: sending, closing, accepting
    rlTrace = 8,   // every step of every call
};

class TCorlink : public TObject {
public:
    // Starts WinSock for the first component and opens the first socket; raises
    // ESockError "Initializaton of windows sockets failed" when that fails.
    explicit TCorlink(TObject* AOwner);
    ~TCorlink() override;
    TCorlink(const TCorlink&) = delete;
    TCorlink& operator=(const TCorlink&) = delete;

    virtual win::SOCKET Accept();
    virtual void Connect();
    virtual void Disconnect();
    virtual std::string Transaction(const std::string& Command);
    virtual void Abort();

    void Cancel();
    void CheckConnection();
    void ResolveHost();
    void RequestCloseSocket();
    void HandleNotification(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
    void ReportStatus(TReportLevel Level, std::string_view Status) {
        if (Level <= ReportLevel)
            Report(Status);
    }

    void SendBuffer(const char* Buffer, std::uint16_t Length);
    void Write(const std::string& Text);
    void Writeln(const std::string& Text);
    std::string ReadLn();
    // ReadLn without the copy: the line stays valid until the next read of this connection.
    std::string_view ReadLnView();
    bool DataAvailable();
    void ClearInput();

    // Turns the open connection into a TLS session: drops whatever was received before, runs
    // the handshake under the time-out (status "TLS Handshake", level 8) and checks the
    // certificate. Any failure closes the connection without a word more and raises ETlsError,
    // ECertificateError when the certificate was refused, or EAbortError for a time-out or a
    // cancel.
    void StartTls();
    bool IsSecure() const;
    // Protocol version and cipher of the TLS session; empty without one.
    std::string SecurityDescription() const;

    std::string CheckSocketError(int Tolerated);
    std::string LookupErrorText(std::uint16_t ErrorNo);

    void TimerOn();
    void TimerOff();
    void TimerTriggered(TObject* Sender);

    // Published.
    std::string Host;
    std::int32_t Port = 0;
    std::int32_t TimeOut = 0;
    std::int32_t ReportLevel = 0;
    TNotifyEvent OnDisconnect;
    TNotifyEvent OnConnect;
    THandlerEvent OnInvalidHost;
    TOnHostResolved OnHostResolved;
    TOnStatus OnStatus;
    TNotifyEvent OnConnectionFailed;
    // Trusted instead of the system's CA store when set (a PEM file).
    std::string TrustedCAFile;
    // SHA-256 of the one certificate accepted from Host when set, whoever issued it.
    std::string PinnedCertificate;
    // Published by descendants.
    THandlerEvent OnConnectionRequired;
    TNotifyEvent OnPacketRecvd;
    std::int32_t BytesRecvd() const { return FBytesRecvd; }

    TObject* Owner;
    bool IsConnected() const { return Connected; }
    const std::string& GetLastStatus() const { return LastStatus; }
    const std::string& GetLastReply() const { return LastReply; }
    std::int16_t GetReplyNumber() const { return ReplyNumber; }
    std::int32_t GetLastErrorNo() const { return LastErrorNo; }
    std::uint16_t GetSocketHandle() const { return SocketHandle; }
    win::HWND GetNotifyWindow() const { return NotifyWindow; }
    const TThreadTimer* GetTimer() const { return Timer.get(); }
    // Live components that started WinSock.
    static std::int32_t WinsockUsers();

protected:
    // The destruction sequence: "Destroy", Abort, Cancel, then timer, window and socket go and
    // WinSock is released. A destructor cannot reach a descendant's Abort, so the most-derived
    // destructor calls this first; later calls do nothing.
    void DestroyComponent();

    void InitializeWinsock();

    std::unique_ptr<char[]> HostEntryBuffer;
    win::HWND NotifyWindow = 0;
    std::unique_ptr<TThreadTimer> Timer;
    std::uint16_t SocketHandle = 0xFFFF;
    win::sockaddr_in RemoteAddress{};
    bool Canceled = false;
    bool TimedOut = false;
    bool Succeeded = false;
    bool EventArrived = false;
    bool Connected = false;
    bool Destroying = false;
    std::int32_t LastErrorNo = 0;
    std::string LastStatus;
    std::string LastReply;
    std::int16_t ReplyNumber = 0;
    win::WSADATA WinsockData{};
    std::int32_t FBytesRecvd = 0;
    // What ReadLn and SendBuffer move bytes through; a secure session may replace it.
    std::unique_ptr<TTransport> Transport;
    TLineInput Input;

private:
    static win::LRESULT NotifyWindowProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam,
                                         win::LPARAM LParam);
    // A socket into SocketHandle, registered for notifications; raises ERangeError for a handle
    // that does not fit 16 bits.
    void OpenSocket(int Protocol, bool ResetOnClose);
    void Report(std::string_view Status);
    void ReleaseWinsock();
    void RenewSocket();
    void RaiseSocketError(int ErrorNo, int Tolerated);
    void SendBytes(const char* Buffer, std::size_t Length);
    void ArmTimer();
    // Milliseconds of TimeOut left since Start; -1 without a time-out.
    int RemainingTime(std::chrono::steady_clock::time_point Start) const;
    // Pumps the thread's messages, sleeping between events, until Done holds.
    template <class Done> void WaitUntil(Done done);
    // After a recv that found nothing, which re-armed the read notification: sleeps until the
    // next event of the thread (new data, the timer, any other message). No wait once cancelled.
    void WaitForRead();
    // A cancel or time-out that came during an operation ends it with EAbortError(Text); the
    // cancel is spent.
    void EndIfCanceled(const char* Text);

    bool FComponentDestroying = false;
    bool FTimerDue = false; // between TimerOn and TimerOff
    bool FWinsockStarted = false;
};
