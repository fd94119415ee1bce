#include "escape_sequences.h"
#include "kanji_convert.h"
#include "kanji_pairs.h"

#include <algorithm>
#include <cstring>

namespace rudiraru {

namespace {

// Walks 7-bit JIS: one-byte runs are copied whole up to the next ESC, escape sequences switch
// the mode, and each byte of a two-byte run goes to `twoByte`, which returns how many bytes it
// consumed.
template <typename TwoByte> std::string WalkJis(std::string_view text, TwoByte twoByte) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::string result(size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(result.data());
    bool twoByteMode = false;
    std::size_t i = 0;
    while (i < size) {
        if (!twoByteMode) {
            const void* esc = std::memchr(in + i, Esc, size - i);
            const std::size_t end =
                esc ? std::size_t(static_cast<const unsigned char*>(esc) - in) : size;
            std::memcpy(out, in + i, end - i);
            out += end - i;
            i = end;
            if (i == size)
                break;
        }
        if (in[i] == Esc) {
            if (i + 1 < size)
                twoByteMode = TwoByteModeAfter(in[i + 1], twoByteMode);
            i = std::min(size, i + EscapeLength);
            continue;
        }
        i += twoByte(in, size, i, out);
    }
    result.resize(std::size_t(out - reinterpret_cast<unsigned char*>(result.data())));
    return result;
}

} // namespace

std::string JisToSjis(std::string_view text) {
    return WalkJis(text,
                   [](const unsigned char* in, std::size_t size, std::size_t i,
                      unsigned char*& out) -> std::size_t {
                       const unsigned char first = in[i];
                       if (first < 0x21) {
                           *out++ = first;
                           return 1;
                       }
                       if (i + 1 == size || in[i + 1] < 0x21)
                           return 1;
                       const BytePair sjis = JisPairToSjis(first, in[i + 1]);
                       *out++ = sjis.first;
                       *out++ = sjis.second;
                       return 2;
                   });
}

std::string JisToEuc(std::string_view text) {
    return WalkJis(text,
                   [](const unsigned char* in, std::size_t, std::size_t i,
                      unsigned char*& out) -> std::size_t {
                       const unsigned char byte = in[i];
                       *out++ = byte >= 0x21 && byte <= 0x7E ? byte | 0x80 : byte;
                       return 1;
                   });
}

} // namespace rudiraru
