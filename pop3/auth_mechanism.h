#pragma once
// Which way of proving the password a login takes: the strongest that both sides have.

#include "pop3/capabilities.h"

#include <cstdint>
#include <string_view>

// What the user allows. The numbers are those the window stores as its "auth" setting.
enum TAuthMode : std::int32_t {
    amAutomatic = 0, // the strongest mechanism the server offers
    amUserPass = 1,  // USER and PASS only, for a server whose advertised mechanism is broken
};

// Strongest last. Only USER/PASS and PLAIN send the password itself.
enum class TAuthMechanism { UserPass, Plain, Apop, CramMd5, ScramSha256 };

// SCRAM-SHA-256, CRAM-MD5, APOP, AUTH PLAIN, USER/PASS: the first the server offers. So the
// password itself goes out only to a server that offers nothing else.
TAuthMechanism StrongestMechanism(const TCapabilities& capabilities, bool apopOffered);
// The name the server knows it by ("SCRAM-SHA-256", "APOP", "USER/PASS").
std::string_view MechanismName(TAuthMechanism mechanism);
