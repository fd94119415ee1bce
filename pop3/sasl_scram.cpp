/*
 * Runs the client side of a SCRAM-SHA-256 exchange. The constructor fixes the client-first message
 * from the user name and nonce. ClientFinal parses the server-first message, derives the keys with
 * PBKDF2 and returns the proof, keeping the expected server signature. ServerVerified then checks
 * the server's verifier against that signature, so ClientFinal must succeed first. Malformed
 * server input gives nullopt or false; only a failing OpenSSL call throws.
 */
#include "pop3/sasl_scram.h"

#include "pop3/base64.h"

#include <array>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace {

using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

// Views a digest's raw bytes as a string_view without copying, so digests can feed Hmac, Sha256
// and Base64Encode.
std::string_view Bytes(const Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

Digest Hmac(std::string_view key, std::string_view data) {
    Digest out{};
    unsigned length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(),
              &length))
        throw std::runtime_error("HMAC-SHA-256 failed");
    return out;
}

Digest Sha256(std::string_view data) {
    Digest out{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
    return out;
}

// A user name inside the message: "=" and "," would end its field (RFC 5802, section 5.1).
std::string SaslName(std::string_view user) {
    std::string name;
    // Example: "a=b,c" becomes "a=3Db=2Cc".
    for (const char c : user) {
        if (c == '=')
            name += "=3D";
        else if (c == ',')
            name += "=2C";
        else
            name += c;
    }
    return name;
}

// The value of attribute `name` at the start of `message`, the rest left in `message`.
std::optional<std::string_view> TakeAttribute(std::string_view& message, char name) {
    if (message.size() < 2 || message[0] != name || message[1] != '=')
        return std::nullopt;
    const std::size_t end = message.find(',');
    // The value starts at index 2, so the count up to the comma is end - 2, and npos takes the
    // rest; "s=abc,i=4096" gives "abc" and leaves "i=4096".
    const std::string_view value = message.substr(2, end == std::string_view::npos ? end : end - 2);
    message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
    return value;
}

std::optional<long> IterationCount(std::string_view digits, long most) {
    // Seven digits cap the value at 9,999,999 before the loop runs, so count * 10 cannot overflow
    // a long.
    if (digits.empty() || digits.size() > 7)
        return std::nullopt;
    long count = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        count = count * 10 + (c - '0');
    }
    if (count < 1 || count > most)
        return std::nullopt;
    return count;
}

} // namespace

TScramSha256::TScramSha256(std::string_view user, std::string password, std::string nonce,
                           long maxIterations)
    : password_(std::move(password))
    , maxIterations_(maxIterations)
    , nonce_(std::move(nonce))
    , clientFirstBare_("n=" + SaslName(user) + ",r=" + nonce_)
    , clientFirst_("n,," + clientFirstBare_) {}

std::string TScramSha256::ClientNonce() {
    // 18 random bytes encode to exactly 24 base64 characters, with no "=" padding.
    std::array<unsigned char, 18> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        throw std::runtime_error("no random bytes for the SCRAM nonce");
    // Printable and free of ",": base64 of random bytes.
    return Base64Encode({reinterpret_cast<const char*>(random.data()), random.size()});
}

std::optional<std::string> TScramSha256::ClientFinal(std::string_view serverFirst) {
    const std::string message(serverFirst);
    std::string_view rest = message;
    // A mandatory extension comes first, and none is defined that we could honour.
    const auto nonce = TakeAttribute(rest, 'r');
    const auto salt = nonce ? TakeAttribute(rest, 's') : std::nullopt;
    const auto iterations = salt ? TakeAttribute(rest, 'i') : std::nullopt;
    if (!iterations)
        return std::nullopt;
    // The server's part of the nonce must follow ours, and be printable without ",".
    if (nonce->size() <= nonce_.size() || nonce->substr(0, nonce_.size()) != nonce_)
        return std::nullopt;
    // The comma, although inside 0x21..0x7E, cannot appear here, because TakeAttribute stopped at
    // the first one.
    for (const char c : *nonce)
        if (c < 0x21 || c > 0x7E)
            return std::nullopt;
    const std::optional<std::string> saltBytes = Base64Decode(*salt);
    const std::optional<long> count = IterationCount(*iterations, maxIterations_);
    if (!saltBytes || saltBytes->empty() || !count)
        return std::nullopt;

    Digest salted{};
    if (PKCS5_PBKDF2_HMAC(password_.data(), static_cast<int>(password_.size()),
                          reinterpret_cast<const unsigned char*>(saltBytes->data()),
                          static_cast<int>(saltBytes->size()), static_cast<int>(*count),
                          EVP_sha256(), static_cast<int>(salted.size()), salted.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    const Digest clientKey = Hmac(Bytes(salted), "Client Key");
    const Digest storedKey = Sha256(Bytes(clientKey));
    const std::string withoutProof = "c=biws,r=" + std::string(*nonce);
    // Both signatures are computed over this: client-first-bare, server-first and
    // client-final-without-proof, joined by commas.
    const std::string authMessage = clientFirstBare_ + "," + message + "," + withoutProof;
    const Digest clientSignature = Hmac(Bytes(storedKey), authMessage);
    Digest proof{};
    // ClientProof is ClientKey XOR ClientSignature, taken byte by byte over all 32 bytes.
    for (std::size_t i = 0; i < proof.size(); ++i)
        proof[i] = clientKey[i] ^ clientSignature[i];
    const Digest serverKey = Hmac(Bytes(salted), "Server Key");
    // Kept for ServerVerified; it is non-empty only once ClientFinal has reached this line.
    serverSignature_ = std::string(Bytes(Hmac(Bytes(serverKey), authMessage)));
    OPENSSL_cleanse(salted.data(), salted.size());
    return withoutProof + ",p=" + Base64Encode(Bytes(proof));
}

bool TScramSha256::ServerVerified(std::string_view serverFinal) const {
    if (serverSignature_.empty())
        return false;
    std::string_view rest = serverFinal;
    // Only a message that begins with "v=" can pass; an "e=" error reply fails here.
    const auto verifier = TakeAttribute(rest, 'v');
    if (!verifier)
        return false;
    const std::optional<std::string> signature = Base64Decode(*verifier);
    // The lengths are compared first because CRYPTO_memcmp compares a fixed count; its timing does
    // not depend on where the bytes differ.
    return signature && signature->size() == serverSignature_.size() &&
           CRYPTO_memcmp(signature->data(), serverSignature_.data(), signature->size()) == 0;
}
