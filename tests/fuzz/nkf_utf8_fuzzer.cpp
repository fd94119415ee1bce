// The converter library's UTF-8 entry point, NkfConvertSized, under the header options and the
// body options with and without an input charset. The first byte picks the options, the rest is
// the text. Each text is converted into a buffer of exactly the size the library asks for and into
// one too small, both ending where AddressSanitizer watches. The output must be well-formed UTF-8
// whole characters, the same in both up to the cut, with no zero byte in a header value.

#include "nkf32/nkf32.h"
#include "nkf32/utf8_validity.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

constexpr const char* kOptions[] = {
    "-m -w",
    "-mB -w",
    "-w",
    "-w --ic=ISO-2022-JP",
    "-w --ic=Shift_JIS",
    "-w --ic=euc-jp",
    "-w --ic=UTF-8",
    "-w --ic=GB18030",
    "-w --ic=ks_c_5601-1987",
    "-w --ic=UTF-7",
    "-w --ic=big5",
    "-w --ic=us-ascii",
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Converts into a heap block of exactly `capacity` bytes.
std::size_t Convert(std::string_view input, std::size_t capacity, std::string_view& written,
                    std::unique_ptr<char[]>& block) {
    block = std::make_unique<char[]>(capacity == 0 ? 1 : capacity);
    std::size_t count = 0;
    const std::size_t needed = NkfConvertSized(capacity == 0 ? nullptr : block.get(), capacity,
                                               &count, input.data(), input.size());
    Check(count <= capacity);
    written = std::string_view(block.get(), count);
    return needed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char* options = kOptions[data[0] % std::size(kOptions)];
    const bool header = options[1] == 'm';
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    SetNkfOption(options);

    std::unique_ptr<char[]> sizeBlock;
    std::string_view none;
    const std::size_t needed = Convert(input, 0, none, sizeBlock);

    std::unique_ptr<char[]> wholeBlock;
    std::string_view whole;
    Check(Convert(input, needed, whole, wholeBlock) == needed);
    Check(whole.size() == needed);
    Check(ValidUtf8Prefix(whole) == whole.size());
    if (header)
        Check(whole.find('\0') == std::string_view::npos);

    std::unique_ptr<char[]> cutBlock;
    std::string_view cut;
    Check(Convert(input, needed / 2, cut, cutBlock) == needed);
    Check(ValidUtf8Prefix(cut) == cut.size());
    Check(whole.starts_with(cut));
    Check(needed / 2 - cut.size() < 4 || needed == 0);
    return 0;
}
