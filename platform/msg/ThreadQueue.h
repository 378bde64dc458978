#pragma once
// Internals of platform/msg: the queue of one thread and the window table.
// Not for use outside this folder.

#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zem::msg {

class ThreadQueue;

// A message sent from another thread, waiting for the receiving thread.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<ThreadQueue> sender;
    LRESULT result = 0; // guarded by sender's lock
    bool done = false;  // guarded by sender's lock
};

struct MessageFilter {
    HWND hwnd = nullptr;
    UINT min = 0;
    UINT max = 0;
    bool Matches(HWND h, UINT message) const;
};

class ThreadQueue {
public:
    explicit ThreadQueue(DWORD threadId);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    DWORD ThreadId() const { return m_threadId; }
    HANDLE WakeEvent() const { return m_wake; }

    // Any thread. Return 0 or the Win32 error number.
    DWORD Post(const MSG& msg);
    DWORD PushSent(std::shared_ptr<SentMessage> sent);
    void SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void KillTimers(HWND hwnd);
    TIMERPROC TimerCallback(HWND hwnd, UINT_PTR id);
    void SetWakeHook(std::function<void()> hook);
    // Hands the result to the sending thread and wakes it (receiver's thread).
    static void Complete(SentMessage& sent, LRESULT result);
    bool IsDone(const SentMessage& sent, LRESULT* result);

    // Owner thread only.
    void PostQuit(int exitCode);
    void HandleSentMessages();
    bool Peek(MSG& out, const MessageFilter& filter, bool remove);
    bool HasInput();
    DWORD NextTimerDelay();

    // The thread has ended: refuse further input and release every sender.
    void Close();

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        UINT period;
        TIMERPROC callback;
        Clock::time_point due;
    };

    void WakeLocked(); // m_lock held
    bool PeekPosted(MSG& out, const MessageFilter& filter, bool remove); // m_lock held
    bool PeekTimer(MSG& out, const MessageFilter& filter, bool remove);  // m_lock held

    const DWORD m_threadId;
    const HANDLE m_wake; // auto-reset event, set on every new input

    std::mutex m_lock;
    std::deque<MSG> m_posted;                       // guarded by m_lock
    std::deque<std::shared_ptr<SentMessage>> m_sent; // guarded by m_lock
    std::vector<Timer> m_timers;                    // guarded by m_lock
    bool m_quit = false;                            // guarded by m_lock
    int m_quitCode = 0;                             // guarded by m_lock
    bool m_closed = false;                          // guarded by m_lock
    std::function<void()> m_wakeHook;               // guarded by m_lock
};

// The queue of a thread, or null when it has none (ended, or never had one).
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);
// The calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();

// Window table (Window.cpp).
struct WindowRecord {
    WindowRecord(HWND h, DWORD o, WNDPROC p, IMessageHandler* m) : hwnd(h), owner(o), proc(p), handler(m) {}
    const HWND hwnd;
    const DWORD owner;
    const WNDPROC proc;
    IMessageHandler* const handler;
    std::atomic<LONG_PTR> userData{0};
    std::atomic<bool> destroying{false};
};
std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd);
LRESULT CallWindow(const WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops the windows of a thread that has ended, without calling them.
void ForgetThreadWindows(DWORD threadId);

} // namespace zem::msg
