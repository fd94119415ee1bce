#pragma once
// A relay on 127.0.0.1 between the client and a real server that breaks their conversation at
// one chosen point, as a failing server or network would. Up to that point every byte passes
// both ways. From it on the client hears nothing more: with `Close` the connection ends (the
// client reads its end), with `Stall` it stays open and silent. Whatever the client still sends
// goes on to the server all the same, so a QUIT the client must not send would reach it and
// delete the marked messages. The relay serves one connection, on its own thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct FaultPoint {
    // The client line the fault follows, matched at its start ("USER", "DELE 2").
    std::string command;
    // Whether the server still gets that line.
    bool commandPasses;
    // The server's reply to it passes up to and including this text; when empty none of it
    // passes.
    std::string replyUntil;
};

enum class FaultKind { Close, Stall };

class FaultRelay {
public:
    FaultRelay(std::uint16_t serverPort, FaultPoint point, FaultKind kind);
    ~FaultRelay();
    FaultRelay(const FaultRelay&) = delete;
    FaultRelay& operator=(const FaultRelay&) = delete;

    std::uint16_t Port() const { return port_; }
    // Whether the conversation reached the fault point.
    bool Reached() const { return phase_ == Phase::Broken; }
    // The lines the client sent after the fault point, CR LF kept.
    std::string SentAfterFault() const;

private:
    enum class Phase { Passing, PassingReply, Broken };

    void Serve();
    bool FromClient();
    bool FromServer();
    void ClientLine(const std::string& line);
    void Break();

    const std::uint16_t serverPort_;
    const FaultPoint point_;
    const FaultKind kind_;
    int listener_ = -1;
    int client_ = -1;
    int server_ = -1;
    int wake_[2] = {-1, -1}; // written by the destructor to end Serve
    std::uint16_t port_ = 0;
    std::atomic<Phase> phase_ = Phase::Passing;
    std::string clientPending_; // a client line not yet complete
    std::string replySeen_;     // the server's reply to the fault's command so far
    mutable std::mutex mutex_;
    std::string sentAfterFault_;
    std::thread thread_;
};
