#include "mime/raw_lines.h"

#include <algorithm>
#include <cstring>

namespace {

// Blocks grow from small, so a short message takes little, to large enough that a big part is
// a few dozen runs. A longer line gets a block of its own.
constexpr std::size_t kFirstBlock = 16 << 10;
constexpr std::size_t kBlockSize = 1 << 20;

constexpr int kLinesSearchedAtOnce = 1024;

// Where `text` first occurs in [begin, end). A separator's first character is rare in a part's
// content (base64 has no "-"), and memchr passes over the bytes between at memory speed.
const char* Search(const char* begin, const char* end, std::string_view text) {
    for (const char* at = begin; end - at >= static_cast<std::ptrdiff_t>(text.size());) {
        const auto* first = static_cast<const char*>(
            std::memchr(at, text.front(), static_cast<std::size_t>(end - at) - text.size() + 1));
        if (first == nullptr)
            return nullptr;
        if (std::memcmp(first + 1, text.data() + 1, text.size() - 1) == 0)
            return first;
        at = first + 1;
    }
    return nullptr;
}

} // namespace

void TRawLines::Add(std::string_view line) {
    const std::size_t need = line.size() + 2;
    if (capacity_ - used_ < need) {
        capacity_ = std::max(need, std::clamp(2 * capacity_, kFirstBlock, kBlockSize));
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, line.data(), line.size());
    std::memcpy(at + line.size(), "\r\n", 2);
    used_ += need;
    if (count_ % kIndexChunk == 0)
        index_.push_back(std::make_unique_for_overwrite<std::string_view[]>(kIndexChunk));
    index_.back()[count_ % kIndexChunk] = std::string_view(at, line.size());
    ++count_;
}

void TRawLines::Clear() {
    std::vector<std::unique_ptr<std::string_view[]>>().swap(index_);
    std::vector<std::unique_ptr<char[]>>().swap(blocks_);
    used_ = capacity_ = 0;
    count_ = 0;
}

TTextLines TRawLines::Lines() const {
    TTextLines lines;
    for (int i = 0; i < count_; ++i)
        lines.Add((*this)[i]);
    return lines;
}

int TRawLines::Find(int from, std::string_view text) const {
    if (text.empty())
        return Count();
    const auto begin = [this](int line) {
        return (*this)[line].data();
    };
    const auto end = [this](int line) {
        return (*this)[line].data() + (*this)[line].size();
    };
    // Stretches of lines are searched whole, far faster than line by line; a match that spans
    // a line end is passed over. A stretch is short enough that a part that ends early is not
    // searched far beyond its end.
    for (int first = from; first < Count();) {
        const int limit = std::min(Count(), first + kLinesSearchedAtOnce);
        int last = first + 1; // one past the stretch's last line
        while (last < limit && end(last - 1) + 2 == begin(last))
            ++last;
        int line = first;
        for (const char* at = begin(first); at < end(last - 1);) {
            const char* match = Search(at, end(last - 1), text);
            if (match == nullptr)
                break;
            while (end(line) < match)
                ++line;
            if (match >= begin(line) && match + text.size() <= end(line))
                return line;
            at = match + 1;
        }
        first = last;
    }
    return Count();
}

std::vector<std::string_view> TRawLines::Runs(int first, int last) const {
    std::vector<std::string_view> runs;
    for (int i = first; i < last; ++i) {
        const std::string_view line = (*this)[i];
        const std::size_t size = line.size() + 2;
        if (!runs.empty() && runs.back().data() + runs.back().size() == line.data())
            runs.back() = std::string_view(runs.back().data(), runs.back().size() + size);
        else
            runs.emplace_back(line.data(), size);
    }
    return runs;
}
