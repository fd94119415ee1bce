/*
 * Implements a non-blocking TLS client over another TTransport with OpenSSL. The constructor
 * builds the context and session and attaches TTlsBio, which passes raw records to the inner
 * transport and turns its would-block into retry flags. Call Handshake until Done, then Verify,
 * then Read and Write. Failure maps OpenSSL's outcome back to recv and send results.
 */
#include "net/tls_transport.h"

// The WinSock numbers first: winsock.h must come before any POSIX socket header.
#include "platform/winsock.h"

#include "net/error_table.h"
#include "net/tls_errors.h"

#include <cctype>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

void TSslFree::operator()(ssl_st* Session) const {
    SSL_free(Session);
}

void TSslFree::operator()(ssl_ctx_st* Context) const {
    SSL_CTX_free(Context);
}

// OpenSSL reads and writes the raw records through the transport below, not through the
// descriptor: the socket's read notification is re-armed only by the transport's own recv.
struct TTlsBio {
    static BIO_METHOD* Method() {
        // Built once on first use and kept for the process, so every session shares one method
        // table.
        static BIO_METHOD* const method = [] {
            BIO_METHOD* m =
                BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "pelmora transport");
            BIO_meth_set_read(m, Read);
            BIO_meth_set_write(m, Write);
            BIO_meth_set_ctrl(m, Control);
            return m;
        }();
        return method;
    }

    static TTlsTransport& Owner(BIO* Bio) {
        return *static_cast<TTlsTransport*>(BIO_get_data(Bio));
    }

    static int Read(BIO* Bio, char* Buffer, int Size) {
        TTlsTransport& self = Owner(Bio);
        // Cleared on each call so that only this call's would-block sets a retry flag.
        BIO_clear_retry_flags(Bio);
        const int count = self.FInner->Read(Buffer, Size);
        // OpenSSL reports a socket failure only as SSL_ERROR_SYSCALL, so the WinSock number is
        // kept here for Failure and Handshake.
        self.FInnerError = count < 0 ? self.FInner->LastError() : 0;
        // Only would-block becomes a retry; any other error leaves no flag, so OpenSSL treats it
        // as a failed transfer.
        if (count < 0 && self.FInnerError == win::WSAEWOULDBLOCK)
            BIO_set_retry_read(Bio);
        return count;
    }

    static int Write(BIO* Bio, const char* Buffer, int Size) {
        TTlsTransport& self = Owner(Bio);
        BIO_clear_retry_flags(Bio);
        const int count = self.FInner->Write(Buffer, Size);
        self.FInnerError = count < 0 ? self.FInner->LastError() : 0;
        if (count < 0 && self.FInnerError == win::WSAEWOULDBLOCK)
            BIO_set_retry_write(Bio);
        return count;
    }

    // Nothing is buffered here, so a flush has nothing to do; nothing else is supported.
    static long Control(BIO*, int Command, long, void*) { return Command == BIO_CTRL_FLUSH; }
};

