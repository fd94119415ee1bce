#pragma once
// The secure session's exceptions. Both are socket errors, so every handler of the socket layer
// that catches ESockError catches them too.

#include "net/sock_errors.h"

#include <string>

// The secure session could not be set up, or broke down.
class ETlsError : public ESockError {
public:
    using ESockError::ESockError;
};

// The server's certificate was refused. Says why, and which certificate it was, so that the user
// can decide to trust exactly that one for this host.
class ECertificateError : public ETlsError {
public:
    ECertificateError(std::string host, std::string reason, std::string fingerprint)
        : ETlsError("Certificate not trusted (" + reason + "); SHA-256 " + fingerprint)
        , Host(std::move(host))
        , Reason(std::move(reason))
        , Fingerprint(std::move(fingerprint)) {}

    std::string Host;
    std::string Reason;
    // SHA-256 of the certificate, upper-case hex bytes joined by colons.
    std::string Fingerprint;
};
