#include "pop3/capabilities.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameName(std::string_view name, std::string_view upper) {
    return name.size() == upper.size() &&
           std::equal(name.begin(), name.end(), upper.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

void TakeCapabilityLine(TCapabilities& capabilities, std::string_view line) {
    const std::string_view name = line.substr(0, line.find_first_of(" \t\r\n"));
    capabilities.Stls = capabilities.Stls || SameName(name, "STLS");
    capabilities.Pipelining = capabilities.Pipelining || SameName(name, "PIPELINING");
    capabilities.Uidl = capabilities.Uidl || SameName(name, "UIDL");
}
