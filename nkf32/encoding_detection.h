#pragma once
// Which Japanese encoding a text is in.

#include <string_view>

enum class Encoding { Ascii, Jis, EucJp, ShiftJis, Utf8 };

// 7-bit text is JIS when it holds a JIS shift sequence, ASCII otherwise. 8-bit text that is valid
// UTF-8 is UTF-8. Otherwise each encoding reads the text, and the reading with the most common
// Japanese characters (kana, level-1 kanji, full-width symbols) against its invalid sequences
// wins: EUC-JP text is mostly also valid Shift-JIS, but reads there as half-width katakana and
// rare kanji; one stray byte must not flip it.
Encoding DetectEncoding(std::string_view text);
