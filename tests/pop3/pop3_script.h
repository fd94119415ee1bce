#pragma once
// POP3 conversations for the scripted peer, built from named pieces, and a component wired to
// record its events.

#include "fake_peer.h"
#include "kest_pop3.h"

#include <string>
#include <vector>

inline PeerScript Greeting() {
    return {S("+OK POP3 ready")};
}
inline PeerScript Login(const std::string& user = "taro", const std::string& password = "pw") {
    return {C("USER " + user), S("+OK"), C("PASS " + password), S("+OK logged in")};
}
inline PeerScript Stat(int count, int size = 4096) {
    return {C("STAT"), S("+OK " + std::to_string(count) + " " + std::to_string(size))};
}
inline PeerScript Quit() {
    return {C("QUIT"), S("+OK bye"), CloseConnection()};
}
inline PeerScript LoggedIn(int count = 3) {
    return Greeting() + Login() + Stat(count);
}

// A component for the peer, recording its events in order.
class RecordingPOP3 : public TKestPOP3 {
public:
    explicit RecordingPOP3(quint16 port)
        : TKestPOP3(nullptr) {
        Host = "127.0.0.1";
        Port = port;
        TimeOut = 5000;
        UserID = "taro";
        Password = "pw";
        OnConnect = [this](TObject*) {
            Events.push_back("connect");
        };
        OnDisconnect = [this](TObject*) {
            Events.push_back("disconnect");
        };
        OnSuccess = [this](TObject*) {
            Events.push_back("success");
        };
        OnFailure = [this](TObject*) {
            Events.push_back("failure");
        };
        OnReset = [this](TObject*) {
            Events.push_back("reset");
        };
        OnRetrieveStart = [this](TObject*) {
            Events.push_back("retrieve start");
        };
        OnRetrieveEnd = [this](TObject*) {
            Events.push_back("retrieve end");
        };
    }
    std::vector<std::string> Events;
};

// The message of the exception an operation raised, "" when it raised none.
template <class Operation> std::string FailureOf(Operation operation) {
    try {
        operation();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "";
}
