#pragma once
// Field N (from 1) of a text split at every Delimiter; two delimiters in a row enclose an empty
// field, and N <= 0 or past the last field gives the empty text.

#include <string>
#include <string_view>

std::string DelimitedField(std::string_view Text, char Delimiter, int N);
