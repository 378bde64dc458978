#pragma once
// ApiHotkey: one global key combination, registered for a window under a
// global atom whose number is the hot-key id (platform/ui/HotKey.h).
//
// The modifier bits are the system's: 1 Alt, 2 Control, 4 Shift, 8 Windows
// key. UniqueAtomName names the combination ("WIN+065", "CONTROL+083"),
// UniqueKey the combination on its window ("hwnd:1234VK:65Mod:8"), which is
// how the hot-key module finds the control a WM_HOTKEY is meant for.
//
// GUI thread only. Dropping the object releases its atom and its key.

#include "platform/base/Types.h"

#include <string>

namespace zem::launcher {

class ApiHotkey {
public:
    ApiHotkey() = default;
    ~ApiHotkey();
    ApiHotkey(const ApiHotkey&) = delete;
    ApiHotkey& operator=(const ApiHotkey&) = delete;

    LONG Modifier = 0;
    LONG VKey = 0;
    HWND hwnd = nullptr;
    ATOM hAtom = 0; // 0: none held
    LONG hKey = 0;  // result of the last registration, non-zero when registered

    bool AltKey() const { return (Modifier & 1) != 0; }
    bool ControlKey() const { return (Modifier & 2) != 0; }
    bool ShiftKey() const { return (Modifier & 4) != 0; }
    bool WinKey() const { return (Modifier & 8) != 0; }
    void SetAltKey(bool on) { SetBit(1, on); }
    void SetControlKey(bool on) { SetBit(2, on); }
    void SetShiftKey(bool on) { SetBit(4, on); }
    void SetWinKey(bool on) { SetBit(8, on); }

    std::string UniqueAtomName() const;
    std::string UniqueKey() const;

    // Releases a held atom, takes a new one named UniqueAtomName and
    // registers the key for hwnd under it. False when the registration
    // failed (GetLastError says why; hKey is 0).
    bool Register();
    // Unregisters the key and releases the atom, when one is held.
    void Unregister();
    // Takes the combination from an atom's name.
    void ReadFromAtom(ATOM atom);
    // Same Alt, Control, Shift, Windows key and key code.
    bool MatchedKey(const ApiHotkey& other) const;

private:
    void SetBit(LONG bit, bool on) { Modifier = on ? (Modifier | bit) : (Modifier & ~bit); }
};

// The text of a window handle in the hot-key keys: its number in decimal.
std::string HandleText(HWND hwnd);

} // namespace zem::launcher
