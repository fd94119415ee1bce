/*
 * Keeps a 64 KiB buffer of stream bytes between begin_ and end_. Next tops it up through Fill and
 * cuts a line through Take. Release moves the stream back to position_, the place after the last
 * returned line, because the buffer has read ahead of it.
 */
#include "mime/coded_line_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

} // namespace

TCodedLineReader::TCodedLineReader(TStream& input)
    : input_(input)
    , buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize))
    , position_(input.Position()) {}

void TCodedLineReader::Fill(std::size_t want) {
    while (end_ - begin_ < want && !inputEnded_) {
        // Unread bytes are slid to the front only when the buffer's tail is used up; a 201-byte
        // window always fits after that.
        if (end_ == kBufferSize) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        const std::size_t n = input_.Read(buffer_.get() + end_, kBufferSize - end_);
        if (n == 0)
            inputEnded_ = true;
        end_ += n;
    }
}

std::string_view TCodedLineReader::Take(std::size_t length, std::size_t advance) {
    const std::string_view line(buffer_.get() + begin_, length);
    begin_ += advance;
    position_ += static_cast<std::int64_t>(advance);
    return line;
}

std::string_view TCodedLineReader::Next() {
    // One byte past the window tells whether more input follows it.
    Fill(kWindow + 1);
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const std::size_t window = std::min(kWindow, available);
    if (const void* lf = std::memchr(start, '\n', window)) {
        const std::size_t lineEnd = static_cast<const char*>(lf) - start;
        const bool cr = lineEnd > 0 && start[lineEnd - 1] == '\r';
        return Take(lineEnd - (cr ? 1 : 0), lineEnd + 1);
    }
    if (available <= kWindow)
        return Take(available, available);
    // Example: 300 bytes with no LF give a line of bytes 0 to 199, and the next line starts at
    // byte 61.
    return Take(kWindow, kStepWithoutLineEnd);
}

bool TCodedLineReader::AtEnd() {
    Fill(1);
    return begin_ == end_;
}

void TCodedLineReader::Release() {
    input_.SetPosition(position_);
}
