#pragma once
// The hot-key module: launcher forms receive window messages through a
// message-only window (CFormWindow) whose procedure can be replaced. The
// module subclasses a form's window so that its WM_HOTKEY messages reach the
// VBHotKey control registered under the key's UniqueKey, and passes every
// message on to the procedure it replaced.
//
// Module state (created on first use, dropped when empty): the subclassed
// windows, keyed "hwnd:" & handle, each with the procedure it had before;
// the hot-key controls, keyed by their UniqueKey.
//
// GUI thread only.

#include "platform/base/Types.h"
#include "platform/msg/Message.h"

#include <string>

namespace zem::launcher {

class VBHotKey;

// A form's message window. Its procedure starts as DefWindowProc's
// handling and is replaced by SetFormWindowProc.
class CFormWindow {
public:
    CFormWindow();
    ~CFormWindow();
    CFormWindow(const CFormWindow&) = delete;
    CFormWindow& operator=(const CFormWindow&) = delete;
    HWND Handle() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// The procedure a form window runs now; null for a window that is not one.
WNDPROC GetFormWindowProc(HWND hwnd);
// Installs a procedure; returns the previous one, null (and nothing
// changes) for a window that is not a form window.
WNDPROC SetFormWindowProc(HWND hwnd, WNDPROC proc);

// The procedure installed on subclassed windows.
LRESULT HotkeyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Subclasses the window (nothing when its procedure is the hot-key one
// already).
void SubclassWindow(HWND hwnd);
// Puts back the window's previous procedure, forgets the window and every
// control whose UniqueKey names it. Errors are ignored.
void UnsubclassWindow(HWND hwnd);
// Lists a control under its UniqueKey (a later control of the same key
// replaces it). The control must be removed before it is destroyed.
void AddHotkeyControl(VBHotKey* control);
void RemoveHotkeyControl(VBHotKey* control);
// How many windows and controls the module holds (0 and 0 once empty).
size_t SubclassedWindowCount();
size_t HotkeyControlCount();

// The system's text for the calling thread's last error, trimmed.
std::string ApiErrorText();

} // namespace zem::launcher
