#pragma once
// Lines of a POP3 multi-line response (RFC 1939, section 3): it ends at a line holding only ".",
// and a line of the message that begins with "." is sent with one more "." in front.

#include <cstddef>
#include <string_view>

// A summary is a quick look at a header. A server that sends more than this is not sending a
// header but sending without end, and the time-out would never stop it.
constexpr std::size_t kMaxSummaryHeader = 1 << 20;

// Whether the line as received is the "." that ends the response.
bool IsResponseEnd(std::string_view line);

// The line as the message holds it: one leading "." of the byte-stuffing removed.
std::string_view Unstuffed(std::string_view line);
