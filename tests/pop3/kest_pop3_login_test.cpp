// Logging in and out against the scripted peer: every line the client sends is checked, and
// whether QUIT is sent on each way out.

#include "tests/pop3/pop3_script.h"
#include "tests/support/full_backlog.h"
#include "tests/support/pump.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;

// The peer reports three messages at login, then expects QUIT. Connect and Disconnect must each
// raise exactly one event.
TEST(KestPOP3Login, LogsInCountsAndLogsOutWithQuit) {
    FakePeer peer(LoggedIn(3) + Quit());
    RecordingPOP3 pop(peer.Port());
    pop.Connect();
    EXPECT_EQ(pop.MessageCount(), 3);
    EXPECT_TRUE(pop.IsConnected());
    EXPECT_FALSE(pop.Busy());
    pop.Disconnect();
    EXPECT_FALSE(pop.IsConnected());
    EXPECT_EQ(pop.Events, (Events{"connect", "disconnect"}));
    ExpectScriptUsed(peer);
    pop.Disconnect(); // closed: nothing sent, nothing raised
}

// A socket asked to connect stays busy with that connect until the kernel gives up on it,
// minutes later; the next login must not be kept waiting for that.
TEST(KestPOP3Login, ALoginRightAfterAConnectThatNeverCompletedSucceeds) {
    // Each case ends the first Connect a different way. A 300 ms TimeOut ends one, and Abort from
    // a timer ends the other.
    const struct {
        const char* name;
        std::int32_t timeOut;
        bool cancel;
        std::string failure;
    } cases[] = {
        {"the connect timed out", 300, false, "Connection Timed out"},
        {"the connect was cancelled", 0, true, "Connection Canceled"},
    };
    for (const auto& c : cases) {
        // The first Connect targets unanswering's port, where the connect does not complete. The
        // second targets peer's port on the same component.
        FullBacklogListener unanswering;
        FakePeer peer(LoggedIn(2));
        RecordingPOP3 pop(unanswering.Port());
        pop.TimeOut = c.timeOut;
        if (c.cancel)
            QTimer::singleShot(50, [&] { pop.Abort(); });
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), c.failure) << c.name;
        EXPECT_EQ(pop.Events, Events{}) << c.name << ": no connection stood, so none closed";
        // Port and TimeOut are changed on the same object. The second Connect must not be held up
        // by the connect that never completed.
        pop.Port = peer.Port();
        pop.TimeOut = 5000;
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "") << c.name;
        EXPECT_EQ(pop.MessageCount(), 2) << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

