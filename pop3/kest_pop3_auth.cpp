// The login: USER and PASS, APOP (RFC 1939, section 7), and AUTH (RFC 5034) with PLAIN, CRAM-MD5
// or SCRAM-SHA-256.

#include "platform/runtime.h"
#include "pop3/apop.h"
#include "pop3/base64.h"
#include "pop3/kest_pop3.h"
#include "pop3/sasl_cram_md5.h"

#include <optional>

namespace {

// The base64 text of a server challenge ("+ " and the data), or nothing for any other reply.
std::optional<std::string_view> ChallengeOf(std::string_view reply) {
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.remove_suffix(1);
    if (reply == "+")
        return std::string_view();
    if (reply.size() < 2 || reply[0] != '+' || reply[1] != ' ')
        return std::nullopt;
    return reply.substr(2);
}

std::optional<std::string> DecodedChallenge(std::string_view reply) {
    const std::optional<std::string_view> challenge = ChallengeOf(reply);
    return challenge ? Base64Decode(*challenge) : std::nullopt;
}

} // namespace

void TKestPOP3::Login(const std::string& Greeting) {
    std::optional<std::string> stamp;
    FAuthMechanism = TAuthMechanism::UserPass;
    if (AuthMode == amAutomatic) {
        stamp = ApopTimestamp(Greeting);
        FAuthMechanism = StrongestMechanism(FCapabilities, stamp.has_value());
    }
    THandlerRetry retry(OnAuthenticationFailed);
    while (!Authenticate(stamp.value_or("")))
        if (!retry.Granted())
            throw Exception("Authentication failed");
}

// A refused USER is not followed by PASS; a second try starts again with USER.
bool TKestPOP3::Authenticate(const std::string& ApopStamp) {
    switch (FAuthMechanism) {
    case TAuthMechanism::ScramSha256:
        return AuthenticateScram();
    case TAuthMechanism::CramMd5:
        return AuthenticateCramMd5();
    case TAuthMechanism::Apop:
        return IsOkReply(Transaction("APOP " + UserID + " " + ApopDigest(ApopStamp, Password)));
    case TAuthMechanism::Plain: {
        const std::string reply =
            StartExchange("PLAIN", std::string(1, '\0') + UserID + '\0' + Password);
        // The initial response is the whole of PLAIN; a server asking for more is broken.
        if (ChallengeOf(reply))
            AbandonExchange();
        return IsOkReply(reply);
    }
    case TAuthMechanism::UserPass:
        break;
    }
    return IsOkReply(Transaction("USER " + UserID)) && IsOkReply(Transaction("PASS " + Password));
}

bool TKestPOP3::AuthenticateCramMd5() {
    const std::string reply = Transaction("AUTH CRAM-MD5");
    if (!ChallengeOf(reply)) {
        if (IsOkReply(reply))
            AbandonExchange(); // accepted before any proof: not the server it claims to be
        return false;
    }
    const std::optional<std::string> challenge = DecodedChallenge(reply);
    const std::optional<std::string> response =
        challenge ? CramMd5Response(UserID, Password, *challenge) : std::nullopt;
    if (!response)
        AbandonExchange();
    return IsOkReply(Transaction(Base64Encode(*response)));
}

// The server's signature is checked before its "+OK" counts: a server that accepts without
// proving it knows the password may be anyone.
bool TKestPOP3::AuthenticateScram() {
    TScramSha256 scram(UserID, Password, ScramNonce());
    const std::string first = StartExchange("SCRAM-SHA-256", scram.ClientFirst());
    if (!ChallengeOf(first)) {
        if (IsOkReply(first))
            AbandonExchange();
        return false;
    }
    const std::optional<std::string> serverFirst = DecodedChallenge(first);
    const std::optional<std::string> clientFinal =
        serverFirst ? scram.ClientFinal(*serverFirst) : std::nullopt;
    if (!clientFinal)
        AbandonExchange();
    const std::string last = Transaction(Base64Encode(*clientFinal));
    if (!ChallengeOf(last)) {
        if (IsOkReply(last))
            AbandonExchange();
        return false;
    }
    const std::optional<std::string> serverFinal = DecodedChallenge(last);
    if (!serverFinal || !scram.ServerVerified(*serverFinal))
        AbandonExchange();
    return IsOkReply(Transaction(""));
}

// An AUTH command may carry at most 255 octets (RFC 5034, section 4); a longer initial response
// follows the server's empty challenge instead.
std::string TKestPOP3::StartExchange(const std::string& Mechanism, const std::string& Initial) {
    const std::string command = "AUTH " + Mechanism + " " + Base64Encode(Initial);
    if (command.size() + 2 <= 255)
        return Transaction(command);
    const std::string reply = Transaction("AUTH " + Mechanism);
    return ChallengeOf(reply) ? Transaction(Base64Encode(Initial)) : reply;
}

void TKestPOP3::AbandonExchange() {
    // A server that answered "+OK" has ended the exchange already; "*" is then just refused.
    const std::string reply = Transaction("*");
    if (reply.empty())
        RaiseReply(reply);
    throw Exception("Authentication failed");
}
