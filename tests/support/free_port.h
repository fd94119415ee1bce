#pragma once
// A loopback TCP port that nobody listens on right now. Another process may still take it
// before the caller binds it, so callers that start a server retry with a new port.

#include <cstdint>

std::uint16_t FreeLoopbackPort();
