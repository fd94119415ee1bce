#include "jtext/mime_header.h"

#include "jtext/escape_sequences.h"

#include <algorithm>

namespace rudiraru {

namespace {

constexpr std::string_view WordPrefix = "=?ISO-2022-JP?B?";
constexpr std::string_view WordEnd = "?=";
constexpr std::string_view ReturnToAscii = "\x1B(B";

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The first prefix at or after `from`, letters matched in any case.
std::size_t FindPrefix(std::string_view value, std::size_t from) {
    while (from + WordPrefix.size() <= value.size()) {
        const std::size_t at = value.find('=', from);
        if (at == std::string_view::npos || at + WordPrefix.size() > value.size())
            break;
        if (std::equal(WordPrefix.begin(), WordPrefix.end(), value.begin() + std::ptrdiff_t(at),
                       [](char prefix, char c) { return prefix == UpperAscii(c); }))
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::string DecodeMimeHeader(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t start = FindPrefix(value, from);
        if (start == std::string_view::npos)
            break;
        result.append(value.substr(from, start - from));
        const std::size_t payload = start + WordPrefix.size();
        const std::size_t end = value.find(WordEnd, payload);
        if (end == std::string_view::npos) {
            // No word end anywhere after: the payload stays as text.
            from = payload;
            continue;
        }
        const std::string decoded = DecodeBase64Text(value.substr(payload, end - payload));
        result += decoded;
        // The words are decoded one by one, so each must leave the text in one-byte mode.
        const std::string_view tail = std::string_view(decoded).substr(
            decoded.size() - std::min<std::size_t>(3, decoded.size()));
        if (tail != LeaveTwoByte && tail != ReturnToAscii)
            result += LeaveTwoByte;
        from = end + WordEnd.size();
    }
    result.append(value.substr(from));
    return result;
}

} // namespace rudiraru