// The greeting passes when its first word contains "+OK". STAT's count is the second word after a
// single blank, and it stays 0 without a failure when that word is empty, carries CR LF, or is not
// a number.
TEST(KestPOP3Login, GreetingAndStatRepliesAreJudgedByTheirFirstWord) {
    struct Case {
        const char* name;
        std::string greeting;
        std::string stat;
        int count;
    };
    const Case cases[] = {
        {"greeting with text", "+OK ready", "+OK 3 320", 3},
        {"greeting alone", "+OK", "+OK 3 320", 3},
        {"first word containing +OK", "x+OKy ready", "+OK 3 320", 3},
        {"two blanks before the count", "+OK", "+OK  3 320", 0},
        {"count without size carries the line end", "+OK", "+OK 3", 0},
        {"count that is no number", "+OK", "+OK many 320", 0},
    };
    for (const auto& c : cases) {
        // No QUIT is scripted because these cases never disconnect.
        FakePeer peer(PeerScript{S(c.greeting)} + Login() + PeerScript{C("STAT"), S(c.stat)});
        RecordingPOP3 pop(peer.Port());
        pop.Connect();
        EXPECT_EQ(pop.MessageCount(), c.count) << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

// A refused greeting still sends QUIT. Only "disconnect" is raised, and the failure is the whole
// greeting line.
TEST(KestPOP3Login, ARefusedGreetingSendsQuitAndRaisesTheGreeting) {
    FakePeer peer(PeerScript{S("-ERR too busy")} + Quit());
    RecordingPOP3 pop(peer.Port());
    EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "-ERR too busy\r\n");
    EXPECT_FALSE(pop.IsConnected());
    EXPECT_EQ(pop.Events, (Events{"disconnect"}));
    ExpectScriptUsed(peer);
}

// OnAuthenticationFailed may change UserID and Password. Setting handled to true triggers a single
// new login, and a second refusal ends it with "Authentication failed".
TEST(KestPOP3Login, ARefusalIsRetriedExactlyOnceWhenTheHandlerAsks) {
    struct Case {
        const char* name;
        bool handler;
        bool handled;
        PeerScript script;
        int handlerCalls;
        std::string failure;
    };
    // The two refusals: refusedPass fails at PASS after USER was accepted, while refusedUser fails
    // at USER so no PASS is sent.
    const PeerScript refusedPass = {C("USER taro"), S("+OK"), C("PASS pw"), S("-ERR wrong")};
    const PeerScript refusedUser = {C("USER taro"), S("-ERR who")};
    const Case cases[] = {
        {"no handler", false, false, Greeting() + refusedPass + Quit(), 0, "Authentication failed"},
        {"handler that does not handle", true, false, Greeting() + refusedPass + Quit(), 1,
         "Authentication failed"},
        {"one retry, then accepted", true, true,
         Greeting() + refusedPass +
             PeerScript{C("USER hanako"), S("+OK"), C("PASS new"), S("+OK")} + Stat(1),
         1, ""},
        {"a second refusal is final", true, true,
         Greeting() + refusedUser + PeerScript{C("USER hanako"), S("-ERR who")} + Quit(), 1,
         "Authentication failed"},
    };
    for (const auto& c : cases) {
        FakePeer peer(c.script);
        RecordingPOP3 pop(peer.Port());
        int calls = 0;
        if (c.handler)
            pop.OnAuthenticationFailed = [&](bool& handled) {
                ++calls;
                pop.UserID = "hanako";
                pop.Password = "new";
                handled = c.handled;
            };
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), c.failure) << c.name;
        EXPECT_EQ(calls, c.handlerCalls) << c.name;
        EXPECT_EQ(pop.IsConnected(), c.failure.empty()) << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

// With an empty Password and no handler, Connect fails before connecting at all.
TEST(KestPOP3Login, MissingCredentialsAskTheHandlerOnceAndSendNothingWithout) {
    {
        FakePeer peer({});
        RecordingPOP3 pop(peer.Port());
        pop.Password.clear();
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "Authentication failed");
        // Gives the event loop 50 ms, so a connection made by mistake would have reached the peer.
        PumpFor(50);
        EXPECT_FALSE(peer.Connected()) << "nothing may be sent without credentials";
    }
    {
        // A handler that says it handled but fills nothing in: the login goes on as it is.
        FakePeer peer(Greeting() + PeerScript{C("USER "), S("+OK"), C("PASS pw"), S("+OK")} +
                      Stat(0));
        RecordingPOP3 pop(peer.Port());
        pop.UserID.clear();
        int calls = 0;
        pop.OnAuthenticationNeeded = [&](bool& handled) {
            ++calls;
            handled = true;
        };
        pop.Connect();
        EXPECT_EQ(calls, 1);
        ExpectScriptUsed(peer);
    }
}

// A refused STAT raises "disconnect" before "connect", and the failure is the STAT line.
TEST(KestPOP3Login, RefusedStatClosesThenStillReportsTheLogin) {
    FakePeer peer(Greeting() + Login() + PeerScript{C("STAT"), S("-ERR locked")} + Quit());
    RecordingPOP3 pop(peer.Port());
    EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "-ERR locked\r\n");
    EXPECT_EQ(pop.Events, (Events{"disconnect", "connect"}));
    EXPECT_FALSE(pop.Busy());
    ExpectScriptUsed(peer);
}

// A second Connect throws ESockError "Already connected". It sends no line and raises no event,
// and the first connection stays up.
TEST(KestPOP3Login, ConnectWhileConnectedIsRefusedWithoutSendingAnything) {
    FakePeer peer(LoggedIn(2) + Quit());
    RecordingPOP3 pop(peer.Port());
    pop.Connect();
    pop.Events.clear();
    try {
        pop.Connect();
        ADD_FAILURE() << "a second login went through";
    } catch (const ESockError& error) {
        EXPECT_EQ(error.Message, "Already connected");
    }
    EXPECT_TRUE(pop.IsConnected());
    EXPECT_TRUE(pop.Events.empty());
    EXPECT_FALSE(pop.Busy());
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// A refused QUIT raises the refusal line, but the connection is closed anyway.
TEST(KestPOP3Login, ARefusedQuitStillClosesTheConnection) {
    FakePeer peer(LoggedIn(1) + PeerScript{C("QUIT"), S("-ERR cannot delete")});
    RecordingPOP3 pop(peer.Port());
    pop.Connect();
    EXPECT_EQ(FailureOf([&] { pop.Disconnect(); }), "-ERR cannot delete\r\n");
    EXPECT_FALSE(pop.IsConnected());
    ExpectScriptUsed(peer);
}

// The peer closes the connection before any greeting, and Connect must fail with that reason.
TEST(KestPOP3Login, AServerThatHangsUpInsteadOfGreetingSaysSo) {
    FakePeer peer({CloseConnection()});
    RecordingPOP3 pop(peer.Port());
    EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "Connection closed by the server");
    EXPECT_FALSE(pop.IsConnected());
}

} // namespace
