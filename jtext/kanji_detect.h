#pragma once

#include "jtext/kanji_code.h"

#include <string_view>

namespace rudiraru {

// Which of 7-bit JIS, EUC-JP and Shift-JIS the text is in, decided by the first bytes that tell
// them apart.
KanjiCode DetectKanjiCode(std::string_view text);

} // namespace rudiraru
