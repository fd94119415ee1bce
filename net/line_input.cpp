/*
 * Keeps received bytes in one buffer of twice MaxLine. Fill appends one transport read after FEnd,
 * TakeLine cuts lines from FBegin, and FScanned spares rescanning bytes already searched. Call
 * TakeLine until it gives false, then Fill.
 */
#include "net/line_input.h"

#include "platform/runtime.h"

#include <algorithm>
#include <cstring>

TLineInput::TLineInput()
    : FData(new char[Capacity]) {}

bool TLineInput::TakeLine(std::string_view& Line) {
    // Searches at most MaxLine bytes from FBegin; for example, FBegin 10 and FEnd 70000 give a
    // limit of 65546.
    const std::size_t limit = std::min(FEnd, FBegin + MaxLine);
    const char* start = FData.get() + FBegin + FScanned;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', limit - FBegin - FScanned));
    if (lf) {
        const char* first = FData.get() + FBegin;
        Line = std::string_view(first, static_cast<std::size_t>(lf + 1 - first));
        FBegin += static_cast<std::size_t>(lf + 1 - first);
        FScanned = 0;
        return true;
    }
    FScanned = limit - FBegin;
    if (FScanned == MaxLine) {
        FBegin += MaxLine;
        FScanned = 0;
        throw ELineTooLong();
    }
    return false;
}

int TLineInput::Fill(TTransport& Transport) {
    if (FBegin == FEnd)
        FBegin = FEnd = 0;
    else if (FBegin > 0 && Capacity - FEnd < MinRead) {
        std::memmove(FData.get(), FData.get() + FBegin, FEnd - FBegin);
        FEnd -= FBegin;
        FBegin = 0;
    }
    const int count = Transport.Read(FData.get() + FEnd, static_cast<int>(Capacity - FEnd));
    if (count > 0)
        FEnd += static_cast<std::size_t>(count);
    return count;
}
