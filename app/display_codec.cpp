#include "app/display_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdint>
#include <cstring>

namespace {

QByteArrayView View(std::string_view bytes) {
    return QByteArrayView(bytes.data(), qsizetype(bytes.size()));
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;

// Whether eight bytes are all ASCII other than ESC.
bool PlainAscii(std::uint64_t eight) {
    // A byte of eight ^ ESC is zero exactly where the byte is ESC.
    const std::uint64_t escapes = eight ^ (0x1B * kLowBits);
    return ((eight | ((escapes - kLowBits) & ~escapes)) & kHighBits) == 0;
}

// Writes the UTF-16 of `utf8` at `out` and moves `out` past it; false at the first byte that is
// not well-formed, and at an escape. Japanese text is mostly three-byte characters, so they are
// tried right after ASCII.
bool AppendUtf16(std::string_view utf8, char16_t*& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            std::uint64_t eight;
            while (end - p >= 8 && (std::memcpy(&eight, p, 8), PlainAscii(eight))) {
                for (int i = 0; i < 8; ++i)
                    out[i] = p[i];
                out += 8;
                p += 8;
            }
            if (p == end || *p >= 0x80)
                continue;
            if (*p == 0x1B)
                return false;
            *out++ = char16_t(*p++);
        } else if ((b & 0xF0) == 0xE0) {
            // A run of them in one loop; the code point itself tells an overlong form (below
            // U+0800) and a surrogate.
            do {
                if (end - p < 3 || ((p[1] | p[2] << 8) & 0xC0C0) != 0x8080)
                    return false;
                const unsigned code = (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                if (code < 0x800 || (code & 0xF800) == 0xD800)
                    return false;
                *out++ = char16_t(code);
                p += 3;
            } while (p < end && (*p & 0xF0) == 0xE0);
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            *out++ = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (end - p < 4 || ((p[1] | p[2] << 8 | p[3] << 16) & 0xC0C0C0) != 0x808080 ||
                (b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
                return false;
            const char32_t code =
                (b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            *out++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QString ToWidgetText(std::string_view shiftJis) {
    QStringDecoder decoder("Shift_JIS");
    return decoder.decode(View(shiftJis));
}

std::string FromWidgetText(const QString& text) {
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QString Utf8ToWidgetText(std::string_view utf8) {
    return QString::fromUtf8(View(utf8));
}

QString ReceivedToWidgetText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(View(bytes));
    if (!utf8.hasError())
        return text;
    return ToWidgetText(bytes);
}

std::optional<QString> PlainUtf8Lines(const TTextLines& lines) {
    // UTF-16 never needs more units than UTF-8 has bytes.
    qsizetype size = 0;
    for (const std::string_view line : lines)
        size += qsizetype(line.size()) + 1;
    QString text(size, Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = start;
    for (const std::string_view line : lines) {
        if (!AppendUtf16(line, out))
            return std::nullopt;
        *out++ = u'\n';
    }
    text.truncate(out - start);
    return text;
}