namespace {

std::string OpenSslReason() {
    // Handshake, Read and Write clear the queue first, so there it belongs to their failure; an
    // empty queue gives "protocol error".
    const unsigned long code = ERR_peek_last_error();
    const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
    return reason ? reason : "protocol error";
}

std::string SocketErrorText(int ErrorNo) {
    const char* text = WinsockErrorText(ErrorNo);
    return std::to_string(ErrorNo) + ":" + (text ? text : "Unknown Error");
}

// The reasons a user can act on get plain words; the rest keep OpenSSL's.
std::string VerifyFailureReason(long Result, const std::string& Host) {
    switch (Result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "not yet valid";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "name mismatch: not issued for " + Host;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "unknown issuer: self-signed";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "unknown issuer";
    default:
        return X509_verify_cert_error_string(Result);
    }
}

std::string Sha256Fingerprint(X509* Certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(Certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    // Two hex digits per byte, joined by colons. Bytes 0x0A 0xFF give "0A:FF", and a 32-byte
    // SHA-256 digest gives 95 characters.
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0)
            text += ':';
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

} // namespace

std::string FingerprintDigits(const std::string& Fingerprint) {
    std::string digits;
    // Keeps only hex digits, so "ab:cd" and "AB CD" both give "ABCD".
    for (const unsigned char c : Fingerprint)
        if (std::isxdigit(c))
            digits += static_cast<char>(std::toupper(c));
    return digits;
}

TTlsTransport::TTlsTransport(std::unique_ptr<TTransport> Inner, const std::string& Host,
                             const std::string& CAFile)
    : FInner(std::move(Inner))
    , FContext(SSL_CTX_new(TLS_client_method())) {
    // A throw from here on destroys the members already built, so the inner transport and any
    // context are released.
    if (!FContext)
        throw ETlsError("TLS unavailable: " + OpenSslReason());
    // RFC 8996: nothing older than TLS 1.2. A server that closes without close_notify has
    // closed; POP3's own terminating line tells a cut response from a whole one.
    SSL_CTX_set_min_proto_version(FContext.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(FContext.get(), SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Both calls return 1 on success, which is the only value the test below accepts.
    const int trusted =
        CAFile.empty() ? SSL_CTX_set_default_verify_paths(FContext.get())
                       : SSL_CTX_load_verify_locations(FContext.get(), CAFile.c_str(), nullptr);
    if (trusted != 1)
        throw ETlsError("Cannot read the trusted certificates: " + OpenSslReason());
    // The handshake never stops for the certificate: Verify judges it afterwards, so that a
    // refusal can name the certificate it refused.
    SSL_CTX_set_verify(FContext.get(), SSL_VERIFY_NONE, nullptr);
    // Several records per recv rather than a header and a body each: a large message arrives
    // in as few system calls as in the clear.
    SSL_CTX_set_read_ahead(FContext.get(), 1);
    SSL_CTX_set_default_read_buffer_len(FContext.get(), 128 * 1024);

    FSession.reset(SSL_new(FContext.get()));
    if (!FSession)
        throw ETlsError("TLS unavailable: " + OpenSslReason());
    SSL* session = FSession.get();
    // Partial writes let Write return less than Size, as send does. A moving buffer lets a
    // would-block write be retried from another address.
    SSL_set_mode(session, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A wildcard may only be a whole leftmost label: *.b.c matches a.b.c, while a*.b.c matches
    // nothing.
    SSL_set_hostflags(session, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // RFC 6125: an address is matched against the certificate's addresses, a name against its
    // names; only a name is sent as the server name (RFC 6066).
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), Host.c_str()) != 1) {
        SSL_set1_host(session, Host.c_str());
        SSL_set_tlsext_host_name(session, Host.c_str());
    }
    // One BIO serves both directions. SSL_set_bio takes ownership of it, and its data points back
    // at this object for TTlsBio::Owner.
    BIO* bio = BIO_new(TTlsBio::Method());
    if (!bio)
        throw ETlsError("TLS unavailable: " + OpenSslReason());
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(session, bio, bio);
    SSL_set_connect_state(session);
}

TTlsTransport::~TTlsTransport() = default;

TTlsTransport::TStep TTlsTransport::Handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(FSession.get());
    if (result == 1)
        return TStep::Done;
    // The wants come from TTlsBio's retry flags: the caller waits on the socket and calls
    // Handshake again.
    switch (SSL_get_error(FSession.get(), result)) {
    case SSL_ERROR_WANT_READ:
        return TStep::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return TStep::WantWrite;
    // A socket error or a bare close; FInnerError, set by the BIO, tells which of the two it was.
    case SSL_ERROR_SYSCALL:
    case SSL_ERROR_ZERO_RETURN:
        throw ETlsError("TLS handshake failed: " + (FInnerError != 0
                                                        ? SocketErrorText(FInnerError)
                                                        : std::string("connection closed")));
    default:
        throw ETlsError("TLS handshake failed: " + OpenSslReason());
    }
}

void TTlsTransport::Verify(const std::string& Host, const std::string& PinnedFingerprint) const {
    X509* certificate = SSL_get0_peer_certificate(FSession.get());
    if (!certificate)
        throw ECertificateError(Host, "no certificate", "");
    const std::string fingerprint = Sha256Fingerprint(certificate);
    // A pin replaces the chain and name checks. Digits are compared, so case and separators in the
    // pin do not matter.
    if (!PinnedFingerprint.empty()) {
        if (FingerprintDigits(PinnedFingerprint) == FingerprintDigits(fingerprint))
            return;
        throw ECertificateError(Host, "not the certificate trusted for " + Host, fingerprint);
    }
    // OpenSSL records the chain and host check even with verification set to none, so the result
    // is readable here.
    const long result = SSL_get_verify_result(FSession.get());
    if (result != X509_V_OK)
        throw ECertificateError(Host, VerifyFailureReason(result, Host), fingerprint);
}

std::string TTlsTransport::Description() const {
    return std::string(SSL_get_version(FSession.get())) + " " + SSL_get_cipher_name(FSession.get());
}

std::string TTlsTransport::PeerFingerprint() const {
    X509* certificate = SSL_get0_peer_certificate(FSession.get());
    return certificate ? Sha256Fingerprint(certificate) : std::string();
}

int TTlsTransport::Failure(int Result, const char* What) {
    switch (SSL_get_error(FSession.get(), Result)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        // Both wants become WSAEWOULDBLOCK, so the callers' waits treat them as they treat the
        // plain socket.
        FLastError = win::WSAEWOULDBLOCK;
        return -1;
    case SSL_ERROR_ZERO_RETURN:
        FLastError = 0;
        return 0;
    case SSL_ERROR_SYSCALL:
        // A socket error from the BIO gives -1 with its number; without one the session has ended,
        // which reads as 0.
        FLastError = FInnerError;
        return FInnerError != 0 ? -1 : 0;
    default:
        throw ETlsError(std::string("TLS ") + What + " failed: " + OpenSslReason());
    }
}

int TTlsTransport::Read(char* Buffer, int Size) {
    ERR_clear_error();
    std::size_t count = 0;
    if (SSL_read_ex(FSession.get(), Buffer, static_cast<std::size_t>(Size), &count) == 1) {
        FLastError = 0;
        return static_cast<int>(count);
    }
    return Failure(0, "read");
}

int TTlsTransport::Write(const char* Buffer, int Size) {
    ERR_clear_error();
    std::size_t count = 0;
    if (SSL_write_ex(FSession.get(), Buffer, static_cast<std::size_t>(Size), &count) == 1) {
        FLastError = 0;
        return static_cast<int>(count);
    }
    return Failure(0, "write");
}

bool TTlsTransport::Pending() {
    // Checks three places: decrypted bytes already processed, records read ahead into OpenSSL's
    // buffer, and bytes still in the socket. With read-ahead, checking the socket alone could miss
    // whole lines.
    return SSL_pending(FSession.get()) > 0 || SSL_has_pending(FSession.get()) || FInner->Pending();
}

bool TTlsTransport::WaitWritable(int Milliseconds) {
    return FInner->WaitWritable(Milliseconds);
}
