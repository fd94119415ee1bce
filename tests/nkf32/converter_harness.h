#pragma once
// Calls the converter library the way the program does, into an output buffer of exactly
// 2 * n + 1 bytes whose end touches an inaccessible page: a write past it crashes the test.
// Also builds inputs with the system's iconv, an oracle independent of the library.

#include "nkf32/nkf32.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size)
        : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
        , dataPages_((size + page_ - 1) / page_ + 1) {
        void* base = ::mmap(nullptr, (dataPages_ + 1) * page_, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        base_ = static_cast<char*>(base);
        ::mprotect(base_ + dataPages_ * page_, page_, PROT_NONE);
        // Bytes before the buffer are a canary for writes in front of it.
        std::memset(base_, kFill, dataPages_ * page_);
        data_ = base_ + dataPages_ * page_ - size;
    }
    ~GuardedBuffer() { ::munmap(base_, (dataPages_ + 1) * page_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* Data() { return data_; }
    bool CanaryIntact() const {
        for (const char* p = base_; p < data_; ++p)
            if (*p != kFill)
                return false;
        return true;
    }

private:
    static constexpr char kFill = '\xCC';
    std::size_t page_;
    std::size_t dataPages_;
    char* base_ = nullptr;
    char* data_ = nullptr;
};

// The text NkfConvert leaves in a caller's buffer of 2 * n + 1 bytes, up to its terminator.
inline std::string Convert(const char* options, const std::string& input) {
    const std::size_t size = 2 * std::strlen(input.c_str()) + 1;
    GuardedBuffer buffer(size);
    SetNkfOption(options);
    NkfConvert(buffer.Data(), input.c_str());
    EXPECT_TRUE(buffer.CanaryIntact()) << "wrote in front of the buffer";
    const void* end = std::memchr(buffer.Data(), '\0', size);
    if (end == nullptr) {
        ADD_FAILURE() << "no terminator within the " << size << " bytes";
        return {};
    }
    return std::string(buffer.Data(),
                       static_cast<std::size_t>(static_cast<const char*>(end) - buffer.Data()));
}

inline std::string ConvertHeader(const std::string& input) {
    return Convert("-mB -s", input);
}
inline std::string ConvertBody(const std::string& input) {
    return Convert("-s", input);
}

// `text` re-coded by iconv; throws when iconv cannot give all of it.
inline std::string Recoded(std::string_view text, const char* from, const char* to) {
    iconv_t descriptor = ::iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no iconv from ") + from + " to " + to);
    std::string result(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t converted = ::iconv(descriptor, &in, &inLeft, &out, &outLeft);
    const std::size_t flushed = ::iconv(descriptor, nullptr, nullptr, &out, &outLeft);
    ::iconv_close(descriptor);
    if (converted == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("iconv from ") + from + " to " + to + " failed");
    result.resize(result.size() - outLeft);
    return result;
}

// `text` (UTF-8) in another encoding.
inline std::string Encoded(std::string_view text, const char* charset) {
    return Recoded(text, "UTF-8", charset);
}

inline std::string Utf8(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The Shift-JIS (code page 932) bytes of a UTF-8 text, as iconv gives them.
inline std::string Sjis(std::u8string_view text) {
    return Encoded(Utf8(text), "CP932");
}

inline std::string Base64(std::string_view bytes) {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return text;
}

// A B-encoded word carrying these bytes.
inline std::string Word(std::string_view charset, std::string_view bytes) {
    return "=?" + std::string(charset) + "?B?" + Base64(bytes) + "?=";
}

// What NkfConvertSized reports and writes into a buffer of exactly `capacity` bytes that ends at
// an inaccessible page.
struct SizedConversion {
    std::size_t needed;
    std::string written;
};

inline SizedConversion ConvertSized(const char* options, std::string_view input,
                                    std::size_t capacity) {
    GuardedBuffer buffer(capacity);
    SetNkfOption(options);
    std::size_t written = 0;
    const std::size_t needed =
        NkfConvertSized(buffer.Data(), capacity, &written, input.data(), input.size());
    EXPECT_TRUE(buffer.CanaryIntact()) << "wrote in front of the buffer";
    EXPECT_LE(written, capacity);
    return {needed, std::string(buffer.Data(), written)};
}

// The whole UTF-8 text, asked for as the window asks: three bytes per input byte first, then
// once more with the size the library says it needs.
inline std::string ConvertToUtf8(const std::string& options, std::string_view input) {
    const SizedConversion first = ConvertSized(options.c_str(), input, 3 * input.size() + 1);
    if (first.needed == first.written.size())
        return first.written;
    const SizedConversion second = ConvertSized(options.c_str(), input, first.needed);
    EXPECT_EQ(second.needed, second.written.size());
    return second.written;
}

// A Q-encoded word carrying these bytes: every byte outside letters and digits as =XX.
inline std::string QWord(std::string_view charset, std::string_view bytes) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string text = "=?" + std::string(charset) + "?Q?";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
            text += c;
        } else {
            text += '=';
            text += hex[b >> 4];
            text += hex[b & 15];
        }
    }
    return text + "?=";
}
