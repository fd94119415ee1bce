/*
 * Reads a CAPA answer, one line per call, into TCapabilities flags. A call only sets flags and
 * never clears them, so the caller starts from an empty set and feeds every line of one answer.
 * Unknown names leave the flags as they are.
 */
#include "pop3/capabilities.h"

#include <algorithm>
#include <cctype>

namespace {

// Compares without regard to case by upper-casing only the received name, so the expected name
// must already be upper case.
bool SameName(std::string_view name, std::string_view upper) {
    return name.size() == upper.size() &&
           std::equal(name.begin(), name.end(), upper.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

// The mechanisms named after "SASL", separated by blanks.
void TakeMechanisms(TCapabilities& capabilities, std::string_view names) {
    // Walks the blank-separated words: "SASL  PLAIN  CRAM-MD5" sets SaslPlain and SaslCramMd5, and
    // an unknown word sets nothing.
    while (!names.empty()) {
        const std::size_t start = names.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            return;
        names.remove_prefix(start);
        // The last word has no blank after it, so find gives npos and substr takes the rest.
        const std::string_view name = names.substr(0, names.find_first_of(" \t\r\n"));
        names.remove_prefix(name.size());
        capabilities.SaslScramSha256 =
            capabilities.SaslScramSha256 || SameName(name, "SCRAM-SHA-256");
        capabilities.SaslCramMd5 = capabilities.SaslCramMd5 || SameName(name, "CRAM-MD5");
        capabilities.SaslPlain = capabilities.SaslPlain || SameName(name, "PLAIN");
    }
}

} // namespace

void TakeCapabilityLine(TCapabilities& capabilities, std::string_view line) {
    // The name ends at the first blank or line end. A line with none is all name, and an empty
    // line matches nothing.
    const std::string_view name = line.substr(0, line.find_first_of(" \t\r\n"));
    capabilities.Stls = capabilities.Stls || SameName(name, "STLS");
    capabilities.Pipelining = capabilities.Pipelining || SameName(name, "PIPELINING");
    capabilities.Uidl = capabilities.Uidl || SameName(name, "UIDL");
    // The rest of the line after "SASL" is passed on, starting with its separator, which
    // TakeMechanisms skips.
    if (SameName(name, "SASL"))
        TakeMechanisms(capabilities, line.substr(name.size()));
}
