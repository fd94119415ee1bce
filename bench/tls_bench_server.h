#pragma once
// The far end of the TLS benchmark: a thread that accepts one loopback connection, in the clear
// or with TLS from the first byte under a self-signed certificate made at start, and answers
// CAPA, USER, PASS, STAT, RETR 1 (one message, sent as given) and QUIT.

#include <cstdint>
#include <string>
#include <thread>

class TlsBenchServer {
public:
    // `response` is RETR's whole multi-line response after "+OK": stuffed, ".\r\n" at its end.
    TlsBenchServer(const std::string& response, bool tls);
    ~TlsBenchServer();
    TlsBenchServer(const TlsBenchServer&) = delete;
    TlsBenchServer& operator=(const TlsBenchServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // SHA-256 of the server's certificate in hex, for the client to pin; empty in the clear.
    const std::string& Fingerprint() const { return fingerprint_; }

private:
    void Serve(bool tls);

    const std::string& response_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::string fingerprint_;
    void* context_ = nullptr; // SSL_CTX
    std::thread thread_;
};
