/*
 * Implements the Win32-style message calls on top of ThreadQueue and the window table. A call that
 * names a window first finds its record, then the queue of the thread that owns it; calls that
 * read messages use the calling thread's queue. Posting and timer calls add to a queue and return,
 * while a cross-thread SendMessage waits on its own queue until the receiver hands back a result.
 * Waiting loops look at the queue's state first and sleep on its wake event afterwards, so the
 * event is just a hint to look again.
 */
#include "platform/msg/MessageQueue.h"

#include "platform/base/Errors.h"
#include "platform/base/Time.h"
#include "platform/msg/ThreadQueue.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <vector>

using namespace zem::msg;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The queue of the window's owner, or null (error set) when either is gone.
std::shared_ptr<ThreadQueue> OwnerQueue(HWND hwnd, std::shared_ptr<WindowRecord>* windowOut = nullptr)
{
    // The two lookups take separate locks, so the owner may end between them; either miss gives
    // the same error. The shared pointers keep record and queue alive even if both are dropped
    // from their tables afterwards.
    auto window = FindWindowRecord(hwnd);
    auto queue = window ? FindQueue(window->owner) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (windowOut)
        *windowOut = std::move(window);
    return queue;
}

} // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
    auto queue = OwnerQueue(hwnd);
    if (!queue)
        return FALSE;
    // The owner can still end after the lookup. Post then finds the queue closed and returns the
    // error number, which is why its result is passed on rather than assumed good.
    DWORD error = queue->Post(MSG{hwnd, message, wParam, lParam, GetTickCount()});
    return error ? Fail(error) : TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The calling thread may not have used messages yet, so its own queue is created on demand.
    // For another id a missing queue is an error: creating one would collect messages for a thread
    // that may not exist.
    auto queue = threadId == GetCurrentThreadId() ? CurrentQueue() : FindQueue(threadId);
    if (!queue)
        return Fail(ERROR_INVALID_THREAD_ID);
    DWORD error = queue->Post(MSG{nullptr, message, wParam, lParam, GetTickCount()});
    return error ? Fail(error) : TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowRecord> window;
    auto target = OwnerQueue(hwnd, &window);
    if (!target)
        return 0;
    // The owner must not queue to itself here: it would have to handle the message by calling the
    // procedure anyway, so it calls it directly, ahead of whatever is already queued.
    if (window->owner == GetCurrentThreadId())
        return CallWindow(*window, message, wParam, lParam);

    auto me = CurrentQueue();
    // The entry is shared by both threads and holds the sender's queue, so the receiver can store
    // the result and wake the sender through it.
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam, me});
    if (DWORD error = target->PushSent(sent)) {
        SetLastError(error);
        return 0;
    }
    // While we wait, other threads may be waiting on us: serve them, or two
    // threads sending to each other would block for ever.
    for (;;) {
        // Order matters: serve, check, then sleep. A completion that arrives between the check and
        // the wait leaves the auto-reset event set, so the wait returns at once. A nested
        // SendMessage made by a handler may use up the wake-up meant for this one, but IsDone is
        // asked again after the handler returns.
        me->HandleSentMessages();
        LRESULT result = 0;
        if (me->IsDone(*sent, &result))
            return result;
        WaitForSingleObject(me->WakeEvent(), INFINITE);
    }
}

