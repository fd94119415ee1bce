#pragma once
// Certificates for the TLS tests, made when first asked for with the `openssl` command in a
// temporary folder that lives as long as the test program: a test CA, a server certificate for
// "localhost" that it signed, a second one for "localhost" with a key of its own, and a
// self-signed "localhost" certificate no CA knows. Keys are unencrypted PEM beside each.

#include <filesystem>
#include <string>

struct TestIdentity {
    std::filesystem::path Certificate;
    std::filesystem::path Key;
    // As `openssl x509 -fingerprint -sha256` prints it: "AB:CD:...".
    std::string Fingerprint;
};

struct TestCertificates {
    std::filesystem::path CAFile;
    TestIdentity Localhost;
    TestIdentity OtherLocalhost;
    TestIdentity SelfSigned;
};

// Throws std::runtime_error when the certificates cannot be made.
const TestCertificates& Certificates();
