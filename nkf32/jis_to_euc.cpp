#include "nkf32/jis_to_euc.h"

#include <array>
#include <cstddef>

namespace {

enum class Mode { OneByte, Katakana, TwoByte, Supplementary };

struct ShiftSequence {
    std::string_view bytes;
    Mode mode;
};

// ESC & @ only announces a revision of the two-byte set that follows; it keeps the mode.
constexpr std::string_view kRevision = "\x1b&@";

// RFC 1468's sets, plus half-width katakana and JIS X 0212 (RFC 2237), which mail also carries.
constexpr std::array kShifts = {
    ShiftSequence{"\x1b(B", Mode::OneByte},  ShiftSequence{"\x1b(J", Mode::OneByte},
    ShiftSequence{"\x1b(I", Mode::Katakana}, ShiftSequence{"\x1b$@", Mode::TwoByte},
    ShiftSequence{"\x1b$B", Mode::TwoByte},  ShiftSequence{"\x1b$(D", Mode::Supplementary},
};

bool Graphic(unsigned char b) {
    return b >= 0x21 && b <= 0x7E;
}

} // namespace

std::string JisToEucJp(std::string_view jis, std::string_view broken) {
    std::string euc;
    euc.reserve(jis.size() + jis.size() / 2);
    Mode mode = Mode::OneByte;
    for (std::size_t i = 0; i < jis.size();) {
        const auto b = static_cast<unsigned char>(jis[i]);
        if (b == 0x1B) {
            const std::string_view rest = jis.substr(i);
            if (rest.starts_with(kRevision)) {
                i += kRevision.size();
                continue;
            }
            bool known = false;
            for (const auto& shift : kShifts) {
                if (rest.starts_with(shift.bytes)) {
                    mode = shift.mode;
                    i += shift.bytes.size();
                    known = true;
                    break;
                }
            }
            if (!known) {
                euc += broken;
                ++i;
            }
            continue;
        }
        if (b == '\r' || b == '\n')
            mode = Mode::OneByte;
        if (b >= 0x80) {
            euc += broken;
            ++i;
        } else if (!Graphic(b) || mode == Mode::OneByte) {
            // Controls and blanks stand for themselves in every mode.
            euc += static_cast<char>(b);
            ++i;
        } else if (mode == Mode::Katakana) {
            if (b <= 0x5F) {
                euc += '\x8E';
                euc += static_cast<char>(b | 0x80);
            } else {
                euc += broken;
            }
            ++i;
        } else if (i + 1 < jis.size() && Graphic(static_cast<unsigned char>(jis[i + 1]))) {
            if (mode == Mode::Supplementary)
                euc += '\x8F';
            euc += static_cast<char>(b | 0x80);
            euc += static_cast<char>(jis[i + 1] | 0x80);
            i += 2;
        } else {
            euc += broken;
            ++i;
        }
    }
    return euc;
}