namespace {

bool MakeFilter(HWND hwnd, UINT min, UINT max, MessageFilter& filter)
{
    filter = MessageFilter{hwnd, min, max};
    // Null and -1 are not real windows, so they skip the ownership check. A real window must
    // belong to the caller, because its messages lie in its owner's queue and would never turn up
    // in this one.
    if (!hwnd || hwnd == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
        return true;
    auto window = FindWindowRecord(hwnd);
    if (window && window->owner == GetCurrentThreadId())
        return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

} // namespace

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    MessageFilter filter;
    if (!msg || !MakeFilter(hwnd, filterMin, filterMax, filter))
        return -1;
    auto queue = CurrentQueue();
    for (;;) {
        // Repeated on each pass, since a sent message wakes the thread but is never returned by
        // Peek; without this its sender would stay blocked while this thread sleeps.
        queue->HandleSentMessages();
        // The test is on the message number, so a WM_QUIT posted with PostMessage ends the
        // caller's loop just as PostQuitMessage does.
        if (queue->Peek(*msg, filter, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // A timer falling due does not set the event, so the sleep is limited to the earliest due
        // time. SetTimer does set it, which makes this loop work out a new limit.
        WaitForSingleObject(queue->WakeEvent(), queue->NextTimerDelay());
    }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    MessageFilter filter;
    if (!msg || !MakeFilter(hwnd, filterMin, filterMax, filter))
        return FALSE;
    auto queue = CurrentQueue();
    queue->HandleSentMessages();
    return queue->Peek(*msg, filter, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    auto window = FindWindowRecord(msg->hwnd);
    // The window may have been destroyed after the message was queued; such a message is dropped
    // here with result 0.
    if (!window || window->owner != GetCurrentThreadId())
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // lParam is only taken as a callback when it is the one this window's
        // timer was set with: a WM_TIMER posted by anyone else with some
        // lParam must not become a jump to an arbitrary address.
        TIMERPROC callback = CurrentQueue()->TimerCallback(msg->hwnd, static_cast<UINT_PTR>(msg->wParam));
        // On a mismatch, or when the timer has been killed since, the message goes to the window
        // procedure below as an ordinary WM_TIMER.
        if (callback && reinterpret_cast<LPARAM>(callback) == msg->lParam) {
            callback(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), GetTickCount());
            return 0;
        }
    }
    return CallWindow(*window, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) { CurrentQueue()->PostQuit(exitCode); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback)
{
    auto queue = OwnerQueue(hwnd);
    if (!queue)
        return 0;
    queue->SetTimer(hwnd, id, elapse, callback);
    // Zero would read as failure, so a timer with id 0 reports 1. It is still stored under 0: its
    // WM_TIMER carries 0 in wParam and KillTimer needs 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto queue = OwnerQueue(hwnd);
    if (!queue)
        return FALSE;
    return queue->KillTimer(hwnd, id) ? TRUE : Fail(ERROR_INVALID_PARAMETER);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD)
{
    if (waitAll) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    // One slot is kept for the queue's event appended below, so count must stay under the limit,
    // not just reach it.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto queue = CurrentQueue();
    std::vector<HANDLE> all(handles, handles + count);
    all.push_back(queue->WakeEvent());
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // A poll without waiting gives objects their priority over input. It is skipped for count
        // 0, where there is nothing to poll.
        if (count) {
            DWORD r = WaitForMultipleObjects(count, handles, FALSE, 0);
            if (r != WAIT_TIMEOUT)
                return r;
        }
        // The queue's contents are asked, not its event: an earlier wait may have reset the event
        // while input remained. With two handles, input returns WAIT_OBJECT_0 + 2.
        if (queue->HasInput())
            return WAIT_OBJECT_0 + count;
        DWORD wait = queue->NextTimerDelay();
        if (milliseconds != INFINITE) {
            ULONGLONG elapsed = GetTickCount64() - start;
            if (elapsed >= milliseconds)
                return WAIT_TIMEOUT;
            // Sleep until the nearer of timer and deadline. With a 100 ms limit, 30 ms gone and a
            // timer due in 50 ms, this waits min(50, 70) = 50 ms.
            wait = std::min<DWORD>(wait, static_cast<DWORD>(milliseconds - elapsed));
        }
        DWORD r = WaitForMultipleObjects(count + 1, all.data(), FALSE, wait);
        if (r == WAIT_FAILED || r < WAIT_OBJECT_0 + count)
            return r;
        // The queue's event or a time-out: look again at the queue, the
        // timers and the clock.
    }
}

namespace zem::msg {

void SetQueueWakeHook(std::function<void()> hook) { CurrentQueue()->SetWakeHook(std::move(hook)); }

DWORD NextTimerDelay() { return CurrentQueue()->NextTimerDelay(); }

} // namespace zem::msg
