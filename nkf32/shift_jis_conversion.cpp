#include "nkf32/shift_jis_conversion.h"

#include "nkf32/jis_to_euc.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr char32_t kGetaMark = U'\u3013';
constexpr std::string_view kShiftJisGetaMark = "\x81\xAC";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// UTF-32 in the machine's own byte order, so the code points can be handled as char32_t.
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// Descriptors are opened at first use and kept for the life of the process (the library is never
// unloaded). Sharing them is why the library serves one thread only. A descriptor that cannot be
// opened (glibc's converter modules missing) leaves only ASCII readable.
bool Usable(iconv_t descriptor) {
    return descriptor != reinterpret_cast<iconv_t>(-1);
}

iconv_t Decoder(Encoding encoding) {
    static const iconv_t utf8 = ::iconv_open(kUtf32, "UTF-8");
    // EUC-JP-MS reads the NEC and IBM extensions too, and gives the code points that code page
    // 932 maps back (FULLWIDTH TILDE for the wave dash, and so on).
    static const iconv_t eucJp = ::iconv_open(kUtf32, "EUC-JP-MS");
    static const iconv_t shiftJis = ::iconv_open(kUtf32, "CP932");
    switch (encoding) {
    case Encoding::Utf8:
        return utf8;
    case Encoding::Jis:
    case Encoding::EucJp:
        return eucJp;
    case Encoding::Ascii:
    case Encoding::ShiftJis:
        break;
    }
    return shiftJis;
}

iconv_t Encoder() {
    static const iconv_t shiftJis = ::iconv_open("CP932", kUtf32);
    return shiftJis;
}

std::u32string DecodeAsciiOnly(std::string_view bytes) {
    std::u32string text;
    for (const char c : bytes)
        text += static_cast<unsigned char>(c) < 0x80 ? static_cast<char32_t>(c) : kGetaMark;
    return text;
}

// Each input byte gives at most one character, a replacement included.
std::u32string Decode(std::string_view bytes, iconv_t decoder) {
    if (!Usable(decoder))
        return DecodeAsciiOnly(bytes);
    std::u32string text(bytes.size(), U'\0');
    ::iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(text.data());
    std::size_t outLeft = text.size() * sizeof(char32_t);
    while (inLeft > 0 && ::iconv(decoder, &in, &inLeft, &out, &outLeft) == kFailed) {
        if (errno != EILSEQ && errno != EINVAL)
            break;
        std::memcpy(out, &kGetaMark, sizeof kGetaMark);
        out += sizeof kGetaMark;
        outLeft -= sizeof kGetaMark;
        // An invalid sequence (EILSEQ) costs one byte and reading resumes at the next; a
        // sequence cut short by the end of the text (EINVAL) ends it.
        if (errno == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    text.resize(text.size() - outLeft / sizeof(char32_t));
    // A zero byte would end the caller's text early.
    std::replace(text.begin(), text.end(), U'\0', kGetaMark);
    return text;
}

void EncodeAsciiOnly(std::u32string_view text, BoundedOutput& out) {
    for (const char32_t c : text) {
        const char byte = static_cast<char>(c);
        out.Append(c < 0x80 ? std::string_view(&byte, 1) : kShiftJisGetaMark);
    }
}

void Encode(std::u32string_view text, BoundedOutput& out) {
    const iconv_t encoder = Encoder();
    if (!Usable(encoder))
        return EncodeAsciiOnly(text, out);
    ::iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<char32_t*>(text.data()));
    std::size_t inLeft = text.size() * sizeof(char32_t);
    char chunk[4096];
    while (inLeft > 0) {
        char* chunkEnd = chunk;
        std::size_t chunkLeft = sizeof chunk;
        const std::size_t result = ::iconv(encoder, &in, &inLeft, &chunkEnd, &chunkLeft);
        const int error = errno;
        out.Append(std::string_view(chunk, static_cast<std::size_t>(chunkEnd - chunk)));
        if (result != kFailed)
            break;
        if (error == EILSEQ) {
            // A character code page 932 lacks.
            out.Append(kShiftJisGetaMark);
            in += sizeof(char32_t);
            inLeft -= sizeof(char32_t);
        } else if (error != E2BIG) {
            break;
        }
    }
}

} // namespace

void AppendAsShiftJis(std::string_view text, Encoding encoding, BoundedOutput& out) {
    switch (encoding) {
    case Encoding::Ascii:
        out.Append(text);
        return;
    case Encoding::Jis:
        Encode(Decode(JisToEucJp(text), Decoder(encoding)), out);
        return;
    case Encoding::Utf8:
        if (text.starts_with(kUtf8ByteOrderMark))
            text.remove_prefix(kUtf8ByteOrderMark.size());
        break;
    case Encoding::EucJp:
    case Encoding::ShiftJis:
        break;
    }
    Encode(Decode(text, Decoder(encoding)), out);
}
