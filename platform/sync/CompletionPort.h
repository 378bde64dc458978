#pragma once
// An I/O completion port used as a wake-up queue: packets (bytes, key,
// overlapped pointer) are queued in posting order, and each packet is taken by
// exactly one waiting GetQueuedCompletionStatus. Any number of threads may post
// and wait. Closing the last handle wakes every waiter with
// ERROR_ABANDONED_WAIT_0; packets still queued are dropped.
//
// Only stand-alone ports exist: no file handles are associated.

#include "platform/base/Types.h"

struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// fileHandle must be INVALID_HANDLE_VALUE and existingPort null; key and
// concurrency are accepted (every waiter may run at once).
HANDLE CreateIoCompletionPort(HANDLE fileHandle, HANDLE existingPort, ULONG_PTR completionKey,
                              DWORD numberOfConcurrentThreads);
BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytesTransferred, ULONG_PTR completionKey, OVERLAPPED* overlapped);
// TRUE with a packet. FALSE with *overlapped null and GetLastError WAIT_TIMEOUT
// after the time-out, ERROR_ABANDONED_WAIT_0 when the port was closed, or
// ERROR_INVALID_HANDLE.
BOOL GetQueuedCompletionStatus(HANDLE port, DWORD* bytesTransferred, ULONG_PTR* completionKey,
                               OVERLAPPED** overlapped, DWORD milliseconds);
