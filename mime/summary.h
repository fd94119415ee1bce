#pragma once
// One message's header summary, as the POP3 component fills it from a "TOP n 0" response.

#include "mime/kest_ext_str.h"

#include <cstdint>
#include <string>
#include <string_view>

// The field a folded header line continues (RFC 5322 2.2.3).
enum class TSummaryField { None, Subject, From, Date, MessageId };

class TSummary {
public:
    std::string Subject;
    std::string From;
    std::string Date;
    std::int32_t Bytes = 0;
    std::string MessageId;
    TExStringList Header; // one entry per physical line, line ends removed
    // The field of the last line that was not a continuation: a line that begins with a blank
    // or a tab joins it. Reset it with the other fields.
    TSummaryField Continued = TSummaryField::None;
};

// Takes one header line of the response, line end included and byte-stuffing removed; the
// caller stops at the closing "." line. Subject, From, Date and Message-ID are matched as
// exact-case prefixes of the line; a folded field's continuation lines are joined to its value
// as they stand, white space included (unfolding). Every line goes to Header without its line
// end.
void TakeSummaryLine(TSummary& summary, std::string_view line);
