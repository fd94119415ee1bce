#pragma once
// A loopback listener whose accept queue is full, so the kernel leaves any further connect
// unanswered: a connect that neither succeeds nor fails.

#include <cstdint>
#include <vector>

class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> queued_;
};
