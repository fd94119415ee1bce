// The pieces of the login mechanisms against the examples of their RFCs, and what each does with
// a challenge it cannot answer.

#include "pop3/apop.h"
#include "pop3/auth_mechanism.h"
#include "pop3/base64.h"
#include "pop3/capabilities.h"
#include "pop3/sasl_cram_md5.h"
#include "pop3/sasl_scram.h"

#include <gtest/gtest.h>

namespace {

// RFC 7677, section 3.
const char kRfcNonce[] = "rOprNGfwEbeRWgbNEkqO";
// The server's first message; its r= begins with kRfcNonce, which ClientFinal requires.
const char kRfcServerFirst[] =
    "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";
// The client's final message expected for the password "pencil"; the proof depends on salt,
// iteration count and both nonces.
const char kRfcClientFinal[] = "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
                               "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=";
// The server's signature, which ServerVerified must accept only after ClientFinal has run on
// kRfcServerFirst.
const char kRfcServerFinal[] = "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=";

// The calls go in protocol order: ClientFirst, then ClientFinal with the server's first message,
// giving an optional text, then ServerVerified with the server's final message.
TEST(ScramSha256, FollowsTheExchangeOfTheRfc) {
    TScramSha256 scram("user", "pencil", kRfcNonce);
    EXPECT_EQ(scram.ClientFirst(), "n,,n=user,r=rOprNGfwEbeRWgbNEkqO");
    EXPECT_EQ(scram.ClientFinal(kRfcServerFirst), kRfcClientFinal);
    EXPECT_TRUE(scram.ServerVerified(kRfcServerFinal));
}

// "another signature" differs from kRfcServerFinal in one character; "cut short" has 32 base64
// characters, which decode to 24 bytes instead of the 32 of a full signature; the last case lacks
// its "=", so its length of 43 is not a multiple of 4.
TEST(ScramSha256, RefusesAServerThatCannotProveItKnowsThePassword) {
    const struct {
        const char* name;
        const char* serverFinal;
    } cases[] = {
        {"another signature", "v=7rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4="},
        {"a server error", "e=invalid-proof"},
        {"a signature cut short", "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5n"},
        {"no signature", ""},
        {"a signature that is not base64", "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4"},
    };
    // A fresh object per case, with a successful ClientFinal first, so only the server's final
    // message differs.
    for (const auto& c : cases) {
        TScramSha256 scram("user", "pencil", kRfcNonce);
        ASSERT_TRUE(scram.ClientFinal(kRfcServerFirst));
        EXPECT_FALSE(scram.ServerVerified(c.serverFinal)) << c.name;
    }
    // Without ClientFinal there is no expected signature, so even the correct one is refused.
    TScramSha256 early("user", "pencil", kRfcNonce);
    EXPECT_FALSE(early.ServerVerified(kRfcServerFinal)) << "no exchange, nothing to verify";
}

// Each malformed first message gives no answer, and leaves the object unable to verify even the
// correct signature afterwards.
TEST(ScramSha256, AnswersNoMalformedServerMessage) {
    // The cases require the nonce to start with ours and add to it, no m= extension, the order r,
    // s, i, a positive decimal count that is not too large, and a salt that is strict, non-empty
    // base64; "W22...gQ=" has 27 characters.
    const struct {
        const char* name;
        const char* serverFirst;
    } cases[] = {
        {"empty", ""},
        {"a nonce that is not ours", "r=xOprNGfwEbeRWgbNEkqO%hv,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096"},
        {"our nonce without the server's part", "r=rOprNGfwEbeRWgbNEkqO,s=W22ZaJ0SNY7soEsUEjb6gQ==,"
                                                "i=4096"},
        {"a mandatory extension", "m=ext,r=rOprNGfwEbeRWgbNEkqO%hv,s=W22ZaJ0SNY7soEsUEjb6gQ==,"
                                  "i=4096"},
        {"attributes out of order", "s=W22ZaJ0SNY7soEsUEjb6gQ==,r=rOprNGfwEbeRWgbNEkqO%hv,i=4096"},
        {"no iteration count", "r=rOprNGfwEbeRWgbNEkqO%hv,s=W22ZaJ0SNY7soEsUEjb6gQ=="},
        {"zero iterations", "r=rOprNGfwEbeRWgbNEkqO%hv,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=0"},
        {"endless iterations", "r=rOprNGfwEbeRWgbNEkqO%hv,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=99999999"},
        {"a count that is no number", "r=rOprNGfwEbeRWgbNEkqO%hv,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4k"},
        {"a salt that is not base64", "r=rOprNGfwEbeRWgbNEkqO%hv,s=W22ZaJ0SNY7soEsUEjb6gQ=,i=4096"},
        {"an empty salt", "r=rOprNGfwEbeRWgbNEkqO%hv,s=,i=4096"},
        {"a control character in the nonce",
         "r=rOprNGfwEbeRWgbNEkqO%h\x01,s=W22ZaJ0SNY7soEsUEjb6gQ==,"
         "i=4096"},
    };
    for (const auto& c : cases) {
        TScramSha256 scram("user", "pencil", kRfcNonce);
        EXPECT_EQ(scram.ClientFinal(c.serverFirst), std::nullopt) << c.name;
        EXPECT_FALSE(scram.ServerVerified(kRfcServerFinal)) << c.name;
    }
}

// "=" and "," in the user name become "=3D" and "=2C"; a client nonce has 24 characters, never a
// comma (the separator of attributes), and two calls give different nonces.
TEST(ScramSha256, EscapesTheUserNameAndMakesFreshPrintableNonces) {
    EXPECT_EQ(TScramSha256("a=b,c", "pw", "n").ClientFirst(), "n,,n=a=3Db=2Cc,r=n");
    const std::string nonce = TScramSha256::ClientNonce();
    EXPECT_EQ(nonce.size(), 24u);
    EXPECT_EQ(nonce.find(','), std::string::npos);
    EXPECT_NE(nonce, TScramSha256::ClientNonce());
}

// The first call reproduces the example digest; an empty challenge or one holding CR LF gives no
// answer.
TEST(CramMd5, AnswersTheChallengeOfTheRfcAndNoEmptyOrControlOne) {
    // RFC 2195, section 2.
    EXPECT_EQ(
        CramMd5Response("tim", "tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>"),
        "tim b913a602c7eda7a495b4e6e7334d3890");
    EXPECT_EQ(CramMd5Response("tim", "pw", ""), std::nullopt);
    EXPECT_EQ(CramMd5Response("tim", "pw", "<1896\r\n@x>"), std::nullopt);
}

// ApopTimestamp takes the first <...> that holds an "@", no blank and no second "<"; "<ready>" has
// no "@", and "<a@b" is never closed.
TEST(Apop, FindsTheGreetingsTimestampAndDigestsItAsTheRfcDoes) {
    // RFC 1939, section 7.
    EXPECT_EQ(ApopDigest("<1896.697170952@dbc.mtview.ca.us>", "tanstaaf"),
              "c4c9334bac560ecc979e58001b3e22fb");
    const struct {
        const char* greeting;
        std::optional<std::string> stamp;
    } cases[] = {
        {"+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n",
         "<1896.697170952@dbc.mtview.ca.us>"},
        {"+OK <a@b> and <c@d>", "<a@b>"},
        {"+OK POP3 ready\r\n", std::nullopt},
        {"+OK <ready>", std::nullopt},
        {"+OK <a@b", std::nullopt},
        {"+OK <a b@c>", std::nullopt},
        {"+OK <<a@b>", std::nullopt},
        {"+OK a@b>", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApopTimestamp(c.greeting), c.stamp) << c.greeting;
}

// Strict means: a length that is a multiple of 4, no blanks or line ends, "=" only as padding at
// the end and at most two of it, and no bits set in the unused part of the last character
// ("Zh==").
TEST(Base64, DecodesOnlyStrictBase64) {
    EXPECT_EQ(Base64Encode(std::string("\0taro\0pw", 8)), "AHRhcm8AcHc=");
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", ""},
        {"Zm9v", "foo"},
        {"Zm8=", "fo"},
        {"Zg==", "f"},
        {"Zm9", std::nullopt},
        {"Zm9v\r\n", std::nullopt},
        {"Zm 9", std::nullopt},
        {"Z===", std::nullopt},
        {"Zg=a", std::nullopt},
        {"Zh==", std::nullopt}, // bits left over
        {"====", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

// TakeCapabilityLine reads one CAPA line in any letter case, with or without CR LF; mechanisms
// count only on a SASL line, so "IMPLEMENTATION SCRAM-SHA-256" offers nothing.
TEST(StrongestMechanism, TakesTheStrongestBothSidesHave) {
    const auto capa = [](std::string_view sasl) {
        TCapabilities capabilities;
        TakeCapabilityLine(capabilities, sasl);
        return capabilities;
    };
    using M = TAuthMechanism;
    // The bool says whether the greeting had an APOP timestamp; LOGIN, GSSAPI, SCRAM-SHA-1 and
    // SCRAM-SHA-256-PLUS are never chosen, so a server with only those falls back to USER/PASS.
    const struct {
        const char* sasl;
        bool apop;
        M mechanism;
    } cases[] = {
        {"SASL PLAIN CRAM-MD5 SCRAM-SHA-256\r\n", true, M::ScramSha256},
        {"sasl plain cram-md5", true, M::CramMd5},
        {"SASL PLAIN", true, M::Apop},
        {"SASL PLAIN LOGIN", false, M::Plain},
        {"SASL SCRAM-SHA-1 LOGIN GSSAPI", false, M::UserPass},
        {"SASL SCRAM-SHA-256-PLUS", false, M::UserPass},
        {"SASL", false, M::UserPass},
        {"USER", false, M::UserPass},
        {"IMPLEMENTATION SCRAM-SHA-256", false, M::UserPass},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrongestMechanism(capa(c.sasl), c.apop), c.mechanism) << c.sasl;
}

} // namespace
