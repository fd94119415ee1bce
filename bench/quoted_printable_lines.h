#pragma once
// Quoted-printable mail text for the benchmarks that read it.

#include <string>
#include <string_view>
#include <vector>

// One line of text as quoted-printable lines of at most 76 characters: every byte above 0x7E
// and "=" escaped, each line but the last ending in a soft break ("=").
std::vector<std::string> QuotedPrintableLines(std::string_view text);
