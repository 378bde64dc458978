#include "framework/TaskSchedulerWnd.h"

#include "framework/InterfaceIds.h"
#include "framework/SystemFileTime.h"
#include "platform/msg/MessageQueue.h"

CTaskSchedulerWnd::CTaskSchedulerWnd(IUnknown* outer)
    : m_wnd(this), m_immediate(kQueueLimit), m_timed(kQueueLimit)
{
    SetOuter(outer);
    m_immediate.SetObserver(this, kTaskQueueIdImmediate);
    m_timed.SetObserver(this, kTaskQueueIdTimed);
}

CTaskSchedulerWnd::~CTaskSchedulerWnd()
{
    m_immediate.SetObserver(nullptr, kTaskQueueIdImmediate);
    m_timed.SetObserver(nullptr, kTaskQueueIdTimed);
    KillTimer(m_wnd.GetSafeHwnd(), kTimerId);
    m_wnd.DestroyWindow();
    m_immediate.Clear();
    m_timed.Clear();
}

BOOL CTaskSchedulerWnd::Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
                             const std::source_location& from)
{
    return PostEx(source, cookie, nullptr, 0, 0, handler, bypassLimit, from);
}

BOOL CTaskSchedulerWnd::PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                               ITaskHandler* handler, BOOL bypassLimit, const std::source_location& from)
{
    if (!m_immediate.Push(source, cookie, object, code, value, handler, bypassLimit, from))
        return FALSE;
    // One message per task. When the post fails (queue full) the task waits
    // for a later message or timer to run the list.
    PostToWindow(m_wnd.GetSafeHwnd(), kWakeupMessage, 0, 0);
    return TRUE;
}

void CTaskSchedulerWnd::RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler)
{
    m_immediate.RemoveMatching(source, cookie, handler);
    m_timed.RemoveMatching(source, cookie, handler);
}

void CTaskSchedulerWnd::RemoveByHandler(ITaskHandler* handler)
{
    m_immediate.RemoveByHandler(handler);
    m_timed.RemoveByHandler(handler);
}

BOOL CTaskSchedulerWnd::PostDelayed(INT64 due, IUnknown* source, INT64 cookie, ITaskHandler* handler,
                                    BOOL bypassLimit, const std::source_location& from)
{
    return m_timed.Push(due, source, cookie, nullptr, 0, 0, handler, bypassLimit, from);
}

BOOL CTaskSchedulerWnd::PostDelayedEx(INT64 due, IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code,
                                      INT64 value, ITaskHandler* handler, BOOL bypassLimit,
                                      const std::source_location& from)
{
    return m_timed.Push(due, source, cookie, object, code, value, handler, bypassLimit, from);
}

HRESULT CTaskSchedulerWnd::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    ITaskScheduler* itf = this;
    return AnswerQuery(iid, out, {{IID_ITaskScheduler, itf}, {IID_ITaskQueue, itf}});
}

void CTaskSchedulerWnd::OnQueueChanged(DWORD queueId)
{
    if (queueId == kTaskQueueIdTimed)
        ArmTimer();
}

void CTaskSchedulerWnd::ArmTimer()
{
    HWND hwnd = m_wnd.GetSafeHwnd();
    const INT64 due = m_timed.NextDue();
    if (due == 0) {
        KillTimer(hwnd, kTimerId);
        return;
    }
    const INT64 ms = (due - GetSystemFileTime()) / kFileTimeUnitsPerMs;
    if (ms >= kMinTimerMs) {
        // Replaces a running timer 9999. Waits beyond the longest timer
        // period are cut to it; the timer then finds nothing due and re-arms.
        const UINT elapse = ms > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : static_cast<UINT>(ms);
        SetTimer(hwnd, kTimerId, elapse, nullptr);
        return;
    }
    KillTimer(hwnd, kTimerId);
    PostToWindow(hwnd, WM_TIMER, 0, 0);
}

LRESULT CTaskSchedulerWnd::OnMessage(UINT message, WPARAM, LPARAM)
{
    if (message == kWakeupMessage) {
        m_immediate.RunOne();
        return 1;
    }
    if (message == WM_TIMER) {
        // Whatever the timer id or origin: run one task due within 10 ms,
        // then arm for the next.
        m_timed.RunDue(GetSystemFileTime() + kEarlyRun);
        // Under the list's lock, as posting threads arm it: a post that
        // makes a new first task must not be overtaken by an older due time.
        CAutoLock lock(m_timed);
        ArmTimer();
        return 1;
    }
    return 0;
}
