#include "summary.h"

namespace {

// Only the line end is cut: a CR LF pair or a lone LF. A line that lost its end keeps every
// character.
std::string_view WithoutLineEnd(std::string_view line) {
    if (line.ends_with("\r\n"))
        line.remove_suffix(2);
    else if (line.ends_with('\n'))
        line.remove_suffix(1);
    return line;
}

// The text from a 0-based position on, empty when the line is shorter.
std::string TextFrom(std::string_view text, std::size_t position,
                     std::size_t count = std::string_view::npos) {
    return position < text.size() ? std::string(text.substr(position, count)) : std::string();
}

constexpr std::size_t kMessageIdCap = 256;

} // namespace

bool TakeSummaryLine(TSummary& summary, std::string_view line) {
    const std::string_view text = WithoutLineEnd(line);
    // Subject and From keep the blank after the colon; the Message-ID drops it.
    if (line.starts_with("Subject:"))
        summary.Subject = TextFrom(text, 8);
    if (line.starts_with("From:"))
        summary.From = TextFrom(text, 5);
    if (line.starts_with("Message-ID:"))
        summary.MessageId = TextFrom(text, 12, kMessageIdCap);
    if (text == ".")
        return false;
    summary.Header.Add(std::string(text));
    return true;
}
