#pragma once
// Stopping a socket thread: WM_QUIT, then a wait of up to 30 s for it to end.
// A thread that does not end in time is never destroyed under its feet: it
// is parked and deleted by a later stop once it has ended. Its exit only
// undoes its own attachments (CSocketBaseBuffer::ReleaseWakeTarget), so it
// cannot disturb the thread that replaced it.

#include "framework/WinThread.h"

#include <memory>

inline constexpr DWORD kSocketThreadStopWait = 30000;

// TRUE when the thread ended within the wait (and was deleted).
BOOL StopSocketThread(std::unique_ptr<CWinThread> thread, DWORD waitMs = kSocketThreadStopWait);
// Threads parked by a stop that gave up and not yet ended.
size_t GetParkedSocketThreads();
