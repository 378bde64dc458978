#include "framework/TaskExecutor.h"

#include "framework/SystemFileTime.h"
#include "platform/base/Errors.h"
#include "platform/sync/CompletionPort.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <algorithm>

namespace {

// The texts name the failed call as it is written, so a report says which
// packet was lost.
const char* PostKeyText(ULONG_PTR key)
{
    switch (key) {
    case COMPLETION_KEY_QUEUE_1:
        return "::PostQueuedCompletionStatus( m_cIoPort.Handle(), 0, COMPLETION_KEY_QUEUE_1, NULL )";
    case COMPLETION_KEY_QUEUE_2:
        return "::PostQueuedCompletionStatus( m_cIoPort.Handle(), 0, COMPLETION_KEY_QUEUE_2, NULL )";
    default:
        return "::PostQueuedCompletionStatus( m_cIoPort.Handle(), 0, COMPLETION_KEY_SHUTDOWN, NULL )";
    }
}

} // namespace

// ---- CIoCompletionPort

CIoCompletionPort::CIoCompletionPort() : m_h(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1000)) {}

CIoCompletionPort::~CIoCompletionPort()
{
    if (m_h)
        CloseHandle(m_h);
}

// ---- CTaskExecutorBase

void CTaskExecutorBase::Shutdown()
{
    PostKey(COMPLETION_KEY_SHUTDOWN);
}

void CTaskExecutorBase::PostKey(ULONG_PTR key)
{
    if (!PostQueuedCompletionStatus(m_cIoPort.Handle(), 0, key, nullptr))
        ReportError(PostKeyText(key), GetLastError(), TRUE);
}

void CTaskExecutorBase::ReportError(const char* text, DWORD error, BOOL fatal)
{
    if (m_pErrors)
        m_pErrors->OnTaskError(text, error, fatal);
}

// ---- CTaskExecutor1

void CTaskExecutor1::OnQueueChanged(DWORD queueId)
{
    if (queueId == kTaskQueueIdImmediate)
        PostKey(COMPLETION_KEY_QUEUE_1);
}

void CTaskExecutor1::Attach()
{
    // Observer and count under one hold of the list's lock: a post that
    // slips in between would otherwise be announced twice or not at all.
    CAutoLock lock(m_list);
    m_list.SetObserver(this, kTaskQueueIdImmediate);
    for (DWORD n = m_list.GetCount(); n > 0; --n)
        PostKey(COMPLETION_KEY_QUEUE_1);
}

void CTaskExecutor1::Detach()
{
    m_list.SetObserver(nullptr, kTaskQueueIdImmediate);
}

void CTaskExecutor1::Run()
{
    // Without a port no packet can ever come; leave instead of spinning.
    if (!m_cIoPort.Handle())
        return;
    for (;;) {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* overlapped = nullptr;
        if (!GetQueuedCompletionStatus(m_cIoPort.Handle(), &bytes, &key, &overlapped, INFINITE)) {
            ReportError("bGetQueuedCompletionStatus", GetLastError(), FALSE);
            continue;
        }
        if (overlapped)
            continue;
        if (key == COMPLETION_KEY_QUEUE_1)
            m_list.RunOne();
        else if (key == COMPLETION_KEY_SHUTDOWN)
            return;
    }
}

// ---- CTaskExecutor2

void CTaskExecutor2::OnQueueChanged(DWORD queueId)
{
    if (queueId == kTaskQueueIdImmediate)
        PostKey(COMPLETION_KEY_QUEUE_1);
    else if (queueId == kTaskQueueIdTimed)
        PostKey(COMPLETION_KEY_QUEUE_2);
}

void CTaskExecutor2::Attach()
{
    m_timed.SetObserver(this, kTaskQueueIdTimed);
    PostKey(COMPLETION_KEY_QUEUE_2);
    CAutoLock lock(m_immediate);
    m_immediate.SetObserver(this, kTaskQueueIdImmediate);
    for (DWORD n = m_immediate.GetCount(); n > 0; --n)
        PostKey(COMPLETION_KEY_QUEUE_1);
}

