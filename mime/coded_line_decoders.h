#pragma once
// The decoding of one encoded line into bytes, for base64 and for uuencode. A line is decoded
// from its own bytes only: nothing before or after it is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Values of the characters '+' (0x2B) to 'z' (0x7A): 0 to 63 for the base64 alphabet, 64 for
// the pad '=', 127 for the other characters of that range.
inline constexpr std::uint8_t kMimePad = 64;
inline constexpr std::uint8_t kMimeInvalid = 127;
inline constexpr std::array<std::uint8_t, 80> MimeDecodeTable = [] {
    std::array<std::uint8_t, 80> table{};
    table.fill(kMimeInvalid);
    for (int i = 0; i < 26; ++i) {
        table['A' - '+' + i] = static_cast<std::uint8_t>(i);
        table['a' - '+' + i] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table['0' - '+' + i] = static_cast<std::uint8_t>(52 + i);
    table['+' - '+'] = 62;
    table['/' - '+'] = 63;
    table['=' - '+'] = kMimePad;
    return table;
}();

// Both the blank and the backquote give 0.
constexpr std::uint8_t UUValue(char c) {
    return (static_cast<std::uint8_t>(c) - 32) & 63;
}

// The most bytes one line of TCodedLineReader::kWindow characters can give.
inline constexpr std::size_t kMaxDecodedLine = 150;

struct TMimeLineResult {
    std::uint8_t* end;     // one past the last byte written
    bool lastLine = false; // a pad was met: no line after this one is decoded
};

// Writes the line's bytes at out (at most kMaxDecodedLine for a line of a reader's window).
//   - A line of 2 characters or fewer, or one that begins with "====", yields nothing.
//   - Characters that are not base64 data are passed over where a group may begin; a pad met
//     before the first group ends the decoding with nothing from this line.
//   - A group is its first character and the three that follow. A pad as the third or fourth
//     character ends the group's bytes there and makes this the last line decoded. A group cut
//     short by the line's end gives the bytes its characters hold whole (2 characters, 1 byte;
//     3 characters, 2 bytes), as unpadded base64 carries them.
TMimeLineResult DecodeMimeLine(std::string_view line, std::uint8_t* out);

enum class TUULineKind {
    data,       // bytes (possibly none) were written
    zeroLength, // a count of 0: the line after it is dropped
    endLine     // the "end" line that closes uuencoded data
};

struct TUULineResult {
    std::uint8_t* end;
    TUULineKind kind = TUULineKind::data;
};

// Writes the line's bytes at out (at most 63).
//   - A line of 2 characters or fewer, and the "begin <mode> <name>" line, yield nothing.
//   - "end" (trailing blanks allowed) is the end line.
//   - Otherwise the first character's UUValue counts the bytes, four characters per three bytes
//     from the second character on. Characters missing at the line's end count as blanks,
//     which mail transports strip from line ends.
TUULineResult DecodeUULine(std::string_view line, std::uint8_t* out);
// "end", the line that closes uuencoded data, trailing blanks allowed.
bool IsUUEndLine(std::string_view line);
