/*
 * Collects a header's lines into unfolded fields and looks up a field's trimmed body by name, with
 * later fields overriding earlier ones.
 */
#include "mime/unfolded_header.h"

#include "mime/ascii_text.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    return TrimmedOf(text, " \t");
}

} // namespace

void TUnfoldedHeader::Add(std::string_view line) {
    // A continuation is appended whole, so its leading blank stays; one that arrives before any
    // field becomes a field itself.
    if (!line.empty() && IsBlank(line.front()) && !fields_.empty())
        fields_.back().append(line);
    else
        fields_.emplace_back(line);
}

std::string FieldBody(const TUnfoldedHeader& header, std::string_view name) {
    std::string_view found;
    // Every field is scanned, so a later match replaces found; fields without a colon are skipped.
    for (const std::string& field : header.Fields()) {
        const std::size_t colon = field.find(':');
        if (colon == std::string::npos)
            continue;
        // RFC 5322 allows no blank before the colon, but mailers have written one.
        if (EqualIgnoringAsciiCase(Trimmed(std::string_view(field).substr(0, colon)), name))
            found = std::string_view(field).substr(colon + 1);
    }
    return std::string(Trimmed(found));
}
