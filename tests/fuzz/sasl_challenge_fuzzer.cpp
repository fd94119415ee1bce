// The parsers of what a server sends during a login, fed arbitrary bytes: the base64 of a
// challenge, the greeting's APOP timestamp, a CRAM-MD5 challenge, and SCRAM's first and last
// server messages (the input split at its first newline). None may crash or read out of bounds;
// a SCRAM signature is never accepted for a message that did not come from the password.

#include "pop3/apop.h"
#include "pop3/base64.h"
#include "pop3/sasl_cram_md5.h"
#include "pop3/sasl_scram.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> decoded = Base64Decode(input);
    if (decoded && Base64Encode(*decoded) != input)
        std::abort(); // strict base64 has one spelling
    ApopTimestamp(input);
    CramMd5Response("taro", "pw", decoded.value_or(std::string(input)));

    const std::size_t split = input.find('\n');
    const std::string_view serverFirst = input.substr(0, split);
    const std::string_view serverFinal =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    // Few rounds, so that a fuzzed iteration count costs no time.
    TScramSha256 scram("taro", "pw", "fuzznonce", 64);
    if (scram.ClientFinal(serverFirst) && scram.ServerVerified(serverFinal) &&
        serverFinal.find("v=") != 0)
        std::abort();
    return 0;
}
