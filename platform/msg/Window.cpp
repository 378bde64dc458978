/*
 * Keeps the table of message-only windows and the calls that create, look up and destroy them. A
 * window is a record tying a handle to its owner thread and to a procedure or handler object; its
 * messages and timers live in the owner's ThreadQueue. Records are shared pointers, so one in use
 * outlives its removal from the table. Creation and destruction run on the owner's thread and call
 * the window directly, while lookups may come from other threads under the table's lock.
 */
#include "platform/msg/Window.h"

#include "platform/base/Errors.h"
#include "platform/base/NoDestructor.h"
#include "platform/msg/ThreadQueue.h"
#include "platform/sync/Thread.h"

#include <unistd.h>

#include <unordered_map>

namespace zem::msg {
namespace {

// Window handles stay below 2^31 (as on Windows, where they may be passed
// through 32-bit fields) and are never handed out twice.
constexpr std::uintptr_t kFirstWindow = 0x10000;
// Handles run 0x10000, 0x10002, 0x10004 and so on. Because none is reused, a message left over for
// a destroyed window cannot reach a newer one.
constexpr std::uintptr_t kWindowStep = 2;

class WindowTable {
public:
    std::shared_ptr<WindowRecord> Add(DWORD owner, WNDPROC proc, IMessageHandler* handler, LONG_PTR userData)
    {
        std::lock_guard lock(m_lock);
        HWND hwnd = reinterpret_cast<HWND>(m_next);
        m_next += kWindowStep;
        auto window = std::make_shared<WindowRecord>(hwnd, owner, proc, handler);
        // Stored before the record enters the table, so the procedure already finds its user data
        // during WM_CREATE.
        window->userData = userData;
        m_windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), window);
        return window;
    }

    std::shared_ptr<WindowRecord> Find(HWND hwnd)
    {
        std::lock_guard lock(m_lock);
        auto it = m_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
        return it == m_windows.end() ? nullptr : it->second;
    }

    void Remove(HWND hwnd)
    {
        std::lock_guard lock(m_lock);
        m_windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
    }

    void RemoveOwnedBy(DWORD owner)
    {
        std::lock_guard lock(m_lock);
        // Just drops the table's references. No WM_DESTROY is sent, as the thread that would have
        // to run the procedure has ended.
        std::erase_if(m_windows, [&](const auto& entry) { return entry.second->owner == owner; });
    }

private:
    std::mutex m_lock;
    std::uintptr_t m_next = kFirstWindow;                                       // guarded by m_lock
    std::unordered_map<std::uintptr_t, std::shared_ptr<WindowRecord>> m_windows; // guarded by m_lock
};

WindowTable& Table()
{
    static NoDestructor<WindowTable> table;
    return *table;
}

HWND Create(WNDPROC proc, IMessageHandler* handler, LONG_PTR userData)
{
    if (!proc && !handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The queue must exist before anyone can post to the new window.
    CurrentQueue();
    auto window = Table().Add(GetCurrentThreadId(), proc, handler, userData);
    // The window is already in the table, so its procedure can use the handle during WM_CREATE,
    // for instance to set a timer. An answer of -1 refuses creation: the record is taken out again
    // without WM_DESTROY, and the caller gets null.
    if (CallWindow(*window, WM_CREATE, 0, 0) == -1) {
        Table().Remove(window->hwnd);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    return window->hwnd;
}

} // namespace

std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd) { return hwnd ? Table().Find(hwnd) : nullptr; }

LRESULT CallWindow(const WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handler object takes precedence. Create refuses a window with neither, so proc is set
    // whenever handler is null.
    if (window.handler)
        return window.handler->OnWindowMessage(window.hwnd, message, wParam, lParam);
    return window.proc(window.hwnd, message, wParam, lParam);
}

void ForgetThreadWindows(DWORD threadId) { Table().RemoveOwnedBy(threadId); }

} // namespace zem::msg

using namespace zem::msg;

HWND CreateMessageWindow(WNDPROC proc, LONG_PTR userData) { return Create(proc, nullptr, userData); }

HWND CreateMessageWindow(IMessageHandler* handler) { return Create(nullptr, handler, 0); }

BOOL DestroyWindow(HWND hwnd)
{
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // WM_DESTROY has to run on the owner's thread, so another thread is refused. It can send
    // WM_CLOSE instead, which DefWindowProc turns into this call on the owner's side.
    if (window->owner != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A second DestroyWindow from inside WM_DESTROY finds the window marked.
    if (window->destroying.exchange(true))
        return TRUE;
    // Timers belong to the queue, not the record; left there, they would keep coming due for a
    // handle that no longer exists.
    if (auto queue = FindQueue(window->owner))
        queue->KillTimers(hwnd);
    // Both messages go out while the window is still in the table, so the procedure can read its
    // user data through the handle and IsWindow stays true until they return.
    CallWindow(*window, WM_DESTROY, 0, 0);
    CallWindow(*window, WM_NCDESTROY, 0, 0);
    // From here posts fail; messages already queued are dropped at dispatch.
    Table().Remove(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return window->owner;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    // Answering 0 to everything else also lets WM_CREATE succeed for a procedure that passes it on
    // here.
    if (message == WM_CLOSE)
        DestroyWindow(hwnd);
    return 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A stored 0 looks the same as a failure; a failure sets the last error, while success leaves
    // it as it was.
    return window->userData.load();
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Swaps in one atomic step and returns the previous value, so two threads setting it at once
    // cannot both get the same old value back from a single store.
    return window->userData.exchange(value);
}
