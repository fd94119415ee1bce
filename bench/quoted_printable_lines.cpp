/*
 * Encodes text as quoted-printable lines, writing each byte above 0x7E and each '=' as '=' and two
 * uppercase hex digits.
 */
#include "bench/quoted_printable_lines.h"

std::vector<std::string> QuotedPrintableLines(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool escaped = byte > 0x7E || c == '=';
        // At most 75 characters plus the soft '=' make 76; holding 74, an escape would reach 77,
        // so the line breaks first.
        if (line.size() + (escaped ? 3 : 1) > 75) {
            lines.push_back(line + "=");
            line.clear();
        }
        if (escaped) {
            line += '=';
            line += kHex[byte >> 4];
            line += kHex[byte & 15];
        } else {
            line += c;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}
