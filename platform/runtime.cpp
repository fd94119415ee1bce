/*
 * Provides integer parsing built on std::from_chars and the single-placeholder formatting used for
 * exception texts.
 */
#include "platform/runtime.h"

#include "platform/shift_jis.h"

#include <charconv>

std::int32_t StrToInt(std::string_view text) {
    // Only spaces are skipped, not tabs. Text of blanks alone leaves digits empty, which fails
    // below.
    std::string_view digits = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        // from_chars refuses a plus sign but takes a minus; "+-1" must not slip through.
        if (!digits.empty() && digits.front() == '-')
            digits = {};
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EConvertError(FormatMessage(ShiftJis(u8"'%s' は整数ではありません"), text));
    return value;
}

// Only the first "%s" is replaced. A pattern without one comes back unchanged, and a "%s" inside
// the value stays as it is.
std::string FormatMessage(std::string_view pattern, std::string_view value) {
    std::string result(pattern);
    if (const auto at = result.find("%s"); at != std::string::npos)
        result.replace(at, 2, value);
    return result;
}
