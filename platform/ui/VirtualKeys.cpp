/*
 * Translates key codes and modifier flags between Qt and Windows. Contiguous ranges (digits,
 * letters, function keys, keypad digits) are computed by offset, and the rest is looked up by
 * linear search in small tables of pairs read in both directions, except for the shifted digits.
 * Going to Windows and back may give a different Qt key, because several Qt keys share one virtual
 * key.
 */
#include "platform/ui/VirtualKeys.h"

#include <array>

namespace {

// One Qt key and its virtual key. Where a virtual key occurs twice in a table, the order matters:
// the reverse search takes the first, so Return must stay before Enter, Tab before Backtab and
// Semicolon before Colon.
struct KeyPair {
    int qt;
    UINT vk;
};

// Keys outside the contiguous ranges handled in code.
constexpr std::array kKeys = {
    KeyPair{Qt::Key_Cancel, VK_CANCEL},
    KeyPair{Qt::Key_Backspace, VK_BACK},   KeyPair{Qt::Key_Tab, VK_TAB},
    KeyPair{Qt::Key_Backtab, VK_TAB},      KeyPair{Qt::Key_Clear, VK_CLEAR},
    KeyPair{Qt::Key_Return, VK_RETURN},    KeyPair{Qt::Key_Enter, VK_RETURN},
    KeyPair{Qt::Key_Shift, VK_SHIFT},      KeyPair{Qt::Key_Control, VK_CONTROL},
    KeyPair{Qt::Key_Alt, VK_MENU},         KeyPair{Qt::Key_Pause, VK_PAUSE},
    KeyPair{Qt::Key_CapsLock, VK_CAPITAL}, KeyPair{Qt::Key_Escape, VK_ESCAPE},
    KeyPair{Qt::Key_Space, VK_SPACE},      KeyPair{Qt::Key_PageUp, VK_PRIOR},
    KeyPair{Qt::Key_PageDown, VK_NEXT},    KeyPair{Qt::Key_End, VK_END},
    KeyPair{Qt::Key_Home, VK_HOME},        KeyPair{Qt::Key_Left, VK_LEFT},
    KeyPair{Qt::Key_Up, VK_UP},            KeyPair{Qt::Key_Right, VK_RIGHT},
    KeyPair{Qt::Key_Down, VK_DOWN},        KeyPair{Qt::Key_Print, VK_SNAPSHOT},
    KeyPair{Qt::Key_Insert, VK_INSERT},    KeyPair{Qt::Key_Delete, VK_DELETE},
    KeyPair{Qt::Key_Help, VK_HELP},
    // X11 reports the Windows keys as Super; Key_Meta is what other
    // platforms and some keymaps send for the left one.
    KeyPair{Qt::Key_Super_L, VK_LWIN},     KeyPair{Qt::Key_Super_R, VK_RWIN},
    KeyPair{Qt::Key_Meta, VK_LWIN},        KeyPair{Qt::Key_Menu, VK_APPS},        KeyPair{Qt::Key_NumLock, VK_NUMLOCK},
    KeyPair{Qt::Key_ScrollLock, VK_SCROLL}, KeyPair{Qt::Key_Semicolon, VK_OEM_1},
    KeyPair{Qt::Key_Colon, VK_OEM_1},      KeyPair{Qt::Key_Equal, VK_OEM_PLUS},
    KeyPair{Qt::Key_Plus, VK_OEM_PLUS},    KeyPair{Qt::Key_Comma, VK_OEM_COMMA},
    KeyPair{Qt::Key_Less, VK_OEM_COMMA},   KeyPair{Qt::Key_Minus, VK_OEM_MINUS},
    KeyPair{Qt::Key_Underscore, VK_OEM_MINUS}, KeyPair{Qt::Key_Period, VK_OEM_PERIOD},
    KeyPair{Qt::Key_Greater, VK_OEM_PERIOD}, KeyPair{Qt::Key_Slash, VK_OEM_2},
    KeyPair{Qt::Key_Question, VK_OEM_2},   KeyPair{Qt::Key_QuoteLeft, VK_OEM_3},
    KeyPair{Qt::Key_AsciiTilde, VK_OEM_3}, KeyPair{Qt::Key_BracketLeft, VK_OEM_4},
    KeyPair{Qt::Key_BraceLeft, VK_OEM_4},  KeyPair{Qt::Key_Backslash, VK_OEM_5},
    KeyPair{Qt::Key_Bar, VK_OEM_5},        KeyPair{Qt::Key_BracketRight, VK_OEM_6},
    KeyPair{Qt::Key_BraceRight, VK_OEM_6}, KeyPair{Qt::Key_Apostrophe, VK_OEM_7},
    KeyPair{Qt::Key_QuoteDbl, VK_OEM_7},
};

// Characters typed with Shift on a digit key of the US layout: the key is
// the digit. Only read one way: the Qt key of '1' is Key_1.
constexpr std::array kShiftedDigits = {
    KeyPair{Qt::Key_ParenRight, '0'}, KeyPair{Qt::Key_Exclam, '1'},
    KeyPair{Qt::Key_At, '2'},         KeyPair{Qt::Key_NumberSign, '3'},
    KeyPair{Qt::Key_Dollar, '4'},     KeyPair{Qt::Key_Percent, '5'},
    KeyPair{Qt::Key_AsciiCircum, '6'}, KeyPair{Qt::Key_Ampersand, '7'},
    KeyPair{Qt::Key_Asterisk, '8'},   KeyPair{Qt::Key_ParenLeft, '9'},
};

// Keypad keys whose Qt code is shared with the main keyboard.
constexpr std::array kKeypad = {
    KeyPair{Qt::Key_Asterisk, VK_MULTIPLY}, KeyPair{Qt::Key_Plus, VK_ADD},
    KeyPair{Qt::Key_Minus, VK_SUBTRACT},    KeyPair{Qt::Key_Period, VK_DECIMAL},
    KeyPair{Qt::Key_Comma, VK_SEPARATOR},   KeyPair{Qt::Key_Slash, VK_DIVIDE},
};

}  // namespace

