#pragma once
// A TLS client session between the line reader and writer and the socket transport below it.
// It never blocks: the handshake, Read and Write report would-block (WSAEWOULDBLOCK) and the
// component's own waits drive them, so the socket keeps its notifications, time-out and cancel.

#include "net/transport.h"

#include <memory>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

struct TSslFree {
    void operator()(ssl_st* Session) const;
    void operator()(ssl_ctx_st* Context) const;
};

class TTlsTransport : public TTransport {
public:
    enum class TStep { Done, WantRead, WantWrite };

    // Host is checked against the certificate (a name, or a dotted address) and sent as the
    // server name. Without CAFile the system's CA store is trusted, else only that file.
    TTlsTransport(std::unique_ptr<TTransport> Inner, const std::string& Host,
                  const std::string& CAFile);
    ~TTlsTransport() override;
    TTlsTransport(const TTlsTransport&) = delete;
    TTlsTransport& operator=(const TTlsTransport&) = delete;

    // One step of the handshake; raises ETlsError when it fails.
    TStep Handshake();
    // After the handshake: with a pinned fingerprint only that certificate passes, else the
    // chain and the host name must verify. Raises ECertificateError.
    void Verify(const std::string& Host, const std::string& PinnedFingerprint) const;
    // "TLSv1.3 TLS_AES_256_GCM_SHA384".
    std::string Description() const;
    // SHA-256 of the server's certificate, as ECertificateError gives it; empty without one.
    std::string PeerFingerprint() const;

    // Raise ETlsError on a broken session; a peer that closes reads as 0.
    int Read(char* Buffer, int Size) override;
    int Write(const char* Buffer, int Size) override;
    bool Pending() override;
    bool WaitWritable(int Milliseconds) override;
    int LastError() const override { return FLastError; }

private:
    friend struct TTlsBio;
    // -1 with LastError set for would-block and socket errors, 0 for a closed peer; raises
    // for a protocol failure. `What` names the operation in the message.
    int Failure(int Result, const char* What);

    // Declared in this order so that the session goes first and the socket transport last.
    std::unique_ptr<TTransport> FInner;
    std::unique_ptr<ssl_ctx_st, TSslFree> FContext;
    std::unique_ptr<ssl_st, TSslFree> FSession;
    int FLastError = 0;
    int FInnerError = 0; // the socket's error behind the last failed transfer
};

// Normalises a fingerprint for comparison: hex digits only, upper case.
std::string FingerprintDigits(const std::string& Fingerprint);
