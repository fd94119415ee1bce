#pragma once
// Japanese texts written in the source are UTF-8; the core carries Shift-JIS bytes.

#include <string>
#include <string_view>

// The Shift-JIS (code page 932) bytes of a UTF-8 text.
std::string ShiftJis(std::u8string_view utf8);
