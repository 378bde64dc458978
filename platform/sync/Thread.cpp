#include "platform/sync/Thread.h"

#include "platform/base/Errors.h"
#include "platform/sync/Handle.h"
#include "platform/sync/KernelObject.h"

#include <system_error>
#include <thread>

namespace zem::sync {
namespace {

// Ids step by 4 like Windows thread ids; they are never reused, so a stale id
// names no thread rather than some later one.
std::atomic<DWORD> g_nextThreadId{0x100};
std::atomic<void (*)(DWORD)> g_onCreate{nullptr};
std::atomic<void (*)(DWORD)> g_onExit{nullptr};

DWORD NewThreadId() { return g_nextThreadId.fetch_add(4); }

void RunExitHook(DWORD id)
{
    if (auto hook = g_onExit.load())
        hook(id);
}

// The calling thread's id. For threads started elsewhere the exit hook runs
// when this record is destroyed with the thread's other thread-local storage.
struct CurrentThread {
    DWORD id = 0;
    bool exitHookDone = false;
    ~CurrentThread()
    {
        if (id && !exitHookDone)
            RunExitHook(id);
    }
};
thread_local CurrentThread t_current;

class ThreadObject final : public KernelObject {
public:
    explicit ThreadObject(DWORD id) : m_id(id) {}

    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return m_ended; }

    DWORD Id() const { return m_id; }
    DWORD ExitCode() const { return m_exitCode.load(); }

    // Runs on the new thread.
    void Run(const std::function<DWORD()>& body)
    {
        t_current.id = m_id;
        DWORD code = body();
        // Higher layers tear down their per-thread state before anyone who
        // waits on the handle can see the thread as ended.
        t_current.exitHookDone = true;
        RunExitHook(m_id);
        m_exitCode.store(code);
        std::lock_guard lock(WaitLock());
        m_ended = true;
        WakeWaiters(*this);
    }

private:
    const DWORD m_id;
    std::atomic<DWORD> m_exitCode{STILL_ACTIVE};
    bool m_ended = false; // guarded by WaitLock()
};

} // namespace

void SetThreadHooks(ThreadHooks hooks)
{
    g_onCreate.store(hooks.onCreate);
    g_onExit.store(hooks.onExit);
}

} // namespace zem::sync

using namespace zem::sync;

HANDLE CreateThread(std::function<DWORD()> body, DWORD* threadId)
{
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>(NewThreadId());
    HANDLE h = InsertHandle(thread);
    if (auto hook = g_onCreate.load())
        hook(thread->Id());
    try {
        std::thread([thread, body = std::move(body)] { thread->Run(body); }).detach();
    } catch (const std::system_error&) {
        RunExitHook(thread->Id());
        CloseHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = thread->Id();
    return h;
}

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    DWORD* threadId)
{
    if (!start || creationFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateThread([start, parameter] { return start(parameter); }, threadId);
}

DWORD GetCurrentThreadId()
{
    if (t_current.id == 0)
        t_current.id = NewThreadId();
    return t_current.id;
}

DWORD GetThreadId(HANDLE h)
{
    auto thread = LookupHandleAs<ThreadObject>(h);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return thread->Id();
}

BOOL GetExitCodeThread(HANDLE h, DWORD* exitCode)
{
    auto thread = LookupHandleAs<ThreadObject>(h);
    if (!thread || !exitCode) {
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = thread->ExitCode();
    return TRUE;
}
