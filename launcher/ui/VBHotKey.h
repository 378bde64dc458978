#pragma once
// VBHotKey: a control without a face that holds one global key for the form
// window it sits on, raising HotkeyPressed when the key is pressed.
//
// Settings (saved with the form, defaults in brackets): AltKey [false],
// ShiftKey [false], CtrlKey [false], VKey [65], WinKey [true], so a new
// control holds Win+A. They can be changed only while the form is being
// designed; at run time a setter raises 393. Loading at run time registers
// the key on the container window, subclasses that window (HotkeySubclass.h)
// and lists the control; a key that cannot be registered raises ErrorOccured
// with the system's text and the source "ApiHotkey:Register", and the
// control stays listed. StopHotkey, or the end of the control, gives
// everything back.
//
// GUI thread only.

#include "launcher/registry/PropertyBag.h"
#include "launcher/ui/ApiHotkey.h"

#include <QObject>
#include <QString>

#include <memory>

namespace zem::launcher {

class VBHotKey : public QObject {
    Q_OBJECT
public:
    // A new control, with the design-time defaults.
    explicit VBHotKey(QObject* parent = nullptr);
    ~VBHotKey() override;

    bool AltKey() const { return m_alt; }
    bool ShiftKey() const { return m_shift; }
    bool CtrlKey() const { return m_ctrl; }
    LONG VKey() const { return m_vkey; }
    bool WinKey() const { return m_win; }
    // At run time these raise RaisedError 393.
    void SetAltKey(bool on);
    void SetShiftKey(bool on);
    void SetCtrlKey(bool on);
    void SetVKey(LONG vkey);
    void SetWinKey(bool on);
    // Whether a setter changed a property since the last load or save.
    bool PropertyChanged() const { return m_changed; }

    ATOM hAtom() const { return m_hotkey ? m_hotkey->hAtom : 0; }
    LONG hKey() const { return m_hotkey ? m_hotkey->hKey : 0; }
    std::string UniqueKey() const { return m_hotkey ? m_hotkey->UniqueKey() : std::string(); }
    HWND Container() const { return m_container; }

    // Loads the settings. At run time (userMode) on a container window, the
    // key is registered as above; in the designer nothing else happens.
    void ReadProperties(const PropertyBag& bag, HWND container, bool userMode = true);
    // Writes the settings that differ from their defaults.
    void WriteProperties(PropertyBag& bag);

    // Gives the window, the key and the atom back.
    void StopHotkey();
    // A WM_HOTKEY for this control's key: raises HotkeyPressed when the key
    // matches its own.
    void CheckKey(LONG vkey, LONG modifiers);

signals:
    void HotkeyPressed();
    void ErrorOccured(const QString& description, const QString& source);

private:
    void DesignTimeOnly();

    bool m_alt = false;
    bool m_shift = false;
    bool m_ctrl = false;
    LONG m_vkey = 65;
    bool m_win = true;
    bool m_userMode = false;
    bool m_changed = false;
    HWND m_container = nullptr;
    std::unique_ptr<ApiHotkey> m_hotkey;
};

} // namespace zem::launcher
