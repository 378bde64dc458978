/*
 * Runs a thread on behalf of an object and pumps its messages until WM_QUIT. CreateThread stores
 * the handle and id under m_startLock; ThreadMain passes that lock once, then calls the virtual
 * hooks, and what Run or ExitInstance returns becomes the thread's exit code.
 */
#include "framework/WinThread.h"

#include "platform/msg/MessageQueue.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"

CWinThread::~CWinThread()
{
    // Closing the handle neither stops the thread nor waits for it. The thread's lambda uses this
    // object, so the thread must have ended before destruction.
    if (m_hThread)
        CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread()
{
    if (m_hThread)
        return FALSE;
    // The new thread waits for this lock before it runs anything, so it may
    // read its own handle and id.
    std::lock_guard started(m_startLock);
    DWORD id = 0;
    HANDLE h = ::CreateThread([this] { return ThreadMain(); }, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    return TRUE;
}

DWORD CWinThread::ThreadMain()
{
    {
        // Released at once: it serves only as a gate until CreateThread has stored both members,
        // and is not held while the hooks run.
        std::lock_guard started(m_startLock);
    }
    if (!InitInstance())
        return static_cast<DWORD>(ExitInstance());
    return static_cast<DWORD>(Run());
}

int CWinThread::Run()
{
    MSG msg{};
    for (;;) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            m_nQuitCode = static_cast<int>(msg.wParam);
            return ExitInstance();
        }
        if (got == -1)
            continue;
        if (!msg.hwnd) {
            OnThreadMessage(msg);
            continue;
        }
        DispatchMessage(&msg);
    }
}
