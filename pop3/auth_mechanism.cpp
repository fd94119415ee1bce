/*
 * Picks the login mechanism from what the server offers, and names each mechanism.
 */
#include "pop3/auth_mechanism.h"

// Tests in falling strength and returns the first one offered. APOP comes from the greeting rather
// than CAPA, so it is passed in apart.
TAuthMechanism StrongestMechanism(const TCapabilities& capabilities, bool apopOffered) {
    if (capabilities.SaslScramSha256)
        return TAuthMechanism::ScramSha256;
    if (capabilities.SaslCramMd5)
        return TAuthMechanism::CramMd5;
    if (apopOffered)
        return TAuthMechanism::Apop;
    if (capabilities.SaslPlain)
        return TAuthMechanism::Plain;
    return TAuthMechanism::UserPass;
}

std::string_view MechanismName(TAuthMechanism mechanism) {
    switch (mechanism) {
    case TAuthMechanism::ScramSha256:
        return "SCRAM-SHA-256";
    case TAuthMechanism::CramMd5:
        return "CRAM-MD5";
    case TAuthMechanism::Apop:
        return "APOP";
    case TAuthMechanism::Plain:
        return "PLAIN";
    case TAuthMechanism::UserPass:
        // Falls out of the switch, so a value outside the enumerators also gets a name.
        break;
    }
    return "USER/PASS";
}
