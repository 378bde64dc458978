#pragma once
// Tasks and the lists that hold them until a worker runs them.
//
// A task is a handler object plus five arguments (source, cookie, object,
// code, value). The lists hold the references that keep source, object and
// handler alive until the task has run or been removed. The servers of tasks
// (scheduler thread, processor pool, GUI-thread scheduler) answer
// ITaskQueue / ITaskScheduler and keep their tasks in these lists.
//
// Limits: a list refuses a post only when it already holds MORE than its
// maximum, so maximum + 1 tasks can wait; posts with the bypass flag are never
// refused for size (notification lists post that way).
//
// Threads: every list operation may be called from any thread; each list
// locks itself for the whole operation, including the call into its
// observer, but never while a handler runs. The lock is recursive, so an
// observer may read the list it is told about.

#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/NodePool.h"
#include "platform/sync/CriticalSection.h"
#include "platform/sync/Thread.h"

#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <source_location>
#include <vector>

// The object that runs a task. Execute's result is not looked at.
// ICallbackEx (notifications) is this same operation under another name.
struct ITaskHandler : IUnknown {
    virtual HRESULT Execute(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value) = 0;

protected:
    ~ITaskHandler() = default;
};

// A queue that runs tasks as soon as a worker is free. Every post returns 1
// when the task was queued, else 0 (null handler, or the queue is over its
// maximum and bypassLimit is FALSE). `from` records the posting site so a
// stuck queue can be read in a debugger.
struct ITaskQueue : IUnknown {
    virtual BOOL Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
                      const std::source_location& from = std::source_location::current()) = 0;
    virtual BOOL PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                        ITaskHandler* handler, BOOL bypassLimit,
                        const std::source_location& from = std::source_location::current()) = 0;
    // Removes every waiting task with exactly this source, cookie and handler;
    // removed tasks never run. When it returns, no such task runs or starts
    // any more: one that a worker of another thread took out before is waited
    // for (a call from inside that task itself does not wait for itself).
    // So a caller must not hold a lock that such a task may take.
    virtual void RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler) = 0;
    // Removes every waiting task of this handler, with the same guarantee.
    virtual void RemoveByHandler(ITaskHandler* handler) = 0;

protected:
    ~ITaskQueue() = default;
};

// A task queue that also runs tasks at a due time: a FILETIME in UTC
// (GetSystemFileTime's clock); zero or less means at once.
struct ITaskScheduler : ITaskQueue {
    virtual BOOL PostDelayed(INT64 due, IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
                             const std::source_location& from = std::source_location::current()) = 0;
    virtual BOOL PostDelayedEx(INT64 due, IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code,
                               INT64 value, ITaskHandler* handler, BOOL bypassLimit,
                               const std::source_location& from = std::source_location::current()) = 0;

protected:
    ~ITaskScheduler() = default;
};

// Told by a list after every accepted post (timed lists: only when the new
// task became the first). Called on the posting thread under the list's lock:
// it must only wake someone, never run tasks or wait.
class CTaskQueueObserver {
public:
    virtual void OnQueueChanged(DWORD queueId) = 0;

protected:
    ~CTaskQueueObserver() = default;
};

// Queue ids passed to observers.
inline constexpr DWORD kTaskQueueIdImmediate = 1;
inline constexpr DWORD kTaskQueueIdTimed = 2;

// One waiting task; owns a reference on source, object and handler.
struct CTaskRecord {
    TComPtr<IUnknown> pSource;
    INT64 nCookie = 0;
    TComPtr<IUnknown> pObject;
    UINT64 nCode = 0;
    INT64 nValue = 0;
    TComPtr<ITaskHandler> pHandler;
    std::source_location from;

    void Run() const { pHandler->Execute(pSource.Get(), nCookie, pObject.Get(), nCode, nValue); }
    bool Matches(IUnknown* source, INT64 cookie, ITaskHandler* handler) const
    {
        return pSource.Get() == source && nCookie == cookie && pHandler.Get() == handler;
    }
};

// What both lists share: the lock (the list is a critical section that locks
// itself), the limit, the observer, the node pool and the tasks running now.
//
// A worker takes a task out under the lock and runs it after leaving the lock.
// So that a removal can promise that nothing it matches runs after it has
// returned, the worker marks the task as running in the same hold of the lock
// that takes it out, and the removal waits until no matching task is running
// on another thread.
class CTaskListBase : public CCriticalSection {
public:
    CTaskListBase(DWORD maximum, DWORD queueId) : m_maximum(maximum), m_queueId(queueId) {}
    CTaskListBase(const CTaskListBase&) = delete;
    CTaskListBase& operator=(const CTaskListBase&) = delete;

