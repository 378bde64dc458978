#pragma once
// The processor thread pool ("m_pCpuThreads"): worker threads that all take
// immediate tasks from one queue. Tasks start in posting order but may run
// in parallel and finish in any order.
//
// Any thread may post and remove; tasks posted before Start wait and run
// after it. Start and Stop belong to the owner's thread; Stop returns once
// every worker has ended (no time limit) and drops the tasks still waiting.
// The pool must be stopped before it is destroyed.

#include "framework/TaskExecutor.h"
#include "framework/TaskQueue.h"

// The ITaskQueue side: one list and its executor.
class CTaskThreadPoolBase : public TComImpl<ITaskQueue> {
public:
    CTaskThreadPoolBase(CTaskErrorHandler* errors, DWORD maximum);

    BOOL Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
              const std::source_location& from = std::source_location::current()) override;
    BOOL PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value, ITaskHandler* handler,
                BOOL bypassLimit, const std::source_location& from = std::source_location::current()) override;
    void RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler) override;
    void RemoveByHandler(ITaskHandler* handler) override;

protected:
    CTaskQueueList m_list;
    CTaskExecutor1 m_executor;
    CTaskErrorHandler* m_pErrors;
};

class CTaskThreadPool : public CTaskThreadPoolBase {
public:
    // threads below 1 count as 1.
    CTaskThreadPool(CTaskErrorHandler* errors, int threads, DWORD maximum);
    ~CTaskThreadPool() override;

    // FALSE when already running; else starts the workers and returns TRUE.
    BOOL Start();
    // FALSE when not running; else stops every worker and returns TRUE.
    BOOL Stop();
    BOOL IsRunning() const { return m_bRunning; }
    int GetThreadCount() const { return m_nThreads; }
    // Workers alive now.
    size_t GetLiveThreadCount() { return m_threads.GetCount(); }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

private:
    BOOL m_bRunning = FALSE; // owner's thread only
    CTaskThreadList m_threads;
    const int m_nThreads;
};
