/*
 * Detects the encoding and picks the conversion to the target. JisOld is read as JIS; a text
 * already in the target, one detected as NoKanji, NotText or EucOrSjis, and a JisOld text asked
 * for as Jis all come back as a copy.
 */
#include "jtext/kanji_convert.h"
#include "jtext/kanji_detect.h"

namespace rudiraru {

std::string ConvertKanjiCode(std::string_view text, KanjiCode target) {
    const KanjiCode found = DetectKanjiCode(text);
    const bool fromJis = found == KanjiCode::Jis || found == KanjiCode::JisOld;
    switch (target) {
    case KanjiCode::Jis:
        if (found == KanjiCode::Euc)
            return EucToJis(text);
        if (found == KanjiCode::Sjis)
            return SjisToJis(text);
        break;
    case KanjiCode::Euc:
        if (fromJis)
            return JisToEuc(text);
        if (found == KanjiCode::Sjis)
            return SjisToEuc(text);
        break;
    case KanjiCode::Sjis:
        if (fromJis)
            return JisToSjis(text);
        if (found == KanjiCode::Euc)
            return EucToSjis(text);
        break;
    default:
        break;
    }
    return std::string(text);
}

} // namespace rudiraru
