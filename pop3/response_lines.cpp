#include "response_lines.h"

std::string_view WithoutLineEnd(std::string_view line) {
    if (line.ends_with("\r\n"))
        line.remove_suffix(2);
    else if (line.ends_with('\n'))
        line.remove_suffix(1);
    return line;
}

bool IsResponseEnd(std::string_view line) {
    return WithoutLineEnd(line) == ".";
}

std::string_view Unstuffed(std::string_view line) {
    if (line.starts_with('.'))
        line.remove_prefix(1);
    return line;
}
