#pragma once
// TKestPOP3: the POP3 client component. On top of the socket component it logs in with USER
// and PASS, learns the message count with STAT, marks with DELE, withdraws marks with RSET,
// ends with QUIT, and fetches a message's summary (TOP, LIST) or the whole message (RETR).
// The batch operations list every message and mark many at once, pipelined (RFC 2449) when the
// server offers it.
// Every operation blocks the caller while the socket layer pumps the thread's messages; Busy
// keeps the fetch and mark operations from starting inside one another.

#include "mime/kest_ext_str.h"
#include "mime/kest_uu_processor.h"
#include "mime/mail_message.h"
#include "mime/message_parser.h"
#include "mime/summary.h"
#include "net/corlink.h"
#include "platform/scope_exit.h"
#include "pop3/auth_mechanism.h"
#include "pop3/capabilities.h"
#include "pop3/message_batch.h"
#include "pop3/sasl_scram.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// BytesRead: bytes of the response's lines read so far, as received (line ends and the dots of
// byte-stuffing included, the closing "." line not), comparable to the size LIST gives.
// When the login goes over TLS. The numbers are those the window stores as its "tls" setting.
enum TTlsMode : std::int32_t {
    tmNever = 0,       // no TLS at all; no CAPA at the login either, unless AuthMode asks
    tmWhenOffered = 1, // TLS on ImplicitTlsPort and wherever the server offers STLS
    tmRequired = 2,    // as tmWhenOffered; a server that offers no STLS ends the login before USER
};

// A server that offered TLS before offers none now, or refuses STLS: whoever is between may have
// stripped it to read the password (RFC 2595, section 2.2). The login ends before USER.
class ETlsWithdrawn : public Exception {
public:
    ETlsWithdrawn()
        : Exception("The server no longer offers the TLS it offered before") {}
};

using TRetrieveProgressEvent = std::function<void(TObject* Sender, std::int64_t BytesRead)>;
// A text part of a retrieved message to be shown: its bytes with the transfer encoding undone,
// its charset parameter as written (may be empty) and whether it is HTML; gives UTF-8 text.
using TTextForDisplayEvent = std::function<std::string(TObject* Sender, std::string_view Bytes,
                                                       const std::string& Charset, bool Html)>;

class TKestPOP3 : public TCorlink, private TMessageParserHost {
public:
    struct TScan; // one line of LIST, with its UIDL id
    explicit TKestPOP3(TObject* AOwner);
    ~TKestPOP3() override;

    // Greeting, login, STAT; unless TLSMode is tmNever, CAPA after the greeting, and TLS
    // first on ImplicitTlsPort, else STLS when the server offers it (RFC 2595) and CAPA again
    // inside it. With AuthMode amAutomatic CAPA is sent in every TLS mode, since it names the SASL
    // mechanisms, and the login takes the strongest mechanism (see StrongestMechanism); else it
    // is USER and PASS. Fires OnConnect once the login was accepted, also when STAT then fails.
    // Any failure after the connection stood sends QUIT and closes it.
    void Connect() override;
    // QUIT, then the connection closes whatever the reply; a refusal is raised afterwards.
    // Nothing at all happens without a connection.
    void Disconnect() override;
    // Cancels the wait under way and drops a live connection without QUIT.
    void Abort() override;
    // The command and its reply line; a reply too long to be read whole drops the connection
    // (see InStep).
    std::string Transaction(const std::string& Command) override;

    void MarkDeleted(std::int32_t MessageNo);
    void ResetMarks();
    void FetchSummary(std::int32_t MessageNo);
    void FetchMessage(std::int32_t MessageNo);

    // Lists every message: LIST, then UIDL when offered and TOP n 0 for each listed message,
    // firing OnListedMessage and OnBatchProgress as each summary arrives. A refused TOP is handed
    // on with its refusal and the list goes on. Raises EBatchBroken when the batch cannot end,
    // and for what a handler raises, since replies are still under way.
    void FetchSummaries();
    // DELE for each number, in the order given; a refusal leaves that message unmarked and the
    // others go on. Fires OnMarkResult and OnBatchProgress per reply, returns every outcome.
    // Raises EBatchBroken when the batch cannot end.
    std::vector<TMarkResult> MarkDeletedBatch(const std::vector<std::int32_t>& MessageNos);

