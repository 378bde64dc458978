#pragma once
// Threads with Win32 semantics: a thread has a process-unique id (never 0,
// never reused), a waitable handle that becomes signalled when the thread has
// ended, and an exit code that reads STILL_ACTIVE until then. The handle may be
// closed at any time; the thread runs on regardless.
//
// Threads that this module did not start (the main thread, Qt's threads) get
// an id on their first GetCurrentThreadId; they have no handle.

#include "platform/base/Types.h"

#include <functional>

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// securityAttributes and stackSize are accepted and ignored; creationFlags must
// be 0 (the thread starts at once). threadId may be null.
HANDLE CreateThread(void* securityAttributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId);
// The same for C++ callers: the body's result is the exit code.
HANDLE CreateThread(std::function<DWORD()> body, DWORD* threadId = nullptr);

DWORD GetCurrentThreadId();
// 0 with ERROR_INVALID_HANDLE for a handle that is not a thread.
DWORD GetThreadId(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

namespace zem::sync {

// Per-thread state of higher layers (the message queue of platform/msg) is
// created and destroyed through these hooks, so that it exists from the moment
// CreateThread returns and goes away before the thread's handle is signalled.
// onCreate runs on the creating thread before the new thread starts; onExit on
// the ending thread (for threads not started here: when their thread-local
// storage is torn down). One set of hooks per process.
struct ThreadHooks {
    void (*onCreate)(DWORD threadId) = nullptr;
    void (*onExit)(DWORD threadId) = nullptr;
};
void SetThreadHooks(ThreadHooks hooks);

} // namespace zem::sync
