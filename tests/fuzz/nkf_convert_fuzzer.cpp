// The converter library's NkfConvert with the header options and the body options, Shift-JIS and
// UTF-8, into an output buffer of exactly 2 x n + 1 bytes (so AddressSanitizer sees any byte
// written past it), checking that the text written there is terminated inside it.

#include "nkf32/nkf32.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The interface takes a zero-terminated text: what follows a NUL is not part of it.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t length = std::strlen(input.c_str());
    for (const char* options : {"-mB -s", "-s", "-m -w", "-w"}) {
        SetNkfOption(options);
        const std::size_t capacity = 2 * length + 1;
        const auto output = std::make_unique<char[]>(capacity);
        std::memset(output.get(), 'x', capacity);
        NkfConvert(output.get(), input.c_str());
        if (std::memchr(output.get(), '\0', capacity) == nullptr)
            std::abort();
    }
    return 0;
}
