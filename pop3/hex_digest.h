#pragma once
// Digests as the POP3 mechanisms write them: lower-case hexadecimal.

#include <string>
#include <string_view>

std::string LowerHex(std::string_view bytes);
