#pragma once
// What the batch operations of TKestPOP3 hand out: each listed message as its summary arrives,
// each mark's outcome, their progress, and the failure that ends a batch half-way.

#include "mime/summary.h"
#include "platform/object.h"
#include "platform/runtime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One message of the list: what LIST, UIDL and TOP n 0 said of it.
struct TListedMessage {
    std::int32_t Number = 0;
    std::int64_t Bytes = 0; // as LIST gives it
    std::string UniqueId;   // as UIDL gives it; empty when the server offers no UIDL
    TSummary Summary;       // the header; empty when TOP was refused
    std::string Refusal;    // the server's refusal of TOP, line end removed; empty when fetched
};

enum class TMarkOutcome { Marked, Refused, Unknown };

struct TMarkResult {
    std::int32_t MessageNo = 0;
    TMarkOutcome Outcome = TMarkOutcome::Unknown;
    std::string Reply; // the server's reply, line end removed; empty while unknown

    bool operator==(const TMarkResult&) const = default;
};

using TListedMessageEvent = std::function<void(TObject* Sender, const TListedMessage& Message)>;
using TMarkResultEvent = std::function<void(TObject* Sender, const TMarkResult& Result)>;
// Done of Total messages answered.
using TBatchProgressEvent =
    std::function<void(TObject* Sender, std::int32_t Done, std::int32_t Total)>;

// A batch that ended before every reply came: the connection is closed (without QUIT, so the
// server carries out none of the session's marks), and Unknown holds the messages whose reply
// never came, in the order they were asked for: none when the message list itself never came
// whole, all of the batch when more replies came than commands.
class EBatchBroken : public Exception {
public:
    EBatchBroken(std::string message, std::vector<std::int32_t> unknown)
        : Exception(std::move(message))
        , Unknown(std::move(unknown)) {}

    std::vector<std::int32_t> Unknown;
};
