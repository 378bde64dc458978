/*
 * Feeds a group of worker threads from one task list: posting and removing act on the list alone,
 * while the workers take tasks from it through the shared executor. Start attaches the executor
 * before it starts the workers. Stop ends the workers first, then detaches the executor and clears
 * the list, so nothing is torn down under a running worker.
 */
#include "framework/TaskThreadPool.h"

#include "framework/InterfaceIds.h"
#include "framework/LogWrapper.h"

#include <algorithm>
#include <cassert>

// ---- CTaskThreadPoolBase

CTaskThreadPoolBase::CTaskThreadPoolBase(CTaskErrorHandler* errors, DWORD maximum)
    : m_list(maximum), m_executor(m_list, errors), m_pErrors(errors)
{
}

BOOL CTaskThreadPoolBase::Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
                               const std::source_location& from)
{
    return m_list.Push(source, cookie, nullptr, 0, 0, handler, bypassLimit, from);
}

BOOL CTaskThreadPoolBase::PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                                 ITaskHandler* handler, BOOL bypassLimit, const std::source_location& from)
{
    return m_list.Push(source, cookie, object, code, value, handler, bypassLimit, from);
}

void CTaskThreadPoolBase::RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler)
{
    m_list.RemoveMatching(source, cookie, handler);
}

void CTaskThreadPoolBase::RemoveByHandler(ITaskHandler* handler)
{
    m_list.RemoveByHandler(handler);
}

// ---- CTaskThreadPool

CTaskThreadPool::CTaskThreadPool(CTaskErrorHandler* errors, int threads, DWORD maximum)
    : CTaskThreadPoolBase(errors, maximum), m_threads(m_executor), m_nThreads(std::max(threads, 1))
{
    // Logs the count as it was asked for, not the one used: a request for 0 is logged as 0, while
    // m_nThreads is 1.
    GetAppLog().LogVerboseF("CTaskThreadPool: threads: %d", threads);
    GetAppLog().LogVerboseF("CTaskThreadPool: max_queue: %d", static_cast<int>(maximum));
}

CTaskThreadPool::~CTaskThreadPool()
{
    // Running workers would go on using the list destroyed here.
    assert(!m_bRunning && "CTaskThreadPool destroyed while running");
}

BOOL CTaskThreadPool::Start()
{
    if (m_bRunning)
        return FALSE;
    m_bRunning = TRUE;
    m_executor.Attach();
    m_threads.Start(m_nThreads);
    // TRUE says that the pool was switched on; the number of workers alive is read with
    // GetLiveThreadCount.
    return TRUE;
}

BOOL CTaskThreadPool::Stop()
{
    if (!m_bRunning)
        return FALSE;
    m_bRunning = FALSE;
    m_threads.StopAll();
    m_executor.Detach();
    // Tasks that arrived while the workers were ending are dropped here as well.
    m_list.Clear();
    return TRUE;
}

HRESULT CTaskThreadPool::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    ITaskQueue* itf = this;
    return AnswerQuery(iid, out, {{IID_ITaskQueue, itf}});
}
