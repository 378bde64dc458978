#pragma once
// Helpers for the message-queue tests: a window whose handler records what it
// got, and a worker thread that runs a plain GetMessage loop.

#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <functional>
#include <mutex>
#include <vector>

inline constexpr DWORD kLong = 10000; // bound for things that must happen

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

// Records every message from WM_USER up and WM_TIMER; answers with the
// function given, else 0.
class RecordingHandler : public IMessageHandler {
public:
    std::function<LRESULT(UINT, WPARAM, LPARAM)> answer;

    LRESULT OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER && message < WM_USER)
            return 0;
        {
            std::lock_guard lock(m_lock);
            m_got.push_back({message, wParam, lParam, GetCurrentThreadId()});
        }
        return answer ? answer(message, wParam, lParam) : 0;
    }

    std::vector<Received> Got()
    {
        std::lock_guard lock(m_lock);
        return m_got;
    }

private:
    std::mutex m_lock;
    std::vector<Received> m_got;
};

// A thread with a GetMessage loop and one window of its own, created on it.
class WindowThread {
public:
    explicit WindowThread(IMessageHandler* handler)
    {
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread([this, handler, ready]() -> DWORD {
            m_hwnd = CreateMessageWindow(handler);
            SetEvent(ready);
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0)
                DispatchMessage(&msg);
            DestroyWindow(m_hwnd);
            return static_cast<DWORD>(msg.wParam);
        }, &m_threadId);
        WaitForSingleObject(ready, kLong);
        CloseHandle(ready);
    }
    ~WindowThread() { Stop(); }

    HWND Hwnd() const { return m_hwnd; }
    DWORD ThreadId() const { return m_threadId; }
    HANDLE Handle() const { return m_thread; }

    // Ends the loop through WM_QUIT and waits for the thread.
    DWORD Stop()
    {
        DWORD code = 0;
        if (!m_thread)
            return code;
        PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(m_thread, kLong);
        GetExitCodeThread(m_thread, &code);
        CloseHandle(m_thread);
        m_thread = nullptr;
        return code;
    }

private:
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    HWND m_hwnd = nullptr;
};
