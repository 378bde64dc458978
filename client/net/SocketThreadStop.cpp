/*
 * Ends a socket thread within a limited wait. A thread that outlasts the wait moves to g_parked,
 * which owns it until a later call finds it finished.
 */
#include "client/net/SocketThreadStop.h"

#include "platform/msg/MessageQueue.h"
#include "platform/sync/Wait.h"

#include <mutex>
#include <vector>

namespace {

std::mutex g_parkedLock;
std::vector<std::unique_ptr<CWinThread>> g_parked; // guarded by g_parkedLock

// Deletes the parked threads that have ended since.
void ReapParked()
{
    std::lock_guard guard(g_parkedLock);
    std::erase_if(g_parked, [](const std::unique_ptr<CWinThread>& t) {
        // A wait of 0 ms only asks whether the thread has ended; erasing the pointer deletes the
        // object.
        return WaitForSingleObject(t->m_hThread, 0) == WAIT_OBJECT_0;
    });
}

} // namespace

BOOL StopSocketThread(std::unique_ptr<CWinThread> thread, DWORD waitMs)
{
    ReapParked();
    if (!thread)
        return TRUE;
    if (!thread->m_hThread)
        return TRUE; // never started
    PostThreadMessageA(thread->m_nThreadID, WM_QUIT, 0, 0);
    if (WaitForSingleObject(thread->m_hThread, waitMs) == WAIT_OBJECT_0)
        return TRUE;
    std::lock_guard guard(g_parkedLock);
    g_parked.push_back(std::move(thread));
    return FALSE;
}

size_t GetParkedSocketThreads()
{
    // Has to return before the lock below is taken, because it locks the same std::mutex, which is
    // not recursive.
    ReapParked();
    std::lock_guard guard(g_parkedLock);
    return g_parked.size();
}
