#include "nkf32/mime_header.h"

#include "nkf32/encoded_word.h"
#include "nkf32/encoding_detection.h"
#include "nkf32/shift_jis_conversion.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace {

struct CharsetName {
    std::string_view name;
    Encoding encoding;
};

constexpr std::array kCharsets = {
    CharsetName{"iso-2022-jp", Encoding::Jis},
    CharsetName{"csiso2022jp", Encoding::Jis},
    CharsetName{"utf-8", Encoding::Utf8},
    CharsetName{"utf8", Encoding::Utf8},
    CharsetName{"us-ascii", Encoding::Utf8},
    CharsetName{"shift_jis", Encoding::ShiftJis},
    CharsetName{"shift-jis", Encoding::ShiftJis},
    CharsetName{"sjis", Encoding::ShiftJis},
    CharsetName{"x-sjis", Encoding::ShiftJis},
    CharsetName{"ms_kanji", Encoding::ShiftJis},
    CharsetName{"csshiftjis", Encoding::ShiftJis},
    CharsetName{"windows-31j", Encoding::ShiftJis},
    CharsetName{"cp932", Encoding::ShiftJis},
    CharsetName{"euc-jp", Encoding::EucJp},
    CharsetName{"eucjp", Encoding::EucJp},
    CharsetName{"x-euc-jp", Encoding::EucJp},
    CharsetName{"cseucpkdfmtjapanese", Encoding::EucJp},
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::optional<Encoding> CharsetEncoding(std::string_view charset) {
    // RFC 2231 lets a language follow the charset: "ISO-2022-JP*ja".
    charset = charset.substr(0, charset.find('*'));
    for (const auto& known : kCharsets) {
        if (known.name.size() == charset.size() &&
            std::equal(charset.begin(), charset.end(), known.name.begin(),
                       [](char a, char b) { return Lower(a) == b; }))
            return known.encoding;
    }
    return std::nullopt;
}

bool LinearWhiteSpace(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool Stateless(Encoding encoding) {
    return encoding != Encoding::Jis;
}

} // namespace

void AppendHeaderAsShiftJis(std::string_view header, BoundedOutput& out) {
    // Encoded words are ASCII, so the whole value shows the encoding of the text around them.
    const Encoding outside = DetectEncoding(header);
    // Decoded words wait here, so that adjacent words of one stateless charset are converted
    // together: a mailer that splits a character across two words still gives that character.
    std::optional<Encoding> pendingCharset;
    std::string pending;
    auto flush = [&] {
        if (pendingCharset)
            AppendAsShiftJis(pending, *pendingCharset, out);
        pendingCharset.reset();
        pending.clear();
    };
    std::size_t textStart = 0;
    for (std::size_t at = header.find("=?"); at != std::string_view::npos;
         at = header.find("=?", at + 1)) {
        // Only B-encoded words of the Japanese charsets are decoded here.
        auto word = ReadEncodedWord(header, at);
        const auto charset =
            word && word->encoding == 'B' ? CharsetEncoding(word->charset) : std::nullopt;
        if (!charset)
            continue;
        const std::string_view between = header.substr(textStart, at - textStart);
        if (!(pendingCharset && LinearWhiteSpace(between))) {
            flush();
            AppendAsShiftJis(between, outside, out);
        } else if (*pendingCharset != *charset || !Stateless(*charset)) {
            // Each ISO-2022-JP word starts in ASCII; joining would carry one word's shift
            // state into the next.
            flush();
        }
        pendingCharset = *charset;
        pending += word->bytes;
        textStart = word->end;
        at = word->end - 1;
    }
    flush();
    AppendAsShiftJis(header.substr(textStart), outside, out);
}
