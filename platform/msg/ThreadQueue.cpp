/*
 * Keeps the input of each thread: sent messages, posted messages, a quit flag and timers, under
 * one lock per queue. Adding input sets the wake event and calls the optional hook; the owner then
 * takes sent messages through HandleSentMessages and the rest through Peek. A cross-thread send
 * goes into the receiver's queue, and Complete writes the result back under the sender's lock,
 * where IsDone reads it. A registry maps thread ids to queues, filled and emptied by hooks that
 * run when threads are created and end.
 */
#include "platform/msg/ThreadQueue.h"

#include "platform/base/Errors.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Time.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"

#include <algorithm>
#include <unordered_map>

namespace zem::msg {

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// The window test comes first, then the number range, both ends included: min 0x400 and max 0x4FF
// accept 0x450 and refuse 0x500. Only 0 and 0 together mean no limit; min 10 with max 0 accepts
// nothing.
bool MessageFilter::Matches(HWND h, UINT message) const
{
    if (hwnd == kThreadMessagesOnly) {
        if (h)
            return false;
    } else if (hwnd && h != hwnd) {
        return false;
    }
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

ThreadQueue::ThreadQueue(DWORD threadId) : m_threadId(threadId), m_wake(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

ThreadQueue::~ThreadQueue() { CloseHandle(m_wake); }

// The event stays set until a wait takes it, so input added while the owner is busy is not missed.
// The hook runs under m_lock, which is not recursive: a hook that called back into this queue
// would deadlock.
void ThreadQueue::WakeLocked()
{
    SetEvent(m_wake);
    if (m_wakeHook)
        m_wakeHook();
}

DWORD ThreadQueue::Post(const MSG& msg)
{
    std::lock_guard lock(m_lock);
    // A poster may still hold the queue after it left the registry. Close sets the flag under the
    // same lock, so a late post is refused instead of landing where nobody reads. The error
    // depends on whether a window or a thread was addressed.
    if (m_closed)
        return msg.hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID;
    // Counts posted messages alone; sent messages, the quit flag and timers are not held to this
    // limit.
    if (m_posted.size() >= kPostedMessageLimit)
        return ERROR_NOT_ENOUGH_QUOTA;
    m_posted.push_back(msg);
    WakeLocked();
    return ERROR_SUCCESS;
}

DWORD ThreadQueue::PushSent(std::shared_ptr<SentMessage> sent)
{
    std::lock_guard lock(m_lock);
    if (m_closed)
        return ERROR_INVALID_WINDOW_HANDLE;
    m_sent.push_back(std::move(sent));
    WakeLocked();
    return ERROR_SUCCESS;
}

void ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback)
{
    // A period of 0, for example, becomes 10 ms, which keeps a timer from being due again on every
    // look.
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Timer timer{hwnd, id, elapse, callback, Clock::now() + std::chrono::milliseconds(elapse)};
    std::lock_guard lock(m_lock);
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // Window and id together identify a timer. Replacing the whole entry restarts it with the new
    // period, callback and due time and leaves no duplicate behind.
    if (it != m_timers.end())
        *it = timer;
    else
        m_timers.push_back(timer);
    // The owner may be asleep with a deadline computed from the old timers.
    WakeLocked();
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(m_lock);
    // A timer's WM_TIMER is made in PeekTimer when asked for and not stored in m_posted, so
    // dropping the entry leaves no queued message to clean up.
    return std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void ThreadQueue::KillTimers(HWND hwnd)
{
    std::lock_guard lock(m_lock);
    std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

TIMERPROC ThreadQueue::TimerCallback(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(m_lock);
    for (const Timer& t : m_timers)
        if (t.hwnd == hwnd && t.id == id)
            return t.callback;
    return nullptr;
}

void ThreadQueue::SetWakeHook(std::function<void()> hook)
{
    std::lock_guard lock(m_lock);
    m_wakeHook = std::move(hook);
    // Input that arrived before the hook was set has woken nobody through it, so the new hook is
    // called at once. Timers count even when not yet due, because the outside loop has to learn
    // their delay.
    if (m_wakeHook && (!m_posted.empty() || !m_sent.empty() || m_quit || !m_timers.empty()))
        m_wakeHook();
}

void ThreadQueue::Complete(SentMessage& sent, LRESULT result)
{
    // The lock taken is the sender's, not the receiver's, so result and done become visible to
    // IsDone together. Callers must not hold their own queue's lock: two threads answering each
    // other would take the two locks in opposite order.
    ThreadQueue& sender = *sent.sender;
    std::lock_guard lock(sender.m_lock);
    sent.result = result;
    sent.done = true;
    sender.WakeLocked();
}

bool ThreadQueue::IsDone(const SentMessage& sent, LRESULT* result)
{
    // Must be called on the sender's queue, whose lock guards these fields. *result is left
    // untouched until the message is done.
    std::lock_guard lock(m_lock);
    if (sent.done && result)
        *result = sent.result;
    return sent.done;
}

void ThreadQueue::PostQuit(int exitCode)
{
    std::lock_guard lock(m_lock);
    // A flag, not a queued message: a second call before delivery merely replaces the exit code,
    // and one WM_QUIT comes out.
    m_quit = true;
    m_quitCode = exitCode;
    WakeLocked();
}

void ThreadQueue::HandleSentMessages()
{
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(m_lock);
            if (m_sent.empty())
                return;
            // Taken off the list before the call, and the lock released, because the procedure may
            // post, send or set timers on this very queue. If it re-enters this method through a
            // nested SendMessage, the inner loop goes on with the next entry and does not repeat
            // this one.
            sent = std::move(m_sent.front());
            m_sent.pop_front();
        }
        // The window may have gone while the message waited.
        LRESULT result = 0;
        auto window = FindWindowRecord(sent->hwnd);
        if (window && window->owner == m_threadId)
            result = CallWindow(*window, sent->message, sent->wParam, sent->lParam);
        // Done even when the window is gone, with result 0; otherwise the sender would wait for
        // ever.
        Complete(*sent, result);
    }
}

bool ThreadQueue::PeekPosted(MSG& out, const MessageFilter& filter, bool remove)
{
    // Takes the oldest match. Messages the filter passes over keep their place and order for a
    // later call.
    auto it = std::find_if(m_posted.begin(), m_posted.end(),
                           [&](const MSG& m) { return filter.Matches(m.hwnd, m.message); });
    if (it == m_posted.end())
        return false;
    out = *it;
    if (remove)
        m_posted.erase(it);
    return true;
}

bool ThreadQueue::PeekTimer(MSG& out, const MessageFilter& filter, bool remove)
{
    auto now = Clock::now();
    Timer* due = nullptr;
    // Among matching due timers the one longest overdue wins, so a timer with a short period
    // cannot starve the others. On equal times the earlier entry is kept.
    for (Timer& t : m_timers)
        if (t.due <= now && filter.Matches(t.hwnd, WM_TIMER) && (!due || t.due < due->due))
            due = &t;
    if (!due)
        return false;
    // lParam carries the callback, which DispatchMessage compares with the stored one. On removal,
    // a 100 ms timer due at 1000 and taken at 1350 is next due at 1450, not 1100.
    out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->callback), GetTickCount()};
    // However many periods passed while the thread was busy, one WM_TIMER
    // stands for all of them; the next is a full period from now.
    if (remove)
        due->due = now + std::chrono::milliseconds(due->period);
    return true;
}

