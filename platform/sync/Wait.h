#pragma once
// Waiting on handles: events, semaphores and threads. Results are the Win32
// ones: WAIT_OBJECT_0 + index of the object that satisfied the wait,
// WAIT_TIMEOUT, or WAIT_FAILED with the reason in GetLastError.
//
// Wait-any returns the lowest index among the signalled objects and takes
// only that one's signal. Wait-all takes every signal at once or none: an
// auto-reset event is not consumed while another object of the set keeps the
// wait from completing. Waiters are satisfied in arrival order.

#include "platform/base/Errors.h"
#include "platform/base/Types.h"

inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
// count 1..MAXIMUM_WAIT_OBJECTS; with waitAll the same object may not appear twice.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