    // One observer at a time: succeeds when none is set or observer is null.
    BOOL SetObserver(CTaskQueueObserver* observer, DWORD queueId);
    DWORD GetMaximum() const { return m_maximum; }
    DWORD GetCount();

protected:
    ~CTaskListBase() = default;

    // Lock held. True when a post must be refused.
    bool Refuses(ITaskHandler* handler, BOOL bypassLimit) const;
    // Lock held.
    void TellObserver();
    static CTaskRecord MakeRecord(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                                  ITaskHandler* handler, const std::source_location& from);

    // A task that a worker has taken out and runs now. The pointers only
    // identify it; the worker's copy of the task holds the references.
    struct CRunning {
        size_t token;
        DWORD thread;
        IUnknown* pSource;
        INT64 nCookie;
        ITaskHandler* pHandler;

        bool Matches(IUnknown* source, INT64 cookie, ITaskHandler* handler) const
        {
            return pSource == source && nCookie == cookie && pHandler == handler;
        }
    };

    static ITaskHandler* HandlerOf(const CTaskRecord& t) { return t.pHandler.Get(); }
    static ITaskHandler* HandlerOf(const CRunning& r) { return r.pHandler; }

    // Lock held: the task just taken out runs on this thread until the
    // returned token is handed to EndRun (lock not held).
    size_t BeginRun(const CTaskRecord& task);
    void EndRun(size_t token);
    // Lock NOT held. Waits until no task for which pred(CRunning) is true
    // runs on another thread.
    template <class Pred>
    void WaitForRunning(Pred pred);
    // Takes the task out of the caller's hands, runs it, drops its
    // references, and only then ends its running mark.
    void RunTaken(CTaskRecord& task, size_t token);

    CNodePool m_pool;  // guarded by the lock; declared before the containers that use it
    DWORD m_count = 0; // guarded by the lock

private:
    const DWORD m_maximum;
    CTaskQueueObserver* m_pObserver = nullptr; // guarded by the lock
    DWORD m_queueId;                           // guarded by the lock

    // The tasks running now. Guarded by m_runLock, a plain mutex taken after
    // the list's lock (BeginRun) or alone, so that a removal can wait on it
    // without holding the list's lock, which the running task may need.
    std::mutex m_runLock;
    std::condition_variable m_runEnded;
    std::vector<CRunning> m_running;
    size_t m_nextToken = 1;
};

template <class Pred>
void CTaskListBase::WaitForRunning(Pred pred)
{
    const DWORD self = GetCurrentThreadId();
    std::unique_lock lock(m_runLock);
    m_runEnded.wait(lock, [&] {
        for (const CRunning& r : m_running) {
            if (r.thread != self && pred(r))
                return false;
        }
        return true;
    });
}

// Immediate tasks in posting order.
class CTaskQueueList : public CTaskListBase {
public:
    explicit CTaskQueueList(DWORD maximum) : CTaskListBase(maximum, kTaskQueueIdImmediate), m_tasks(TaskAlloc(m_pool))
    {
    }

    BOOL Push(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value, ITaskHandler* handler,
              BOOL bypassLimit, const std::source_location& from = std::source_location::current());
    // Takes the first task out and runs it outside the lock; FALSE when empty.
    BOOL RunOne();
    void RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler);
    void RemoveByHandler(ITaskHandler* handler);
    // Drops every waiting task without running it.
    void Clear();

private:
    using TaskAlloc = TNodePoolAllocator<CTaskRecord>;
    template <class Pred>
    void RemoveIf(Pred pred, bool waitForRunning);

    std::list<CTaskRecord, TaskAlloc> m_tasks; // guarded by the lock
};

// Timed tasks by due time; equal due times keep posting order.
class CTimedTaskQueueList : public CTaskListBase {
public:
    explicit CTimedTaskQueueList(DWORD maximum)
        : CTaskListBase(maximum, kTaskQueueIdTimed), m_tasks(std::less<INT64>(), TaskAlloc(m_pool))
    {
    }

    // A due time of zero or less counts as 1 (due at once). The observer is
    // told only when the task became the first of the list.
    BOOL Push(INT64 due, IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
              ITaskHandler* handler, BOOL bypassLimit,
              const std::source_location& from = std::source_location::current());
    // Runs the first task when it is due at `now` or earlier; FALSE otherwise.
    BOOL RunDue(INT64 now);
    // The first task's due time, 0 when the list is empty.
    INT64 NextDue();
    void RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler);
    void RemoveByHandler(ITaskHandler* handler);
    void Clear();

private:
    using Entry = std::pair<const INT64, CTaskRecord>;
    using TaskAlloc = TNodePoolAllocator<Entry>;
    template <class Pred>
    void RemoveIf(Pred pred, bool waitForRunning);

    std::multimap<INT64, CTaskRecord, std::less<INT64>, TaskAlloc> m_tasks; // guarded by the lock
};
