#pragma once
// Text of a known Japanese encoding turned into Shift-JIS (code page 932) through glibc iconv.

#include "nkf32/bounded_output.h"
#include "nkf32/encoding_detection.h"

#include <string_view>

// A character code page 932 lacks, a byte sequence that is not valid in the encoding, and a
// zero byte (which would cut the caller's text) each become GETA MARK (0x81 0xAC); the text
// after it follows. Never more than two output bytes per input byte.
void AppendAsShiftJis(std::string_view text, Encoding encoding, BoundedOutput& out);
