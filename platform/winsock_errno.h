#pragma once
// Inside the WinSock stand-in: the per-thread last error and the errno translation.

namespace win::detail {

// The WinSock number for an errno of the socket calls; WSASYSCALLFAILURE for one they
// should never give, so that no failure reads as success.
int WinsockError(int posixError);
void SetLastError(int winsockError);

} // namespace win::detail
