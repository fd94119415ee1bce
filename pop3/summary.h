#pragma once
// One message's header summary, as the POP3 component fills it from a "TOP n 0" response.

#include "kest_ext_str.h"

#include <cstdint>
#include <string>
#include <string_view>

class TSummary {
public:
    std::string Subject;
    std::string From;
    std::int32_t Bytes = 0;
    std::string MessageId;
    TExStringList Header; // one entry per physical line, line ends removed
};

// Takes one line of the response as received, line end included. Subject, From and Message-ID
// are matched as exact-case prefixes of the physical line; every line but the closing "." goes
// to Header. Returns false at the closing "." line, which is not stored.
bool TakeSummaryLine(TSummary& summary, std::string_view line);
