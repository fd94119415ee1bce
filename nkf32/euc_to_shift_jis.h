#pragma once
// EUC-JP re-coded as Shift-JIS, for reading 7-bit JIS the way Windows mailers write it.

#include <string>
#include <string_view>

// Windows mailers put the NEC-selected IBM characters (rows 89 to 92, 髙 among them) into
// ISO-2022-JP. EUC-JP-MS reads those rows as private-use characters; code page 932 reads the same
// JIS X 0208 codes, in Shift-JIS form, as the kanji they are. Two-byte characters are shifted
// arithmetically, half-width katakana (8E xx) become their one byte, and anything Shift-JIS cannot
// hold (JIS X 0212 after 8F, a stray 8-bit byte) becomes FF, which code page 932 refuses, so the
// reading counts it as invalid.
std::string EucJpToShiftJis(std::string_view euc);
