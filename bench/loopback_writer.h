#pragma once
// The far end of the benchmarks: a thread that accepts one loopback connection and writes
// `total` bytes of 76-character CR LF lines into it (none for a silent peer), then closes.

#include <cstdint>
#include <thread>

class LoopbackWriter {
public:
    LoopbackWriter(std::uint64_t total, int holdMilliseconds = 0);
    ~LoopbackWriter();
    LoopbackWriter(const LoopbackWriter&) = delete;
    LoopbackWriter& operator=(const LoopbackWriter&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// The plain reader over the same transfer: recv in 128 KiB blocks until the writer closes.
std::uint64_t ReadAllPlain(std::uint16_t port);
