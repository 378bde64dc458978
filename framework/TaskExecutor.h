#pragma once
// The workers behind the task servers. An executor observes its lists and
// turns every accepted post into one packet on its completion port; worker
// threads wait on the port and run one task per packet, so a post wakes
// exactly one worker and idle workers sleep in the kernel.
//
//   CTaskExecutor1: one immediate list, any number of worker threads (pool).
//   CTaskExecutor2: an immediate and a timed list, one worker thread
//                   (scheduler thread); the timed list is checked against
//                   the clock after every packet and every time-out.
//
// Failures of the port calls go to a CTaskErrorHandler; a failed post of a
// packet is fatal (a lost packet would leave a task waiting for ever).
//
// Threads: OnQueueChanged runs on posting threads under the list's lock,
// Run on the worker threads, Attach/Detach/Shutdown on the owner's thread.

#include "framework/TaskQueue.h"

#include <memory>
#include <set>

// Where the task machinery reports failures of its completion-port calls.
// `text` names the failed call; a fatal report ends the process.
class CTaskErrorHandler {
public:
    virtual void OnTaskError(const char* text, DWORD error, BOOL fatal) = 0;
    virtual ~CTaskErrorHandler() = default;
};

inline constexpr ULONG_PTR COMPLETION_KEY_QUEUE_1 = 1;  // run one immediate task
inline constexpr ULONG_PTR COMPLETION_KEY_QUEUE_2 = 2;  // the earliest due time may have changed
inline constexpr ULONG_PTR COMPLETION_KEY_SHUTDOWN = 3; // leave the loop

// Owns one stand-alone completion port. A port that could not be created has
// a null handle: posts to it fail.
class CIoCompletionPort {
public:
    CIoCompletionPort();
    ~CIoCompletionPort();
    CIoCompletionPort(const CIoCompletionPort&) = delete;
    CIoCompletionPort& operator=(const CIoCompletionPort&) = delete;

    HANDLE Handle() const { return m_h; }

private:
    HANDLE m_h;
};

class CTaskExecutorBase : public CTaskQueueObserver {
public:
    explicit CTaskExecutorBase(CTaskErrorHandler* errors) : m_pErrors(errors) {}
    CTaskExecutorBase(const CTaskExecutorBase&) = delete;
    CTaskExecutorBase& operator=(const CTaskExecutorBase&) = delete;
    virtual ~CTaskExecutorBase() = default;

    // The worker loop; returns when it takes a shutdown packet.
    virtual void Run() = 0;
    // Asks one worker to leave its loop (one shutdown packet).
    virtual void Shutdown();

protected:
    // Posts one packet; a failure is reported as fatal.
    void PostKey(ULONG_PTR key);
    void ReportError(const char* text, DWORD error, BOOL fatal);

    CIoCompletionPort m_cIoPort;

private:
    CTaskErrorHandler* m_pErrors;
};

// The processor pool's executor: every key-1 packet runs one immediate task.
class CTaskExecutor1 : public CTaskExecutorBase {
public:
    CTaskExecutor1(CTaskQueueList& list, CTaskErrorHandler* errors) : CTaskExecutorBase(errors), m_list(list) {}

    void Run() override;
    void OnQueueChanged(DWORD queueId) override;

    // Becomes the list's observer and announces every task already waiting.
    void Attach();
    void Detach();

private:
    CTaskQueueList& m_list;
};

// The scheduler thread's executor: immediate tasks by packet, timed tasks by
// the clock.
class CTaskExecutor2 : public CTaskExecutorBase {
public:
    // Longest sleep of the worker: with no timed task it still wakes this
    // often, and a due time far ahead never makes it sleep longer.
    static constexpr DWORD kIdleWaitMs = 10000;

    CTaskExecutor2(CTaskQueueList& immediate, CTimedTaskQueueList& timed, CTaskErrorHandler* errors)
        : CTaskExecutorBase(errors), m_immediate(immediate), m_timed(timed)
    {
    }

    void Run() override;
    void OnQueueChanged(DWORD queueId) override;

    void Attach();
    void Detach();

    // How long the worker waits on its port for a first due time `due` (0:
    // none) at `now`, in milliseconds: never more than kIdleWaitMs.
    static DWORD WaitMs(INT64 due, INT64 now);

private:
    CTaskQueueList& m_immediate;
    CTimedTaskQueueList& m_timed;
};

class CTaskThread;

// Told on a worker thread, after its executor's Run has returned.
class CTaskThreadObserver {
public:
    virtual void OnThreadExit(CTaskThread* thread) = 0;

protected:
    ~CTaskThreadObserver() = default;
};

// A worker thread running one executor's loop. The thread object goes away
// by itself when its thread ends; the creator keeps only the handle.
class CTaskThread {
public:
    // Starts a worker at once. Returns its thread handle (the caller closes
    // it), or null when no thread could be started; `thread` receives the
    // identity later passed to OnThreadExit.
    [[nodiscard]] static HANDLE Start(CTaskExecutorBase& executor, CTaskThreadObserver* observer,
                                      CTaskThread** thread = nullptr);

    CTaskThread(CTaskExecutorBase& executor, CTaskThreadObserver* observer)
        : m_executor(executor), m_pObserver(observer)
    {
    }

private:
    DWORD RunThread();

    CTaskExecutorBase& m_executor;
    CTaskThreadObserver* m_pObserver;
};

// The live worker threads of the pool.
class CTaskThreadList : public CTaskThreadObserver {
public:
    explicit CTaskThreadList(CTaskExecutorBase& executor);
    ~CTaskThreadList();
    CTaskThreadList(const CTaskThreadList&) = delete;
    CTaskThreadList& operator=(const CTaskThreadList&) = delete;

    // Starts n workers; those that fail to start are not counted.
    void Start(int n);
    // Sends one shutdown packet per live worker not yet asked and returns
    // once every worker has ended. No time limit.
    void StopAll();
    size_t GetCount();

    void OnThreadExit(CTaskThread* thread) override;

private:
    CTaskExecutorBase& m_executor;
    CCriticalSection m_lock;
    HANDLE m_hAllEnded; // manual-reset event, signalled while the set is empty
    // Guarded by m_lock:
    std::set<CTaskThread*> m_threads;
    size_t m_shutdownsSent = 0;
};
