/*
 * Keeps a growable in-memory byte stream. Reads and writes move one shared position, and seeks go
 * through SeekTarget, which may leave the position past the end.
 */
#include "mime/memory_stream.h"

#include <algorithm>
#include <cstring>

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // At or past the end, Read returns 0 rather than failing.
    if (position_ >= data_.size())
        return 0;
    const std::size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return;
    // Appending at the end is the common case, and it lets the string grow by its own rule.
    if (position_ == data_.size()) {
        data_.append(static_cast<const char*>(buffer), count);
        position_ += count;
        return;
    }
    // A position beyond the end (after a seek) leaves zero bytes in the gap, as a file would.
    if (data_.size() < position_ + count) {
        // Doubling keeps repeated writes amortised linear; for example, capacity 100 with a write
        // reaching 150 reserves 200.
        if (data_.capacity() < position_ + count)
            data_.reserve(std::max(position_ + count, data_.capacity() * 2));
        data_.resize(position_ + count);
    }
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = SeekTarget(position_, data_.size(), offset, origin);
    return static_cast<std::int64_t>(position_);
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}
