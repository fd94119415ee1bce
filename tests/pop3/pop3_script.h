#pragma once
// POP3 conversations for the scripted peer, built from named pieces, and a component wired to
// record its events.

#include "pop3/kest_pop3.h"
#include "tests/support/failure_of.h"
#include "tests/support/fake_peer.h"
#include "tests/support/pump.h"

#include <gtest/gtest.h>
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
// A positive reply, then the lines exactly as they go over the wire (any byte-stuffing written
// out by the caller), then the "." that ends the response.
inline PeerScript MultiLine(const std::string& command, const std::vector<std::string>& wire) {
    PeerScript script = {C(command), S("+OK")};
    for (const std::string& line : wire)
        script.push_back(S(line));
    script.push_back(S("."));
    return script;
}
inline PeerScript Top(int n, const std::vector<std::string>& wire) {
    return MultiLine("TOP " + std::to_string(n) + " 0", wire);
}
inline PeerScript List(int n, const std::string& reply) {
    return {C("LIST " + std::to_string(n)), S(reply)};
}
inline PeerScript Retr(int n, const std::vector<std::string>& wire) {
    return MultiLine("RETR " + std::to_string(n), wire);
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

// Waits for the client's last lines, then checks that it sent exactly what the script expects
// and nothing more.
inline void ExpectScriptUsed(const FakePeer& peer, const std::string& name = "") {
    PumpUntil([&] { return peer.ScriptUsed() || !peer.Failure().empty(); }, 2000);
    PumpFor(20); // a stray line after the script would show now
    EXPECT_EQ(peer.Failure(), "") << name;
    EXPECT_TRUE(peer.ScriptUsed()) << name;
}
