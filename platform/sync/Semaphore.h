#pragma once
// Counting semaphores: a wait takes one unit; ReleaseSemaphore adds units up
// to the maximum given at creation (beyond it: FALSE, ERROR_TOO_MANY_POSTS,
// count unchanged). Unnamed only (a name fails with ERROR_NOT_SUPPORTED).

#include "platform/base/Types.h"

HANDLE CreateSemaphore(void* securityAttributes, LONG initialCount, LONG maximumCount, const char* name);
inline HANDLE CreateSemaphoreA(void* securityAttributes, LONG initialCount, LONG maximumCount, const char* name)
{
    return CreateSemaphore(securityAttributes, initialCount, maximumCount, name);
}
BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount);
