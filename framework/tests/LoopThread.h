#pragma once
// A test thread with a message loop, standing in for the GUI thread or a
// socket thread: windows made through Invoke belong to it, and their
// messages are handled by its loop. Hold() keeps the loop busy so that tests
// can pile up messages before the thread handles them.

#include "framework/tests/TaskTestSupport.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <functional>
#include <memory>

namespace zem::test {

class CLoopThread {
public:
    CLoopThread()
    {
        m_hThread = CreateThread([this] { return Loop(); }, &m_nId);
    }
    ~CLoopThread() { Quit(); }
    CLoopThread(const CLoopThread&) = delete;
    CLoopThread& operator=(const CLoopThread&) = delete;

    DWORD Id() const { return m_nId; }

    // Runs f on the loop thread and waits for it. Everything posted to the
    // thread before this call has been handled when it returns (the queue is
    // first-in first-out).
    void Invoke(std::function<void()> f)
    {
        auto call = std::make_shared<Call>();
        call->fn = std::move(f);
        PostCall(call);
        call->done.WaitFor(1);
    }
    // Runs f on the loop thread without waiting.
    void InvokeAsync(std::function<void()> f)
    {
        auto call = std::make_shared<Call>();
        call->fn = std::move(f);
        PostCall(call);
    }
    // Keeps the loop busy until the returned gate is opened; returns once the
    // loop thread is inside the hold.
    std::shared_ptr<CGate> Hold()
    {
        auto gate = std::make_shared<CGate>();
        auto entered = std::make_shared<CCounter>();
        InvokeAsync([gate, entered] {
            entered->Arrive();
            gate->Pass();
        });
        entered->WaitFor(1);
        return gate;
    }

    void Quit()
    {
        if (!m_hThread)
            return;
        PostThreadMessage(m_nId, WM_QUIT, 0, 0);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }

private:
    static constexpr UINT kInvokeMessage = WM_APP + 0x3FF;
    struct Call {
        std::function<void()> fn;
        CCounter done;
    };

    void PostCall(const std::shared_ptr<Call>& call)
    {
        // The loop takes over this reference.
        auto* raw = new std::shared_ptr<Call>(call);
        if (!PostThreadMessage(m_nId, kInvokeMessage, 0, reinterpret_cast<LPARAM>(raw)))
            delete raw;
    }

    DWORD Loop()
    {
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (!msg.hwnd && msg.message == kInvokeMessage) {
                std::unique_ptr<std::shared_ptr<Call>> call(reinterpret_cast<std::shared_ptr<Call>*>(msg.lParam));
                (*call)->fn();
                (*call)->done.Arrive();
                continue;
            }
            DispatchMessage(&msg);
        }
        return 0;
    }

    HANDLE m_hThread = nullptr;
    DWORD m_nId = 0;
};

} // namespace zem::test
