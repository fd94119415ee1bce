#pragma once
// The built-in Japanese converter: code detection, conversion between 7-bit JIS, EUC-JP and
// Shift-JIS, and MIME encoded-word decoding. Pure functions of bytes; no state.

#include "jtext/kanji_code.h"
#include "jtext/kanji_convert.h"
#include "jtext/kanji_detect.h"
#include "jtext/kanji_pairs.h"
#include "jtext/mime_header.h"

#include <string_view>

namespace rudiraru {

inline constexpr std::string_view Version = "rudiraru ver. 1.4";

} // namespace rudiraru
