#include "mime/text_lines.h"

#include "mime/file_stream.h"

#include <algorithm>
#include <cstring>

TTextLines::TTextLines(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines)
        Add(line);
}

void TTextLines::Add(std::string_view line) {
    spans_.push_back({text_.size(), line.size()});
    text_.append(line);
}

void TTextLines::ReplaceLast(std::string_view line) {
    // The old bytes stay behind, unreferenced: a replaced line is one short name line.
    spans_.back() = {text_.size(), line.size()};
    text_.append(line);
}

void TTextLines::Clear() {
    std::string().swap(text_);
    std::vector<TSpan>().swap(spans_);
}

void TTextLines::AddText(std::string text) {
    const std::size_t from = text_.size();
    if (text_.empty())
        text_ = std::move(text);
    else
        text_.append(text);
    IndexLines(from);
}

void TTextLines::IndexLines(std::size_t from) {
    // memchr passes over a line at memory speed, where a loop asking for either line end byte by
    // byte shows in the time of a large body. The next LF is kept while lone CRs end the lines
    // before it, so a text of CRs is not searched to its end once a line.
    const char* const begin = text_.data();
    const char* at = begin + from;
    const char* const end = begin + text_.size();
    const char* feed = nullptr;
    while (at < end) {
        if (feed == nullptr || feed < at) {
            feed = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
            if (feed == nullptr)
                feed = end;
        }
        const auto* ret = static_cast<const char*>(std::memchr(at, '\r', std::size_t(feed - at)));
        const char* const lineEnd = ret == nullptr ? feed : ret;
        spans_.push_back({std::size_t(at - begin), std::size_t(lineEnd - at)});
        at = lineEnd;
        if (at < end && *at == '\r')
            ++at;
        if (at < end && *at == '\n')
            ++at;
    }
}

void TTextLines::LoadFromFile(const std::filesystem::path& path) {
    TFileStream file(path, TFileStream::TMode::fmOpenRead);
    std::string bytes;
    char block[64 * 1024];
    while (const std::size_t n = file.Read(block, sizeof block))
        bytes.append(block, n);
    Clear();
    AddText(std::move(bytes));
}

bool operator==(const TTextLines& lines, const std::vector<std::string>& expected) {
    return std::equal(lines.begin(), lines.end(), expected.begin(), expected.end());
}

bool operator==(const TTextLines& lines, const TTextLines& other) {
    return std::equal(lines.begin(), lines.end(), other.begin(), other.end());
}
