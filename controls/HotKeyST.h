#pragma once
// CHotKeyST: the key-capture field of the dome keyboard bindings. Instead of
// taking text it records the last key pressed in it with the Shift and Ctrl
// state of that moment, and shows the combination's name ("Ctrl + Shift +
// Left"). Shift or Ctrl pressed alone captures no key: the field then shows
// only the prefixes of what is held, and clears when they are released.
// Alt is never captured (Alt combinations stay the dialog's shortcuts), but
// a combination set with SetHotKey may carry it.
//
// The modifier state is the one the key event reports, which is the
// keyboard's state as of that key.
//
// FormatHotKeyName builds the shown name, also for the list of bindings.
//
// GUI thread only.

#include "platform/base/Types.h"

#include <QLineEdit>

#include <string>

class CHotKeyST : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyST(QWidget* parent = nullptr);

    // Stores both and shows their name.
    void SetHotKey(WORD virtualKey, WORD modifiers);
    void GetHotKey(WORD* virtualKey, WORD* modifiers) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void ShowName();

    WORD m_modifiers = 0;  // HOTKEYF_SHIFT | HOTKEYF_CONTROL as captured
    WORD m_virtualKey = 0; // 0 = none
};

// The key's name (a user text for the arrows, Home, End, Insert and Delete)
// after the prefixes "Ctrl + ", "Shift + " and "Alt + " of the modifiers
// (HOTKEYF_CONTROL, HOTKEYF_SHIFT, HOTKEYF_ALT), in that order.
std::string FormatHotKeyName(WORD virtualKey, WORD modifiers);
