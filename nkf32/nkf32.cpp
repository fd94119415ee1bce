// The library's exported entry points and the option state they share.

#include "nkf32/nkf32.h"

#include "nkf32/bounded_output.h"
#include "nkf32/encoding_detection.h"
#include "nkf32/mime_header.h"
#include "nkf32/shift_jis_conversion.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kVersion = "1.0";

struct Options {
    bool decodeMimeB = false;
};

// Set by the caller before every conversion; one thread only.
Options currentOptions;

Options ParseOptions(std::string_view text) {
    Options options;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const std::string_view option = text.substr(0, text.find_first_of(" \t"));
        if (option == "-mB")
            options.decodeMimeB = true;
        text.remove_prefix(option.size());
    }
    return options;
}

} // namespace

extern "C" {

void GetNkfVersion(char* buffer) {
    if (buffer == nullptr)
        return;
    std::memcpy(buffer, kVersion.data(), kVersion.size());
    buffer[kVersion.size()] = '\0';
}

void SetNkfOption(const char* options) {
    currentOptions = ParseOptions(options == nullptr ? "" : options);
}

void NkfConvert(char* out, const char* in) {
    if (out == nullptr)
        return;
    const std::string_view input = in == nullptr ? "" : in;
    BoundedOutput output(out, 2 * input.size());
    // No exception may leave a C function; running out of memory ends the text where it stands.
    try {
        if (currentOptions.decodeMimeB)
            AppendHeaderAsShiftJis(input, output);
        else
            AppendAsShiftJis(input, DetectEncoding(input), output);
    } catch (...) {
    }
    output.Terminate();
}

} // extern "C"
