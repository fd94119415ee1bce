/*
 * Converts between EUC-JP and Shift-JIS. EucToSjis writes through ChunkedOutput, tries the wide
 * steps while two widths of input remain and handles one character at a time otherwise; SjisToEuc
 * appends byte by byte to a reserved string.
 */
#include "jtext/chunked_output.h"
#include "jtext/kanji_convert.h"
#include "jtext/pair_tables.h"
#include "jtext/wide_steps.h"

namespace rudiraru {

namespace {

constexpr unsigned char EucKanaLead = 0x8E;

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

std::string EucToSjis(std::string_view text) {
    const unsigned char* in = Bytes(text);
    const std::size_t size = text.size();
    // Nothing grows: half-width katakana shrink, pairs stay pairs.
    ChunkedOutput output(size);
    unsigned char* out = output.Begin();
    std::size_t i = 0;
    while (i < size) {
        // Room is taken before every step so the step may write StepRoom bytes.
        out = output.Room(out);
        // The wide steps read up to two widths, so they run only when that much input is left.
        if (i + 2 * wide::Width <= size) {
            if (const std::size_t handled = wide::EucTextToSjis(in + i, out)) {
                i += handled;
                out += handled;
                continue;
            }
            // Plain text and kanji take turns; trying both each time costs less than guessing.
            const std::size_t ascii = wide::CopyAscii(in + i, out);
            i += ascii;
            out += ascii;
            const std::size_t pairs = wide::EucPairsToSjis(in + i, out);
            i += pairs;
            out += pairs;
            // When neither step moved, the byte is handled singly below, so the loop always
            // advances.
            if (ascii + pairs != 0)
                continue;
        }
        const unsigned char x = in[i];
        // Bytes up to 0x80, and 0xFF, are copied as they are.
        if (x <= 0x80 || x == 0xFF) {
            *out++ = x;
            ++i;
        } else if (x == EucKanaLead) {
            // Half-width katakana are one byte in Shift-JIS.
            if (++i < size)
                *out++ = in[i++];
        } else if (i + 1 < size && in[i + 1] >= 0x21) {
            // Clearing the high bits gives the JIS pair: 0xB0 0xA1 becomes 0x30 0x21.
            const BytePair sjis = JisToSjisTable(x & 0x7F, in[i + 1] & 0x7F);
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

std::string SjisToEuc(std::string_view text) {
    const unsigned char* in = Bytes(text);
    const std::size_t size = text.size();
    std::string result;
    // The reserve is an estimate; more half-width katakana only make the string grow.
    result.reserve(size + size / 8 + 16); // half-width katakana double
    std::size_t i = 0;
    while (i < size) {
        const unsigned char x = in[i];
        if (x < 0x80) {
            result += char(x);
            ++i;
        } else if (IsHalfKana(x)) {
            result += char(EucKanaLead);
            result += char(x);
            ++i;
        } else if (i + 1 < size && in[i + 1] >= 0x21) {
            const BytePair jis = SjisPairToJis(x, in[i + 1]);
            // Setting the high bits turns the JIS pair into EUC-JP: 0x30 0x21 becomes 0xB0 0xA1.
            result += char(jis.first | 0x80);
            result += char(jis.second | 0x80);
            i += 2;
        } else {
            ++i; // a first byte without its second
        }
    }
    return result;
}

} // namespace rudiraru
