#pragma once
// For the WinSock stand-in's own sources: the POSIX socket headers, with the macros that would
// rewrite WinSock's constants of the same names kept under other names, then winsock.h.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace posix {
constexpr int kAfInet = AF_INET;
constexpr int kSolSocket = SOL_SOCKET;
constexpr int kSoLinger = SO_LINGER;
} // namespace posix

#undef AF_INET
#undef SOL_SOCKET
#undef SO_LINGER
#undef INADDR_NONE
#undef htons

#include "platform/winsock.h"
