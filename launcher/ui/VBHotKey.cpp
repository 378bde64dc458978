/*
 * Keeps the settings of one global key and, when they are loaded at run time with a window, turns
 * them into a registered ApiHotkey, a subclassed window and an entry in the list of hotkey
 * controls. Key presses come back through CheckKey, which compares them with the held key before
 * raising the signal. StopHotkey takes all three apart, and also runs before a new registration
 * and in the destructor.
 */
#include "launcher/ui/VBHotKey.h"

#include "launcher/registry/Variant.h"
#include "launcher/ui/HotkeySubclass.h"

#include "platform/base/CodePage.h"

namespace zem::launcher {

namespace {

constexpr LONG kDefaultVKey = 65;

bool ReadBool(const PropertyBag& bag, const char16_t* name, bool defaultValue)
{
    const std::u16string text = bag.ReadProperty(name, defaultValue ? u"True" : u"False");
    return text == u"True" || text == u"-1" || text == u"1";
}

LONG ReadLong(const PropertyBag& bag, const char16_t* name, LONG defaultValue)
{
    const std::string text = WideToAnsi(bag.ReadProperty(name));
    if (text.empty())
        return defaultValue;
    // Text that is no number or does not fit a long gives the default, like a missing entry.
    try {
        return static_cast<LONG>(std::stol(text));
    } catch (const std::exception&) {
        return defaultValue;
    }
}

void WriteBool(PropertyBag& bag, const char16_t* name, bool value, bool defaultValue)
{
    if (value != defaultValue)
        bag.WriteProperty(name, value ? u"True" : u"False");
}

} // namespace

VBHotKey::VBHotKey(QObject* parent) : QObject(parent) {}

VBHotKey::~VBHotKey() { StopHotkey(); }

void VBHotKey::DesignTimeOnly()
{
    // The throw comes before m_changed is set, and the setters call this ahead of their
    // assignment, so a refused change alters nothing.
    if (m_userMode)
        throw RaisedError(393, u"VBHotKey", u"Set not supported at run time");
    m_changed = true;
}

void VBHotKey::SetAltKey(bool on) { DesignTimeOnly(), m_alt = on; }
void VBHotKey::SetShiftKey(bool on) { DesignTimeOnly(), m_shift = on; }
void VBHotKey::SetCtrlKey(bool on) { DesignTimeOnly(), m_ctrl = on; }
void VBHotKey::SetVKey(LONG vkey) { DesignTimeOnly(), m_vkey = vkey; }
void VBHotKey::SetWinKey(bool on) { DesignTimeOnly(), m_win = on; }

void VBHotKey::ReadProperties(const PropertyBag& bag, HWND container, bool userMode)
{
    m_alt = ReadBool(bag, u"AltKey", false);
    m_shift = ReadBool(bag, u"ShiftKey", false);
    m_ctrl = ReadBool(bag, u"CtrlKey", false);
    m_vkey = ReadLong(bag, u"VKey", kDefaultVKey);
    m_win = ReadBool(bag, u"WinKey", true);
    m_changed = false;
    m_userMode = userMode;
    if (!userMode || !container)
        return;
    // Must run before m_container is overwritten, because the old window is the one to unsubclass.
    StopHotkey(); // a second load starts afresh
    m_container = container;
    m_hotkey = std::make_unique<ApiHotkey>();
    m_hotkey->SetAltKey(m_alt);
    m_hotkey->SetShiftKey(m_shift);
    m_hotkey->SetControlKey(m_ctrl);
    m_hotkey->SetWinKey(m_win);
    m_hotkey->VKey = m_vkey;
    m_hotkey->hwnd = container;
    if (!m_hotkey->Register())
        emit ErrorOccured(QString::fromStdString(ApiErrorText()), QStringLiteral("ApiHotkey:Register"));
    SubclassWindow(container);
    AddHotkeyControl(this);
}

void VBHotKey::WriteProperties(PropertyBag& bag)
{
    WriteBool(bag, u"AltKey", m_alt, false);
    WriteBool(bag, u"ShiftKey", m_shift, false);
    WriteBool(bag, u"CtrlKey", m_ctrl, false);
    if (m_vkey != kDefaultVKey)
        bag.WriteProperty(u"VKey", AnsiToWide(std::to_string(m_vkey)));
    WriteBool(bag, u"WinKey", m_win, true);
    m_changed = false;
}

void VBHotKey::StopHotkey()
{
    RemoveHotkeyControl(this);
    if (m_container)
        UnsubclassWindow(m_container);
    // Window and key are cleared once released, so a second call, such as the destructor's after
    // an explicit stop, finds neither to release again.
    m_container = nullptr;
    if (m_hotkey)
        m_hotkey->Unregister();
    m_hotkey.reset();
}

void VBHotKey::CheckKey(LONG vkey, LONG modifiers)
{
    // There is no key before a run-time load or after StopHotkey; a late message is then ignored.
    if (!m_hotkey)
        return;
    ApiHotkey pressed;
    pressed.VKey = vkey;
    pressed.Modifier = modifiers;
    // The temporary carries just the received key and modifiers for the comparison and is never
    // registered.
    if (pressed.MatchedKey(*m_hotkey))
        emit HotkeyPressed();
}

} // namespace zem::launcher
