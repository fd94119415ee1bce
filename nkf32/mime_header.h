#pragma once
// Header values with MIME encoded words (RFC 2047) turned into Shift-JIS.

#include "nkf32/bounded_output.h"

#include <string_view>

// Each B-encoded word =?charset?B?payload?= of a known charset (ISO-2022-JP, UTF-8, Shift_JIS,
// EUC-JP and their usual aliases, in any letter case) gives its decoded text. White space
// between two such words is dropped (RFC 2047, section 6.2). A word that is not well-formed, of
// another charset, or Q-encoded stays as it is; text outside the words is converted as its
// detected encoding.
void AppendHeaderAsShiftJis(std::string_view header, BoundedOutput& out);
