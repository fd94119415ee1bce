#include "nkf32/encoding_detection.h"

#include "nkf32/utf8_validity.h"

#include <algorithm>
#include <cstddef>

namespace {

using Byte = unsigned char;

bool Between(Byte b, Byte low, Byte high) {
    return b >= low && b <= high;
}

struct Reading {
    std::size_t invalid = 0; // bytes where no valid sequence starts
    std::size_t common = 0;  // kana count twice, other common characters once

    long Score() const { return static_cast<long>(common) - 2 * static_cast<long>(invalid); }
};

// Each reader walks the text as its encoding would and resumes at the next byte after an
// invalid one. A sequence cut short by the end of the text is not counted against it: texts get
// cut.

Reading ReadAsUtf8(std::string_view text) {
    Reading reading;
    for (std::size_t i = 0; i < text.size();) {
        const Byte b = text[i];
        std::size_t length = 0;
        Byte low = 0x80, high = 0xBF; // the range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        } else if (Between(b, 0xC2, 0xDF)) {
            length = 2;
        } else if (Between(b, 0xE0, 0xEF)) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = b == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (Between(b, 0xF0, 0xF4)) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        std::size_t k = 1;
        while (length != 0 && k < length && i + k < text.size() &&
               Between(static_cast<Byte>(text[i + k]), k == 1 ? low : 0x80, k == 1 ? high : 0xBF))
            ++k;
        if (length == 0 || (k < length && i + k < text.size())) {
            ++reading.invalid;
            ++i;
            continue;
        }
        if (k == length && length == 3) {
            const char32_t code =
                (b & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
            if (code >= 0x3041 && code <= 0x30FF)
                reading.common += 2;
            else if ((code >= 0x3000 && code <= 0x9FFF) || (code >= 0xFF00 && code <= 0xFFEF))
                reading.common += 1;
        }
        i += k;
    }
    return reading;
}

Reading ReadAsEucJp(std::string_view text) {
    Reading reading;
    auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<Byte>(text[i]) : 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const Byte b = at(i);
        if (b < 0x80) {
            i += 1;
        } else if (i + 1 == text.size() && (Between(b, 0xA1, 0xFE) || b == 0x8E || b == 0x8F)) {
            i += 1;                                               // cut short
        } else if (b == 0x8E && Between(at(i + 1), 0xA1, 0xDF)) { // half-width katakana
            reading.common += 1;
            i += 2;
        } else if (b == 0x8F && Between(at(i + 1), 0xA1, 0xFE) &&
                   Between(at(i + 2), 0xA1, 0xFE)) { // JIS X 0212
            i += 3;
        } else if (Between(b, 0xA1, 0xFE) && Between(at(i + 1), 0xA1, 0xFE)) {
            // Rows 4 and 5 (kana); rows 1 to 3 (symbols, full-width letters) and 16 to 47
            // (level-1 kanji).
            if (b == 0xA4 || b == 0xA5)
                reading.common += 2;
            else if (Between(b, 0xA1, 0xA3) || Between(b, 0xB0, 0xCF))
                reading.common += 1;
            i += 2;
        } else {
            ++reading.invalid;
            ++i;
        }
    }
    return reading;
}

Reading ReadAsShiftJis(std::string_view text) {
    Reading reading;
    auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<Byte>(text[i]) : 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const Byte b = at(i);
        const Byte next = at(i + 1);
        const bool lead = Between(b, 0x81, 0x9F) || Between(b, 0xE0, 0xFC);
        if (b < 0x80 || Between(b, 0xA1, 0xDF) || (lead && i + 1 == text.size())) {
            i += 1;
        } else if (lead && (Between(next, 0x40, 0x7E) || Between(next, 0x80, 0xFC))) {
            // The same rows as for EUC-JP: 82 and 83 hold letters and kana, 81 symbols, 88 to
            // 98 level-1 kanji.
            if (b == 0x82 || b == 0x83)
                reading.common += 2;
            else if (b == 0x81 || Between(b, 0x88, 0x98))
                reading.common += 1;
            i += 2;
        } else {
            ++reading.invalid;
            ++i;
        }
    }
    return reading;
}

bool HasJisShift(std::string_view text) {
    for (std::size_t i = text.find('\x1b'); i != std::string_view::npos;
         i = text.find('\x1b', i + 1)) {
        const std::string_view rest = text.substr(i + 1);
        if (rest.starts_with('$') || rest.starts_with("(I"))
            return true;
    }
    return false;
}

} // namespace

Encoding DetectEncoding(std::string_view text) {
    const bool eightBit =
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<Byte>(c) >= 0x80; });
    if (!eightBit)
        return HasJisShift(text) ? Encoding::Jis : Encoding::Ascii;
    // Text in another encoding is almost never valid UTF-8 as well. A character cut short by the
    // end of the text does not count against it: texts get cut.
    const std::size_t valid = ValidUtf8Prefix(text);
    if (valid == text.size() || CutUtf8Character(text.substr(valid)))
        return Encoding::Utf8;
    const Reading utf8 = ReadAsUtf8(text);
    const long eucJp = ReadAsEucJp(text).Score();
    const long shiftJis = ReadAsShiftJis(text).Score();
    if (utf8.Score() >= eucJp && utf8.Score() >= shiftJis)
        return Encoding::Utf8;
    return eucJp >= shiftJis ? Encoding::EucJp : Encoding::ShiftJis;
}
