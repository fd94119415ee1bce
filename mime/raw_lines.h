#pragma once
// The lines of a retrieved message body, held in large blocks rather than one allocation a line:
// a 50 MB message is over half a million lines. Each line is stored followed by CR LF, so the
// lines of a part lie in memory as a file would hold them and go to one as a few large writes.

#include "mime/text_lines.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class TRawLines {
public:
    int Count() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The line without its line end.
    std::string_view operator[](int index) const {
        return index_[static_cast<std::size_t>(index) / kIndexChunk][index % kIndexChunk];
    }

    void Add(std::string_view line);
    // Forgets the lines and gives their memory back.
    void Clear();
    // A copy as display text.
    TTextLines Lines() const;

    // The first line from `from` on that contains `text`, or Count() when none does or `text`
    // is empty.
    int Find(int from, std::string_view text) const;

    // The bytes of the lines [first, last), each followed by CR LF, as the fewest contiguous
    // runs, in order.
    std::vector<std::string_view> Runs(int first, int last) const;

private:
    // The lines are indexed in chunks too: one growing array would be copied and its memory
    // taken anew at every doubling.
    static constexpr int kIndexChunk = 1 << 10;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;     // bytes taken in the last block
    std::size_t capacity_ = 0; // bytes the last block holds
    std::vector<std::unique_ptr<std::string_view[]>> index_;
    int count_ = 0;
};
