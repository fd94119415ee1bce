/*
 * Gives a WinSock-style asynchronous host lookup. WSAAsyncGetHostByName hands the name to a
 * detached thread, which resolves IPv4 addresses with getaddrinfo and turns failures into WinSock
 * error codes. The thread posts the result to the caller's window. The caller's buffer is filled
 * as a hostent only when that message reaches the window, on the window's thread, through the
 * message's prepare step. Request handles come from one atomic counter shared by every call.
 */
#include "platform/winsock_posix.h"

#include "platform/message_window_delivery.h"
#include "platform/winsock_errno.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace win {
namespace {

// As many addresses as a WinSock host entry lists.
constexpr std::size_t kMaxAddresses = 35;

// Each request takes the next value by pre-increment, so the first handle is 1 and 0 stays free to
// mean failure.
std::atomic<HANDLE> lastRequest{0};

struct HostEntry {
    int error = 0;
    std::string name;
    std::vector<u_long> addresses; // network byte order
};

// For EAI_SYSTEM the cause is the errno read right after getaddrinfo returned; any status not
// listed becomes WSANO_RECOVERY.
int ResolverError(int status, int systemError) {
    switch (status) {
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_FAIL:
        return WSANO_RECOVERY;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
    case EAI_MEMORY:
        return WSAENOBUFS;
    case EAI_SYSTEM:
        return detail::WinsockError(systemError);
    default:
        return WSANO_RECOVERY;
    }
}

HostEntry Resolve(const std::string& name) {
    ::addrinfo hints{};
    // IPv4 only; SOCK_STREAM keeps getaddrinfo from listing each address once per socket type, and
    // AI_CANONNAME asks for the canonical name on the first entry.
    hints.ai_family = posix::kAfInet;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    ::addrinfo* list = nullptr;
    HostEntry entry;
    if (const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &list); status != 0) {
        entry.error = ResolverError(status, errno);
        return entry;
    }
    // Only the first entry carries the canonical name; without one the queried name is used.
    entry.name = list->ai_canonname ? list->ai_canonname : name;
    for (const ::addrinfo* at = list; at && entry.addresses.size() < kMaxAddresses;
         at = at->ai_next) {
        if (at->ai_family == posix::kAfInet)
            entry.addresses.push_back(
                reinterpret_cast<const ::sockaddr_in*>(at->ai_addr)->sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    // A successful resolution that gave no IPv4 address still fails, with WSANO_DATA.
    if (entry.addresses.empty())
        entry.error = WSANO_DATA;
    return entry;
}

// The record first, then its two pointer lists, the addresses and the name, as WinSock fills
// the caller's buffer.
std::size_t Size(const HostEntry& entry) {
    // The alias list holds one null pointer, the address list n pointers plus a null. Example on a
    // 64-bit build, 2 addresses and the name "a.b" give sizeof(hostent) + 8 * 4 + 4 * 2 + 4 bytes.
    return sizeof(hostent) + sizeof(char*) * (1 + entry.addresses.size() + 1) +
           sizeof(u_long) * entry.addresses.size() + entry.name.size() + 1;
}

// Every pointer written points back into `buf`, in the order Size counts, so the buffer must hold
// Size(entry) bytes.
void LayOut(const HostEntry& entry, char* buf) {
    auto* record = reinterpret_cast<hostent*>(buf);
    auto** aliases = reinterpret_cast<char**>(buf + sizeof(hostent));
    char** addressList = aliases + 1;
    char* addresses = reinterpret_cast<char*>(addressList + entry.addresses.size() + 1);
    char* name = addresses + sizeof(u_long) * entry.addresses.size();
    aliases[0] = nullptr;
    for (std::size_t i = 0; i < entry.addresses.size(); ++i) {
        addressList[i] = addresses + sizeof(u_long) * i;
        std::memcpy(addressList[i], &entry.addresses[i], sizeof(u_long));
    }
    addressList[entry.addresses.size()] = nullptr;
    std::memcpy(name, entry.name.c_str(), entry.name.size() + 1);
    *record = {name, aliases, AF_INET, sizeof(u_long), addressList};
}

void Lookup(HWND window, UINT message, HANDLE request, const std::string& name, char* buf,
            int buflen) {
    HostEntry entry = Resolve(name);
    const std::size_t size = Size(entry);
    // The size is still reported when it does not fit, so the caller learns how large a buffer the
    // answer needs.
    if (entry.error == 0 && size > static_cast<std::size_t>(buflen))
        entry.error = WSAENOBUFS;
    // The error goes in the high 16 bits and the size, cut to 16 bits, in the low; success with
    // 120 bytes gives 120, WSANO_DATA with 120 bytes gives (WSANO_DATA << 16) | 120.
    const LPARAM lParam =
        (static_cast<LPARAM>(entry.error) << 16) | static_cast<LPARAM>(size & 0xFFFF);
    // The buffer is written only when the window still exists at delivery, just before its
    // procedure sees the message; if the window is gone, nothing is written.
    detail::PostPreparedMessage(window, message, request, lParam, [entry = std::move(entry), buf] {
        if (entry.error == 0)
            LayOut(entry, buf);
        return true;
    });
}

} // namespace

HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buf, int buflen) {
    // Invalid arguments fail at once with WSAEFAULT and handle 0, and no message follows.
    if (!name || !buf || buflen <= 0) {
        detail::SetLastError(WSAEFAULT);
        return 0;
    }
    const HANDLE request = ++lastRequest;
    try {
        // The name is copied because the caller's text need not outlive this call; `buf` stays the
        // caller's and must remain valid until the message arrives.
        std::thread(Lookup, window, message, request, std::string(name), buf, buflen).detach();
    } catch (const std::system_error&) {
        detail::SetLastError(WSAENOBUFS);
        return 0;
    }
    return request;
}

} // namespace win
