#pragma once
// The client side of CRAM-MD5 (RFC 2195): the password keys an HMAC-MD5 of the server's
// challenge, so only the digest crosses the wire.

#include <optional>
#include <string>
#include <string_view>

// "user digest" for the decoded challenge, or nothing for a challenge that cannot be one: empty,
// or holding a control character (RFC 2195 makes it a message id, "<...>").
std::optional<std::string> CramMd5Response(std::string_view user, std::string_view password,
                                           std::string_view challenge);
