#include "mime/summary.h"

#include "mime/line_end.h"

namespace {

// The text from a 0-based position on, empty when the line is shorter.
std::string TextFrom(std::string_view text, std::size_t position,
                     std::size_t count = std::string_view::npos) {
    return position < text.size() ? std::string(text.substr(position, count)) : std::string();
}

constexpr std::size_t kMessageIdCap = 256;

bool IsContinuation(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.front() == '\t');
}

std::string* FieldOf(TSummary& summary, TSummaryField field) {
    switch (field) {
    case TSummaryField::Subject:
        return &summary.Subject;
    case TSummaryField::From:
        return &summary.From;
    case TSummaryField::Date:
        return &summary.Date;
    case TSummaryField::MessageId:
        return &summary.MessageId;
    case TSummaryField::None:
        break;
    }
    return nullptr;
}

} // namespace

void TakeSummaryLine(TSummary& summary, std::string_view line) {
    // Only the line end is cut (CR LF or a lone LF): a line ending in LF alone keeps its last
    // character.
    const std::string_view text = WithoutLineEnd(line);
    summary.Header.Add(std::string(text));
    if (IsContinuation(text)) {
        // Unfolding takes away only the line break: the value goes on with the line as it is.
        if (std::string* value = FieldOf(summary, summary.Continued)) {
            value->append(text);
            if (summary.Continued == TSummaryField::MessageId && value->size() > kMessageIdCap)
                value->resize(kMessageIdCap);
        }
        return;
    }
    summary.Continued = TSummaryField::None;
    // Subject, From and Date keep the blank after the colon; the Message-ID drops it.
    if (line.starts_with("Subject:")) {
        summary.Subject = TextFrom(text, 8);
        summary.Continued = TSummaryField::Subject;
    } else if (line.starts_with("From:")) {
        summary.From = TextFrom(text, 5);
        summary.Continued = TSummaryField::From;
    } else if (line.starts_with("Date:")) {
        summary.Date = TextFrom(text, 5);
        summary.Continued = TSummaryField::Date;
    } else if (line.starts_with("Message-ID:")) {
        summary.MessageId = TextFrom(text, 12, kMessageIdCap);
        summary.Continued = TSummaryField::MessageId;
    }
}
