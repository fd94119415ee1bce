#include "bench/tls_bench_server.h"

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A self-signed certificate for "localhost" with a fresh P-256 key, installed in the context.
std::string UseSelfSignedCertificate(SSL_CTX* context) {
    // Each server gets a newly generated key, so the fingerprint differs from run to run.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equals subject and the certificate is signed with its own key, making it self-signed.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    SSL_CTX_use_certificate(context, certificate);
    SSL_CTX_use_PrivateKey(context, key);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    X509_free(certificate);
    EVP_PKEY_free(key);
    std::string hex;
    // The 32-byte SHA-256 digest becomes 64 uppercase hex digits, high nibble first: 0x3A gives
    // "3A".
    for (unsigned int i = 0; i < length; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xF];
    }
    return hex;
}

// Blocking reads and writes on the connection, through the TLS session when there is one.
class Connection {
public:
    Connection(int fd, SSL* session)
        : fd_(fd)
        , session_(session) {}

    bool ReadLine(std::string& line) {
        line.clear();
        for (;;) {
            // A line is returned with its '\n'; bytes after it stay in buffer_ for the next call.
            const auto lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                line = buffer_.substr(0, lf + 1);
                buffer_.erase(0, lf + 1);
                return true;
            }
            char chunk[4096];
            const int count = session_ ? SSL_read(session_, chunk, sizeof chunk)
                                       : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
            // End of stream or an error ends reading, leaving any partial line in the buffer.
            if (count <= 0)
                return false;
            buffer_.append(chunk, static_cast<std::size_t>(count));
        }
    }

    bool Write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Pieces of at most 65536 bytes keep the size within int for SSL_write; partial writes
            // resume from done.
            const int size = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 65536));
            // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE.
            const int count =
                session_ ? SSL_write(session_, bytes.data() + done, size)
                         : static_cast<int>(::send(fd_, bytes.data() + done,
                                                   static_cast<std::size_t>(size), MSG_NOSIGNAL));
            if (count <= 0)
                return false;
            done += static_cast<std::size_t>(count);
        }
        return true;
    }

private:
    int fd_;
    SSL* session_;
    std::string buffer_;
};

} // namespace

TlsBenchServer::TlsBenchServer(const std::string& response, bool tls)
    : response_(response) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed port asks the system for a free one, which getsockname reads back into port_.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    if (tls) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        fingerprint_ = UseSelfSignedCertificate(context);
        context_ = context;
    }
    // The thread captures this, so every member it reads must be set by now.
    thread_ = std::thread([this, tls] { Serve(tls); });
}

TlsBenchServer::~TlsBenchServer() {
    // The client has quit or closed by now; a server still waiting for it is woken by the
    // listener's shutdown.
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
    // context_ stays null in the clear, and SSL_CTX_free does nothing with null.
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void TlsBenchServer::Serve(bool tls) {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0)
        return;
    std::unique_ptr<SSL, void (*)(SSL*)> session(nullptr, SSL_free);
    if (tls) {
        session.reset(SSL_new(static_cast<SSL_CTX*>(context_)));
        SSL_set_fd(session.get(), fd);
        // A failed handshake ends the server without a greeting.
        if (SSL_accept(session.get()) != 1) {
            ::close(fd);
            return;
        }
    }
    Connection connection(fd, session.get());
    connection.Write("+OK bench server\r\n");
    std::string line;
    while (connection.ReadLine(line)) {
        bool ok = true;
        // Commands match by prefix; USER, PASS and anything else get a bare +OK.
        if (line.starts_with("STAT"))
            ok = connection.Write("+OK 1 " + std::to_string(response_.size()) + "\r\n");
        else if (line.starts_with("RETR"))
            ok = connection.Write("+OK\r\n") && connection.Write(response_);
        else if (line.starts_with("CAPA"))
            ok = connection.Write("+OK\r\nUSER\r\n.\r\n");
        else if (line.starts_with("QUIT"))
            break;
        else
            ok = connection.Write("+OK\r\n");
        // A failed write means the client is gone, so serving stops.
        if (!ok)
            break;
    }
    // Sent after QUIT and also after a failed read or write, where it simply fails.
    connection.Write("+OK bye\r\n");
    if (session)
        SSL_shutdown(session.get());
    ::close(fd);
}
