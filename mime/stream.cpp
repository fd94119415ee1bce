/*
 * Gives every stream a line writer and the seek arithmetic that in-memory streams share.
 */
#include "mime/stream.h"

#include "platform/runtime.h"

void TStream::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n", 2);
}

std::size_t TStream::SeekTarget(std::size_t position, std::size_t size, std::int64_t offset,
                                TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = static_cast<std::int64_t>(position);
    else if (origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(size);
    // With size 100, soEnd and offset -10 the target is 90; a target past the end is returned as
    // is.
    const std::int64_t target = base + offset;
    if (target < 0)
        throw Exception("Stream seek before its beginning");
    return static_cast<std::size_t>(target);
}