    static bool IsOkReply(std::string_view Reply);
    static bool IsErrReply(std::string_view Reply);

    // The port of POP3 over TLS from the first byte (RFC 8314).
    std::int32_t ImplicitTlsPort = 995;
    TTlsMode TLSMode = tmNever;
    // USER and PASS alone, as the component always did, unless asked for more.
    TAuthMode AuthMode = amUserPass;
    // This host offered TLS at an earlier login: with tmWhenOffered, a server that offers no STLS
    // now, or refuses it, ends the login before USER (ETlsWithdrawn).
    bool TlsExpected = false;

    // Published.
    std::string UserID;
    bool Parse = false;
    std::string Password;
    bool DeleteOnRead = false;
    const std::string& AttachFilePath() const { return FAttachFilePath; }
    // A path that does not end in "/" gets one; an empty path stays empty (the current folder).
    void SetAttachFilePath(std::string Path);
    TNotifyEvent OnConnect; // the login succeeded (hides the socket-level event)
    THandlerEvent OnAuthenticationNeeded;
    THandlerEvent OnAuthenticationFailed;
    TNotifyEvent OnReset;
    TListEvent OnList; // no operation fires it
    TNotifyEvent OnRetrieveStart;
    TNotifyEvent OnRetrieveEnd;
    TNotifyEvent OnSuccess;
    TNotifyEvent OnFailure;
    TVarFileNameEvent OnDecodeStart;
    TNotifyEvent OnDecodeEnd; // no operation fires it
    // While FetchMessage reads RETR's response: at most once per ProgressInterval, and once more
    // when the response is complete. BytesRecvd counts lines handed on, not bytes, so a window
    // that shows progress against the size needs this.
    TRetrieveProgressEvent OnRetrieveProgress;
    static constexpr std::chrono::milliseconds ProgressInterval{100};
    std::int32_t BytesTotal() const { return 0; }
    TListedMessageEvent OnListedMessage;
    TMarkResultEvent OnMarkResult;
    TBatchProgressEvent OnBatchProgress;
    // When assigned, FetchMessage shows text parts through it and CurrentMessage's Body is UTF-8
    // (the lines about extracted files too); otherwise Body holds the bytes as received.
    TTextForDisplayEvent OnTextForDisplay;

    std::int32_t MessageCount() const { return FMessageCount; }
    const TSummary& Summary() const { return FSummary; }
    const TMailMessage& CurrentMessage() const { return FCurrentMessage; }
    bool Busy() const { return FBusy; }
    // What the server's CAPA said at the login (inside TLS when it came to that), or at the first
    // batch when the login sent none; nothing before either, or from a server without CAPA.
    const TCapabilities& Capabilities() const { return FCapabilities; }
    // The mechanism of the last login.
    TAuthMechanism AuthMechanism() const { return FAuthMechanism; }

