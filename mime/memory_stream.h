#pragma once
// A stream over bytes held in memory; it grows as it is written.

#include "mime/stream.h"

#include <string>

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    // Starts with these bytes, positioned at their beginning.
    explicit TMemoryStream(std::string bytes)
        : data_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    using TStream::Write;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }

    // Empties the stream; the memory already taken is kept for the next writes.
    void Clear();
    const std::string& Bytes() const { return data_; }

private:
    std::string data_;
    std::size_t position_ = 0;
};
