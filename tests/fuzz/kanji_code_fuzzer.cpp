// Code detection and conversion to every target over arbitrary bytes. Targets that convert
// nothing must hand the text back unchanged.

#include "jtext/rudiraru.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using rudiraru::KanjiCode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KanjiCode found = rudiraru::DetectKanjiCode(text);
    if (static_cast<int>(found) > static_cast<int>(KanjiCode::EucOrSjis))
        std::abort();
    for (const KanjiCode target :
         {KanjiCode::NoKanji, KanjiCode::NotText, KanjiCode::Jis, KanjiCode::JisOld, KanjiCode::Euc,
          KanjiCode::Sjis, KanjiCode::EucOrSjis}) {
        const std::string converted = rudiraru::ConvertKanjiCode(text, target);
        const bool converting =
            target == KanjiCode::Jis || target == KanjiCode::Euc || target == KanjiCode::Sjis;
        if (!converting && converted != text)
            std::abort();
    }
    return 0;
}
