#include "net/delimited_field.h"

std::string DelimitedField(std::string_view Text, char Delimiter, int N) {
    // No field has a number below 1; the test below would overflow for the smallest int.
    if (N <= 0)
        return {};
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
