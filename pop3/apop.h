#pragma once
// APOP (RFC 1939, section 7): a server that can take it puts a timestamp in its greeting, and
// the client answers with the MD5 of that timestamp and the password.

#include <optional>
#include <string>
#include <string_view>

// The greeting's timestamp, angle brackets included ("<1896.697170952@dbc.mtview.ca.us>"), or
// nothing when the greeting holds none: no "<" ... ">" with an "@" and no blank or control
// character between.
std::optional<std::string> ApopTimestamp(std::string_view greeting);
// The lower-case hexadecimal MD5 of the timestamp followed by the password.
std::string ApopDigest(std::string_view timestamp, std::string_view password);
