#pragma once
// The caller's output buffer, which the library must never write past.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

class BoundedOutput {
public:
    // `capacity` bytes of text (the zero-terminating entry point keeps one more byte for the
    // terminator).
    BoundedOutput(char* buffer, std::size_t capacity)
        : buffer_(buffer)
        , capacity_(capacity) {}

    // Copies what fits. Once a byte did not fit, nothing more is written and the rest is only
    // counted, so that the caller learns the size the whole text needs.
    void Append(std::string_view bytes) {
        const std::size_t count = std::min(bytes.size(), Room());
        if (count > 0)
            std::memcpy(buffer_ + size_, bytes.data(), count);
        size_ += count;
        needed_ += bytes.size();
    }

    // For a converter that writes straight into the buffer: Room() bytes from End(), then
    // Commit() what it wrote.
    char* End() { return buffer_ + size_; }
    std::size_t Room() const { return needed_ == size_ ? capacity_ - size_ : 0; }
    void Commit(std::size_t count) {
        size_ += count;
        needed_ += count;
    }

    struct Mark {
        std::size_t size;
        std::size_t needed;
    };
    Mark Position() const { return {size_, needed_}; }
    // Forgets what was written after `mark`, so that a text can be converted again another way.
    void Rewind(Mark mark) {
        size_ = mark.size;
        needed_ = mark.needed;
    }

    std::size_t Size() const { return size_; }
    std::size_t Needed() const { return needed_; }

    // When the text was cut, drops the bytes of a UTF-8 character the cut left incomplete.
    void EndAtCharacter() {
        if (needed_ == size_ || size_ == 0)
            return;
        const auto continuation = [this](std::size_t at) {
            return (static_cast<unsigned char>(buffer_[at]) & 0xC0) == 0x80;
        };
        std::size_t lead = size_ - 1;
        while (lead > 0 && size_ - lead < 4 && continuation(lead))
            --lead;
        if (continuation(lead))
            return;
        const auto first = static_cast<unsigned char>(buffer_[lead]);
        const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
        if (lead + length > size_)
            size_ = lead;
    }

    void Terminate() { buffer_[size_] = '\0'; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    std::size_t needed_ = 0;
};
