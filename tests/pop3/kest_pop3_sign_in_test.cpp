// The login's mechanisms against the scripted peer: which one the client takes from what the
// server offers, the exchanges byte for byte, and how refusals, a server that cannot prove it
// knows the password and malformed challenges end. Also the TLS a host offered before and no
// longer offers.

#include "pop3/base64.h"
#include "tests/pop3/pop3_script.h"

#include <gtest/gtest.h>

namespace {

using M = TAuthMechanism;

// The exchange of RFC 7677, section 3.
const char kNonce[] = "rOprNGfwEbeRWgbNEkqO";
// The server's first message: its nonce begins with kNonce and adds the server's own part, then
// gives the salt and an iteration count of 4096.
const char kServerFirst[] =
    "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";
// The client's final message the component must produce for the password "pencil" and
// kServerFirst; its r= repeats the combined nonce unchanged.
const char kClientFinal[] = "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
                            "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=";
// The server signature the client has to verify before it treats the login as done.
const char kServerFinal[] = "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=";

// A component that asks for the strongest mechanism and makes the RFC's nonce.
class SignInPOP3 : public RecordingPOP3 {
public:
    // Automatic mode lets the component choose among what the server offers; RecordingPOP3 alone
    // stays in USER/PASS mode and sends no CAPA, as
    // UserPassOnlySendsNoCapaWithoutTlsAndIgnoresWhatIsOffered checks.
    explicit SignInPOP3(quint16 port)
        : RecordingPOP3(port) {
        AuthMode = amAutomatic;
    }

protected:
    // A fixed nonce makes the client-first and client-final messages byte for byte predictable; a
    // fresh nonce would never match the prefix of kServerFirst, so the client would refuse the
    // server's message.
    std::string ScramNonce() const override { return kNonce; }
};

// Greeting, CAPA and a multi-line reply with UIDL, an optional SASL line and the closing "."; an
// empty `sasl` leaves the SASL line out, and `greeting` lets a case carry an APOP timestamp.
PeerScript Capa(const std::string& sasl, const std::string& greeting = "+OK POP3 ready") {
    PeerScript script = {S(greeting), C("CAPA"), S("+OK"), S("UIDL")};
    if (!sasl.empty())
        script.push_back(S("SASL " + sasl));
    script.push_back(S("."));
    return script;
}
// A server continuation: "+ " followed by the challenge in base64.
PeerStep Challenge(const std::string& bytes) {
    return S("+ " + Base64Encode(bytes));
}
// A client continuation line, which holds only the base64 of the answer.
PeerStep Response(const std::string& bytes) {
    return C(Base64Encode(bytes));
}
// The opening shared by every SCRAM case: AUTH with the client-first message as initial response,
// the server's first message, and the client's final one; each case then supplies its own ending.
PeerScript ScramUntilServerFinal() {
    return {C("AUTH SCRAM-SHA-256 " + Base64Encode("n,,n=user,r=rOprNGfwEbeRWgbNEkqO")),
            Challenge(kServerFirst), Response(kClientFinal)};
}
// The client cancels the SASL exchange with "*", the server confirms with -ERR, and the session
// ends with QUIT; a login the client gives up on ends this way, with no second attempt.
PeerScript Abandoned() {
    return PeerScript{C("*"), S("-ERR [AUTH] Authentication aborted")} + Quit();
}
// The CRAM-MD5 challenge whose keyed digest under kCramUser's password is the response the scripts
// expect.
const std::string kCramChallenge = "<1896.697170952@postoffice.reston.mci.net>";
// A greeting that ends in a <...> timestamp, from which APOP builds its digest with kApopUser's
// password.
const std::string kApopGreeting = "+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>";

struct Credentials {
    std::string user;
    std::string password;
};
// Each credential set matches the digests and proofs written into the scripts, so a wrong choice
// of user or password shows up as a line the peer did not expect.
const Credentials kScramUser{"user", "pencil"};
const Credentials kCramUser{"tim", "tanstaaftanstaaf"};
const Credentials kApopUser{"tim", "tanstaaf"};
// The same user and password as the RecordingPOP3 defaults and Login(), so the USER/PASS case
// needs no arguments.
const Credentials kPlainUser{"taro", "pw"};
// AUTH and its initial response may fill at most 255 octets (RFC 5034, section 4).
const Credentials kLongUser{std::string(200, 't'), "pw"};

// The cases rank the mechanisms as SCRAM-SHA-256, CRAM-MD5, APOP, PLAIN, then USER/PASS; in the
// SCRAM case the client answers the server's signature with an empty line before the server sends
// +OK.
TEST(KestPOP3SignIn, TakesTheStrongestMechanismBothSidesHave) {
    // In the long PLAIN case the message is 1 + 200 + 1 + 2 = 204 bytes, which is 272 base64
    // characters; "AUTH PLAIN " adds 11 for 283, more than 255, so the client sends AUTH PLAIN
    // alone and answers the empty "+ " challenge.
    const struct {
        const char* name;
        Credentials who;
        PeerScript script;
        M mechanism;
    } cases[] = {
        {"SCRAM-SHA-256, the server's signature checked", kScramUser,
         Capa("PLAIN CRAM-MD5 SCRAM-SHA-256") + ScramUntilServerFinal() +
             PeerScript{Challenge(kServerFinal), C(""), S("+OK Logged in.")} + Stat(1),
         M::ScramSha256},
        {"CRAM-MD5", kCramUser,
         Capa("PLAIN CRAM-MD5", kApopGreeting) +
             PeerScript{C("AUTH CRAM-MD5"), Challenge(kCramChallenge),
                        Response("tim b913a602c7eda7a495b4e6e7334d3890"), S("+OK")} +
             Stat(1),
         M::CramMd5},
        {"APOP from the greeting's timestamp", kApopUser,
         Capa("PLAIN", kApopGreeting) +
             PeerScript{C("APOP tim c4c9334bac560ecc979e58001b3e22fb"), S("+OK")} + Stat(1),
         M::Apop},
        {"APOP from a server without CAPA", kApopUser,
         PeerScript{S(kApopGreeting), C("CAPA"), S("-ERR unknown command"),
                    C("APOP tim c4c9334bac560ecc979e58001b3e22fb"), S("+OK")} +
             Stat(1),
         M::Apop},
        {"AUTH PLAIN", kPlainUser,
         Capa("PLAIN LOGIN") + PeerScript{C("AUTH PLAIN AHRhcm8AcHc="), S("+OK")} + Stat(1),
         M::Plain},
        {"AUTH PLAIN too long for one command: the response follows an empty challenge", kLongUser,
         Capa("PLAIN") +
             PeerScript{C("AUTH PLAIN"), S("+ "),
                        C(Base64Encode(std::string(1, '\0') + kLongUser.user + '\0' + "pw")),
                        S("+OK")} +
             Stat(1),
         M::Plain},
        {"USER and PASS when nothing else is offered", kPlainUser, Capa("") + Login() + Stat(1),
         M::UserPass},
    };
    // Each case gets a fresh peer and component, so nothing carries over from the conversation
    // before.
    for (const auto& c : cases) {
        FakePeer peer(c.script);
        SignInPOP3 pop(peer.Port());
        pop.UserID = c.who.user;
        pop.Password = c.who.password;
        // FailureOf gives the failure text of the call, empty when Connect got through the login.
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "") << c.name;
        EXPECT_EQ(pop.AuthMechanism(), c.mechanism) << c.name;
        // The count comes from Stat(1) at the end of each script, so it shows the session reached
        // STAT after the login.
        EXPECT_EQ(pop.MessageCount(), 1) << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

// The script has no CAPA step: in its default mode the component ignores the APOP timestamp in the
// greeting and goes straight to USER and PASS.
TEST(KestPOP3SignIn, UserPassOnlySendsNoCapaWithoutTlsAndIgnoresWhatIsOffered) {
    FakePeer peer(PeerScript{S(kApopGreeting)} + Login() + Stat(2));
    RecordingPOP3 pop(peer.Port());
    // ASSERT, because the rest of the test only means something if USER/PASS is the default.
    ASSERT_EQ(pop.AuthMode, amUserPass) << "the component's own default";
    pop.Connect();
    EXPECT_EQ(pop.AuthMechanism(), M::UserPass);
    ExpectScriptUsed(peer);
}

// A refusal is the password's fault and may be retried once; a server that cannot prove it
// knows the password, or whose challenge cannot be answered, is not worth a second attempt.
TEST(KestPOP3SignIn, EndsWithoutStatWhenTheExchangeCannotBeTrusted) {
    // The first cases end with "*" and retries 0; only a plain -ERR refusal gets a second attempt,
    // and the script holds exactly two attempts before QUIT.
    const struct {
        const char* name;
        Credentials who;
        PeerScript script;
        int retries;
    } cases[] = {
        {"a wrong server signature", kScramUser,
         Capa("SCRAM-SHA-256") + ScramUntilServerFinal() +
             PeerScript{Challenge("v=7rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=")} + Abandoned(),
         0},
        {"accepted without the server's signature", kScramUser,
         Capa("SCRAM-SHA-256") + ScramUntilServerFinal() + PeerScript{S("+OK Logged in.")} +
             Abandoned(),
         0},
        {"a server error instead of the signature", kScramUser,
         Capa("SCRAM-SHA-256") + ScramUntilServerFinal() + PeerScript{Challenge("e=other-error")} +
             Abandoned(),
         0},
        {"a SCRAM challenge that is not base64", kScramUser,
         Capa("SCRAM-SHA-256") +
             PeerScript{C("AUTH SCRAM-SHA-256 " + Base64Encode("n,,n=user,r=rOprNGfwEbeRWgbNEkqO")),
                        S("+ r=rOprNGfwEbeRWgbNEkqO%hv")} +
             Abandoned(),
         0},
        {"a SCRAM nonce that is not ours", kScramUser,
         Capa("SCRAM-SHA-256") +
             PeerScript{C("AUTH SCRAM-SHA-256 " + Base64Encode("n,,n=user,r=rOprNGfwEbeRWgbNEkqO")),
                        Challenge("r=forged,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096")} +
             Abandoned(),
         0},
        {"an empty CRAM-MD5 challenge", kCramUser,
         Capa("CRAM-MD5") + PeerScript{C("AUTH CRAM-MD5"), S("+ ")} + Abandoned(), 0},
        {"PLAIN asked for more", kPlainUser,
         Capa("PLAIN") + PeerScript{C("AUTH PLAIN AHRhcm8AcHc="), S("+ ")} + Abandoned(), 0},
        {"a refused SCRAM start, retried once", kScramUser,
         Capa("SCRAM-SHA-256") +
             PeerScript{C("AUTH SCRAM-SHA-256 " + Base64Encode("n,,n=user,r=rOprNGfwEbeRWgbNEkqO")),
                        S("-ERR [AUTH] Authentication failed."),
                        C("AUTH SCRAM-SHA-256 " + Base64Encode("n,,n=user,r=rOprNGfwEbeRWgbNEkqO")),
                        S("-ERR [AUTH] Authentication failed.")} +
             Quit(),
         1},
        {"a refused CRAM-MD5 answer, retried once", kCramUser,
         Capa("CRAM-MD5") +
             PeerScript{C("AUTH CRAM-MD5"), Challenge(kCramChallenge),
                        Response("tim b913a602c7eda7a495b4e6e7334d3890"), S("-ERR no"),
                        C("AUTH CRAM-MD5"), Challenge(kCramChallenge),
                        Response("tim b913a602c7eda7a495b4e6e7334d3890"), S("-ERR no")} +
             Quit(),
         1},
        {"a refused APOP, retried once", kApopUser,
         Capa("", kApopGreeting) +
             PeerScript{C("APOP tim c4c9334bac560ecc979e58001b3e22fb"), S("-ERR no"),
                        C("APOP tim c4c9334bac560ecc979e58001b3e22fb"), S("-ERR no")} +
             Quit(),
         1},
    };
    // The handler below counts how often the component reports a failed login, and that count must
    // match `retries`.
    for (const auto& c : cases) {
        FakePeer peer(c.script);
        SignInPOP3 pop(peer.Port());
        pop.UserID = c.who.user;
        pop.Password = c.who.password;
        int retries = 0;
        // Setting `handled` to true is what lets a refused login be tried again; the abandoned
        // cases must not call the handler at all.
        pop.OnAuthenticationFailed = [&](bool& handled) {
            ++retries;
            handled = true;
        };
        // Every case, refused or abandoned, ends with the same failure text.
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), "Authentication failed") << c.name;
        EXPECT_EQ(retries, c.retries) << c.name;
        EXPECT_FALSE(pop.IsConnected()) << c.name;
        // The only recorded event is "disconnect": no "connect", "success" or "failure" is
        // recorded.
        EXPECT_EQ(pop.Events, (std::vector<std::string>{"disconnect"})) << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

// TlsExpected says the host offered TLS before; with tmWhenOffered, a missing or refused STLS ends
// the session with QUIT before USER is sent, while tmNever skips CAPA and logs in without TLS.
TEST(KestPOP3SignIn, AHostThatOfferedTlsBeforeIsStoppedBeforeUserWhenItNoLongerDoes) {
    // A CAPA reply that lists USER but no STLS.
    const PeerScript withoutStls = {S("+OK POP3 ready"), C("CAPA"), S("+OK"), S("USER"), S(".")};
    const struct {
        const char* name;
        bool expected;
        TTlsMode mode;
        PeerScript script;
        std::string failure;
    } cases[] = {
        {"STLS missing from CAPA", true, tmWhenOffered, withoutStls + Quit(),
         "The server no longer offers the TLS it offered before"},
        {"STLS refused", true, tmWhenOffered,
         PeerScript{S("+OK POP3 ready"), C("CAPA"), S("+OK"), S("STLS"), S("."), C("STLS"),
                    S("-ERR not now")} +
             Quit(),
         "The server no longer offers the TLS it offered before"},
        {"never offered before: the plain login goes on", false, tmWhenOffered,
         withoutStls + Login() + Stat(0), ""},
        {"TLS never used: the user said so", true, tmNever,
         PeerScript{S("+OK POP3 ready")} + Login() + Stat(0), ""},
    };
    for (const auto& c : cases) {
        FakePeer peer(c.script);
        // A plain RecordingPOP3 logs in with USER/PASS as taro/pw, which matches Login() in the
        // cases that get that far.
        RecordingPOP3 pop(peer.Port());
        pop.TlsExpected = c.expected;
        pop.TLSMode = c.mode;
        // The failure text is empty in the cases that reach STAT.
        EXPECT_EQ(FailureOf([&] { pop.Connect(); }), c.failure) << c.name;
        ExpectScriptUsed(peer, c.name);
    }
}

} // namespace
