#pragma once
// The run-time pieces every layer shares: the exception family and integer parsing.
// Messages are 8-bit text; Japanese messages are Shift-JIS, as the window shows them.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

// A value that does not fit its field (a 16-bit handle, an over-long line, a negative time-out).
class ERangeError : public Exception {
public:
    ERangeError()
        : Exception("Range check error") {}
};

// Text that does not parse as an integer.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Signed decimal 32-bit integer. Leading blanks are allowed, nothing may follow the digits;
// anything else raises EConvertError "'<text>' は整数ではありません".
std::int32_t StrToInt(std::string_view text);

// Replaces the first "%s" of a pattern, the way the system's messages name a value.
std::string FormatMessage(std::string_view pattern, std::string_view value);
