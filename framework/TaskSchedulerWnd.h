#pragma once
// The GUI-thread task scheduler: the same ITaskScheduler as the scheduler
// thread, but its tasks run on the thread that created it, between the
// window messages of that thread's loop (on the GUI thread: inside Qt's event
// loop, modal dialogs included). Socket and video threads marshal work that
// touches windows through it.
//
// Waking: every accepted immediate post posts WM_APP to the hidden window
// (one task per message); timed tasks arm timer 9999 for the first due time,
// or, when that is 10 ms away or less, post WM_TIMER so the task runs at the
// next turn of the loop. A burst of due tasks runs one per message.
//
// Threads: posting and removing from any thread; the handlers run on the
// creating thread, one at a time; the object must be destroyed there.
// Limits: 20,000 per list (20,001 can wait).

#include "framework/ComBase.h"
#include "framework/NotifyWnd.h"
#include "framework/TaskQueue.h"

class CTaskSchedulerWnd : public TComImpl<ITaskScheduler>, public CTaskQueueObserver, public CNotifyTarget2 {
public:
    static constexpr DWORD kQueueLimit = 20000;
    static constexpr UINT kWakeupMessage = WM_APP;
    static constexpr UINT_PTR kTimerId = 9999;
    // A timed task due within this many FILETIME units (10 ms) runs now.
    static constexpr INT64 kEarlyRun = 100000;
    // Shorter waits are not worth a timer: the task is run at the next turn.
    static constexpr INT64 kMinTimerMs = 11;

    // outer: the aggregating object, or null.
    explicit CTaskSchedulerWnd(IUnknown* outer = nullptr);
    ~CTaskSchedulerWnd() override;

    BOOL Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
              const std::source_location& from = std::source_location::current()) override;
    BOOL PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value, ITaskHandler* handler,
                BOOL bypassLimit, const std::source_location& from = std::source_location::current()) override;
    void RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler) override;
    void RemoveByHandler(ITaskHandler* handler) override;
    BOOL PostDelayed(INT64 due, IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
                     const std::source_location& from = std::source_location::current()) override;
    BOOL PostDelayedEx(INT64 due, IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value,
                       ITaskHandler* handler, BOOL bypassLimit,
                       const std::source_location& from = std::source_location::current()) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Id 2 re-arms the timer for the first timed task (posting threads, under
    // the timed list's lock); id 1 needs nothing.
    void OnQueueChanged(DWORD queueId) override;
    // The window's messages, on the creating thread.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND GetSafeHwnd() const { return m_wnd.GetSafeHwnd(); }

private:
    void ArmTimer();

    CNotifyWnd2 m_wnd;
    CTaskQueueList m_immediate;
    CTimedTaskQueueList m_timed;
};
