/*
 * Builds the CRAM-MD5 reply. It first checks that the decoded challenge is non-empty printable
 * text, then keys HMAC-MD5 with the password and returns the user, a blank and the lowercase hex
 * digest.
 */
#include "pop3/sasl_cram_md5.h"

#include "pop3/hex_digest.h"

#include <algorithm>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdexcept>

std::optional<std::string> CramMd5Response(std::string_view user, std::string_view password,
                                           std::string_view challenge) {
    const bool printable = std::all_of(challenge.begin(), challenge.end(), [](char c) {
        // Bytes below 0x20 and DEL fail; bytes from 0x80 up pass after the cast, so an 8-bit
        // challenge is accepted.
        return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    });
    if (challenge.empty() || !printable)
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!HMAC(EVP_md5(), password.data(), static_cast<int>(password.size()),
              reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), digest,
              &length))
        throw std::runtime_error("HMAC-MD5 failed");
    return std::string(user) + " " + LowerHex({reinterpret_cast<const char*>(digest), length});
}
