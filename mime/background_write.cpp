/*
 * Sums the runs' sizes and either writes them at once or hands the writing to a thread. Finish or
 * the destructor joins that thread, and only Finish rethrows what the thread caught.
 */
#include "mime/background_write.h"

namespace {

void Store(TStream& stream, const std::vector<std::string_view>& runs) {
    for (const std::string_view run : runs)
        stream.Write(run);
    stream.Flush();
}

} // namespace

TBackgroundWrite::TBackgroundWrite(TStream& stream, const std::vector<std::string_view>& runs) {
    std::size_t size = 0;
    for (const std::string_view run : runs)
        size += run.size();
    // Example: three runs of 409,600 bytes total 1,228,800, which is at least 1,048,576, so they
    // are written on the thread.
    if (size < kBackgroundFrom) {
        Store(stream, runs);
        return;
    }
    // The failure is carried back to the caller's thread: no exception leaves the thread.
    thread_ = std::thread([this, &stream, &runs] {
        try {
            Store(stream, runs);
        } catch (...) {
            failure_ = std::current_exception();
        }
    });
}

TBackgroundWrite::~TBackgroundWrite() {
    if (thread_.joinable())
        thread_.join();
}

void TBackgroundWrite::Finish() {
    if (thread_.joinable())
        thread_.join();
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}
