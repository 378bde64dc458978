#pragma once
// Closing and duplicating handles of platform/sync objects (events,
// semaphores, threads, completion ports). Only the current process exists for
// DuplicateHandle; its pseudo-handle comes from GetCurrentProcess.

#include "platform/base/Types.h"

inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

// FALSE with ERROR_INVALID_HANDLE for a handle that is not (or no longer) open.
BOOL CloseHandle(HANDLE h);
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);
