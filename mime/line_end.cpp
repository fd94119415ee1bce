/*
 * Strips one CR LF or one LF from a line; a lone CR stays.
 */
#include "mime/line_end.h"

std::string_view WithoutLineEnd(std::string_view line) {
    if (line.ends_with("\r\n"))
        line.remove_suffix(2);
    else if (line.ends_with('\n'))
        line.remove_suffix(1);
    return line;
}
