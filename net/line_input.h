#pragma once
// Bytes taken from the transport but not yet handed out as lines. Lines are cut here, so the
// socket is read in large blocks rather than peeked once per line.

#include "net/transport.h"
#include "platform/runtime.h"

#include <cstddef>
#include <memory>
#include <string_view>

// A line longer than TLineInput::MaxLine. Its rest is read as the next line, so a line protocol
// is out of step with its peer from here on.
class ELineTooLong : public ERangeError {};

class TLineInput {
public:
    // The most a line may hold, its LF included.
    static constexpr std::size_t MaxLine = 65536;

    TLineInput();

    // Hands out the next complete line, line end included, as a view into this buffer that
    // stays valid until the next Fill. False when no line is complete yet. MaxLine bytes
    // without an LF are dropped and raise ELineTooLong.
    bool TakeLine(std::string_view& Line);
    // One read from the transport into the free space, never less than 16 KiB of it; the
    // transport's result.
    int Fill(TTransport& Transport);

    bool Empty() const { return FBegin == FEnd; }
    void Clear() { FBegin = FEnd = FScanned = 0; }

private:
    static constexpr std::size_t Capacity = 2 * MaxLine;
    static constexpr std::size_t MinRead = 16 * 1024;

    std::unique_ptr<char[]> FData;
    std::size_t FBegin = 0;
    std::size_t FEnd = 0;
    std::size_t FScanned = 0; // bytes after FBegin known to hold no LF
};
