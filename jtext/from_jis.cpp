#include "jtext/chunked_output.h"
#include "jtext/escape_sequences.h"
#include "jtext/kanji_convert.h"
#include "jtext/pair_tables.h"
#include "jtext/wide_steps.h"

#include <algorithm>

namespace rudiraru {

namespace {

// Consumes the escape sequence at `i` (cut short by the end of the text or not) and returns the
// mode it selects.
bool ReadEscape(const unsigned char* in, std::size_t size, std::size_t& i, bool twoByteMode) {
    if (i + 1 < size)
        twoByteMode = TwoByteModeAfter(in[i + 1], twoByteMode);
    i = std::min(size, i + EscapeLength);
    return twoByteMode;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

std::string JisToSjis(std::string_view text) {
    const unsigned char* in = Bytes(text);
    const std::size_t size = text.size();
    // Nothing grows: escape sequences are dropped, pairs stay pairs.
    ChunkedOutput output(size);
    unsigned char* out = output.Begin();
    bool twoByteMode = false;
    std::size_t i = 0;
    while (i < size) {
        out = output.Room(out);
        if (i + wide::Width <= size) {
            const std::size_t handled =
                twoByteMode ? wide::JisPairsToSjis(in + i, out) : wide::CopyUntilEsc(in + i, out);
            if (handled != 0) {
                i += handled;
                out += handled;
                continue;
            }
        }
        const unsigned char x = in[i];
        if (x == Esc) {
            twoByteMode = ReadEscape(in, size, i, twoByteMode);
        } else if (!twoByteMode || x < 0x21) { // blanks and line ends are never half a character
            *out++ = x;
            ++i;
        } else if (i + 1 < size && in[i + 1] >= 0x21) {
            const BytePair sjis = JisToSjisTable(x, in[i + 1]);
            out[0] = sjis.first;
            out[1] = sjis.second;
            out += 2;
            i += 2;
        } else {
            ++i; // a first byte without its second
        }
    }
    return output.Finish(out);
}

std::string JisToEuc(std::string_view text) {
    const unsigned char* in = Bytes(text);
    const std::size_t size = text.size();
    std::string result;
    result.reserve(size);
    bool twoByteMode = false;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char x = in[i];
        if (x == Esc) {
            twoByteMode = ReadEscape(in, size, i, twoByteMode);
            continue;
        }
        result += char(twoByteMode && x >= 0x21 && x <= 0x7E ? x | 0x80 : x);
        ++i;
    }
    return result;
}

} // namespace rudiraru
