/*
 * Spots the closing "." line of a multi-line response and undoes its byte-stuffing.
 */
#include "pop3/response_lines.h"

#include "mime/line_end.h"

bool IsResponseEnd(std::string_view line) {
    return WithoutLineEnd(line) == ".";
}

std::string_view Unstuffed(std::string_view line) {
    if (line.starts_with('.'))
        line.remove_prefix(1);
    return line;
}
