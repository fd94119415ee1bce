#include "nkf32/mime_header_utf8.h"

#include "nkf32/charset_names.h"
#include "nkf32/encoded_word.h"
#include "nkf32/encoding_detection.h"
#include "nkf32/utf8_conversion.h"

#include <algorithm>
#include <string>

namespace {

bool LinearWhiteSpace(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

void AppendHeaderAsUtf8(std::string_view header, WordEncodings encodings, BoundedOutput& out) {
    // Encoded words are ASCII, so the whole value shows the encoding of the text around them.
    const Encoding outside = DetectEncoding(header);
    std::string result;
    // Decoded words wait here until a word of another charset, or other text, follows.
    std::string_view pendingCharset;
    std::string pending;
    auto flush = [&] {
        if (!pendingCharset.empty())
            result += Utf8Of(pending, pendingCharset);
        pendingCharset = {};
        pending.clear();
    };
    std::size_t textStart = 0;
    for (std::size_t at = header.find("=?"); at != std::string_view::npos;
         at = header.find("=?", at + 1)) {
        const auto word = ReadEncodedWord(header, at);
        if (!word || !(word->encoding == 'B' ? encodings.b : encodings.q) ||
            !ReadableCharset(word->charset))
            continue;
        const std::string_view between = header.substr(textStart, at - textStart);
        if (pendingCharset.empty() || !LinearWhiteSpace(between)) {
            flush();
            result += Utf8Of(between, outside);
        } else if (!SameName(pendingCharset, word->charset) || Stateful(word->charset)) {
            // Each ISO-2022-JP word starts in ASCII; joining would carry one word's shift state
            // into the next.
            flush();
        }
        pendingCharset = word->charset;
        pending += word->bytes;
        textStart = word->end;
        at = word->end - 1;
    }
    flush();
    result += Utf8Of(header.substr(textStart), outside);
    for (std::size_t zero = result.find('\0'); zero != std::string::npos;
         zero = result.find('\0', zero))
        result.replace(zero, 1, "\xEF\xBF\xBD");
    out.Append(result);
}
