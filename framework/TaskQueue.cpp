#include "framework/TaskQueue.h"

#include <utility>

BOOL CTaskListBase::SetObserver(CTaskQueueObserver* observer, DWORD queueId)
{
    CAutoLock lock(*this);
    if (m_pObserver && observer)
        return FALSE;
    m_pObserver = observer;
    m_queueId = queueId;
    return TRUE;
}

DWORD CTaskListBase::GetCount()
{
    CAutoLock lock(*this);
    return m_count;
}

bool CTaskListBase::Refuses(ITaskHandler* handler, BOOL bypassLimit) const
{
    if (!handler)
        return true;
    // "More than the maximum": maximum + 1 tasks may wait.
    return !bypassLimit && m_count > m_maximum;
}

void CTaskListBase::TellObserver()
{
    if (m_pObserver)
        m_pObserver->OnQueueChanged(m_queueId);
}

size_t CTaskListBase::BeginRun(const CTaskRecord& task)
{
    std::lock_guard lock(m_runLock);
    const size_t token = m_nextToken++;
    m_running.push_back(
        CRunning{token, GetCurrentThreadId(), task.pSource.Get(), task.nCookie, task.pHandler.Get()});
    return token;
}

void CTaskListBase::EndRun(size_t token)
{
    {
        std::lock_guard lock(m_runLock);
        std::erase_if(m_running, [token](const CRunning& r) { return r.token == token; });
    }
    m_runEnded.notify_all();
}

void CTaskListBase::RunTaken(CTaskRecord& task, size_t token)
{
    // The mark ends even when the handler throws; the references go first,
    // so that a removal that returns has no reference of the task left.
    struct CEnd {
        CTaskListBase& list;
        CTaskRecord& task;
        size_t token;
        ~CEnd()
        {
            task = CTaskRecord{};
            list.EndRun(token);
        }
    } end{*this, task, token};
    task.Run();
}

CTaskRecord CTaskListBase::MakeRecord(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                                      ITaskHandler* handler, const std::source_location& from)
{
    return CTaskRecord{TComPtr<IUnknown>(source), cookie, TComPtr<IUnknown>(object), code, value,
                       TComPtr<ITaskHandler>(handler), from};
}

// ---- CTaskQueueList

BOOL CTaskQueueList::Push(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                          ITaskHandler* handler, BOOL bypassLimit, const std::source_location& from)
{
    CAutoLock lock(*this);
    if (Refuses(handler, bypassLimit))
        return FALSE;
    m_tasks.push_back(MakeRecord(source, cookie, object, code, value, handler, from));
    ++m_count;
    TellObserver();
    return TRUE;
}

BOOL CTaskQueueList::RunOne()
{
    CTaskRecord task;
    size_t token = 0;
    {
        CAutoLock lock(*this);
        if (m_tasks.empty())
            return FALSE;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
        --m_count;
        token = BeginRun(task);
    }
    // The handler runs without the lock: it may post to this list again, and
    // other threads must be able to post while it runs.
    RunTaken(task, token);
    return TRUE;
}

template <class Pred>
void CTaskQueueList::RemoveIf(Pred pred, bool waitForRunning)
{
    // Removed tasks are released after the lock is left: a last Release may
    // run a destructor that posts or waits, and that must not happen inside
    // the list's lock.
    std::vector<CTaskRecord> removed;
    {
        CAutoLock lock(*this);
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            if (!pred(*it)) {
                ++it;
                continue;
            }
            removed.push_back(std::move(*it));
            it = m_tasks.erase(it);
            --m_count;
        }
    }
    // A matching task taken out before the removal is marked as running in
    // the same hold of the lock, so the wait sees every one of them.
    if (waitForRunning)
        WaitForRunning([&](const CRunning& r) { return pred(r); });
}

void CTaskQueueList::RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler)
{
    RemoveIf([&](const auto& t) { return t.Matches(source, cookie, handler); }, true);
}

void CTaskQueueList::RemoveByHandler(ITaskHandler* handler)
{
    RemoveIf([&](const auto& t) { return HandlerOf(t) == handler; }, true);
}

void CTaskQueueList::Clear()
{
    RemoveIf([](const auto&) { return true; }, false);
}

// ---- CTimedTaskQueueList

BOOL CTimedTaskQueueList::Push(INT64 due, IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code,
                               INT64 value, ITaskHandler* handler, BOOL bypassLimit,
                               const std::source_location& from)
{
    if (due <= 0)
        due = 1;
    CAutoLock lock(*this);
    if (Refuses(handler, bypassLimit))
        return FALSE;
    // A multimap inserts an equal key behind the ones already there, so
    // equal due times keep posting order.
    auto it = m_tasks.emplace(due, MakeRecord(source, cookie, object, code, value, handler, from));
    ++m_count;
    if (it == m_tasks.begin())
        TellObserver();
    return TRUE;
}

BOOL CTimedTaskQueueList::RunDue(INT64 now)
{
    CTaskRecord task;
    size_t token = 0;
    {
        CAutoLock lock(*this);
        if (m_tasks.empty() || m_tasks.begin()->first > now)
            return FALSE;
        task = std::move(m_tasks.begin()->second);
        m_tasks.erase(m_tasks.begin());
        --m_count;
        token = BeginRun(task);
    }
    RunTaken(task, token);
    return TRUE;
}

INT64 CTimedTaskQueueList::NextDue()
{
    CAutoLock lock(*this);
    return m_tasks.empty() ? 0 : m_tasks.begin()->first;
}

template <class Pred>
void CTimedTaskQueueList::RemoveIf(Pred pred, bool waitForRunning)
{
    std::vector<CTaskRecord> removed;
    {
        CAutoLock lock(*this);
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            if (!pred(it->second)) {
                ++it;
                continue;
            }
            removed.push_back(std::move(it->second));
            it = m_tasks.erase(it);
            --m_count;
        }
    }
    if (waitForRunning)
        WaitForRunning([&](const CRunning& r) { return pred(r); });
}

void CTimedTaskQueueList::RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler)
{
    RemoveIf([&](const auto& t) { return t.Matches(source, cookie, handler); }, true);
}

void CTimedTaskQueueList::RemoveByHandler(ITaskHandler* handler)
{
    RemoveIf([&](const auto& t) { return HandlerOf(t) == handler; }, true);
}

void CTimedTaskQueueList::Clear()
{
    RemoveIf([](const auto&) { return true; }, false);
}
