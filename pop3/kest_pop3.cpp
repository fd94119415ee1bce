#include "pop3/kest_pop3.h"

#include "net/delimited_field.h"
#include "platform/runtime.h"

#include <exception>

TKestPOP3::TKestPOP3(TObject* AOwner)
    : TCorlink(AOwner)
    , UUProcessor(this)
    , FParser(*this, FCurrentMessage) {
    Port = 110;
}

// The socket part's destruction calls Abort, which must be this class's while it still exists.
TKestPOP3::~TKestPOP3() {
    DestroyComponent();
}

bool TKestPOP3::IsOkReply(std::string_view Reply) {
    return DelimitedField(Reply, ' ', 1).find("+OK") != std::string::npos;
}

// "-ERR" alone on its line keeps its line end in the first word, so it is no refusal.
bool TKestPOP3::IsErrReply(std::string_view Reply) {
    return DelimitedField(Reply, ' ', 1) == "-ERR";
}

void TKestPOP3::RaiseReply(const std::string& Reply) {
    if (Reply.empty())
        ServerHungUp("Connection closed by the server");
    throw Exception(Reply);
}

// The close notification would close this side too, but only once the caller has returned to
// the event loop; a Disconnect before that must not send QUIT to a peer that is gone.
void TKestPOP3::ServerHungUp(const char* Text) {
    if (Connected)
        TCorlink::Disconnect();
    throw Exception(Text);
}

void TKestPOP3::Fire(const TNotifyEvent& Event) {
    if (Event)
        Event(this);
}

void TKestPOP3::SetAttachFilePath(std::string Path) {
    if (!Path.empty() && Path.back() != '/')
        Path += '/';
    FAttachFilePath = std::move(Path);
}

void TKestPOP3::DecodeStarting(std::string& FileName) {
    if (OnDecodeStart)
        OnDecodeStart(FileName);
}

void TKestPOP3::LinePassedOn() {
    ++FBytesRecvd;
    Fire(OnPacketRecvd);
}

void TKestPOP3::Connect() {
    // Asked once, the handler may fill the values; the login then goes on with them as they are.
    THandlerRetry retry(OnAuthenticationNeeded);
    if ((Password.empty() || UserID.empty()) && !retry.Granted())
        throw Exception("Authentication failed");

    const bool wasBusy = FBusy;
    FBusy = true;
    FCapabilities = {};
    FCapabilitiesRead = false;
    bool loggedIn = false;
    // OnConnect runs on both ways out, after Busy is restored, and what it raises wins; so the
    // failure is held rather than left to a guard.
    std::exception_ptr failure;
    try {
        TCorlink::Connect();
        try {
            if (TLSMode != tmNever && Port == ImplicitTlsPort)
                StartTls();
            const std::string greeting = InStep([this] { return ReadLn(); });
            if (!IsOkReply(greeting))
                RaiseReply(greeting);
            if (TLSMode != tmNever && Port != ImplicitTlsPort)
                NegotiateStls();
            else if (TLSMode != tmNever || AuthMode == amAutomatic)
                FCapabilities = ReadCapabilities();
            Login(greeting);
            loggedIn = true;
            const std::string reply = Transaction("STAT");
            if (!IsOkReply(reply))
                RaiseReply(reply);
            try {
                FMessageCount = StrToInt(DelimitedField(reply, ' ', 2));
            } catch (const EConvertError&) {
                FMessageCount = 0;
            }
        } catch (...) {
            Disconnect(); // QUIT while the connection stands; its own failure wins
            throw;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    FBusy = wasBusy;
    if (loggedIn)
        Fire(OnConnect);
    if (failure)
        std::rethrow_exception(failure);
}

void TKestPOP3::Disconnect() {
    if (!Connected)
        return;
    std::string reply;
    try {
        reply = Transaction("QUIT");
    } catch (...) {
        // A wait that was aborted has closed the connection already.
        if (Connected)
            TCorlink::Disconnect();
        throw;
    }
    if (Connected)
        TCorlink::Disconnect();
    if (!IsOkReply(reply))
        RaiseReply(reply);
}

std::string TKestPOP3::Transaction(const std::string& Command) {
    return InStep([&] { return TCorlink::Transaction(Command); });
}

void TKestPOP3::Abort() {
    Cancel();
    if (Connected) {
        TCorlink::Disconnect();
        ClearInput();
    }
}

void TKestPOP3::MarkDeleted(std::int32_t MessageNo) {
    const bool ran = Exclusively([&] {
        CheckConnection();
        const std::string reply = Transaction("DELE " + std::to_string(MessageNo));
        // No reply at all is no mark either: neither success nor the server's refusal.
        if (reply.empty())
            RaiseReply(reply);
        if (IsErrReply(reply)) {
            Fire(OnFailure);
            RaiseReply(reply);
        }
    });
    if (ran)
        Fire(OnSuccess);
}

void TKestPOP3::ResetMarks() {
    CheckConnection();
    Transaction("RSET");
    Fire(OnReset);
}
