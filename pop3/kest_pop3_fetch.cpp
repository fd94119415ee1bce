// The two fetch operations: a message's summary (TOP n 0, LIST n) and the whole message (RETR n).

#include "delimited_field.h"
#include "kest_pop3.h"
#include "response_lines.h"
#include "runtime.h"

namespace {

// Blanks and control characters at both ends go, as the size word may carry the line end.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// A summary is a quick look at a header. A server that sends more than this is not sending a
// header but sending without end, and the time-out would never stop it.
constexpr std::size_t kMaxSummaryHeader = 1 << 20;

} // namespace

std::optional<std::string> TKestPOP3::ReadResponseLine() {
    std::string line = ReadLn();
    // A line always ends in LF; nothing at all means the connection is gone. Reading on
    // would only wait for the time-out.
    if (line.empty())
        ServerHungUp("Connection closed by the server before the end of the response");
    if (IsResponseEnd(line))
        return std::nullopt;
    FResponseBytes += static_cast<std::int64_t>(line.size());
    return Unstuffed(std::move(line));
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
        FSummary.MessageId.clear();
        std::size_t headerBytes = 0;
        while (const std::optional<std::string> line = ReadResponseLine()) {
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
        ReportStatus(1, "Summary Retrieved");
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
            FParser.ParseMessage([this, &reported]() -> std::optional<std::string> {
                std::optional<std::string> line = ReadResponseLine();
                if (line)
                    line->resize(WithoutLineEnd(*line).size());
                if (OnRetrieveProgress) {
                    // A clock read per line costs far less than the line; a report per line
                    // would repaint a progress bar hundreds of thousands of times.
                    const auto now = std::chrono::steady_clock::now();
                    if (!line || now - reported >= ProgressInterval) {
                        reported = now;
                        OnRetrieveProgress(this, FResponseBytes);
                    }
                }
                return line;
            });
            if (DeleteOnRead) {
                const std::string dele = Transaction("DELE " + std::to_string(MessageNo));
                if (dele.empty() || IsErrReply(dele))
                    RaiseReply(dele);
            }
            ReportStatus(1, "Message Retrieved");
        } catch (...) {
            Fire(OnRetrieveEnd);
            throw;
        }
        Fire(OnRetrieveEnd);
    });
}
