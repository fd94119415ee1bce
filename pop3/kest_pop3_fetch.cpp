// The two fetch operations: a message's summary (TOP n 0, LIST n) and the whole message (RETR n).

#include "mime/line_end.h"
#include "net/delimited_field.h"
#include "platform/runtime.h"
#include "pop3/kest_pop3.h"
#include "pop3/response_lines.h"

namespace {

// Blanks and control characters at both ends go, as the size word may carry the line end.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// Bytes of a response between two looks at the clock for a progress report.
constexpr std::int64_t kProgressBlock = 64 * 1024;

} // namespace

std::optional<std::string_view> TKestPOP3::ReadResponseLine() {
    const std::string_view line = InStep([this] { return ReadLnView(); });
    // A line always ends in LF; nothing at all means the connection is gone. Reading on
    // would only wait for the time-out.
    if (line.empty())
        ServerHungUp("Connection closed by the server before the end of the response");
    if (IsResponseEnd(line))
        return std::nullopt;
    FResponseBytes += static_cast<std::int64_t>(line.size());
    return Unstuffed(line);
}

void TKestPOP3::FetchSummary(std::int32_t MessageNo) {
    Exclusively([&] {
        CheckConnection();
        Fire(OnRetrieveStart);
        const std::string reply = Transaction("TOP " + std::to_string(MessageNo) + " 0");
        if (!IsOkReply(reply))
            RaiseReply(reply);
        FSummary.Header.Clear();
        FSummary.Subject.clear();
        FSummary.From.clear();
        FSummary.Date.clear();
        FSummary.MessageId.clear();
        FSummary.Continued = TSummaryField::None;
        std::size_t headerBytes = 0;
        while (const std::optional<std::string_view> line = ReadResponseLine()) {
            headerBytes += line->size();
            if (headerBytes > kMaxSummaryHeader) {
                // The rest of the response cannot be told from what follows it without reading
                // it all: drop the connection, without QUIT.
                Abort();
                throw Exception("Header too long");
            }
            TakeSummaryLine(FSummary, *line);
        }
        const std::string list = Transaction("LIST " + std::to_string(MessageNo));
        if (list.empty())
            RaiseReply(list); // the server hung up; its size word would only fail to convert
        FSummary.Bytes = StrToInt(Trimmed(DelimitedField(list, ' ', 3)));
        ReportStatus(rlReplies, "Summary Retrieved");
        Fire(OnRetrieveEnd);
    });
}

void TKestPOP3::FetchMessage(std::int32_t MessageNo) {
    Exclusively([&] {
        CheckConnection();
        Fire(OnRetrieveStart);
        try {
            FParser.ResetForFetch();
            const std::string reply = Transaction("RETR " + std::to_string(MessageNo));
            if (!IsOkReply(reply))
                RaiseReply(reply);
            FResponseBytes = 0;
            auto reported = std::chrono::steady_clock::now();
            std::int64_t looked = 0; // FResponseBytes when the clock was last read
            FParser.ParseMessage([&]() -> std::optional<std::string_view> {
                std::optional<std::string_view> line = ReadResponseLine();
                if (line)
                    line = WithoutLineEnd(*line);
                if (OnRetrieveProgress) {
                    // A report per line would repaint a progress bar hundreds of thousands of
                    // times, and even a clock read per line shows in the time of a large
                    // message: the clock is read when the received bytes are used up (the next
                    // read may wait) and otherwise once per block of bytes.
                    if (!line) {
                        OnRetrieveProgress(this, FResponseBytes);
                    } else if (Input.Empty() || FResponseBytes - looked >= kProgressBlock) {
                        looked = FResponseBytes;
                        const auto now = std::chrono::steady_clock::now();
                        if (now - reported >= ProgressInterval) {
                            reported = now;
                            OnRetrieveProgress(this, FResponseBytes);
                        }
                    }
                }
                return line;
            });
            if (DeleteOnRead) {
                const std::string dele = Transaction("DELE " + std::to_string(MessageNo));
                if (dele.empty() || IsErrReply(dele))
                    RaiseReply(dele);
            }
            ReportStatus(rlReplies, "Message Retrieved");
        } catch (...) {
            Fire(OnRetrieveEnd);
            throw;
        }
        Fire(OnRetrieveEnd);
    });
}
