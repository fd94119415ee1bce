// The quoted-printable decoder of text bodies: it never writes more bytes than it reads, and
// its two forms give the same bytes.

#include "mime/quoted_printable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = DecodeQuotedPrintable(text);
    // Exactly the room the contract promises, so the sanitizer sees a write past it.
    std::string buffer(text.size(), '\0');
    const std::size_t written = DecodeQuotedPrintable(text, buffer.data());
    if (decoded.size() > text.size() || written != decoded.size() ||
        buffer.compare(0, written, decoded) != 0)
        std::abort();
    return 0;
}
