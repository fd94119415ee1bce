// The batch operations: the whole message list (LIST, UIDL, TOP n 0 each) and many marks (DELE
// each), pipelined when the server offers it (RFC 2449, section 6.6).

#include "mime/line_end.h"
#include "platform/runtime.h"
#include "pop3/kest_pop3.h"
#include "pop3/response_lines.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <deque>

// A message number and its size as LIST gives them, and its unique id from UIDL.
struct TKestPOP3::TScan {
    std::int32_t Number;
    std::int64_t Bytes;
    std::string UniqueId;
};

namespace {

using TScan = TKestPOP3::TScan;

// Unanswered command bytes at most. A pipelining server (RFC 2449, section 6.6) may stop reading
// while it waits for us to read its replies; its receive buffer still holds this much, so our
// write never waits on it and neither side blocks the other.
constexpr std::size_t kMaxUnansweredBytes = 4096;

// Lines of LIST and UIDL taken: a mailbox larger than this is refused, not allocated.
constexpr std::size_t kMaxListed = 1'000'000;

// The longest unique id RFC 1939 allows (section 7, UIDL).
constexpr std::size_t kMaxUniqueId = 70;

// More replies came than commands went out: which reply answered which command is lost, so
// none of the batch's answers can be trusted.
class EExtraReplies : public Exception {
public:
    EExtraReplies()
        : Exception("More replies than commands") {}
};

bool IsBatchErr(std::string_view status) {
    return status.starts_with("-ERR");
}

// A decimal number at the start of text, taken off it; nothing for a sign or no digits.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value < 0)
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

void SkipBlanks(std::string_view& text) {
    while (text.starts_with(' '))
        text.remove_prefix(1);
}

// "n size" (RFC 1939, section 5, LIST); numbers rise through the listing.
TScan ScanLine(std::string_view line, std::int32_t previous) {
    std::string_view text = WithoutLineEnd(line);
    const std::optional<std::int64_t> number = TakeNumber(text);
    SkipBlanks(text);
    const std::optional<std::int64_t> bytes = TakeNumber(text);
    if (!number || !bytes || *number <= previous || *number > INT32_MAX)
        throw Exception("Malformed scan listing");
    return {static_cast<std::int32_t>(*number), *bytes, {}};
}

// "n unique-id" (RFC 1939, section 7): the id is 1 to 70 characters from 0x21 to 0x7E.
void TakeUniqueIdLine(std::vector<TScan>& scans, std::string_view line) {
    std::string_view text = WithoutLineEnd(line);
    const std::optional<std::int64_t> number = TakeNumber(text);
    SkipBlanks(text);
    const std::string_view id = text.substr(0, text.find(' '));
    if (!number || id.empty() || id.size() > kMaxUniqueId ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7F; }))
        throw Exception("Malformed unique-id listing");
    const auto scan = std::lower_bound(scans.begin(), scans.end(), *number,
                                       [](const TScan& s, std::int64_t n) { return s.Number < n; });
    // An id for a message LIST did not name has no row to go to.
    if (scan != scans.end() && scan->Number == *number)
        scan->UniqueId = std::string(id);
}

std::vector<std::int32_t> NumbersFrom(const std::vector<TScan>& scans, std::size_t first) {
    std::vector<std::int32_t> numbers;
    for (std::size_t i = first; i < scans.size(); ++i)
        numbers.push_back(scans[i].Number);
    return numbers;
}

} // namespace

void TKestPOP3::Pipeline(std::size_t Count,
                         const std::function<std::string(std::size_t)>& CommandOf,
                         const std::function<void(std::size_t)>& Answer) {
    const std::size_t window = FCapabilities.Pipelining ? kMaxUnansweredBytes : 0;
    std::deque<std::size_t> unanswered; // each unanswered command's bytes, oldest first
    std::size_t unansweredBytes = 0;
    std::size_t sent = 0;
    for (std::size_t answered = 0; answered < Count; ++answered) {
        // More commands go out when the next reply would have to be waited for anyway, so one
        // write carries many.
        if (unanswered.empty() || (window > 0 && Input.Empty())) {
            std::string batch;
            while (sent < Count) {
                const std::string command = CommandOf(sent) + "\r\n";
                if (!unanswered.empty() && unansweredBytes + command.size() > window)
                    break;
                batch += command;
                unanswered.push_back(command.size());
                unansweredBytes += command.size();
                ++sent;
            }
            if (!batch.empty())
                Write(batch);
        }
        Answer(answered);
        unansweredBytes -= unanswered.front();
        unanswered.pop_front();
        if (Canceled) {
            // An event handler aborted the batch.
            Canceled = false;
            throw Exception("Batch aborted");
        }
    }
    // A reply to no command would be taken for the answer to the next one.
    if (Input.Empty() && Transport->Pending())
        Input.Fill(*Transport);
    if (!Input.Empty())
        throw EExtraReplies();
}

std::string TKestPOP3::ReadBatchStatus() {
    LastReply = ReadLnView();
    if (LastReply.empty())
        ServerHungUp("Connection closed by the server before the end of the batch");
    ReportStatus(rlReplies, LastReply);
    if (!LastReply.starts_with("+OK") && !IsBatchErr(LastReply))
        throw Exception("The server's reply fits no command");
    return LastReply;
}

void TKestPOP3::ReadListLines(std::size_t MaxLines,
                              const std::function<void(std::string_view)>& Take) {
    std::size_t count = 0;
    while (const std::optional<std::string_view> line = ReadResponseLine()) {
        if (++count > MaxLines)
            throw Exception("Listing too long");
        Take(*line);
    }
}

