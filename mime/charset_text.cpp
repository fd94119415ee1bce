#include "mime/charset_text.h"

#include "mime/ascii_text.h"

#include <iconv.h>
#include <utility>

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

std::optional<std::string> Converted(std::string_view bytes, const std::string& charset) {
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

// ISO-2022-JP as Windows mailers write it, with the NEC and IBM characters of code page 932 in
// the rows that JIS X 0208 leaves empty, turned into code page 932 (the rows map one to one).
std::optional<std::string> Iso2022JpToCp932(std::string_view bytes) {
    enum { Ascii, Kanji, Kana } mode = Ascii;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            const std::string_view escape = bytes.substr(i + 1, 2);
            if (escape == "$B" || escape == "$@")
                mode = Kanji;
            else if (escape == "(B" || escape == "(J")
                mode = Ascii;
            else if (escape == "(I")
                mode = Kana;
            else
                return std::nullopt;
            i += 2;
        } else if (byte >= 0x80) {
            return std::nullopt;
        } else if (mode == Ascii || byte < 0x21 || byte == 0x7F) {
            out += static_cast<char>(byte);
        } else if (mode == Kana) {
            if (byte > 0x5F)
                return std::nullopt;
            out += static_cast<char>(byte + 0x80);
        } else {
            if (i + 1 >= bytes.size())
                return std::nullopt;
            const auto second = static_cast<unsigned char>(bytes[++i]);
            if (second < 0x21 || second > 0x7E)
                return std::nullopt;
            out += static_cast<char>(((byte + 1) >> 1) + (byte <= 0x5E ? 0x70 : 0xB0));
            out += static_cast<char>(second + ((byte & 1) ? (second >= 0x60 ? 0x20 : 0x1F) : 0x7E));
        }
    }
    return out;
}

// Windows mailers label text by a standard charset's name and write its Microsoft superset:
// Shift_JIS holding the NEC and IBM characters of code page 932, and the like.
std::optional<std::string> FromSuperset(std::string_view bytes, const std::string& charset) {
    static const std::pair<std::string_view, const char*> kSupersets[] = {
        {"shift_jis", "CP932"},      {"shift-jis", "CP932"},  {"sjis", "CP932"},
        {"x-sjis", "CP932"},         {"euc-jp", "EUC-JP-MS"}, {"x-euc-jp", "EUC-JP-MS"},
        {"gb2312", "GB18030"},       {"gbk", "GB18030"},      {"euc-kr", "CP949"},
        {"ks_c_5601-1987", "CP949"}, {"big5", "BIG5-HKSCS"},
    };
    const std::string name = AsciiLower(charset);
    if (name == "iso-2022-jp") {
        const std::optional<std::string> cp932 = Iso2022JpToCp932(bytes);
        return cp932 ? Converted(*cp932, "CP932") : std::nullopt;
    }
    for (const auto& [standard, superset] : kSupersets)
        if (name == standard)
            return Converted(bytes, superset);
    return std::nullopt;
}

} // namespace

std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset) {
    if (charset.empty())
        return std::nullopt;
    std::optional<std::string> text = Converted(bytes, charset);
    // The system's ISO-2022-JP passes an escape sequence it does not know (that of half-width
    // katakana) through as text.
    if (text && AsciiLower(charset).starts_with("iso-2022") &&
        text->find('\x1B') != std::string::npos)
        text.reset();
    return text ? text : FromSuperset(bytes, charset);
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
