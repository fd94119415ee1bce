#include "mime/charset_text.h"

#include <cerrno>
#include <iconv.h>

namespace {

class TIconv {
public:
    explicit TIconv(const std::string& from)
        : handle_(::iconv_open("UTF-8", from.c_str())) {}
    ~TIconv() {
        if (Open())
            ::iconv_close(handle_);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    bool Open() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return handle_; }

private:
    iconv_t handle_;
};

} // namespace

std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset) {
    if (charset.empty())
        return std::nullopt;
    TIconv converter(charset);
    if (!converter.Open())
        return std::nullopt;
    // No charset gives more than four bytes of UTF-8 for one byte it holds.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    if (::iconv(converter.Handle(), &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    // A stateful charset (ISO-2022-JP) may owe a return to its first state.
    if (::iconv(converter.Handle(), nullptr, nullptr, &to, &outLeft) ==
        static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}
