/*
 * Keeps immediate and timed tasks in two lists and runs one worker thread that serves both through
 * a single executor. Posting only pushes onto a list, so it needs no worker to exist. Start
 * attaches the executor and then creates the worker; Stop goes the other way, ending the worker
 * before it detaches the executor and empties the lists.
 */
#include "framework/TaskSchedulerThread.h"

#include "framework/InterfaceIds.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"

#include <cassert>

// ---- CTaskSchedulerBase

CTaskSchedulerBase::CTaskSchedulerBase(CTaskErrorHandler* errors, DWORD maximum)
    : m_immediate(maximum), m_timed(maximum), m_executor(m_immediate, m_timed, errors), m_pErrors(errors)
{
}

BOOL CTaskSchedulerBase::Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
                              const std::source_location& from)
{
    // A plain task is a push with no object, code 0 and value 0. The source location was filled in
    // at the caller's line, so it is handed on as it came.
    return m_immediate.Push(source, cookie, nullptr, 0, 0, handler, bypassLimit, from);
}

BOOL CTaskSchedulerBase::PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                                ITaskHandler* handler, BOOL bypassLimit, const std::source_location& from)
{
    return m_immediate.Push(source, cookie, object, code, value, handler, bypassLimit, from);
}

void CTaskSchedulerBase::RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler)
{
    m_immediate.RemoveMatching(source, cookie, handler);
    m_timed.RemoveMatching(source, cookie, handler);
}

void CTaskSchedulerBase::RemoveByHandler(ITaskHandler* handler)
{
    m_immediate.RemoveByHandler(handler);
    m_timed.RemoveByHandler(handler);
}

BOOL CTaskSchedulerBase::PostDelayed(INT64 due, IUnknown* source, INT64 cookie, ITaskHandler* handler,
                                     BOOL bypassLimit, const std::source_location& from)
{
    return m_timed.Push(due, source, cookie, nullptr, 0, 0, handler, bypassLimit, from);
}

BOOL CTaskSchedulerBase::PostDelayedEx(INT64 due, IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code,
                                       INT64 value, ITaskHandler* handler, BOOL bypassLimit,
                                       const std::source_location& from)
{
    return m_timed.Push(due, source, cookie, object, code, value, handler, bypassLimit, from);
}

// ---- CTaskSchedulerThread

CTaskSchedulerThread::CTaskSchedulerThread(CTaskErrorHandler* errors, DWORD maximum)
    : CTaskSchedulerBase(errors, maximum)
{
}

CTaskSchedulerThread::~CTaskSchedulerThread()
{
    // A running worker would go on using the lists destroyed here.
    assert(!m_bRunning && "CTaskSchedulerThread destroyed while running");
}

BOOL CTaskSchedulerThread::Start()
{
    if (m_bRunning)
        return FALSE;
    m_bRunning = TRUE;
    // Attached before the worker exists and detached after it has ended, so the worker runs wholly
    // between the two calls.
    m_executor.Attach();
    // The thread object goes away by itself; the handle is ours to wait on.
    m_hThread = CTaskThread::Start(m_executor, nullptr);
    // When no thread could be created the running flag stays TRUE, so Stop must be called before
    // Start can try again.
    return m_hThread ? TRUE : FALSE;
}

BOOL CTaskSchedulerThread::Stop()
{
    if (!m_bRunning)
        return FALSE;
    m_bRunning = FALSE;
    // No shutdown packet without a worker to take it: a packet left in the
    // port would end the next worker at once.
    if (m_hThread) {
        m_executor.Shutdown();
        // A task that called Stop would wait here for its own thread to end and never return.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_executor.Detach();
    // Emptied only after the wait, so tasks posted while the worker was finishing are dropped too.
    m_immediate.Clear();
    m_timed.Clear();
    return TRUE;
}

HRESULT CTaskSchedulerThread::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    ITaskScheduler* itf = this;
    return AnswerQuery(iid, out, {{IID_ITaskScheduler, itf}, {IID_ITaskQueue, itf}});
}
