// Unfolding a header, as the message parser and the summary do it: it only removes line
// breaks, so the fields hold every character of the lines in order, and a summary keeps every
// physical line.

#include "mime/summary.h"
#include "mime/unfolded_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end == std::string_view::npos ? text.size() : end + 1));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    TUnfoldedHeader header;
    TSummary summary;
    std::string joined;
    for (const std::string_view line : lines) {
        std::string_view bare = line;
        if (bare.ends_with('\n'))
            bare.remove_suffix(1);
        if (bare.ends_with('\r'))
            bare.remove_suffix(1);
        header.Add(bare);
        joined += bare;
        TakeSummaryLine(summary, line);
    }
    std::string fields;
    for (const std::string& field : header.Fields())
        fields += field;
    if (fields != joined || summary.Header.size() != lines.size())
        std::abort();
    FieldBody(header, "Subject");
    return 0;
}
