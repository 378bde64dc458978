#pragma once
// Global hot keys (RegisterHotKey, UnregisterHotKey, WM_HOTKEY) and the atom
// table whose numbers serve as hot-key ids.
//
// A registered key is taken from every other program for as long as it is
// held. A press posts WM_HOTKEY to the registering window (a window of
// platform/msg) with wParam = id and lParam = MAKELPARAM(modifiers, virtual
// key), the modifiers being the MOD_* bits it was registered with.
//
// The keys themselves are held by a back end: on X11 a passive grab of the
// key on the root window (CX11HotKeyBackend), in tests a fake
// (CFakeHotKeyBackend). The front keeps the registrations of the process.
//
// Errors (GetLastError):
//   ERROR_HOTKEY_ALREADY_REGISTERED (1409)  another program holds the key, or
//       this process has registered the key or the (window, id) pair already;
//   ERROR_HOTKEY_NOT_REGISTERED (1419)      UnregisterHotKey of an unknown pair;
//   ERROR_INVALID_WINDOW_HANDLE (1400)      the window does not exist;
//   ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION (1459)  no X display;
//   ERROR_INVALID_PARAMETER                 a key the keyboard does not have,
//       or modifier bits other than MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN.
//
// GUI thread only: presses are read from the back end on the GUI thread's
// event loop.

#include "platform/base/Types.h"
#include "platform/msg/Message.h"

#include <functional>
#include <memory>
#include <string>

// WM_HOTKEY (0x0312) is in platform/msg/Message.h.
inline constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
inline constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED = 1419;
inline constexpr DWORD ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION = 1459;

// What holds keys for the process. Modifiers are MOD_ALT, MOD_CONTROL,
// MOD_SHIFT and MOD_WIN only.
class IHotKeyBackend {
public:
    using PressHandler = std::function<void(UINT modifiers, UINT virtualKey)>;
    virtual ~IHotKeyBackend() = default;
    // Takes the key from the other programs: 0 or a Windows error number.
    virtual DWORD Grab(UINT modifiers, UINT virtualKey) = 0;
    virtual void Ungrab(UINT modifiers, UINT virtualKey) = 0;
    // Called on the GUI thread for each press of a grabbed key.
    virtual void SetPressHandler(PressHandler handler) = 0;
};

// Replaces the process's back end (tests); null puts back the X11 one.
// Registrations made through the old back end are dropped without being
// released: change it only while nothing is registered.
void SetHotKeyBackend(std::shared_ptr<IHotKeyBackend> backend);

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND hwnd, int id);

// Atoms: names of 1 to 255 characters, compared without regard to case,
// numbered 0xC000 and up, counted (each add needs a delete). The table is
// the process's own (the numbers only serve as ids within it).
ATOM GlobalAddAtomA(const char* name);
ATOM GlobalFindAtomA(const char* name);
// 0 when the atom was released; the atom itself when it names nothing
// (ERROR_INVALID_HANDLE).
ATOM GlobalDeleteAtom(ATOM atom);
// Copies the name (cut to size - 1 characters and zero-ended); returns its
// length, 0 for an unknown atom (ERROR_INVALID_HANDLE).
UINT GlobalGetAtomNameA(ATOM atom, char* buffer, int size);

// The keys of the X display named by $DISPLAY, through a connection of its
// own (whatever platform Qt runs on): each key is grabbed on the root window
// once per combination of Caps Lock and Num Lock, so that it works whatever
// their state. The connection is made on the first Grab; without a display
// Grab fails with ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION.
class CX11HotKeyBackend final : public IHotKeyBackend {
public:
    CX11HotKeyBackend();
    ~CX11HotKeyBackend() override;
    CX11HotKeyBackend(const CX11HotKeyBackend&) = delete;
    CX11HotKeyBackend& operator=(const CX11HotKeyBackend&) = delete;

    DWORD Grab(UINT modifiers, UINT virtualKey) override;
    void Ungrab(UINT modifiers, UINT virtualKey) override;
    void SetPressHandler(PressHandler handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The X11 keysym of a virtual key (letters give the lower-case keysym), 0
// when there is none.
UINT KeysymFromVirtualKey(UINT virtualKey);
