#include "jtext/escape_sequences.h"
#include "jtext/kanji_convert.h"
#include "jtext/kanji_pairs.h"

namespace rudiraru {

namespace {

// Walks EUC-JP or Shift-JIS and writes 7-bit JIS. Bytes below 0x80 (line breaks included) close
// an open two-byte run; the run still open at the end is closed too, so the text can be joined to
// what follows and read in the right mode.
template <typename Character> std::string WalkToJis(std::string_view text, Character character) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::string result;
    result.reserve(size + size / 4 + 16);
    bool twoByteMode = false;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char x = in[i];
        if (x < 0x80) {
            if (twoByteMode) {
                result += LeaveTwoByte;
                twoByteMode = false;
            }
            result += char(x);
            ++i;
            continue;
        }
        BytePair jis{};
        if (!character(text, i, jis))
            continue;
        if (!twoByteMode) {
            result += EnterTwoByte;
            twoByteMode = true;
        }
        result += char(jis.first);
        result += char(jis.second);
    }
    if (twoByteMode)
        result += LeaveTwoByte;
    return result;
}

bool HasSecond(std::string_view text, std::size_t i) {
    return i + 1 < text.size() && std::uint8_t(text[i + 1]) >= 0x21;
}

} // namespace

std::string EucToJis(std::string_view text) {
    return WalkToJis(text, [](std::string_view text, std::size_t& i, BytePair& jis) {
        if (!HasSecond(text, i)) {
            ++i;
            return false;
        }
        const std::uint8_t first = std::uint8_t(text[i]);
        if (first == 0x8E) {
            jis = HalfKanaToJis(text, i, HalfKanaForm::Euc);
        } else {
            jis = {std::uint8_t(first & 0x7F), std::uint8_t(text[i + 1] & 0x7F)};
            i += 2;
        }
        return true;
    });
}

std::string SjisToJis(std::string_view text) {
    return WalkToJis(text, [](std::string_view text, std::size_t& i, BytePair& jis) {
        const std::uint8_t first = std::uint8_t(text[i]);
        if (IsHalfKana(first)) {
            jis = HalfKanaToJis(text, i, HalfKanaForm::Sjis);
        } else if (HasSecond(text, i)) {
            jis = SjisPairToJis(first, std::uint8_t(text[i + 1]));
            i += 2;
        } else {
            ++i;
            return false;
        }
        return true;
    });
}

} // namespace rudiraru
