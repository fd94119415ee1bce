// The capability list (RFC 2449) and moving the login onto TLS with STLS (RFC 2595, section 4)
// on the ordinary POP3 port.

#include "platform/runtime.h"
#include "pop3/kest_pop3.h"

namespace {

// A server sends a dozen capabilities; one that sends endless lines is refused.
constexpr int kMaxCapabilities = 1000;

} // namespace

TCapabilities TKestPOP3::ReadCapabilities() {
    FCapabilitiesRead = true;
    TCapabilities capabilities;
    // A server without CAPA (RFC 2449) refuses it, and so offers nothing.
    if (!IsOkReply(Transaction("CAPA")))
        return capabilities;
    int count = 0;
    while (const std::optional<std::string_view> line = ReadResponseLine()) {
        if (++count > kMaxCapabilities)
            throw Exception("Capability list too long");
        TakeCapabilityLine(capabilities, *line);
    }
    return capabilities;
}

void TKestPOP3::EnsureCapabilities() {
    if (!FCapabilitiesRead)
        FCapabilities = ReadCapabilities();
}

void TKestPOP3::NegotiateStls() {
    FCapabilities = ReadCapabilities();
    if (!FCapabilities.Stls) {
        if (TLSMode == tmRequired)
            throw Exception("TLS required, but the server does not offer STLS");
        if (TlsExpected)
            throw ETlsWithdrawn();
        return;
    }
    const std::string reply = Transaction("STLS");
    if (!IsOkReply(reply)) {
        if (TlsExpected && !reply.empty())
            throw ETlsWithdrawn();
        RaiseReply(reply);
    }
    StartTls();
    // What was said before the handshake may have been forged (RFC 2595, section 4).
    FCapabilities = ReadCapabilities();
}
