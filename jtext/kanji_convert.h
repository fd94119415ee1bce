#pragma once
// Whole-text conversions between 7-bit JIS, EUC-JP and Shift-JIS. Every function returns a new
// text and reads nothing beyond its argument, whatever the bytes.
//
// Rules shared by all of them for text that breaks its encoding:
// - A first byte never takes a control byte, a blank or the end of the text as its second byte
//   (no encoding has a second byte below 0x21): the first byte is dropped and the byte after it
//   is handled on its own, so a line break or an escape sequence survives a cut character.
// - An escape sequence cut short by the end of the text is consumed all the same.

#include "jtext/kanji_code.h"

#include <string>
#include <string_view>

namespace rudiraru {

// Converts a text to `target` (Jis, Euc or Sjis) from whatever DetectKanjiCode finds. Texts that
// detection cannot place, and every other target, come back unchanged.
std::string ConvertKanjiCode(std::string_view text, KanjiCode target);

// From 7-bit JIS: escape sequences act by their second byte ('$' two-byte mode, '(' one-byte
// mode) and are not copied. In two-byte mode a control byte or blank is copied as it is.
std::string JisToSjis(std::string_view text);
std::string JisToEuc(std::string_view text);

// Half-width katakana stay one character: 0x8E k in EUC-JP, k alone in Shift-JIS.
std::string EucToSjis(std::string_view text);
std::string SjisToEuc(std::string_view text);

// To 7-bit JIS: ESC $ B before a two-byte run, ESC ( J after it (also at the end of the text);
// half-width katakana become their full-width characters.
std::string EucToJis(std::string_view text);
std::string SjisToJis(std::string_view text);

} // namespace rudiraru
