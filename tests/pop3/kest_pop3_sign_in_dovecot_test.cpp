// The login's mechanisms against a real server (a private Dovecot) that derives each from the
// plain password it keeps: every mechanism the client takes is one Dovecot accepts, and its log
// names the one used.

#include "pop3/kest_pop3.h"
#include "tests/support/dovecot_server.h"
#include "tests/support/failure_of.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using M = TAuthMechanism;

// SetUp skips each test with the reason when Dovecot cannot be run. server_ holds the running
// server.
class KestPOP3SignInDovecot : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = DovecotServer::UnavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }

    // A server offering `mechanisms`, with taro's password "pencil 1".
    DovecotServer& Start(const std::string& mechanisms, bool plaintextOnlyOverTls = false) {
        // emplace replaces any earlier server, so each loop case gets a fresh one with only taro
        // added.
        server_.emplace();
        server_->SetAuthMechanisms(mechanisms, plaintextOnlyOverTls);
        server_->AddUser("taro", "pencil 1");
        server_->Start();
        return *server_;
    }

    // The strongest mechanism, no TLS.
    static void Prepare(TKestPOP3& pop, const DovecotServer& server, const std::string& password) {
        pop.Host = server.Address();
        pop.Port = server.Port();
        pop.TimeOut = 10000;
        pop.AuthMode = amAutomatic;
        pop.UserID = "taro";
        pop.Password = password;
    }

private:
    std::optional<DovecotServer> server_;
};

// The table lists the expected pick for each offered set, from SCRAM-SHA-256 down to PLAIN. Each
// pick must succeed, be named in the server log, and fail with a wrong password.
TEST_F(KestPOP3SignInDovecot, EachMechanismLogsInAndTheServerLogsWhichWasUsed) {
    const struct {
        const char* offered;
        M mechanism;
        const char* logged;
    } cases[] = {
        {"plain apop cram-md5 scram-sha-256", M::ScramSha256, "method=SCRAM-SHA-256"},
        {"plain apop cram-md5", M::CramMd5, "method=CRAM-MD5"},
        {"plain apop", M::Apop, "method=APOP"},
        {"plain", M::Plain, "method=PLAIN"},
    };
    for (const auto& c : cases) {
        DovecotServer& server = Start(c.offered);
        TKestPOP3 pop(nullptr);
        Prepare(pop, server, "pencil 1");
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "") << c.offered << "\n" << server.Log();
        EXPECT_EQ(pop.AuthMechanism(), c.mechanism) << c.offered;
        EXPECT_EQ(pop.MessageCount(), 0) << c.offered;
        pop.Disconnect();
        // Waiting for the sessions to end before reading the log makes sure the session's method
        // line is there.
        server.WaitUntilSessionsEnd();
        EXPECT_NE(server.Log().find(c.logged), std::string::npos) << c.offered << "\n"
                                                                  << server.Log();

        // Uses the same server with a wrong password. Every mechanism must end in "Authentication
        // failed" and no connection.
        TKestPOP3 wrong(nullptr);
        Prepare(wrong, server, "pencil 2");
        EXPECT_EQ(FailureOf([&] { wrong.Connect(); }), "Authentication failed") << c.offered;
        EXPECT_FALSE(wrong.IsConnected()) << c.offered;
    }
}

// Dovecot's default: no password itself over a connection without TLS.
TEST_F(KestPOP3SignInDovecot, AServerRefusingPlaintextWithoutTlsStillTakesAChallenge) {
    // With plaintext allowed only over TLS, the automatic login must pick CRAM-MD5. Forcing
    // amUserPass fails, showing the server really refuses the plain password.
    DovecotServer& server = Start("plain cram-md5", true);
    TKestPOP3 pop(nullptr);
    Prepare(pop, server, "pencil 1");
    EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "") << server.Log();
    EXPECT_EQ(pop.AuthMechanism(), M::CramMd5);
    pop.Disconnect();

    TKestPOP3 plain(nullptr);
    Prepare(plain, server, "pencil 1");
    plain.AuthMode = amUserPass;
    EXPECT_EQ(FailureOf([&] { plain.Connect(); }), "Authentication failed")
        << "the server does refuse the password itself here";
}

} // namespace