void TKestPOP3::BreakBatch(const std::string& Text, std::vector<std::int32_t> Unknown) {
    // The replies still under way cannot be told apart from what would follow them.
    if (Connected)
        TCorlink::Disconnect();
    throw EBatchBroken(Text, std::move(Unknown));
}

std::string TKestPOP3::ReadScanListing(std::vector<TScan>& Scans) {
    std::string refusal;
    Pipeline(
        1, [](std::size_t) { return std::string("LIST"); },
        [&](std::size_t) {
            const std::string status = ReadBatchStatus();
            if (IsBatchErr(status)) {
                refusal = std::string(WithoutLineEnd(status));
                return;
            }
            ReadListLines(kMaxListed, [&](std::string_view line) {
                Scans.push_back(ScanLine(line, Scans.empty() ? 0 : Scans.back().Number));
            });
        });
    return refusal;
}

TListedMessage TKestPOP3::ReadListedMessage(const TScan& Scan) {
    TListedMessage message;
    message.Number = Scan.Number;
    message.Bytes = Scan.Bytes;
    message.UniqueId = Scan.UniqueId;
    message.Summary.Bytes =
        static_cast<std::int32_t>(std::min<std::int64_t>(Scan.Bytes, INT32_MAX));
    const std::string status = ReadBatchStatus();
    if (IsBatchErr(status)) {
        message.Refusal = std::string(WithoutLineEnd(status));
        return message;
    }
    std::size_t headerBytes = 0;
    while (const std::optional<std::string_view> line = ReadResponseLine()) {
        headerBytes += line->size();
        if (headerBytes > kMaxSummaryHeader)
            throw Exception("Header too long");
        TakeSummaryLine(message.Summary, *line);
    }
    return message;
}

void TKestPOP3::FetchSummaries() {
    Exclusively([&] {
        CheckConnection();
        EnsureCapabilities();
        std::vector<TScan> scans;
        bool listed = false;
        std::size_t delivered = 0;
        std::string refusal;
        try {
            refusal = ReadScanListing(scans);
            // Unknown names only messages of a whole listing.
            listed = true;
            if (refusal.empty()) {
                const auto total = static_cast<std::int32_t>(scans.size());
                if (OnBatchProgress)
                    OnBatchProgress(this, 0, total);
                const std::size_t first = FCapabilities.Uidl ? 1 : 0; // the TOPs' first command
                const auto command = [&](std::size_t i) {
                    return i < first ? std::string("UIDL")
                                     : "TOP " + std::to_string(scans[i - first].Number) + " 0";
                };
                Pipeline(first + scans.size(), command, [&](std::size_t i) {
                    if (i < first) {
                        // Refused, the ids stay empty.
                        if (!IsBatchErr(ReadBatchStatus()))
                            ReadListLines(kMaxListed, [&](std::string_view line) {
                                TakeUniqueIdLine(scans, line);
                            });
                        return;
                    }
                    const TListedMessage message = ReadListedMessage(scans[i - first]);
                    ++delivered;
                    if (OnListedMessage)
                        OnListedMessage(this, message);
                    if (OnBatchProgress)
                        OnBatchProgress(this, static_cast<std::int32_t>(delivered), total);
                });
            }
        } catch (const EExtraReplies& error) {
            BreakBatch(error.Message, listed ? NumbersFrom(scans, 0) : std::vector<std::int32_t>{});
        } catch (const Exception& error) {
            BreakBatch(error.Message,
                       listed ? NumbersFrom(scans, delivered) : std::vector<std::int32_t>{});
        } catch (...) {
            if (Connected)
                TCorlink::Disconnect();
            throw;
        }
        if (!refusal.empty())
            throw Exception(refusal);
        ReportStatus(rlReplies, "Summaries Retrieved");
    });
}

std::vector<TMarkResult> TKestPOP3::MarkDeletedBatch(const std::vector<std::int32_t>& MessageNos) {
    std::vector<TMarkResult> results;
    Exclusively([&] {
        CheckConnection();
        EnsureCapabilities();
        for (const std::int32_t number : MessageNos)
            results.push_back({number, TMarkOutcome::Unknown, {}});
        const auto total = static_cast<std::int32_t>(results.size());
        std::size_t answered = 0;
        try {
            Pipeline(
                results.size(),
                [&](std::size_t i) { return "DELE " + std::to_string(results[i].MessageNo); },
                [&](std::size_t i) {
                    const std::string status = ReadBatchStatus();
                    results[i].Outcome =
                        IsBatchErr(status) ? TMarkOutcome::Refused : TMarkOutcome::Marked;
                    results[i].Reply = std::string(WithoutLineEnd(status));
                    ++answered;
                    if (OnMarkResult)
                        OnMarkResult(this, results[i]);
                    if (OnBatchProgress)
                        OnBatchProgress(this, static_cast<std::int32_t>(answered), total);
                });
        } catch (const EExtraReplies& error) {
            BreakBatch(error.Message, MessageNos);
        } catch (const Exception& error) {
            std::vector<std::int32_t> unknown;
            for (std::size_t i = answered; i < results.size(); ++i)
                unknown.push_back(results[i].MessageNo);
            BreakBatch(error.Message, std::move(unknown));
        } catch (...) {
            if (Connected)
                TCorlink::Disconnect();
            throw;
        }
    });
    return results;
}
