// Moving the login onto TLS with STLS (RFC 2595, section 4) on the ordinary POP3 port.

#include "platform/runtime.h"
#include "pop3/kest_pop3.h"
#include "pop3/response_lines.h"

#include <algorithm>
#include <cctype>

namespace {

// A server sends a dozen capabilities; one that sends endless lines is refused.
constexpr int kMaxCapabilities = 1000;

bool IsStlsCapability(std::string_view line) {
    const std::string_view name = line.substr(0, line.find_first_of(" \t\r\n"));
    return name.size() == 4 && std::equal(name.begin(), name.end(), "STLS", [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

bool TKestPOP3::OffersStls() {
    // A server without CAPA (RFC 2449) refuses it, and so offers nothing.
    if (!IsOkReply(Transaction("CAPA")))
        return false;
    bool offered = false;
    int count = 0;
    while (const std::optional<std::string_view> line = ReadResponseLine()) {
        if (++count > kMaxCapabilities)
            throw Exception("Capability list too long");
        offered = offered || IsStlsCapability(*line);
    }
    return offered;
}

void TKestPOP3::NegotiateStls() {
    if (!OffersStls()) {
        if (TLSMode == tmRequired)
            throw Exception("TLS required, but the server does not offer STLS");
        return;
    }
    const std::string reply = Transaction("STLS");
    if (!IsOkReply(reply))
        RaiseReply(reply);
    StartTls();
    OffersStls();
}
