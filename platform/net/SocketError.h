#pragma once
// Windows Sockets error numbers for POSIX socket failures. The socket layers
// above compare the Windows numbers (10035 would block, 10054 reset by the
// peer, 10061 refused), so every failure of platform/net is reported in them.

#include "platform/base/Errors.h"

// Maps an errno value of a socket call to its Windows Sockets number.
DWORD WsaErrorFromErrno(int err);

// The calling thread's last socket error: the thread's last error, as on
// Windows, where both read the same slot.
inline int WSAGetLastError() { return static_cast<int>(GetLastError()); }
inline void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }
