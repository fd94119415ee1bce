/*
 * Finds the APOP timestamp in a POP3 greeting and computes the reply to it, the MD5 of timestamp
 * and password through OpenSSL, written as lower-case hex.
 */
#include "pop3/apop.h"

#include "pop3/hex_digest.h"

#include <openssl/evp.h>
#include <stdexcept>

std::optional<std::string> ApopTimestamp(std::string_view greeting) {
    const std::size_t open = greeting.find('<');
    if (open == std::string_view::npos)
        return std::nullopt;
    // The search starts at the '<', so a '>' before it is not taken: "+OK >x <a@b>" yields
    // "<a@b>".
    const std::size_t close = greeting.find('>', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string_view stamp = greeting.substr(open, close - open + 1);
    // Only the characters between the brackets are checked. A second '<' inside, as in "<a<b@c>",
    // rejects the greeting rather than starting a new stamp.
    for (const char c : stamp.substr(1, stamp.size() - 2))
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '<')
            return std::nullopt;
    if (stamp.find('@') == std::string_view::npos)
        return std::nullopt;
    return std::string(stamp);
}

std::string ApopDigest(std::string_view timestamp, std::string_view password) {
    const std::string text = std::string(timestamp) + std::string(password);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // EVP_Digest writes the digest length, 16 for MD5, into length, so the hex text is 32
    // characters.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    return LowerHex({reinterpret_cast<const char*>(digest), length});
}
