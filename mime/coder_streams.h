#pragma once
// Lends a pair of streams to the attachment coder for one decoding.

#include "mime/kest_uu_processor.h"
#include "mime/stream.h"

// The coder keeps plain pointers to its streams; they must not outlive the files.
class TCoderStreams {
public:
    TCoderStreams(TKestUUProcessor& coder, TStream& input, TStream& output)
        : coder_(coder) {
        coder_.InputStream = &input;
        coder_.OutputStream = &output;
    }
    ~TCoderStreams() {
        coder_.InputStream = nullptr;
        coder_.OutputStream = nullptr;
    }
    TCoderStreams(const TCoderStreams&) = delete;
    TCoderStreams& operator=(const TCoderStreams&) = delete;

private:
    TKestUUProcessor& coder_;
};
