// Content-Type and Content-Disposition bodies with RFC 2231 parameters and RFC 2047 encoded
// words: decoding never reads past its input, and a decoded file name, once made safe, never
// leads out of the attachment folder.

#include "mime/attachment_names.h"
#include "mime/content_field.h"
#include "mime/encoded_words.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const TContentField field = ParseContentField(body);
    for (const char* name : {"filename", "name"}) {
        for (const TNameBytes bytes : {TNameBytes::Utf8, TNameBytes::ShiftJis}) {
            const std::string safe = SafeAttachmentName(DecodedParameter(field, name), bytes);
            if (safe.empty() || safe == "." || safe == ".." || safe.find('/') != std::string::npos)
                std::abort();
        }
    }
    DecodeEncodedWords(body);
    return 0;
}