void CTaskExecutor2::Detach()
{
    m_immediate.SetObserver(nullptr, kTaskQueueIdImmediate);
    m_timed.SetObserver(nullptr, kTaskQueueIdTimed);
}

DWORD CTaskExecutor2::WaitMs(INT64 due, INT64 now)
{
    if (due == 0)
        return kIdleWaitMs;
    if (due <= now)
        return 0;
    // A due time far ahead (or a clock set back) gives a difference whose
    // milliseconds do not fit 32 bits, or land on INFINITE: the wait is
    // capped at the idle wait and the due time looked at again after it.
    const INT64 ms = (due - now) / kFileTimeUnitsPerMs;
    return ms > static_cast<INT64>(kIdleWaitMs) ? kIdleWaitMs : static_cast<DWORD>(ms);
}

void CTaskExecutor2::Run()
{
    if (!m_cIoPort.Handle())
        return;
    for (;;) {
        INT64 due = m_timed.NextDue();
        INT64 now = 0;
        for (;;) {
            DWORD bytes = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* overlapped = nullptr;
            const DWORD wait = WaitMs(due, GetSystemFileTime());
            // A time-out or a failed wait is the normal way to look at the clock.
            if (GetQueuedCompletionStatus(m_cIoPort.Handle(), &bytes, &key, &overlapped, wait) && !overlapped) {
                if (key == COMPLETION_KEY_QUEUE_1)
                    m_immediate.RunOne();
                else if (key == COMPLETION_KEY_QUEUE_2)
                    due = m_timed.NextDue();
                else if (key == COMPLETION_KEY_SHUTDOWN)
                    return;
            }
            now = GetSystemFileTime();
            if (due != 0 && now >= due)
                break;
        }
        m_timed.RunDue(now);
    }
}

// ---- CTaskThread

HANDLE CTaskThread::Start(CTaskExecutorBase& executor, CTaskThreadObserver* observer, CTaskThread** thread)
{
    // The body owns the thread object: it goes away with the thread.
    auto self = std::make_shared<CTaskThread>(executor, observer);
    if (thread)
        *thread = self.get();
    return CreateThread([self]() { return self->RunThread(); });
}

DWORD CTaskThread::RunThread()
{
    m_executor.Run();
    if (m_pObserver)
        m_pObserver->OnThreadExit(this);
    return 0;
}

// ---- CTaskThreadList

CTaskThreadList::CTaskThreadList(CTaskExecutorBase& executor)
    : m_executor(executor), m_hAllEnded(CreateEvent(nullptr, TRUE, TRUE, nullptr))
{
}

CTaskThreadList::~CTaskThreadList()
{
    if (m_hAllEnded)
        CloseHandle(m_hAllEnded);
}

void CTaskThreadList::Start(int n)
{
    CAutoLock lock(m_lock);
    for (int i = 0; i < n; ++i) {
        CTaskThread* thread = nullptr;
        HANDLE h = CTaskThread::Start(m_executor, this, &thread);
        if (!h)
            continue; // never waited for: it will not call OnThreadExit
        CloseHandle(h);
        // The thread cannot leave before it is in the set: OnThreadExit
        // waits for this lock.
        m_threads.insert(thread);
        ResetEvent(m_hAllEnded);
    }
}

void CTaskThreadList::StopAll()
{
    {
        CAutoLock lock(m_lock);
        for (size_t n = m_threads.size() - std::min(m_shutdownsSent, m_threads.size()); n > 0; --n) {
            m_executor.Shutdown();
            ++m_shutdownsSent;
        }
    }
    WaitForSingleObject(m_hAllEnded, INFINITE);
    // The last worker signals inside the lock; once we get the lock it has
    // left it, and the list may be destroyed under it.
    CAutoLock lock(m_lock);
}

size_t CTaskThreadList::GetCount()
{
    CAutoLock lock(m_lock);
    return m_threads.size();
}

void CTaskThreadList::OnThreadExit(CTaskThread* thread)
{
    CAutoLock lock(m_lock);
    m_threads.erase(thread);
    if (m_shutdownsSent > 0)
        --m_shutdownsSent;
    if (m_threads.empty())
        SetEvent(m_hAllEnded);
}
