/*
 * Reads several memory runs as one stream: the constructor totals their sizes, Read walks forward
 * from a cached run index, and Seek only moves the position, resetting that cache when it lands
 * before the current run.
 */
#include "mime/span_stream.h"

#include "platform/runtime.h"

#include <algorithm>
#include <cstring>

TSpanStream::TSpanStream(std::vector<std::string_view> runs)
    : runs_(std::move(runs)) {
    for (const std::string_view run : runs_)
        size_ += run.size();
}

std::size_t TSpanStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count && run_ < runs_.size()) {
        const std::string_view run = runs_[run_];
        const std::size_t offset = position_ - runStart_;
        // A run read to its end, or an empty one, is passed; runStart_ advances so the offset
        // stays relative to the current run.
        if (offset >= run.size()) {
            runStart_ += run.size();
            ++run_;
            continue;
        }
        const std::size_t n = std::min(count - done, run.size() - offset);
        std::memcpy(out + done, run.data() + offset, n);
        done += n;
        position_ += n;
    }
    return done;
}

void TSpanStream::Write(const void*, std::size_t) {
    throw Exception("Stream is read-only");
}

std::int64_t TSpanStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    position_ = SeekTarget(position_, size_, offset, origin);
    if (position_ < runStart_) {
        // Reading finds the run again from the first one on.
        run_ = 0;
        runStart_ = 0;
    }
    return static_cast<std::int64_t>(position_);
}
