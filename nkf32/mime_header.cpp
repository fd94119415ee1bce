#include "nkf32/mime_header.h"

#include "nkf32/encoding_detection.h"
#include "nkf32/shift_jis_conversion.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace {

struct EncodedWord {
    std::size_t end; // just past the closing "?="
    Encoding charset;
    std::string bytes;
};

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

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Padding is optional, since some mailers leave it out; when present it must complete the last
// group. Anything outside the alphabet makes the word malformed.
std::optional<std::string> DecodeBase64(std::string_view payload) {
    std::size_t padding = 0;
    while (padding < 2 && payload.ends_with('=')) {
        payload.remove_suffix(1);
        ++padding;
    }
    if ((padding > 0 && (payload.size() + padding) % 4 != 0) || payload.size() % 4 == 1)
        return std::nullopt;
    std::string bytes;
    unsigned bits = 0;
    int bitCount = 0;
    for (const char c : payload) {
        const int value = Base64Value(c);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return bytes;
}

bool TokenCharacter(char c) {
    // RFC 2047's token: printable ASCII except blanks and especials.
    constexpr std::string_view especials = "()<>@,;:\"/[]?.=";
    return c > ' ' && c < 0x7F && especials.find(c) == std::string_view::npos;
}

// The word that starts with "=?" at `start`, when it is a well-formed B-encoded word of a known
// charset.
std::optional<EncodedWord> ReadEncodedWord(std::string_view text, std::size_t start) {
    std::size_t i = start + 2;
    const std::size_t charsetStart = i;
    while (i < text.size() && TokenCharacter(text[i]))
        ++i;
    const std::string_view charset = text.substr(charsetStart, i - charsetStart);
    const std::string_view rest = text.substr(i);
    if (charset.empty() || !(rest.starts_with("?B?") || rest.starts_with("?b?")))
        return std::nullopt;
    const std::size_t payloadStart = i + 3;
    const std::size_t payloadEnd = text.find("?=", payloadStart);
    if (payloadEnd == std::string_view::npos)
        return std::nullopt;
    const auto encoding = CharsetEncoding(charset);
    auto bytes = DecodeBase64(text.substr(payloadStart, payloadEnd - payloadStart));
    if (!encoding || !bytes)
        return std::nullopt;
    return EncodedWord{payloadEnd + 2, *encoding, std::move(*bytes)};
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
        auto word = ReadEncodedWord(header, at);
        if (!word)
            continue;
        const std::string_view between = header.substr(textStart, at - textStart);
        if (!(pendingCharset && LinearWhiteSpace(between))) {
            flush();
            AppendAsShiftJis(between, outside, out);
        } else if (*pendingCharset != word->charset || !Stateless(word->charset)) {
            // Each ISO-2022-JP word starts in ASCII; joining would carry one word's shift
            // state into the next.
            flush();
        }
        pendingCharset = word->charset;
        pending += word->bytes;
        textStart = word->end;
        at = word->end - 1;
    }
    flush();
    AppendAsShiftJis(header.substr(textStart), outside, out);
}
