#include "mime/kest_ext_str.h"

#include "mime/file_stream.h"

void TExStringList::SetText(std::string_view text) {
    clear();
    std::size_t start = 0;
    while (start < text.size()) {
        // A plain loop: find_first_of asks the library once per character, which shows in the
        // time of a large body.
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        emplace_back(text.substr(start, end - start));
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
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
