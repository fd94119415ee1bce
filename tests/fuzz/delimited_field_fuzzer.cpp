// DelimitedField against a plain reference split: the first byte is the delimiter, the next
// four the field number, the rest the text.

#include "net/delimited_field.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string ReferenceField(std::string_view text, char delimiter, int n) {
    if (n <= 0)
        return {};
    int field = 1;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == delimiter) {
            if (field == n)
                return std::string(text.substr(begin, i - begin));
            ++field;
            begin = i + 1;
        }
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    const char delimiter = static_cast<char>(data[0]);
    std::int32_t n = 0;
    std::memcpy(&n, data + 1, sizeof n);
    // Small numbers are where the fields are; keep most inputs there.
    if (n > 0)
        n %= 64;
    const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
    if (DelimitedField(text, delimiter, n) != ReferenceField(text, delimiter, n))
        std::abort();
    return 0;
}
