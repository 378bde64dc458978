#pragma once
// The task scheduler thread: one worker thread that runs immediate tasks in
// posting order and timed tasks at their due time, one at a time.
//
// Any thread may post and remove; tasks posted before Start wait and run
// after it. Start and Stop belong to the owner's thread. Stop waits, without
// a time limit, for the worker to finish the task it is running, then drops
// every waiting task without running it. The scheduler must be stopped
// before it is destroyed.

#include "framework/TaskExecutor.h"
#include "framework/TaskQueue.h"

// The ITaskScheduler side: two lists with one maximum and the executor over
// them. RemoveMatching and RemoveByHandler act on both lists.
class CTaskSchedulerBase : public TComImpl<ITaskScheduler> {
public:
    CTaskSchedulerBase(CTaskErrorHandler* errors, DWORD maximum);

    BOOL Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
              const std::source_location& from = std::source_location::current()) override;
    BOOL PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value, ITaskHandler* handler,
                BOOL bypassLimit, const std::source_location& from = std::source_location::current()) override;
    void RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler) override;
    void RemoveByHandler(ITaskHandler* handler) override;
    BOOL PostDelayed(INT64 due, IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
                     const std::source_location& from = std::source_location::current()) override;
    BOOL PostDelayedEx(INT64 due, IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                       ITaskHandler* handler, BOOL bypassLimit,
                       const std::source_location& from = std::source_location::current()) override;

protected:
    CTaskQueueList m_immediate;
    CTimedTaskQueueList m_timed;
    CTaskExecutor2 m_executor;
    CTaskErrorHandler* m_pErrors;
};

class CTaskSchedulerThread : public CTaskSchedulerBase {
public:
    CTaskSchedulerThread(CTaskErrorHandler* errors, DWORD maximum);
    ~CTaskSchedulerThread() override;

    // TRUE when the worker was started now (FALSE: already running, or no
    // thread could be started).
    BOOL Start();
    // TRUE when a running worker was stopped.
    BOOL Stop();
    BOOL IsRunning() const { return m_bRunning; }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

private:
    BOOL m_bRunning = FALSE; // owner's thread only
    HANDLE m_hThread = nullptr;
};
