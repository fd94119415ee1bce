#pragma once
// Header values with MIME encoded words (RFC 2047) turned into UTF-8.

#include "nkf32/bounded_output.h"

#include <string_view>

// Which encodings of words to decode.
struct WordEncodings {
    bool b = true;
    bool q = true;
};

// Each well-formed word of a charset iconv can read gives its decoded text (utf8_conversion.h:
// the charset decides, invalid sequences become U+FFFD). White space between two such words is
// dropped (RFC 2047, section 6.2), and adjacent words of one charset without shift states are
// read together, so that a character split across them survives. A word that is malformed, of a
// charset iconv does not know, or of an encoding not asked for stays as written. Text outside
// the words is raw 8-bit header text (RFC 6532): UTF-8 stays, other Japanese encodings are
// detected. A zero byte becomes U+FFFD: a header value is one line of text.
void AppendHeaderAsUtf8(std::string_view header, WordEncodings encodings, BoundedOutput& out);
