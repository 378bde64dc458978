#pragma once
// The application services: the program's task scheduler thread (queue limit
// 5000) and processor pool "m_pCpuThreads" (one thread per processor, queue
// limit 500), started and stopped with the object tree, and the error handler
// to which the task machinery reports failures of its completion-port calls.
//
// Built, initialised, exited and destroyed on the GUI thread. OnTaskError may
// be called on any thread; a fatal report ends the process through the crash
// path.

#include "framework/ComPtr.h"
#include "framework/LogWrapper.h"
#include "framework/TaskExecutor.h"
#include "framework/TaskSchedulerThread.h"
#include "framework/TaskThreadPool.h"

class CAppImpl : public CTaskErrorHandler {
public:
    static constexpr DWORD kSchedulerQueueLimit = 5000;
    static constexpr DWORD kThreadPoolQueueLimit = 500;

    // Installs `sink` in the process's log (which hands it the lines held so
    // far) and builds the two task services; neither is started.
    explicit CAppImpl(IAppLog* sink);
    ~CAppImpl() override;
    CAppImpl(const CAppImpl&) = delete;
    CAppImpl& operator=(const CAppImpl&) = delete;

    // Starts the pool, then the scheduler thread. A failed pool start is
    // logged and Init goes on.
    void Init();
    // Stops the scheduler thread, then the pool.
    void Exit();
    BOOL IsInitialised() const { return m_bInitialised; }

    // No reference is added to what these return.
    CTaskThreadPool* GetThreadPool() const { return m_pCpuThreads.Get(); }
    CTaskSchedulerThread* GetTaskScheduler() const { return m_pScheduler.Get(); }

    // Logs the failed call; a fatal one then ends the process through the
    // crash path, without running further tasks.
    void OnTaskError(const char* text, DWORD error, BOOL fatal) override;

private:
    BOOL m_bInitialised = FALSE;
    TComPtr<CTaskThreadPool> m_pCpuThreads;
    TComPtr<CTaskSchedulerThread> m_pScheduler;
};