bool ThreadQueue::Peek(MSG& out, const MessageFilter& filter, bool remove)
{
    std::lock_guard lock(m_lock);
    if (PeekPosted(out, filter, remove))
        return true;
    // WM_QUIT is matched as a thread message. A filter for one window, or a number range without
    // it, therefore leaves the flag set, and it is delivered to a later call that accepts it.
    if (m_quit && filter.Matches(nullptr, WM_QUIT)) {
        out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, GetTickCount()};
        if (remove)
            m_quit = false;
        return true;
    }
    return PeekTimer(out, filter, remove);
}

bool ThreadQueue::HasInput()
{
    std::lock_guard lock(m_lock);
    // No filter applies here, and a timer counts once it is due. Sent messages count too, so that
    // a waiting thread returns to its loop and serves them.
    if (!m_sent.empty() || !m_posted.empty() || m_quit)
        return true;
    auto now = Clock::now();
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.due <= now; });
}

DWORD ThreadQueue::NextTimerDelay()
{
    std::lock_guard lock(m_lock);
    if (m_timers.empty())
        return INFINITE;
    auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; })
                    ->due;
    auto now = Clock::now();
    if (next <= now)
        return 0;
    // Round up so that a wait that ends finds the timer due.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    // With 2.3 ms left the result is 3; cutting it to 2 would end the wait too early. The upper
    // bound keeps a finite delay from being read as INFINITE.
    return static_cast<DWORD>(std::min<long long>(ms, USER_TIMER_MAXIMUM));
}

