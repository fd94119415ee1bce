#pragma once
// The caller's output buffer, which the library must never write past.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

class BoundedOutput {
public:
    // `capacity` bytes of text, then room for the terminator.
    BoundedOutput(char* buffer, std::size_t capacity)
        : buffer_(buffer)
        , capacity_(capacity) {}

    // Every conversion gives at most two bytes per input byte, which the caller's buffer holds,
    // so nothing is ever clipped here; the clip only keeps that promise if a conversion broke it.
    void Append(std::string_view bytes) {
        const std::size_t count = std::min(bytes.size(), capacity_ - size_);
        std::memcpy(buffer_ + size_, bytes.data(), count);
        size_ += count;
    }

    void Terminate() { buffer_[size_] = '\0'; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};
