#pragma once
// Mutexes with Win32 handles, named ones shared between processes: a second
// copy of a program sees the mutex that the first one created and holds.
//
// A named mutex is a lock file under the per-user runtime folder
// (RuntimeDir.h). Byte 0 of the file carries the owner's lock, byte 1 a
// shared lock of every process that has the mutex open, which is how
// CreateMutex tells ERROR_ALREADY_EXISTS and OpenMutex finds it. The locks
// are open-file-description locks: the kernel drops them when the holder
// ends, so a crashed owner never leaves the mutex taken. A mutex whose owner
// died is granted as WAIT_OBJECT_0 (not WAIT_ABANDONED; callers treat the
// two alike). Names are case-sensitive, as on Windows.
//
// Ownership is per thread and recursive; waits go through WaitForSingleObject
// and WaitForMultipleObjects of platform/sync (a wait for another process's
// release looks again every 10 ms). Handles close with CloseHandle.

#include "platform/base/Types.h"

inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;

// Creates or opens the named mutex (null name: a mutex of this process only).
// GetLastError is ERROR_ALREADY_EXISTS when it existed; initialOwner is then
// ignored. Null with the reason in GetLastError on failure.
HANDLE CreateMutexA(void* securityAttributes, BOOL initialOwner, const char* name);
// Opens an existing named mutex; null with ERROR_FILE_NOT_FOUND when no
// process has it open.
HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, const char* name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);
