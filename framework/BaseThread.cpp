#include "framework/BaseThread.h"

#include "platform/msg/MessageQueue.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

namespace {

// Waits for the thread to end and reads its exit code.
DWORD JoinThread(HANDLE thread)
{
    DWORD code = 0;
    if (!thread)
        return code;
    WaitForSingleObject(thread, INFINITE);
    GetExitCodeThread(thread, &code);
    return code;
}

} // namespace

CBaseThread1::CBaseThread1() : m_hStopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CBaseThread1::~CBaseThread1()
{
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
}

int CBaseThread1::Run()
{
    WaitForSingleObject(m_hStopEvent, INFINITE);
    return ExitInstance();
}

DWORD CBaseThread1::Stop()
{
    SetEvent(m_hStopEvent);
    const DWORD code = JoinThread(m_hThread);
    // The object was handed over with the call: nothing of it is used after.
    delete this;
    return code;
}

DWORD CBaseThread2::StopAndDelete()
{
    PostThreadMessageA(m_nThreadID, WM_QUIT, 0, 0);
    const DWORD code = JoinThread(m_hThread);
    delete this;
    return code;
}
