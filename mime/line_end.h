#pragma once
// Line ends of mail text as servers send it.

#include <string_view>

// The line less its line end: CR LF or a lone LF, nothing else.
std::string_view WithoutLineEnd(std::string_view line);
