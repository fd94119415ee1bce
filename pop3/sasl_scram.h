#pragma once
// The client side of SCRAM-SHA-256 (RFC 5802, RFC 7677): the password never crosses the wire,
// and the server proves that it knows it too. Without channel binding ("n,,").

#include <optional>
#include <string>
#include <string_view>

class TScramSha256 {
public:
    // More work than this per login is a server keeping the client busy (4096 is usual).
    static constexpr long kMaxIterations = 1'000'000;

    // The nonce is the client's random part; ClientNonce makes a fresh one. A server asking for
    // more than maxIterations rounds gets no answer.
    TScramSha256(std::string_view user, std::string password, std::string nonce,
                 long maxIterations = kMaxIterations);
    static std::string ClientNonce();

    // The first message, sent with AUTH as its initial response.
    const std::string& ClientFirst() const { return clientFirst_; }
    // The answer to the server's first message, or nothing when that message is malformed:
    // attributes missing or out of order, a nonce that does not extend ours, a salt that is not
    // base64, an iteration count out of range, an extension we must understand and do not.
    std::optional<std::string> ClientFinal(std::string_view serverFirst);
    // Whether the server's last message carries the signature only a holder of the password can
    // compute; an error ("e=") or anything malformed is no.
    bool ServerVerified(std::string_view serverFinal) const;

private:
    std::string password_;
    long maxIterations_;
    std::string nonce_;
    std::string clientFirstBare_;
    std::string clientFirst_;
    std::string serverSignature_; // known once ClientFinal succeeded
};
