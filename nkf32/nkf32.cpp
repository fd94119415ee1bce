// The library's exported entry points and the option state they share.

#include "nkf32/nkf32.h"

#include "nkf32/bounded_output.h"
#include "nkf32/encoding_detection.h"
#include "nkf32/mime_header.h"
#include "nkf32/mime_header_utf8.h"
#include "nkf32/shift_jis_conversion.h"
#include "nkf32/utf8_conversion.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kVersion = "1.0";
constexpr std::string_view kInputCharset = "--ic=";

struct Options {
    bool utf8 = false;
    // Both word encodings start off. "-m" turns on both, while "-mB" and "-mQ" turn on one each.
    WordEncodings words{false, false};
    std::string inputCharset;

    bool DecodesWords() const { return words.b || words.q; }
};

// Set by the caller before every conversion; one thread only.
Options currentOptions;

// Builds the options from the defaults, so nothing from an earlier SetNkfOption call survives.
// Options are split on blanks and tabs, and unknown ones are skipped. A later "-w" or "-s"
// overrides an earlier one, so "-w -s" ends in Shift-JIS output.
Options ParseOptions(std::string_view text) {
    Options options;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const std::string_view option = text.substr(0, text.find_first_of(" \t"));
        if (option == "-mB") {
            options.words.b = true;
        } else if (option == "-mQ") {
            options.words.q = true;
        } else if (option == "-m") {
            options.words = {true, true};
        } else if (option == "-w") {
            options.utf8 = true;
        } else if (option == "-s") {
            options.utf8 = false;
        } else if (option.starts_with(kInputCharset)) {
            // Takes everything after "--ic=" up to the next blank; for example, "--ic=EUC-JP"
            // gives "EUC-JP".
            options.inputCharset = option.substr(kInputCharset.size());
        }
        text.remove_prefix(option.size());
    }
    return options;
}

// UTF-8 output decodes words when any word encoding is on, and otherwise reads the whole input as
// inputCharset. Shift-JIS output decodes only B words, so "-mQ" alone converts the text as its
// detected encoding.
void Convert(std::string_view input, BoundedOutput& output) {
    const Options& options = currentOptions;
    if (options.utf8) {
        if (options.DecodesWords())
            AppendHeaderAsUtf8(input, options.words, output);
        else
            AppendAsUtf8(input, options.inputCharset, output);
        output.EndAtCharacter();
    } else if (options.words.b) {
        AppendHeaderAsShiftJis(input, output);
    } else {
        AppendAsShiftJis(input, DetectEncoding(input), output);
    }
}

} // namespace

extern "C" {

void GetNkfVersion(char* buffer) {
    if (buffer == nullptr)
        return;
    // The buffer must hold kVersion.size() + 1 bytes, the terminator included.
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
    // The input ends at its first zero byte, and the output is bounded at twice the input's
    // length.
    BoundedOutput output(out, 2 * input.size());
    // No exception may leave a C function; running out of memory ends the text where it stands.
    try {
        Convert(input, output);
    } catch (...) {
    }
    output.Terminate();
}

size_t NkfConvertSized(char* out, size_t outSize, size_t* written, const char* in, size_t inSize) {
    const std::string_view input = in == nullptr ? "" : std::string_view(in, inSize);
    // A null out gets a bound of zero. The input is read for inSize bytes, zero bytes included.
    BoundedOutput output(out, out == nullptr ? 0 : outSize);
    try {
        Convert(input, output);
    } catch (...) {
    }
    if (written != nullptr)
        *written = output.Size();
    return output.Needed();
}

} // extern "C"
