#pragma once
// Hidden notification windows: message-only windows that give an object
// living on a thread with a message loop (tree nodes, sockets, the GUI-thread
// task scheduler) a handle for timers, posted notification messages and
// wake-ups from other threads. Every call into the target runs on the
// window's thread, the thread that created the window.
//
//   CNotifyWnd2 ("ZureNotifyWnd2"): hands WM_TIMER and every message from
//       WM_APP (0x8000) upwards to one CNotifyTarget2.
//   CNotifyWnd ("ZURE_NOTIFY_WND"): turns timers, a coalesced wake-up and a
//       two-word event into three calls of one CNotifyTarget.
//
// Both must be destroyed on the thread that created them, after the owner has
// stopped its timers. Setting the target to null stops calls still queued.
// Posts to a window that could not be created fail unnoticed.

#include "platform/base/Types.h"
#include "platform/msg/Message.h"
#include "platform/msg/Window.h"

#include <atomic>

// PostMessage to a window that may be missing: a null handle fails (it would
// otherwise post to the calling thread's own queue).
BOOL PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class CNotifyTarget2 {
public:
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~CNotifyTarget2() = default;
};

class CNotifyTarget {
public:
    virtual void OnNotifyTimer() = 0;
    virtual void OnNotifyWakeup() = 0;
    virtual void OnNotifyEvent(WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~CNotifyTarget() = default;
};

class CNotifyWnd2 : private IMessageHandler {
public:
    static constexpr const char* kWindowTitle = "ZureNotifyWnd2";

    // Creates the window at once, on the calling thread.
    explicit CNotifyWnd2(CNotifyTarget2* target);
    ~CNotifyWnd2();
    CNotifyWnd2(const CNotifyWnd2&) = delete;
    CNotifyWnd2& operator=(const CNotifyWnd2&) = delete;

    // Null stops the routing: messages then get the default processing.
    void SetTarget(CNotifyTarget2* target) { m_pTarget.store(target); }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Destroys the window before the object goes (creating thread only).
    void DestroyWindow();

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    std::atomic<CNotifyTarget2*> m_pTarget;
    HWND m_hWnd = nullptr;
};

class CNotifyWnd : private IMessageHandler {
public:
    static constexpr const char* kWindowTitle = "ZURE_NOTIFY_WND";
    static constexpr UINT kWakeupMessage = WM_APP + 101; // 0x8065
    static constexpr UINT kEventMessage = WM_APP + 102;  // 0x8066

    // No window yet: Create makes it on the thread that is to own it.
    explicit CNotifyWnd(CNotifyTarget* target) : m_pTarget(target) {}
    ~CNotifyWnd();
    CNotifyWnd(const CNotifyWnd&) = delete;
    CNotifyWnd& operator=(const CNotifyWnd&) = delete;

    BOOL Create();
    void SetTarget(CNotifyTarget* target) { m_pTarget.store(target); }
    HWND GetSafeHwnd() const { return m_hWnd.load(); }

    // Any thread. However many wake-ups are posted before the window's thread
    // handles one, a single message is queued; a wake-up posted while the
    // target runs queues a new one, so none is lost.
    void PostWakeup();
    // Any thread.
    void PostEvent(WPARAM wParam, LPARAM lParam);

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    std::atomic<CNotifyTarget*> m_pTarget;
    std::atomic<BOOL> m_bWakeupPending{FALSE};
    std::atomic<HWND> m_hWnd{nullptr};
};
