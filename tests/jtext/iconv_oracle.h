/*
 * Wraps an iconv descriptor so that tests can compare results with glibc. It is opened once,
 * closed only if opening worked, and cannot be copied, so it is never closed twice. Each call
 * resets the shift state, converts the whole text and flushes any closing shift sequence. It
 * yields nothing unless every byte converted reversibly.
 */
#pragma once
// glibc's iconv(3) as an oracle no one here wrote.

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

class Iconv {
public:
    // iconv_open takes the target first, so the two arguments are swapped here.
    Iconv(const char* from, const char* to)
        : descriptor_(iconv_open(to, from)) {}
    ~Iconv() {
        if (Ready())
            iconv_close(descriptor_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Ready() const { return descriptor_ != iconv_t(-1); }

    // The converted text, or nothing when iconv cannot map all of it exactly.
    std::optional<std::string> operator()(std::string_view text) {
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        std::string input(text);
        std::string output(4 * text.size() + 16, '\0');
        char* in = input.data();
        std::size_t inLeft = input.size();
        char* out = output.data();
        std::size_t outLeft = output.size();
        std::size_t inexact = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
        if (inexact != std::size_t(-1))
            inexact = iconv(descriptor_, nullptr, nullptr, &out, &outLeft);
        if (inexact != 0)
            return std::nullopt;
        output.resize(std::size_t(out - output.data()));
        return output;
    }

private:
    iconv_t descriptor_;
};
