#pragma once
// Helpers of the task, notification and thread tests: handlers that record
// what they were called with and on which thread, payload objects whose
// lifetime can be watched, and waits with generous time-outs (never sleeps).

#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/InterfaceIds.h"
#include "framework/TaskQueue.h"
#include "platform/sync/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace zem::test {

inline constexpr std::chrono::seconds kWaitLimit{20};

// Waits until a condition over guarded state holds.
class CSignal {
public:
    template <class F>
    void Update(F&& change)
    {
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        m_cv.notify_all();
    }
    template <class Pred>
    bool WaitUntil(Pred pred, std::chrono::milliseconds limit = kWaitLimit)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, pred);
    }
    std::mutex& Mutex() { return m_mutex; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// A gate that blocks the threads that reach it until it is opened.
class CGate {
public:
    void Open()
    {
        m_signal.Update([&] { m_bOpen = true; });
    }
    bool Pass() { return m_signal.WaitUntil([&] { return m_bOpen; }); }

private:
    CSignal m_signal;
    bool m_bOpen = false;
};

// Counts arrivals; waiters wait until a number has arrived.
class CCounter {
public:
    void Arrive()
    {
        m_signal.Update([&] { ++m_n; });
    }
    bool WaitFor(int n, std::chrono::milliseconds limit = kWaitLimit)
    {
        return m_signal.WaitUntil([&] { return m_n >= n; }, limit);
    }
    int Count()
    {
        std::lock_guard lock(m_signal.Mutex());
        return m_n;
    }

private:
    CSignal m_signal;
    int m_n = 0;
};

// A payload whose destruction is observable: `*destroyed` becomes true.
class CTracked : public TComImpl<IUnknown> {
public:
    explicit CTracked(std::atomic<bool>* destroyed = nullptr) : m_pDestroyed(destroyed) {}
    ~CTracked() override
    {
        if (m_pDestroyed)
            m_pDestroyed->store(true);
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        IUnknown* itf = static_cast<TComImpl<IUnknown>*>(this);
        return AnswerQuery(iid, out, {{IID_IUnknown, itf}});
    }

private:
    std::atomic<bool>* m_pDestroyed;
};

struct CTaskCall {
    IUnknown* pSource;
    INT64 nCookie;
    IUnknown* pObject;
    UINT64 nCode;
    INT64 nValue;
    DWORD nThread;
};

// Records every Execute; an optional action runs inside the call.
class CRecordingHandler : public TComImpl<ITaskHandler> {
public:
    HRESULT Execute(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value) override
    {
        const CTaskCall call{source, cookie, object, code, value, GetCurrentThreadId()};
        if (m_action)
            m_action(call);
        m_signal.Update([&] { m_calls.push_back(call); });
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        ITaskHandler* itf = this;
        return AnswerQuery(iid, out, {{IID_IUnknown, itf}});
    }

    // Set before the handler is shared.
    void SetAction(std::function<void(const CTaskCall&)> action) { m_action = std::move(action); }

    bool WaitCalls(size_t n, std::chrono::milliseconds limit = kWaitLimit)
    {
        return m_signal.WaitUntil([&] { return m_calls.size() >= n; }, limit);
    }
    std::vector<CTaskCall> Calls()
    {
        std::lock_guard lock(m_signal.Mutex());
        return m_calls;
    }
    std::vector<INT64> Cookies()
    {
        std::vector<INT64> r;
        for (const CTaskCall& c : Calls())
            r.push_back(c.nCookie);
        return r;
    }

private:
    std::function<void(const CTaskCall&)> m_action;
    CSignal m_signal;
    std::vector<CTaskCall> m_calls;
};

} // namespace zem::test
