#pragma once
// Helpers for tests that speak in bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (int byte : bytes)
        text += char(std::uint8_t(byte));
    return text;
}

inline std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A copy on the heap with not one byte to spare, so that AddressSanitizer sees any read past the
// end (a std::string always has its terminator and often more behind it).
class ExactCopy {
public:
    explicit ExactCopy(std::string_view text)
        : bytes_(new char[text.size()])
        , size_(text.size()) {
        if (size_ != 0)
            std::memcpy(bytes_.get(), text.data(), size_);
    }
    std::string_view View() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};
