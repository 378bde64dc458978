/*
 * Routes WM_HOTKEY from a form's message window to the control listed for that key. Every form
 * window is created with FormTrampoline, which looks up the current procedure in FormProcs on each
 * message, so replacing a procedure means changing a map entry. SubclassWindow puts
 * HotkeyWindowProc there and remembers the one before it; HotkeyWindowProc finds the control by a
 * key text built from the message, then calls the remembered procedure. UnsubclassWindow and
 * RemoveHotkeyControl undo this and free the shared state once nothing is listed.
 */
#include "launcher/ui/HotkeySubclass.h"

#include "launcher/ui/ApiHotkey.h"
#include "launcher/ui/VBHotKey.h"

#include "platform/base/Errors.h"
#include "platform/msg/Window.h"
#include "platform/sys/ErrorText.h"

#include <map>
#include <memory>

namespace zem::launcher {

namespace {

// The procedures of the form windows, by handle.
std::map<HWND, WNDPROC>& FormProcs()
{
    static std::map<HWND, WNDPROC> procs;
    return procs;
}

LRESULT FormDefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT FormTrampoline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Looked up afresh for each message, so a replaced procedure takes effect from the next
    // message on. A window without an entry gets the default handling.
    const auto it = FormProcs().find(hwnd);
    const WNDPROC proc = it != FormProcs().end() ? it->second : &FormDefaultProc;
    return proc(hwnd, message, wParam, lParam);
}

struct WindowRecord {
    HWND hwnd = nullptr;
    WNDPROC OldWndProc = nullptr;
    WNDPROC installed = nullptr;
};

// Null until first use and again once both collections are empty.
struct Module {
    std::map<std::string, WindowRecord> windows;
    // The controls are not owned: erasing an entry leaves the control itself alive.
    std::map<std::string, VBHotKey*> controls;
};
std::unique_ptr<Module>& TheModule()
{
    static std::unique_ptr<Module> module;
    return module;
}

Module& Use()
{
    if (!TheModule())
        TheModule() = std::make_unique<Module>();
    return *TheModule();
}

void DropWhenEmpty()
{
    // A reference into the module is dangling after this call, so callers make it their last step.
    if (TheModule() && TheModule()->windows.empty() && TheModule()->controls.empty())
        TheModule().reset();
}

std::string WindowKey(HWND hwnd) { return "hwnd:" + HandleText(hwnd); }

} // namespace

CFormWindow::CFormWindow() : m_hwnd(CreateMessageWindow(&FormTrampoline)) {}

CFormWindow::~CFormWindow()
{
    if (!m_hwnd)
        return;
    // Destroyed before its entry is erased, so a message arriving during the destruction still
    // finds the window's procedure.
    DestroyWindow(m_hwnd);
    FormProcs().erase(m_hwnd);
}

WNDPROC GetFormWindowProc(HWND hwnd)
{
    // A thread id of 0 means that the handle names no living window.
    if (!hwnd || GetWindowThreadProcessId(hwnd, nullptr) == 0)
        return nullptr;
    const auto it = FormProcs().find(hwnd);
    return it != FormProcs().end() ? it->second : &FormDefaultProc;
}

WNDPROC SetFormWindowProc(HWND hwnd, WNDPROC proc)
{
    const WNDPROC previous = GetFormWindowProc(hwnd);
    if (!previous || !proc)
        return nullptr;
    // The entry is created on the first replacement; until then the window runs FormDefaultProc
    // without one.
    FormProcs()[hwnd] = proc;
    return previous;
}

LRESULT HotkeyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Copied out before the control is called: CheckKey may lead to an unsubclassing that erases
    // the record or drops the whole module, and the message must still reach the old procedure.
    WNDPROC old = nullptr;
    if (TheModule()) {
        const auto rec = TheModule()->windows.find(WindowKey(hwnd));
        if (rec != TheModule()->windows.end())
            old = rec->second.OldWndProc;
        if (message == WM_HOTKEY) {
            // Both words as the signed 16-bit numbers they were stored as.
            const auto modifiers = static_cast<int16_t>(lParam & 0xFFFF);
            const auto key = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
            // Must give the same text as ApiHotkey::UniqueKey. On window 1234, an lParam of
            // 0x00410008 has key 65 and modifiers 8, which makes "hwnd:1234VK:65Mod:8".
            const auto control = TheModule()->controls.find(WindowKey(hwnd) + "VK:" + std::to_string(key) +
                                                            "Mod:" + std::to_string(modifiers));
            if (control != TheModule()->controls.end())
                control->second->CheckKey(key, modifiers);
        }
    }
    // Every message goes on, WM_HOTKEY included.
    if (old)
        return old(hwnd, message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void SubclassWindow(HWND hwnd)
{
    // A second subclassing would record HotkeyWindowProc as its own predecessor, and each message
    // would then call itself without end.
    if (GetFormWindowProc(hwnd) == &HotkeyWindowProc)
        return;
    WindowRecord record;
    record.hwnd = hwnd;
    record.OldWndProc = GetFormWindowProc(hwnd);
    if (record.OldWndProc && SetFormWindowProc(hwnd, &HotkeyWindowProc))
        record.installed = &HotkeyWindowProc;
    // Recorded even when no procedure could be installed; OldWndProc is then null and
    // UnsubclassWindow has nothing to put back.
    Use().windows[WindowKey(hwnd)] = record;
}

void UnsubclassWindow(HWND hwnd)
{
    if (!TheModule())
        return;
    Module& m = *TheModule();
    const std::string key = WindowKey(hwnd);
    if (const auto rec = m.windows.find(key); rec != m.windows.end()) {
        if (rec->second.OldWndProc)
            SetFormWindowProc(hwnd, rec->second.OldWndProc);
        m.windows.erase(rec);
    }
    // "hwnd:12" must not take the controls of "hwnd:123": the handle text is
    // followed by "VK:" in every key.
    for (auto it = m.controls.begin(); it != m.controls.end();)
        it = it->first.find(key + "VK:") != std::string::npos ? m.controls.erase(it) : std::next(it);
    DropWhenEmpty();
}

void AddHotkeyControl(VBHotKey* control) { Use().controls[control->UniqueKey()] = control; }

void RemoveHotkeyControl(VBHotKey* control)
{
    if (!TheModule())
        return;
    auto& controls = TheModule()->controls;
    // Searched by pointer, not by key, because the control's key text changes with its window, key
    // code or modifiers and may no longer be the one it was listed under.
    for (auto it = controls.begin(); it != controls.end();)
        it = it->second == control ? controls.erase(it) : std::next(it);
    DropWhenEmpty();
}

size_t SubclassedWindowCount() { return TheModule() ? TheModule()->windows.size() : 0; }
size_t HotkeyControlCount() { return TheModule() ? TheModule()->controls.size() : 0; }

std::string ApiErrorText()
{
    // The last error is read before anything else here, as later calls could overwrite it.
    std::string text = SystemErrorText(GetLastError());
    const auto isSpace = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    return text.substr(start);
}

} // namespace zem::launcher
