#pragma once
// Message-only windows: never shown, owned by the thread that creates them.
// Their procedure runs only on that thread, called from its message loop
// (posted messages, timers, messages sent from other threads) or directly by
// SendMessage from the owner itself.
//
// Handles are never reused in a process, so a handle kept by another thread
// after the window is gone names nothing: posts to it fail with
// ERROR_INVALID_WINDOW_HANDLE and messages already queued for it are dropped.
//
// A window runs either a WNDPROC or a C++ handler object; the handler must
// outlive the window (destroy the window first, as CMessageWindow does).

#include "platform/base/Types.h"
#include "platform/msg/Message.h"

// The parent that makes a window message-only, as on Windows.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3)))

class IMessageHandler {
public:
    virtual LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IMessageHandler() = default;
};

// Both send WM_CREATE (lParam 0) before they return; a procedure that answers
// -1 refuses the window, which is then not created (null handle).
HWND CreateMessageWindow(WNDPROC proc, LONG_PTR userData = 0);
HWND CreateMessageWindow(IMessageHandler* handler);

// Owner thread only (else FALSE, ERROR_ACCESS_DENIED). Sends WM_DESTROY and
// WM_NCDESTROY, kills the window's timers, and from then on the handle is
// invalid. Windows that their thread leaves behind are removed silently when
// the thread ends.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The owning thread's id (0 for an invalid handle); process id through pid.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// What a procedure returns for messages it does not handle: WM_CLOSE destroys
// the window, everything else answers 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr int GWLP_USERDATA = -21;
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Returns the previous value; any thread.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// Owns one message-only window for the lifetime of a C++ object: the window is
// created on the constructing thread and must be destroyed there.
class CMessageWindow {
public:
    explicit CMessageWindow(IMessageHandler* handler) : m_hwnd(CreateMessageWindow(handler)) {}
    ~CMessageWindow() { Destroy(); }
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;

    HWND GetSafeHwnd() const { return m_hwnd; }
    void Destroy()
    {
        if (m_hwnd)
            DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }

private:
    HWND m_hwnd;
};
