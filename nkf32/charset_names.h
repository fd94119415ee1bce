#pragma once
// What a charset name, as mail writes it, means to the system's iconv.

#include "nkf32/encoding_detection.h"

#include <string>
#include <string_view>
#include <vector>

// One way to read bytes: an iconv charset, reached through EUC-JP for 7-bit JIS.
struct Decoding {
    std::string iconvName;
    bool fromJis = false;
    // glibc's ISO-2022-JP reader, the fastest, lets unknown escapes through as text and keeps
    // two-byte mode across a line end; it reads only text where neither happens (PlainJis).
    bool plainJisOnly = false;

    bool operator==(const Decoding&) const = default;
};

// The readings of a named charset, best first: the charset itself, then the superset that
// mailers put under its name (the NEC and IBM rows in ISO-2022-JP and EUC-JP, GB18030 under GB2312
// and GBK, HKSCS under Big5). Shift_JIS and EUC-KR are read as their Windows code pages at once.
// Letter case does not matter, quotes around the name and a language suffix ("*ja", RFC 2231)
// are ignored. Empty for a
// name that cannot be a charset (blanks, slashes: iconv must not read options from mail).
std::vector<Decoding> DecodingsOf(std::string_view charset);

// The readings of a detected Japanese encoding; empty for ASCII.
std::vector<Decoding> DecodingsOf(Encoding encoding);

// Whether a charset keeps a shift state from one piece of text to the next.
bool Stateful(std::string_view charset);
