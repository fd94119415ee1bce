#pragma once
// A read-only stream over bytes that lie in memory as several runs, read as if they were one:
// a part is decoded from the retrieved lines rather than read back from its temporary file.

#include "mime/stream.h"

#include <string_view>
#include <vector>

class TSpanStream : public TStream {
public:
    // The runs must outlive the stream.
    explicit TSpanStream(std::vector<std::string_view> runs);

    std::size_t Read(void* buffer, std::size_t count) override;
    // Raises Exception: the bytes belong to someone else.
    void Write(const void* buffer, std::size_t count) override;
    using TStream::Write;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(size_); }

private:
    std::vector<std::string_view> runs_;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
    // Where position_ lies: the run, and the position at which that run begins.
    std::size_t run_ = 0;
    std::size_t runStart_ = 0;
};