    TKestUUProcessor UUProcessor;

protected:
    // The client's random part of a SCRAM nonce, fresh for every exchange.
    virtual std::string ScramNonce() const { return TScramSha256::ClientNonce(); }

private:
    // One attempt, then one more when OnAuthenticationFailed grants it. A server that cannot
    // prove it knows the password (SCRAM) or sends a challenge that cannot be answered gets no
    // second attempt.
    void Login(const std::string& Greeting);
    // One attempt with FAuthMechanism: whether the server accepted it.
    bool Authenticate(const std::string& ApopStamp);
    bool AuthenticateCramMd5();
    bool AuthenticateScram();
    // AUTH with the mechanism's first message: the server's reply to it.
    std::string StartExchange(const std::string& Mechanism, const std::string& Initial);
    // Ends a SASL exchange the client cannot go on with ("*", RFC 5034) and raises the
    // authentication failure.
    [[noreturn]] void AbandonExchange();
    // CAPA, then STLS and the handshake when offered, then CAPA again (its answer before the
    // handshake may have been forged).
    void NegotiateStls();
    // Sends CAPA and reads the whole list.
    TCapabilities ReadCapabilities();
    // CAPA in the transaction state (RFC 2449 allows it) when the login sent none: a batch
    // pipelines only when the server says it may.
    void EnsureCapabilities();
    // Sends Count commands in order and reads their replies in the same order: Answer(i) reads
    // the whole reply to CommandOf(i). Pipelined within a bounded window when the server offers
    // it, else one command per reply. Every reply must fit a command.
    void Pipeline(std::size_t Count, const std::function<std::string(std::size_t)>& CommandOf,
                  const std::function<void(std::size_t)>& Answer);
    // A batch's status line: "+OK" or "-ERR" first, anything else is a fault.
    std::string ReadBatchStatus();
    // Reads a multi-line response's lines after "+OK" into Take, at most MaxLines of them.
    void ReadListLines(std::size_t MaxLines, const std::function<void(std::string_view)>& Take);
    // LIST's answer into Scans, or the server's refusal of it.
    std::string ReadScanListing(std::vector<TScan>& Scans);
    // The reply to TOP n 0 for the message of Scan, refused or not.
    TListedMessage ReadListedMessage(const TScan& Scan);
    // Drops the connection without QUIT and raises EBatchBroken.
    [[noreturn]] void BreakBatch(const std::string& Text, std::vector<std::int32_t> Unknown);
    // The next line of a multi-line response as the message holds it, or nothing at its end;
    // it stays valid until the next read.
    std::optional<std::string_view> ReadResponseLine();
    // Runs a read of the server's lines. A line too long for the line input leaves its rest to
    // be read as the next reply: the client is out of step with the server, and nothing it reads
    // from there on can be trusted. The connection drops without QUIT, so no mark of this login
    // is carried out, and the failure goes on to the caller.
    template <class Read> auto InStep(Read read) {
        try {
            return read();
        } catch (const ELineTooLong&) {
            Abort();
            throw;
        }
    }
    // A reply that refuses raises itself; an empty one means the server hung up.
    [[noreturn]] void RaiseReply(const std::string& Reply);
    // Closes this side of a connection the server has closed, then raises Text.
    [[noreturn]] void ServerHungUp(const char* Text);
    void Fire(const TNotifyEvent& Event);
    // Runs one of the operations that Busy keeps apart: nothing at all while another is under
    // way, and Busy cleared on every way out. Returns whether it ran.
    template <class Operation> bool Exclusively(Operation operation) {
        if (FBusy)
            return false;
        FBusy = true;
        const TScopeExit notBusy([this] { FBusy = false; });
        operation();
        return true;
    }

    // What the message parser needs of the component.
    std::string AttachFolder() const override { return FAttachFilePath; }
    bool ParseSinglePart() const override { return Parse; }
    TKestUUProcessor& Coder() override { return UUProcessor; }
    // The parser's progress texts are at the level of the component's own (rlReplies).
    void Report(int Level, const std::string& Text) override {
        ReportStatus(static_cast<TReportLevel>(Level), Text);
    }
    void DecodeStarting(std::string& FileName) override;
    void ClearLineCount() override { FBytesRecvd = 0; }
    void LinePassedOn() override;
    bool DecodesText() const override { return bool(OnTextForDisplay); }
    std::string TextForDisplay(std::string_view Bytes, const std::string& Charset,
                               bool Html) override {
        return OnTextForDisplay(this, Bytes, Charset, Html);
    }

    std::string FAttachFilePath;
    TSummary FSummary;
    TMailMessage FCurrentMessage;
    TMessageParser FParser;
    bool FBusy = false;
    std::int32_t FMessageCount = 0;
    TCapabilities FCapabilities;
    bool FCapabilitiesRead = false; // CAPA was asked in this session
    TAuthMechanism FAuthMechanism = TAuthMechanism::UserPass;
    // Bytes of the current multi-line response read so far, as received.
    std::int64_t FResponseBytes = 0;
};
