#include "mime/summary.h"

#include "mime/line_end.h"

namespace {

// The text from a 0-based position on, empty when the line is shorter.
std::string TextFrom(std::string_view text, std::size_t position,
                     std::size_t count = std::string_view::npos) {
    return position < text.size() ? std::string(text.substr(position, count)) : std::string();
}

constexpr std::size_t kMessageIdCap = 256;

} // namespace

void TakeSummaryLine(TSummary& summary, std::string_view line) {
    // Only the line end is cut (CR LF or a lone LF): a line ending in LF alone keeps its last
    // character.
    const std::string_view text = WithoutLineEnd(line);
    // Subject, From and Date keep the blank after the colon; the Message-ID drops it.
    if (line.starts_with("Subject:"))
        summary.Subject = TextFrom(text, 8);
    if (line.starts_with("From:"))
        summary.From = TextFrom(text, 5);
    if (line.starts_with("Date:"))
        summary.Date = TextFrom(text, 5);
    if (line.starts_with("Message-ID:"))
        summary.MessageId = TextFrom(text, 12, kMessageIdCap);
    summary.Header.Add(std::string(text));
}