// Tries the special cases first and the general table last; the first match wins.
UINT VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // The keypad has to be tested first, because the key code alone is ambiguous: Key_Asterisk is
    // VK_MULTIPLY on the keypad but '8' on the main keyboard. Keypad keys not matched here, such
    // as Enter or the arrows, fall through to the common rules.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return VK_NUMPAD0 + static_cast<UINT>(qtKey - Qt::Key_0);
        for (const KeyPair& k : kKeypad)
            if (k.qt == qtKey)
                return k.vk;
    }
    // Windows keyboards report Ctrl+Pause as Cancel. This must precede the table search, which
    // would answer VK_PAUSE.
    if (qtKey == Qt::Key_Pause && (modifiers & Qt::ControlModifier))
        return VK_CANCEL;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<UINT>(qtKey);  // same codes as '0'..'9'
    // Qt reports the typed character, Windows the key: Shift+1 arrives as Key_Exclam and has to
    // become '1'.
    for (const KeyPair& k : kShiftedDigits)
        if (k.qt == qtKey)
            return k.vk;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<UINT>(qtKey);  // same codes as 'A'..'Z'
    // Both sides number the function keys without gaps, so F5 is VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    // Zero means that the key has no counterpart.
    return 0;
}

// The reverse direction. A Qt key code can't tell the keypad from the main keyboard, so that part
// is reported through keypad, which may be null.
int QtKeyFromVirtualKey(UINT vk, bool* keypad)
{
    // Cleared up front so that each return below leaves a defined value.
    if (keypad)
        *keypad = false;
    // Upper-case letters only: the code of a lower-case 'a' is that of keypad digit 1.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return static_cast<int>(vk);
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        if (keypad)
            *keypad = true;
        return Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
    }
    // VK_ADD gives Key_Plus with keypad set, while VK_OEM_PLUS falls through to the next table and
    // gives Key_Equal with it clear.
    for (const KeyPair& k : kKeypad)
        if (k.vk == vk) {
            if (keypad)
                *keypad = true;
            return k.qt;
        }
    for (const KeyPair& k : kKeys)  // the first pair of a code is its plain key
        if (k.vk == vk)
            return k.qt;
    return 0;
}

// Only Shift, Control and Alt are carried over. Others, such as Meta or the keypad flag, are
// dropped, so Meta alone gives 0.
BYTE HotkeyModifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    BYTE m = 0;
    if (modifiers & Qt::ShiftModifier)
        m |= HOTKEYF_SHIFT;
    if (modifiers & Qt::ControlModifier)
        m |= HOTKEYF_CONTROL;
    if (modifiers & Qt::AltModifier)
        m |= HOTKEYF_ALT;
    return m;
}

// Inverse of HotkeyModifiersFromQt for the same three flags; other bits of the byte are ignored.
Qt::KeyboardModifiers QtModifiersFromHotkey(BYTE hotkeyModifiers)
{
    Qt::KeyboardModifiers m;
    if (hotkeyModifiers & HOTKEYF_SHIFT)
        m |= Qt::ShiftModifier;
    if (hotkeyModifiers & HOTKEYF_CONTROL)
        m |= Qt::ControlModifier;
    if (hotkeyModifiers & HOTKEYF_ALT)
        m |= Qt::AltModifier;
    return m;
}
