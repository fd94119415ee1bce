#include "byte_scan.h"
#include "kanji_convert.h"
#include "kanji_pairs.h"

#include <cstring>

namespace rudiraru {

namespace {

constexpr unsigned char EucKanaLead = 0x8E;

struct Walk {
    explicit Walk(std::string_view text, std::size_t capacity)
        : in(reinterpret_cast<const unsigned char*>(text.data()))
        , size(text.size())
        , result(capacity, '\0')
        , out(reinterpret_cast<unsigned char*>(result.data())) {}

    void CopyAsciiRun() {
        const std::size_t run = scan::AsciiRun(in + i, size - i);
        std::memcpy(out, in + i, run);
        out += run;
        i += run;
    }

    // Whether the byte at i has a second byte after it.
    bool HasSecond() const { return i + 1 < size && in[i + 1] >= 0x21; }

    std::string Finish() {
        result.resize(std::size_t(out - reinterpret_cast<unsigned char*>(result.data())));
        return std::move(result);
    }

    const unsigned char* in;
    std::size_t size;
    std::size_t i = 0;
    std::string result;
    unsigned char* out;
};

} // namespace

std::string EucToSjis(std::string_view text) {
    Walk w(text, text.size());
    while (w.i < w.size) {
        const unsigned char x = w.in[w.i];
        if (x < 0x80) {
            w.CopyAsciiRun();
        } else if (x == 0x80 || x == 0xFF) {
            *w.out++ = x;
            ++w.i;
        } else if (x == EucKanaLead) {
            // Half-width katakana are one byte in Shift-JIS.
            if (++w.i < w.size)
                *w.out++ = w.in[w.i++];
        } else if (w.HasSecond()) {
            const BytePair sjis = JisPairToSjis(x & 0x7F, w.in[w.i + 1] & 0x7F);
            *w.out++ = sjis.first;
            *w.out++ = sjis.second;
            w.i += 2;
        } else {
            ++w.i;
        }
    }
    return w.Finish();
}

std::string SjisToEuc(std::string_view text) {
    // A half-width katakana byte doubles; nothing else grows.
    Walk w(text, 2 * text.size());
    while (w.i < w.size) {
        const unsigned char x = w.in[w.i];
        if (x < 0x80) {
            w.CopyAsciiRun();
        } else if (IsHalfKana(x)) {
            *w.out++ = EucKanaLead;
            *w.out++ = x;
            ++w.i;
        } else if (w.HasSecond()) {
            const BytePair jis = SjisPairToJis(x, w.in[w.i + 1]);
            *w.out++ = jis.first | 0x80;
            *w.out++ = jis.second | 0x80;
            w.i += 2;
        } else {
            ++w.i;
        }
    }
    return w.Finish();
}

} // namespace rudiraru
