#pragma once
// A relay on 127.0.0.1 that holds every byte for a fixed time in each direction before passing
// it on, as a long line would: 25 ms each way makes loopback a line with a 50 ms round trip.
// The close of either side is held the same time. It serves one connection after another, on
// its own thread, until it is destroyed.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

class DelayRelay {
public:
    DelayRelay(std::uint16_t serverPort, std::chrono::milliseconds oneWay);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    using Clock = std::chrono::steady_clock;
    // Bytes received from one side and when they may go on; empty bytes stand for its close.
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    struct Direction {
        Direction(int* f, int* t)
            : from(f)
            , to(t) {}
        int* from;
        int* to;
        bool readClosed = false;
        bool done = false; // the close went on
        std::deque<Chunk> held;
    };

    void Serve();
    void Receive(Direction& direction);
    void PassDue(Direction& direction);
    void EndConnection();

    const std::uint16_t serverPort_;
    const std::chrono::milliseconds oneWay_;
    int listener_ = -1;
    int client_ = -1;
    int server_ = -1;
    int wake_[2] = {-1, -1}; // written by the destructor to end Serve
    std::uint16_t port_ = 0;
    Direction up_ = {&client_, &server_};
    Direction down_ = {&server_, &client_};
    std::thread thread_;
};
