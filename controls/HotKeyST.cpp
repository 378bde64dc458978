/*
 * Turns key events into a stored pair, virtual key and modifiers, and shows that pair as text. A
 * press overwrites both halves, while a release changes only the modifiers and only when no key is
 * captured, so letting go of Ctrl after Ctrl and Left keeps the combination. Both handlers and
 * SetHotKey finish in ShowName, which rebuilds the text from the pair, and neither handler calls
 * QLineEdit's own, so typing edits nothing.
 */
#include "controls/HotKeyST.h"

#include "controls/ResourceText.h"
#include "platform/ui/KeyNames.h"
#include "platform/ui/QtText.h"
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>

#include <array>

namespace {

struct NavigationText {
    UINT vk;
    UINT textId;
};

// Names of the navigation keys, translated with the program's texts.
constexpr std::array kNavigationTexts = {
    NavigationText{VK_LEFT, 293},  NavigationText{VK_RIGHT, 294}, NavigationText{VK_UP, 295},
    NavigationText{VK_DOWN, 296},  NavigationText{VK_HOME, 297},  NavigationText{VK_END, 298},
    NavigationText{VK_INSERT, 299}, NavigationText{VK_DELETE, 300},
};
constexpr UINT IDS_HOTKEY_ALT = 301;
constexpr UINT IDS_HOTKEY_SHIFT = 302;
constexpr UINT IDS_HOTKEY_CTRL = 303;

// Alt needs no branch, since both key handlers return before calling this while it is held.
WORD CapturedModifiers(Qt::KeyboardModifiers held)
{
    WORD m = 0;
    if (held & Qt::ShiftModifier)
        m |= HOTKEYF_SHIFT;
    if (held & Qt::ControlModifier)
        m |= HOTKEYF_CONTROL;
    return m;
}

}  // namespace

std::string FormatHotKeyName(WORD virtualKey, WORD modifiers)
{
    std::string name = GetVirtualKeyName(virtualKey);
    // A match replaces the whole name, so this has to come before the prefixes are added.
    for (const NavigationText& nav : kNavigationTexts)
        if (nav.vk == virtualKey)
            name = LoadResourceText(nav.textId);
    // Each prefix goes in front of the last, so the tests run backwards: Alt, Shift, then Ctrl,
    // which ends up leftmost.
    if (modifiers & HOTKEYF_ALT)
        name = LoadResourceText(IDS_HOTKEY_ALT) + name;
    if (modifiers & HOTKEYF_SHIFT)
        name = LoadResourceText(IDS_HOTKEY_SHIFT) + name;
    if (modifiers & HOTKEYF_CONTROL)
        name = LoadResourceText(IDS_HOTKEY_CTRL) + name;
    return name;
}

CHotKeyST::CHotKeyST(QWidget* parent) : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);  // no pasting text into it
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CHotKeyST::SetHotKey(WORD virtualKey, WORD modifiers)
{
    m_virtualKey = virtualKey;
    m_modifiers = modifiers;
    ShowName();
}

void CHotKeyST::GetHotKey(WORD* virtualKey, WORD* modifiers) const
{
    if (virtualKey)
        *virtualKey = m_virtualKey;
    if (modifiers)
        *modifiers = m_modifiers;
}

void CHotKeyST::ShowName()
{
    setText(AnsiToQString(FormatHotKeyName(m_virtualKey, m_modifiers)));
}

void CHotKeyST::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt || (event->modifiers() & Qt::AltModifier)) {
        event->ignore();  // the dialog's, as system keys are
        return;
    }
    const UINT vk = VirtualKeyFromQt(event->key(), event->modifiers());
    // Zero marks Shift or Ctrl pressed alone and lets keyReleaseEvent follow the held modifiers;
    // the next key pressed overwrites it.
    m_virtualKey = (vk == VK_SHIFT || vk == VK_CONTROL) ? 0 : static_cast<WORD>(vk);
    m_modifiers = CapturedModifiers(event->modifiers());
    ShowName();
    event->accept();  // never reaches the text
}

void CHotKeyST::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt || (event->modifiers() & Qt::AltModifier)) {
        event->ignore();
        return;
    }
    // With no key captured the prefixes follow what is still held.
    if (m_virtualKey == 0)
        m_modifiers = CapturedModifiers(event->modifiers());
    ShowName();
    event->accept();
}
