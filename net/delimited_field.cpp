#include "delimited_field.h"

std::string DelimitedField(std::string_view Text, char Delimiter, int N) {
    std::string field;
    int seen = 0;
    for (const char c : Text) {
        if (c == Delimiter) {
            if (++seen == N)
                break;
        } else if (seen == N - 1) {
            field += c;
        }
    }
    return field;
}
