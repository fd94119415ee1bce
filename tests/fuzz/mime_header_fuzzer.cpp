// Encoded-word decoding and the base64 decoder over arbitrary bytes, with the base64 size
// bound checked on every call.

#include "jtext/mime_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// 3 bytes for every 4 characters that are neither a line break nor '='.
std::size_t Base64Bound(std::string_view text) {
    std::size_t counted = 0;
    for (const char c : text)
        if (c != '\r' && c != '\n' && c != '=')
            ++counted;
    return counted / 4 * 3 + (counted % 4 == 0 ? 0 : counted % 4 - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rudiraru::DecodeMimeHeader(text);
    if (rudiraru::DecodeBase64Text(text).size() > Base64Bound(text))
        std::abort();
    return 0;
}
