/*
 * Carries a window's geometry and show state between a QWidget and five named DWORD values. Save
 * reads the widget and writes the values; Load reads them all before it touches the widget, fits
 * the rectangle to a monitor and applies it. The registry variants open a CRegStorage for the key
 * and hand it to the same two methods.
 */
#include "framework/WndPlacement.h"

#include "framework/MonitorList.h"
#include "platform/ui/GdiTypes.h"

#include <QWidget>

namespace {

UINT CurrentShowCommand(const QWidget& window)
{
    // Qt can report a window as both maximised and minimised. Maximised is tested first, so such a
    // window is stored as maximised.
    if (window.isMaximized())
        return SW_SHOWMAXIMIZED;
    if (window.isMinimized())
        return SW_SHOWMINIMIZED;
    return SW_SHOWNORMAL;
}

RECT NormalRect(const QWidget& window)
{
    // The rectangle the window has when neither maximised nor minimised.
    return FromQRect((window.isMaximized() || window.isMinimized()) ? window.normalGeometry() : window.geometry());
}

void Apply(QWidget& window, const RECT& rect, UINT showCmd)
{
    // The geometry goes in before the show state, so it is the normal rectangle that a maximised
    // or minimised window returns to.
    window.setGeometry(ToQRect(rect));
    switch (showCmd) {
    case SW_HIDE:
        window.hide();
        break;
    case SW_SHOWMINIMIZED:
        window.showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        window.showMaximized();
        break;
    // A stored value outside the four known commands, such as 7, also ends here and shows the
    // window normally.
    default:
        window.showNormal();
        break;
    }
}

} // namespace

bool CWndPlacement::Save(IStorageWrite& store) const
{
    if (!m_window)
        return false;
    const RECT r = NormalRect(*m_window);
    // The casts below keep the bit pattern: a left edge of -1920 is stored as 4294965376, and
    // Load's cast to LONG gives -1920 again.
    const UINT showCmd = CurrentShowCommand(*m_window);
    // Each write is attempted; values already written stay when a later one fails.
    bool ok = store.WriteDword("pos_l", static_cast<DWORD>(r.left)) != FALSE;
    // The write stands left of && so that it runs even when ok is already false; with the operands
    // swapped, one failure would skip the remaining writes.
    ok = store.WriteDword("pos_r", static_cast<DWORD>(r.right)) != FALSE && ok;
    ok = store.WriteDword("pos_t", static_cast<DWORD>(r.top)) != FALSE && ok;
    ok = store.WriteDword("pos_b", static_cast<DWORD>(r.bottom)) != FALSE && ok;
    ok = store.WriteDword("show_cmd", showCmd) != FALSE && ok;
    return ok;
}

bool CWndPlacement::Load(IStorageRead& store) const
{
    if (!m_window)
        return false;
    DWORD l = 0, r = 0, t = 0, b = 0, showCmd = 0;
    if (!store.ReadDword("pos_l", &l) || !store.ReadDword("pos_r", &r) || !store.ReadDword("pos_t", &t) ||
        !store.ReadDword("pos_b", &b) || !store.ReadDword("show_cmd", &showCmd))
        return false;
    // RECT takes left, top, right, bottom, which is not the order in which the values were read.
    RECT rect{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
    FitRectToMonitor(rect);
    Apply(*m_window, rect, m_restoreShowCmd ? showCmd : SW_HIDE);
    return true;
}

bool CWndPlacement::SaveToRegistry(const std::string& key) const
{
    CRegStorage store(key);
    return store.IsOpen() && Save(store);
}

bool CWndPlacement::LoadFromRegistry(const std::string& key) const
{
    CRegStorage store(key);
    return store.IsOpen() && Load(store);
}
