#include "mime/kest_ext_str.h"

#include "mime/file_stream.h"

#include <cstring>

void TExStringList::SetText(std::string_view text) {
    clear();
    AddText(text);
}

void TExStringList::AddText(std::string_view text) {
    // memchr passes over a line at memory speed, where a loop asking for either line end byte by
    // byte shows in the time of a large body. The next LF is kept while lone CRs end the lines
    // before it, so a text of CRs is not searched to its end once a line.
    const char* at = text.data();
    const char* const end = at + text.size();
    const char* feed = nullptr;
    while (at < end) {
        if (feed == nullptr || feed < at) {
            feed = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
            if (feed == nullptr)
                feed = end;
        }
        const auto* ret = static_cast<const char*>(std::memchr(at, '\r', std::size_t(feed - at)));
        const char* const lineEnd = ret == nullptr ? feed : ret;
        emplace_back(at, lineEnd);
        at = lineEnd;
        if (at < end && *at == '\r')
            ++at;
        if (at < end && *at == '\n')
            ++at;
    }
}

void TExStringList::LoadFromFile(const std::filesystem::path& path) {
    TFileStream file(path, TFileStream::TMode::fmOpenRead);
    std::string bytes;
    char block[64 * 1024];
    while (const std::size_t n = file.Read(block, sizeof block))
        bytes.append(block, n);
    SetText(bytes);
}
