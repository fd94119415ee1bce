/*
 * Maps the half-width katakana at position (after 0x8E in EUC-JP) to its JIS X 0208 pair, folding
 * a following voiced or semi-voiced mark into it, and moves position past every byte used.
 */
#include "jtext/kanji_pairs.h"

namespace rudiraru {

namespace {

constexpr std::uint8_t VoicedMark = 0xDE;     // ﾞ
constexpr std::uint8_t SemiVoicedMark = 0xDF; // ﾟ
constexpr std::uint8_t EucKanaLead = 0x8E;

std::uint8_t ByteAt(std::string_view text, std::size_t position) {
    return std::uint8_t(text[position]);
}

} // namespace

BytePair HalfKanaToJis(std::string_view text, std::size_t& position, HalfKanaForm form) {
    const std::size_t lead = form == HalfKanaForm::Euc ? 1 : 0;
    const std::size_t kanaAt = position + lead;
    // A missing or non-kana byte gives GetaMark and skips one byte, even in EUC-JP.
    if (kanaAt >= text.size() || !IsHalfKana(ByteAt(text, kanaAt))) {
        position += 1;
        return GetaMark;
    }
    const std::uint8_t kana = ByteAt(text, kanaAt);
    BytePair jis = HalfKanaTable[kana - FirstHalfKana];
    std::size_t next = kanaAt + 1;

    // A mark counts only when it is all there: in EUC-JP both 0x8E and the mark byte.
    std::uint8_t mark = 0;
    const std::size_t markAt = next + lead;
    if (markAt < text.size() && (lead == 0 || ByteAt(text, next) == EucKanaLead))
        mark = ByteAt(text, markAt);

    std::uint8_t step = 0;
    if (mark == VoicedMark && kana == 0xB3) { // ｳﾞ is ヴ, far from ウ
        jis.second = 0x74;
        next = markAt + 1;
    } else if (mark == VoicedMark &&
               ((kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE))) {
        // Voiced forms lie one cell after the plain kana, semi-voiced two; a mark that fits
        // neither case is not consumed.
        step = 1;
    } else if (mark == SemiVoicedMark && kana >= 0xCA && kana <= 0xCE) {
        step = 2;
    }
    if (step != 0) {
        jis.second = std::uint8_t(jis.second + step);
        next = markAt + 1;
    }
    position = next;
    return jis;
}

} // namespace rudiraru
