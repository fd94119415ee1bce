/*
 * Splits a field body at ";" into a lowercased value and name/value pairs, then rebuilds a named
 * parameter's text. RFC 2231 sections are gathered by number, percent-decoded and converted from
 * their declared charset; a plain parameter goes through the encoded-word decoder. Parameter and
 * DecodedParameter only read the pairs that ParseContentField made.
 */
#include "mime/content_field.h"

#include "mime/ascii_text.h"
#include "mime/charset_text.h"
#include "mime/encoded_words.h"

#include <map>
#include <optional>
#include <tuple>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    return TrimmedOf(text, " \t\r\n");
}

// A quoted string from just after its opening quote: the text and where reading goes on.
std::pair<std::string, std::size_t> Unquoted(std::string_view text, std::size_t at) {
    std::string value;
    while (at < text.size() && text[at] != '"') {
        // A backslash escapes the next character; a lone backslash at the very end is kept as
        // itself.
        if (text[at] == '\\' && at + 1 < text.size())
            ++at;
        value += text[at++];
    }
    // An unclosed quote takes the rest of the body.
    return {value, at < text.size() ? at + 1 : at};
}

struct TSection {
    bool extended;
    std::string value;
};

// The sections name*0, name*1, ... from 0 up to the first missing number; or the one section
// of name*=; empty when the parameter has no RFC 2231 form.
std::vector<TSection> Sections(const TContentField& field, std::string_view name) {
    std::map<int, TSection> numbered;
    for (const auto& [key, value] : field.parameters) {
        if (key.size() <= name.size() || !key.starts_with(name) || key[name.size()] != '*')
            continue;
        std::string_view rest = std::string_view(key).substr(name.size() + 1);
        // A bare "name*" key is the single extended form and wins over any numbered sections,
        // whether they come before or after it.
        if (rest.empty())
            return {{true, value}};
        const bool extended = rest.back() == '*';
        if (extended)
            rest.remove_suffix(1);
        // Numbers of more than four digits are ignored, which keeps stoi within range.
        if (rest.empty() || rest.size() > 4 || rest.find_first_not_of("0123456789") != rest.npos)
            continue;
        // try_emplace keeps the first of two sections with the same number.
        numbered.try_emplace(std::stoi(std::string(rest)), TSection{extended, value});
    }
    std::vector<TSection> sections;
    // Example: sections 0, 1 and 3 give only 0 and 1, since the gap at 2 stops the walk.
    for (int k = 0;; ++k) {
        const auto found = numbered.find(k);
        if (found == numbered.end())
            break;
        sections.push_back(found->second);
    }
    return sections;
}

std::optional<std::string> ExtendedValue(const std::vector<TSection>& sections) {
    std::string charset;
    std::string bytes;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        std::string_view value = sections[k].value;
        if (!sections[k].extended) {
            bytes += value;
            continue;
        }
        // Only the first section may carry charset'language'. Without two quotes its text is taken
        // whole and the charset stays empty.
        if (k == 0) {
            // charset'language'text; the language plays no part in the name.
            const std::size_t first = value.find('\'');
            const std::size_t second =
                first == std::string_view::npos ? first : value.find('\'', first + 1);
            if (second != std::string_view::npos) {
                charset = std::string(value.substr(0, first));
                value.remove_prefix(second + 1);
            }
        }
        bytes += HexUnescaped(value, '%');
    }
    // With no charset, the joined bytes are accepted only as UTF-8.
    if (charset.empty())
        return IsUtf8(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    return ToUtf8(bytes, charset);
}

} // namespace

TContentField ParseContentField(std::string_view body) {
    TContentField field;
    const std::size_t semicolon = body.find(';');
    field.value = AsciiLower(Trimmed(body.substr(0, semicolon)));
    std::size_t at = semicolon == std::string_view::npos ? body.size() : semicolon + 1;
    while (at < body.size()) {
        const std::size_t nameEnd = body.find_first_of("=;", at);
        // A piece with no "=" before the next ";" is skipped.
        if (nameEnd == std::string_view::npos || body[nameEnd] == ';') {
            at = nameEnd == std::string_view::npos ? body.size() : nameEnd + 1;
            continue;
        }
        const std::string name = AsciiLower(Trimmed(body.substr(at, nameEnd - at)));
        at = nameEnd + 1;
        while (at < body.size() && IsBlank(body[at]))
            ++at;
        std::string value;
        if (at < body.size() && body[at] == '"') {
            std::tie(value, at) = Unquoted(body, at + 1);
            // Anything after the closing quote, up to the next ";", is dropped.
            at = body.find(';', at);
            at = at == std::string_view::npos ? body.size() : at + 1;
        } else {
            const std::size_t end = body.find(';', at);
            value = std::string(Trimmed(body.substr(at, end - at)));
            at = end == std::string_view::npos ? body.size() : end + 1;
        }
        if (!name.empty())
            field.parameters.emplace_back(name, std::move(value));
    }
    return field;
}

std::string Parameter(const TContentField& field, std::string_view name) {
    for (const auto& [key, value] : field.parameters)
        if (key == name)
            return value;
    return {};
}

std::string DecodedParameter(const TContentField& field, std::string_view name) {
    const std::vector<TSection> sections = Sections(field, name);
    if (!sections.empty()) {
        // When the extended value fails to decode, the sections' raw text is joined instead, with
        // the percent escapes and charset prefix included.
        if (std::optional<std::string> text = ExtendedValue(sections))
            return *text;
        std::string written;
        for (const TSection& section : sections)
            written += section.value;
        return written;
    }
    // With no sections, the plain parameter goes to the encoded-word decoder; an absent parameter
    // yields an empty string.
    return DecodeEncodedWords(Parameter(field, name));
}
