/*
 * Runs DecodeQuotedPrintable over a table of input texts and the bytes each should give. The rows
 * cover hex escapes in either case, soft line breaks ended by CR LF or a bare LF, removal of
 * trailing white space, and escapes that are malformed or cut short, which are kept as written.
 */
#include "mime/quoted_printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DecodeQuotedPrintable, Rows) {
    const struct {
        const char* name;
        std::string text;
        // Held as std::string so that a zero byte can sit inside; this is why the all-values row
        // is built with an explicit length of 4.
        std::string bytes;
    } cases[] = {
        {"plain text passes", "plain text\r\n", "plain text\r\n"},
        {"upper-case hex", "=E6=97=A5=E6=9C=AC\r\n", "\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
        {"lower-case hex", "=e6=97=a5\r\n",
         "\xE6\x97\xA5"
         "\r\n"},
        {"encoded equals sign", "a=3Db\r\n", "a=b\r\n"},
        {"soft line break joins lines", "long=\r\nline\r\n", "longline\r\n"},
        {"soft line break with a bare LF", "long=\nline\n", "longline\n"},
        {"padding after a soft break goes", "long= \t\r\nline\r\n", "longline\r\n"},
        {"white space before a soft break stays", "a \t=\r\nb", "a \tb"},
        {"trailing white space goes", "text \t \r\nnext\t\r\n", "text\r\nnext\r\n"},
        {"trailing white space of the last line goes", "end  ", "end"},
        {"encoded white space at the end stays", "end=20\r\n", "end \r\n"},
        {"soft break at the very end", "last=", "last"},
        {"broken sequence kept as written", "a=XYb=4\r\n", "a=XYb=4\r\n"},
        {"one good hex digit is not enough", "=4G=G4\r\n", "=4G=G4\r\n"},
        {"equals before the line end is a soft break, not a broken one", "x==\r\ny", "x=y"},
        {"sequence cut by the end of the text", "ab=E", "ab=E"},
        {"bytes of every value", "=00=7F=80=FF", std::string("\0\x7F\x80\xFF", 4)},
        {"empty lines stay", "\r\n\r\na\r\n", "\r\n\r\na\r\n"},
        {"lone CR inside a line is a byte", "a\rb\r\n", "a\rb\r\n"},
        {"nothing", "", ""},
    };
    // In "x==\r\ny" the first '=' is followed by "=\r", which is not two hex digits, so it stays.
    // The second '=' then starts a soft break, which gives "x=y".
    for (const auto& c : cases)
        EXPECT_EQ(DecodeQuotedPrintable(c.text), c.bytes) << c.name;
}

} // namespace
