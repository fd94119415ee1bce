#include "mime/unfolded_header.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

void TUnfoldedHeader::Add(std::string_view line) {
    if (!line.empty() && IsBlank(line.front()) && !fields_.empty())
        fields_.back().append(line);
    else
        fields_.emplace_back(line);
}

std::string FieldBody(const TUnfoldedHeader& header, std::string_view name) {
    std::string_view found;
    for (const std::string& field : header.Fields()) {
        const std::size_t colon = field.find(':');
        if (colon == std::string::npos)
            continue;
        // RFC 5322 allows no blank before the colon, but mailers have written one.
        if (SameLetters(Trimmed(std::string_view(field).substr(0, colon)), name))
            found = std::string_view(field).substr(colon + 1);
    }
    return std::string(Trimmed(found));
}
