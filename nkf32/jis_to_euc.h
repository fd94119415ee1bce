#pragma once
// 7-bit JIS (ISO-2022-JP) re-coded as EUC-JP, byte for byte.

#include <string>
#include <string_view>

// glibc's ISO-2022-JP decoder refuses the NEC special characters (circled digits, row 13) that
// Japanese mail often carries, and half-width katakana; its EUC-JP-MS decoder reads both. The
// same JIS X 0208 code in EUC-JP form is the two bytes with their high bits set, so the text is
// shifted into EUC-JP here and decoded there.
//
// Broken sequences become `broken`, by default the EUC-JP geta mark (A2 AE): an unknown escape, a
// lone byte of a two-byte character, an 8-bit byte. A line end returns to one-byte mode, so a
// missing shift back garbles no later line. The result never decodes to more characters than the
// input has bytes.
std::string JisToEucJp(std::string_view jis, std::string_view broken = "\xA2\xAE");

// Whether the text's only escapes are ESC ( B, ESC $ B and ESC $ @, and every line ends in
// one-byte mode: text that any reader of ISO-2022-JP reads the same way.
bool PlainJis(std::string_view jis);
