#include "framework/NotifyWnd.h"

#include "platform/base/NoDestructor.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/CriticalSection.h"
#include "platform/sync/Thread.h"

#include <cassert>

namespace {

// Serialises the creation of every CNotifyWnd2 of the process.
CCriticalSection& NotifyWnd2CreationLock()
{
    static NoDestructor<CCriticalSection> lock;
    return *lock;
}

// A window procedure runs on its window's thread; so must its destruction.
void AssertOwnerThread(HWND hwnd)
{
    assert(!hwnd || !IsWindow(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId());
    (void)hwnd;
}

} // namespace

BOOL PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null handle would post to the calling thread's own queue.
    return hwnd ? PostMessageA(hwnd, message, wParam, lParam) : FALSE;
}

// ---- CNotifyWnd2

CNotifyWnd2::CNotifyWnd2(CNotifyTarget2* target) : m_pTarget(target)
{
    CAutoLock lock(NotifyWnd2CreationLock());
    m_hWnd = CreateMessageWindow(static_cast<IMessageHandler*>(this));
}

CNotifyWnd2::~CNotifyWnd2()
{
    DestroyWindow();
}

void CNotifyWnd2::DestroyWindow()
{
    AssertOwnerThread(m_hWnd);
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

LRESULT CNotifyWnd2::OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CNotifyTarget2* target = m_pTarget.load();
    if (target && (message == WM_TIMER || message >= WM_APP))
        return target->OnMessage(message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- CNotifyWnd

CNotifyWnd::~CNotifyWnd()
{
    HWND hwnd = m_hWnd.exchange(nullptr);
    AssertOwnerThread(hwnd);
    if (hwnd)
        ::DestroyWindow(hwnd);
}

BOOL CNotifyWnd::Create()
{
    if (m_hWnd.load())
        return FALSE;
    HWND hwnd = CreateMessageWindow(static_cast<IMessageHandler*>(this));
    m_hWnd.store(hwnd);
    return hwnd ? TRUE : FALSE;
}

void CNotifyWnd::PostWakeup()
{
    if (m_bWakeupPending.exchange(TRUE))
        return; // one is queued already
    // A post that failed (no window, queue full) queued nothing: leave the
    // flag clear, or no wake-up would ever be posted again.
    if (!PostToWindow(m_hWnd.load(), kWakeupMessage, 0, 0))
        m_bWakeupPending.store(FALSE);
}

void CNotifyWnd::PostEvent(WPARAM wParam, LPARAM lParam)
{
    PostToWindow(m_hWnd.load(), kEventMessage, wParam, lParam);
}

LRESULT CNotifyWnd::OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CNotifyTarget* target = m_pTarget.load();
    switch (message) {
    case WM_TIMER:
        if (target)
            target->OnNotifyTimer();
        break;
    case kWakeupMessage:
        // Cleared before the call: a wake-up posted while the target runs
        // queues a new message.
        m_bWakeupPending.store(FALSE);
        if (target)
            target->OnNotifyWakeup();
        return 0;
    case kEventMessage:
        if (target)
            target->OnNotifyEvent(wParam, lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
