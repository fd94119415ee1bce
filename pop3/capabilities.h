#pragma once
// What a server says it can do in its answer to CAPA (RFC 2449, section 5): one capability per
// line, its name first, in any case.

#include <string_view>

struct TCapabilities {
    bool Stls = false;       // RFC 2595, section 4
    bool Pipelining = false; // RFC 2449, section 6.6
    bool Uidl = false;       // RFC 2449, section 6.7
    // The SASL mechanisms of AUTH (RFC 2449, section 6.3; RFC 5034) that the client can use.
    bool SaslScramSha256 = false; // RFC 7677
    bool SaslCramMd5 = false;     // RFC 2195
    bool SaslPlain = false;       // RFC 4616

    bool operator==(const TCapabilities&) const = default;
};

// Takes one line of the capability list (line end included or not); names it does not know
// are passed over.
void TakeCapabilityLine(TCapabilities& capabilities, std::string_view line);
