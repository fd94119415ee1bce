#include "mime/coded_line_decoders.h"

#include <algorithm>

namespace {

// MimeDecodeTable over every byte value; characters outside '+' to 'z' have no value and read
// as invalid.
constexpr std::array<std::uint8_t, 256> kMimeValue = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kMimeInvalid);
    for (std::size_t i = 0; i < MimeDecodeTable.size(); ++i)
        table['+' + i] = MimeDecodeTable[i];
    return table;
}();

std::uint8_t MimeValue(char c) {
    return kMimeValue[static_cast<std::uint8_t>(c)];
}

// The value of a data character already moved to its place in a group's 24 bits, one table per
// place, so that a group of four data characters costs four lookups and one test.
constexpr std::uint32_t kNotData = 0x80000000;
struct TPlacedValues {
    std::array<std::uint32_t, 256> place[4];
};
constexpr TPlacedValues kPlaced = [] {
    TPlacedValues tables{};
    for (int c = 0; c < 256; ++c) {
        const std::uint32_t v = kMimeValue[c];
        for (int k = 0; k < 4; ++k)
            tables.place[k][c] = v < kMimePad ? v << (18 - 6 * k) : kNotData;
    }
    return tables;
}();

std::uint32_t Group(const char* s) {
    const auto* u = reinterpret_cast<const std::uint8_t*>(s);
    return kPlaced.place[0][u[0]] | kPlaced.place[1][u[1]] | kPlaced.place[2][u[2]] |
           kPlaced.place[3][u[3]];
}

bool IsBeginLine(std::string_view line) {
    // "begin", a blank, the file mode in octal, a blank, the file name.
    if (!line.starts_with("begin "))
        return false;
    std::size_t i = 6;
    while (i < line.size() && line[i] >= '0' && line[i] <= '7')
        ++i;
    return i > 6 && i < line.size() && line[i] == ' ';
}

} // namespace

TMimeLineResult DecodeMimeLine(std::string_view line, std::uint8_t* out) {
    const std::size_t length = line.size();
    if (length <= 2 || line.starts_with("===="))
        return {out};
    const char* s = line.data();
    const std::size_t last = length - 1;
    std::size_t i = 0;

    // Before the first group a pad means the data has already ended.
    for (; i < last; ++i) {
        const std::uint8_t v = MimeValue(s[i]);
        if (v < kMimePad)
            break;
        if (v == kMimePad)
            return {out, true};
    }

    bool lastLine = false;
    while (i < last) {
        // Whole groups of data characters, the body of every well-formed line.
        for (; i + 4 <= length; i += 4, out += 3) {
            const std::uint32_t bits = Group(s + i);
            if (bits & kNotData)
                break;
            out[0] = static_cast<std::uint8_t>(bits >> 16);
            out[1] = static_cast<std::uint8_t>(bits >> 8);
            out[2] = static_cast<std::uint8_t>(bits);
        }
        if (i >= last)
            break;
        const std::uint8_t q1 = MimeValue(s[i]);
        if (q1 >= kMimePad) {
            ++i;
            continue;
        }
        // At least two characters are left, as i is before the last one.
        const std::size_t held = std::min<std::size_t>(4, length - i);
        const std::uint8_t q2 = MimeValue(s[i + 1]);
        *out++ = static_cast<std::uint8_t>(q1 << 2 | q2 >> 4);
        if (held < 3)
            break;
        if (s[i + 2] == '=') {
            lastLine = true;
            i += held;
            continue;
        }
        const std::uint8_t q3 = MimeValue(s[i + 2]);
        *out++ = static_cast<std::uint8_t>(q2 << 4 | q3 >> 2);
        if (held < 4)
            break;
        if (s[i + 3] == '=') {
            lastLine = true;
            i += 4;
            continue;
        }
        *out++ = static_cast<std::uint8_t>(q3 << 6 | MimeValue(s[i + 3]));
        i += 4;
    }
    return {out, lastLine};
}

TUULineResult DecodeUULine(std::string_view line, std::uint8_t* out) {
    if (line.size() <= 2 || IsBeginLine(line))
        return {out};
    if (IsUUEndLine(line))
        return {out, TUULineKind::endLine};
    int count = UUValue(line[0]);
    if (count == 0)
        return {out, TUULineKind::zeroLength};
    std::size_t i = 1;
    // Whole groups the line holds, the body of every well-formed line.
    for (; count >= 3 && i + 4 <= line.size(); i += 4, count -= 3) {
        const std::uint32_t bits = UUValue(line[i]) << 18 | UUValue(line[i + 1]) << 12 |
                                   UUValue(line[i + 2]) << 6 | UUValue(line[i + 3]);
        out[0] = static_cast<std::uint8_t>(bits >> 16);
        out[1] = static_cast<std::uint8_t>(bits >> 8);
        out[2] = static_cast<std::uint8_t>(bits);
        out += 3;
    }
    const auto value = [&](std::size_t k) -> std::uint32_t {
        return k < line.size() ? UUValue(line[k]) : 0;
    };
    for (; count > 0; i += 4, count -= 3) {
        const std::uint32_t bits =
            value(i) << 18 | value(i + 1) << 12 | value(i + 2) << 6 | value(i + 3);
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(bits >> 16),
                                       static_cast<std::uint8_t>(bits >> 8),
                                       static_cast<std::uint8_t>(bits)};
        for (int k = 0; k < std::min(count, 3); ++k)
            *out++ = bytes[k];
    }
    return {out};
}

bool IsUUEndLine(std::string_view line) {
    return line.starts_with("end") && line.find_first_not_of(" \t", 3) == std::string_view::npos;
}
