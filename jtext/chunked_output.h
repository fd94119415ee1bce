#pragma once
// Output gathered in a small buffer that stays in the first-level cache and appended to the
// result a chunk at a time. The result's memory is then written once, where a zero-filled
// std::string written in place would be written twice and read once more.

#include <array>
#include <cstddef>
#include <string>

namespace rudiraru {

class ChunkedOutput {
public:
    // Most bytes one step of a conversion may write: two wide steps.
    static constexpr std::size_t StepRoom = 32;

    explicit ChunkedOutput(std::size_t expectedSize) { result_.reserve(expectedSize); }

    unsigned char* Begin() { return chunk_.data(); }

    // Where the next step may write StepRoom bytes: `cursor`, or the start of the chunk after
    // what lay before `cursor` was moved to the result. The caller keeps the cursor in a local,
    // since stores through a char pointer may change any member.
    unsigned char* Room(unsigned char* cursor) {
        if (cursor <= chunk_.data() + chunk_.size() - StepRoom)
            return cursor;
        Flush(cursor);
        return chunk_.data();
    }

    std::string Finish(unsigned char* cursor) {
        Flush(cursor);
        return std::move(result_);
    }

private:
    void Flush(unsigned char* cursor) {
        result_.append(reinterpret_cast<const char*>(chunk_.data()),
                       std::size_t(cursor - chunk_.data()));
    }

    std::string result_;
    std::array<unsigned char, 16 * 1024> chunk_;
};

} // namespace rudiraru
