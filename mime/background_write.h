#pragma once
// Stores bytes held in memory to a stream. A large amount is stored on a thread of its own, so
// that writing a big part to its temporary file overlaps with decoding the same part; storing
// into the page cache costs about as much as the decoding.

#include "mime/stream.h"

#include <exception>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class TBackgroundWrite {
public:
    // Bytes from this much on are stored in the background.
    static constexpr std::size_t kBackgroundFrom = 1 << 20;

    // Writes the runs, in order, then flushes the stream. Below kBackgroundFrom bytes this
    // happens here and a failure raises here. The stream and the runs' bytes must outlive
    // Finish.
    TBackgroundWrite(TStream& stream, const std::vector<std::string_view>& runs);
    // Waits for the writing; its failure is lost unless Finish was called.
    ~TBackgroundWrite();
    TBackgroundWrite(const TBackgroundWrite&) = delete;
    TBackgroundWrite& operator=(const TBackgroundWrite&) = delete;

    // Waits until every byte is stored and raises the writing's failure, once.
    void Finish();

private:
    std::thread thread_;
    std::exception_ptr failure_;
};
