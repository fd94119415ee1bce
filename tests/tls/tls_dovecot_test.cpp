// TLS against a real POP3 server: Dovecot with a certificate from the test CA, TLS from the first
// byte on its second listener and STLS on the plain one, and the certificates it must refuse
// until the user trusts exactly that one.

#include "tests/support/dovecot_server.h"
#include "tests/support/pump.h"
#include "tests/tls/tls_session.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

std::string IdOf(int n) {
    std::string id = "<";
    id += std::to_string(n);
    id += "@pelmora.test>";
    return id;
}

// "AB:CD:..." as "abcd...".
std::string LowerCaseDigits(const std::string& fingerprint) {
    // Casting to unsigned char first keeps tolower away from negative values.
    std::string digits;
    for (const char c : fingerprint)
        if (c != ':')
            digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return digits;
}

class TlsDovecotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty reason means the server can run; GTEST_SKIP in SetUp skips the test body.
        const std::string reason = DovecotServer::UnavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }

    // A server with the given certificate and a mailbox of `count` messages.
    DovecotServer& Serve(const TestIdentity& identity, int count = 3) {
        // emplace replaces any server from an earlier case, so each case in a loop gets a fresh
        // one.
        server_.emplace();
        server_->EnableTls(identity.Certificate, identity.Key);
        server_->AddUser("taro", "pw");
        std::vector<std::string> messages;
        // Message n has the subject "message n" and its own Message-ID.
        for (int n = 1; n <= count; ++n)
            messages.push_back("Message-ID: " + IdOf(n) + "\r\nSubject: message " +
                               std::to_string(n) + "\r\n\r\nBody of message " + std::to_string(n) +
                               ".\r\n");
        server_->PutMessages("taro", messages);
        // The messages are in place before the server starts.
        server_->Start();
        return *server_;
    }

    // Empty until Serve builds a server.
    std::optional<DovecotServer> server_;
};

TEST_F(TlsDovecotTest, ImplicitTlsCarriesLoginFetchMarkAndCommit) {
    DovecotServer& server = Serve(Certificates().Localhost);
    TlsPOP3 pop("localhost", server.TlsPort());
    // These tests set ImplicitTlsPort to the port the session connects to when TLS must start from
    // the first byte.
    pop.ImplicitTlsPort = server.TlsPort();
    pop.Connect();
    EXPECT_TRUE(pop.IsSecure());
    EXPECT_TRUE(pop.SecurityDescription().starts_with("TLSv1.")) << pop.SecurityDescription();
    EXPECT_EQ(pop.MessageCount(), 3);
    pop.FetchSummary(2);
    EXPECT_EQ(pop.Summary().Subject, " message 2"); // as the header holds it
    pop.FetchMessage(3);
    EXPECT_EQ(pop.CurrentMessage().Subject, " message 3"); // as the header holds it
    // Message 2 only leaves the mailbox when the session commits; the wait lets the session end
    // first, so exactly messages 1 and 3 remain.
    pop.MarkDeleted(2);
    pop.Disconnect();
    server.WaitUntilSessionsEnd();
    EXPECT_EQ(server.MessageIds("taro"), (std::vector<std::string>{IdOf(1), IdOf(3)}));
}

TEST_F(TlsDovecotTest, StlsOnThePlainPortProtectsTheLogin) {
    DovecotServer& server = Serve(Certificates().Localhost);
    // tmRequired on the plain port means STLS must succeed before USER is sent.
    TlsPOP3 pop("localhost", server.Port(), tmRequired);
    pop.Connect();
    EXPECT_TRUE(pop.IsSecure());
    EXPECT_EQ(pop.MessageCount(), 3);
    pop.FetchMessage(1);
    EXPECT_EQ(pop.CurrentMessage().Subject, " message 1"); // as the header holds it
    pop.Disconnect();
    // Exactly one connect and one disconnect event, as after a login that succeeded.
    EXPECT_EQ(pop.Events, (std::vector<std::string>{"connect", "disconnect"}));
}

TEST_F(TlsDovecotTest, ACertificateIsRefusedWithItsReasonUntilExactlyThatOneIsPinned) {
    const TestCertificates& certificates = Certificates();
    struct Case {
        const char* name;
        const TestIdentity& served;
        std::string host;
        std::string pin;
        bool stls;
        std::string reason; // empty: the login succeeds
    };
    const Case cases[] = {
        {"an address the certificate does not name", certificates.Localhost, "127.0.0.1", "", false,
         "name mismatch: not issued for 127.0.0.1"},
        {"a self-signed certificate", certificates.SelfSigned, "localhost", "", false,
         "unknown issuer: self-signed"},
        {"a self-signed certificate after STLS", certificates.SelfSigned, "localhost", "", true,
         "unknown issuer: self-signed"},
        {"the self-signed certificate once pinned", certificates.SelfSigned, "localhost",
         certificates.SelfSigned.Fingerprint, false, ""},
        {"a pin in lower case without colons", certificates.SelfSigned, "localhost",
         LowerCaseDigits(certificates.SelfSigned.Fingerprint), true, ""},
        {"the pinned certificate under an address", certificates.Localhost, "127.0.0.1",
         certificates.Localhost.Fingerprint, false, ""},
        {"a changed certificate after pinning, even one the CA signed", certificates.Localhost,
         "localhost", certificates.OtherLocalhost.Fingerprint, false,
         "not the certificate trusted for localhost"},
    };
    for (const Case& c : cases) {
        // One message per case is enough, since each case only logs in.
        DovecotServer& server = Serve(c.served, 1);
        // With stls the session uses the plain port; ImplicitTlsPort always names the TLS port, so
        // a session on the plain port must switch over through STLS.
        TlsPOP3 pop(c.host, c.stls ? server.Port() : server.TlsPort());
        pop.ImplicitTlsPort = server.TlsPort();
        // An empty pin means no certificate is pinned.
        pop.PinnedCertificate = c.pin;
        if (c.reason.empty()) {
            EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "") << c.name;
            EXPECT_TRUE(pop.IsSecure()) << c.name;
            continue;
        }
        try {
            pop.Connect();
            ADD_FAILURE() << c.name << ": the certificate was accepted";
        } catch (const ECertificateError& error) {
            EXPECT_EQ(error.Reason, c.reason) << c.name;
            EXPECT_EQ(error.Fingerprint, c.served.Fingerprint) << c.name;
            EXPECT_EQ(error.Host, c.host) << c.name;
            EXPECT_EQ(error.Message,
                      "Certificate not trusted (" + c.reason + "); SHA-256 " + c.served.Fingerprint)
                << c.name;
        }
        EXPECT_FALSE(pop.IsConnected()) << c.name;
        // No events, or only a disconnect: a refused certificate never gets as far as a connect
        // event.
        EXPECT_TRUE(pop.Events.empty() || pop.Events == std::vector<std::string>{"disconnect"})
            << c.name << ": never logged in";
    }
}

} // namespace
