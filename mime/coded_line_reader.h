#pragma once
// Reads the coder's input one line at a time through a block buffer, so that a line costs a
// search for LF rather than a read per byte.
//
// A line is looked for within a 200-byte window from the current position. When an LF is in the
// window, the line is what comes before it, less a CR just before the LF, and the next line
// starts after the LF. When the window holds no LF but more input follows it, the line is the
// whole window and the next line starts only 61 bytes on. When the window holds the rest of the
// input without an LF, that rest is the last line.

#include "mime/stream.h"

#include <cstdint>
#include <memory>
#include <string_view>

class TCodedLineReader {
public:
    static constexpr std::size_t kWindow = 200;
    static constexpr std::size_t kStepWithoutLineEnd = 61;

    // Reads from the stream's current position.
    explicit TCodedLineReader(TStream& input);

    // The next line; it stays valid until the next call. At the end of the input: empty.
    std::string_view Next();
    bool AtEnd();
    // Leaves the stream positioned just after the last line returned, as if read line by line.
    void Release();

private:
    // Makes at least `want` bytes available from the current line on, unless the input ends.
    void Fill(std::size_t want);
    std::string_view Take(std::size_t length, std::size_t advance);

    TStream& input_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0; // the current line's first byte
    std::size_t end_ = 0;   // one past the last byte read from the stream
    bool inputEnded_ = false;
    std::int64_t position_; // the stream position of begin_
};
