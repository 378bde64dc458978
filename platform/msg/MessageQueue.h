#pragma once
// Per-thread message queues with Win32 semantics.
//
// Every thread started by CreateThread (platform/sync) has its queue from the
// moment CreateThread returns, so PostThreadMessage to a new thread id never
// races its start. Other threads get theirs on their first call here. A queue
// goes away when its thread ends; posts to it then fail.
//
// Order of delivery on one thread: messages sent from other threads are handled
// first (inside GetMessage/PeekMessage, never returned); then posted messages
// in FIFO order; then WM_QUIT from PostQuitMessage; then WM_TIMER, only when
// no posted message waits. A timer that expired any number of times while the
// thread was busy gives one WM_TIMER and is then due a full period later.
//
// PostMessage, PostThreadMessage, SendMessage, SetTimer and KillTimer may be
// called from any thread; GetMessage, PeekMessage, DispatchMessage and
// PostQuitMessage act on the calling thread's queue.

#include "platform/base/Types.h"
#include "platform/msg/Message.h"

#include <functional>

// Posted messages one queue may hold, as Windows' default quota; a post beyond
// it fails with ERROR_NOT_ENOUGH_QUOTA.
inline constexpr size_t kPostedMessageLimit = 10000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_ALLEVENTS = 0x04BF;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;

// The smallest and largest timer periods; others are clamped, as on Windows.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// hwnd null posts to the calling thread's queue. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a window that does not exist (any more).
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(hwnd, message, wParam, lParam);
}
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostThreadMessage(threadId, message, wParam, lParam);
}
// On the owner's thread: a direct call of the procedure. From another thread:
// waits until the owner has handled it, and meanwhile handles messages sent to
// the calling thread, so two threads sending to each other do not deadlock.
// 0 when the window is gone or its thread ends first.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(hwnd, message, wParam, lParam);
}

// Filters: hwnd null takes any message of the thread, (HWND)-1 only thread
// messages, else that window's; min = max = 0 takes every number.
// GetMessage returns 0 for WM_QUIT, -1 for a filter window that is not the
// caller's, else nonzero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Calls the procedure of msg->hwnd (or the timer callback of a WM_TIMER) and
// returns its result; 0 for thread messages and windows that are gone.
LRESULT DispatchMessage(const MSG* msg);
// Keyboard translation has no place on message-only windows.
inline BOOL TranslateMessage(const MSG*) { return FALSE; }
inline BOOL GetMessageA(MSG* m, HWND h, UINT a, UINT b) { return GetMessage(m, h, a, b); }
inline BOOL PeekMessageA(MSG* m, HWND h, UINT a, UINT b, UINT r) { return PeekMessage(m, h, a, b, r); }
inline LRESULT DispatchMessageA(const MSG* m) { return DispatchMessage(m); }

// WM_QUIT with the exit code in wParam, delivered once the posted messages
// before it are gone.
void PostQuitMessage(int exitCode);

// Starts or restarts (same window and id: new period, counted from now) a
// periodic timer of the window. Returns the id (1 for id 0), or 0 with
// ERROR_INVALID_WINDOW_HANDLE. With a callback, DispatchMessage of the WM_TIMER
// calls it instead of the window procedure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Waits for one of the handles or for input in the calling thread's queue
// (WAIT_OBJECT_0 + count). Input is anything GetMessage would take now: a
// sent or posted message, WM_QUIT, or a due timer; wakeMask is not looked at.
// Objects win over input when both are there. waitAll is not supported.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

namespace zem::msg {

// For an outside event loop (Qt's, on the GUI thread) that drains the calling
// thread's queue instead of a GetMessage loop. The hook is called on whatever
// thread adds input to this queue (a post, a send, a new timer), with the
// queue's lock held: it must only schedule a drain, never drain itself.
// Passing an empty function removes it.
void SetQueueWakeHook(std::function<void()> hook);
// Milliseconds until the calling thread's earliest timer is due: 0 when one is
// due, INFINITE when it has none.
DWORD NextTimerDelay();

} // namespace zem::msg
