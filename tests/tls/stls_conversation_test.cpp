// The TLS part of the login against the scripted peer: when CAPA and STLS are sent, what is
// never read as a reply, when the login stops before USER, and a handshake that stalls.

#include "tests/support/fake_peer.h"
#include "tests/support/pump.h"
#include "tests/tls/tls_session.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

void ExpectScriptUsed(const FakePeer& peer, const std::string& name) {
    PumpUntil([&] { return peer.ScriptUsed() || !peer.Failure().empty(); }, 2000);
    EXPECT_EQ(peer.Failure(), "") << name;
    EXPECT_TRUE(peer.ScriptUsed()) << name;
}

PeerScript Greeting() {
    return {S("+OK POP3 ready")};
}
PeerScript Capabilities(bool stls) {
    PeerScript script = {C("CAPA"), S("+OK"), S("TOP"), S("USER")};
    if (stls)
        script.push_back(S("STLS"));
    return script + PeerScript{S(".")};
}
PeerScript LoginAndStat() {
    return {C("USER taro"), S("+OK"), C("PASS pw"), S("+OK"), C("STAT"), S("+OK 2 640")};
}
PeerScript Quit() {
    return {C("QUIT"), S("+OK bye"), CloseConnection()};
}
PeerScript TlsStarted() {
    const TestIdentity& identity = Certificates().Localhost;
    return {StartTls(identity.Certificate.string(), identity.Key.string())};
}

TEST(StlsConversation, TheModeDecidesWhetherCapaAndStlsAreSentBeforeUser) {
    struct Case {
        const char* name;
        TTlsMode mode;
        PeerScript script;
        std::string failure;
        bool secure;
    };
    const Case cases[] = {
        {"never: the plain login, not even CAPA", tmNever, Greeting() + LoginAndStat(), "", false},
        {"when offered: STLS, then CAPA again inside TLS", tmWhenOffered,
         Greeting() + Capabilities(true) + PeerScript{C("STLS"), S("+OK begin TLS")} +
             TlsStarted() + Capabilities(true) + LoginAndStat(),
         "", true},
        {"when offered, but the server has no CAPA: plain", tmWhenOffered,
         Greeting() + PeerScript{C("CAPA"), S("-ERR unknown command")} + LoginAndStat(), "", false},
        {"when offered, but not in the list: plain", tmWhenOffered,
         Greeting() + Capabilities(false) + LoginAndStat(), "", false},
        {"a refused STLS ends the login, never falls back to plain", tmWhenOffered,
         Greeting() + Capabilities(true) + PeerScript{C("STLS"), S("-ERR not now")} + Quit(),
         "-ERR not now\r\n", false},
        {"required, but the server has no CAPA: no USER, no PASS", tmRequired,
         Greeting() + PeerScript{C("CAPA"), S("-ERR unknown command")} + Quit(),
         "TLS required, but the server does not offer STLS", false},
        {"required, but not in the list: no USER, no PASS", tmRequired,
         Greeting() + Capabilities(false) + Quit(),
         "TLS required, but the server does not offer STLS", false},
        {"required and offered", tmRequired,
         Greeting() + Capabilities(true) + PeerScript{C("STLS"), S("+OK")} + TlsStarted() +
             Capabilities(true) + LoginAndStat(),
         "", true},
    };
    for (const Case& c : cases) {
        FakePeer peer(c.script);
        TlsPOP3 pop("localhost", peer.Port(), c.mode);
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), c.failure) << c.name;
        EXPECT_EQ(pop.IsSecure(), c.secure) << c.name;
        EXPECT_EQ(pop.Reported("TLS Handshake"), c.secure) << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

// The reply to STLS and the forged capability list come in one segment; if the client read on
// from its buffer after the handshake, the forged list would be taken as the reply to CAPA and
// every later reply would be one behind, so the script would not match.
TEST(StlsConversation, BytesSentAfterTheStlsReplyAreNeverReadAsAReply) {
    FakePeer peer(Greeting() + Capabilities(true) +
                  PeerScript{C("STLS"), SBytes("+OK begin TLS\r\n+OK injected\r\nUSER\r\n.\r\n")} +
                  TlsStarted() + Capabilities(true) + LoginAndStat() + Quit());
    TlsPOP3 pop("localhost", peer.Port());
    pop.Connect();
    EXPECT_TRUE(pop.IsSecure());
    EXPECT_EQ(pop.MessageCount(), 2);
    EXPECT_FALSE(pop.Reported("injected"));
    pop.Disconnect();
    ExpectScriptUsed(peer, "injection");
}

// Bytes that arrive once the handshake has begun are taken as TLS records, which they are not.
TEST(StlsConversation, BytesSentLaterBreakTheHandshakeAndNothingMoreIsSent) {
    FakePeer peer(Greeting() + Capabilities(true) +
                  PeerScript{C("STLS"), S("+OK begin TLS"), Pause(100), S("+OK injected")});
    TlsPOP3 pop("localhost", peer.Port());
    const std::string failure = FailureOf([&] { pop.Connect(); });
    EXPECT_TRUE(failure.starts_with("TLS handshake failed: ")) << failure;
    EXPECT_FALSE(pop.IsConnected());
    EXPECT_FALSE(pop.Reported("injected"));
    EXPECT_TRUE(pop.Events.empty() || pop.Events == std::vector<std::string>{"disconnect"});
}

TEST(StlsConversation, AHandshakeThatStallsEndsAtTheTimeOut) {
    struct Case {
        const char* name;
        PeerScript script;
        bool implicit;
    };
    const Case cases[] = {
        {"after STLS", Greeting() + Capabilities(true) + PeerScript{C("STLS"), S("+OK")}, false},
        {"from the first byte", {}, true},
    };
    for (const Case& c : cases) {
        // The peer never answers the client's hello.
        FakePeer peer(c.script + PeerScript{Pause(20000)});
        TlsPOP3 pop("localhost", peer.Port());
        pop.TimeOut = 300;
        if (c.implicit)
            pop.ImplicitTlsPort = peer.Port();
        QElapsedTimer clock;
        clock.start();
        try {
            pop.Connect();
            ADD_FAILURE() << c.name << ": the login went through";
        } catch (const EAbortError& error) {
            EXPECT_EQ(error.Message, "TLS handshake aborted") << c.name;
        }
        EXPECT_GE(clock.elapsed(), 250) << c.name;
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
        EXPECT_FALSE(pop.IsConnected()) << c.name;
        EXPECT_TRUE(pop.Events.empty() || pop.Events == std::vector<std::string>{"disconnect"})
            << c.name;
    }
}

} // namespace
