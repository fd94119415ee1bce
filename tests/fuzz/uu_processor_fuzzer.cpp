// The attachment coder over arbitrary encoded input, once as base64 and once as uuencode,
// from memory to memory.

#include "mime/kest_uu_processor.h"
#include "mime/memory_stream.h"
#include "platform/runtime.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const UUMethods method : {uuMime, uuCode}) {
        TKestUUProcessor coder(nullptr);
        TMemoryStream input(bytes);
        TMemoryStream output;
        coder.Method = method;
        coder.InputStream = &input;
        coder.OutputStream = &output;
        try {
            coder.Decode();
        } catch (const Exception&) {
            // A refusal is a fine answer to hostile input; only crashes and hangs are not.
        }
    }
    return 0;
}