void ThreadQueue::Close()
{
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard lock(m_lock);
        // Setting the flag and taking the list under one lock leaves no gap: a message sent before
        // is in pending and gets released below, one sent after is refused by PushSent.
        m_closed = true;
        pending.swap(m_sent);
        m_posted.clear();
        m_timers.clear();
        m_wakeHook = nullptr;
    }
    // Runs without m_lock, as Complete takes the sender's lock. Each sender still waiting gets 0.
    for (auto& sent : pending)
        Complete(*sent, 0);
}

namespace {

class QueueRegistry {
public:
    std::shared_ptr<ThreadQueue> Find(DWORD threadId)
    {
        std::lock_guard lock(m_lock);
        auto it = m_queues.find(threadId);
        return it == m_queues.end() ? nullptr : it->second;
    }

    std::shared_ptr<ThreadQueue> FindOrCreate(DWORD threadId)
    {
        std::lock_guard lock(m_lock);
        // A first lookup inserts an empty pointer that is filled under the same lock, so two
        // threads asking for one id get the same queue.
        auto& queue = m_queues[threadId];
        if (!queue)
            queue = std::make_shared<ThreadQueue>(threadId);
        return queue;
    }

    std::shared_ptr<ThreadQueue> Remove(DWORD threadId)
    {
        std::lock_guard lock(m_lock);
        auto it = m_queues.find(threadId);
        if (it == m_queues.end())
            return nullptr;
        // Handing the queue to the caller lets Close run after the registry lock is released, so
        // releasing senders does not hold up lookups by other threads.
        auto queue = std::move(it->second);
        m_queues.erase(it);
        return queue;
    }

private:
    std::mutex m_lock;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> m_queues; // guarded by m_lock
};

QueueRegistry& Registry()
{
    // Created on the first call, so it does not depend on the order in which static objects of
    // different source files are set up.
    static NoDestructor<QueueRegistry> registry;
    return *registry;
}

void OnThreadCreated(DWORD threadId) { Registry().FindOrCreate(threadId); }

void OnThreadExit(DWORD threadId)
{
    // Windows first: a sender released by Close must find them gone.
    ForgetThreadWindows(threadId);
    // Leaving the registry first makes new lookups fail; Close then deals with threads that
    // already hold the queue.
    if (auto queue = Registry().Remove(threadId))
        queue->Close();
}

// Threads started through platform/sync get their queue before they run.
[[maybe_unused]] const bool g_hooksInstalled = [] {
    zem::sync::SetThreadHooks({OnThreadCreated, OnThreadExit});
    return true;
}();

} // namespace

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId) { return Registry().Find(threadId); }

std::shared_ptr<ThreadQueue> CurrentQueue() { return Registry().FindOrCreate(GetCurrentThreadId()); }

} // namespace zem::msg
