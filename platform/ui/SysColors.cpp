/*
 * Maps Windows system-colour indexes to roles of the application's current palette, read afresh on
 * each call, so a palette change shows at the next lookup. OLE values are split first, and only
 * those that name an index go through that mapping.
 */
#include "platform/ui/SysColors.h"

#include <QGuiApplication>
#include <QPalette>

COLORREF GetSysColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case COLOR_BTNFACE: return FromQColor(palette.color(QPalette::Button));
    case COLOR_BTNSHADOW: return FromQColor(palette.color(QPalette::Dark));
    case COLOR_GRAYTEXT: return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNTEXT: return FromQColor(palette.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT: return FromQColor(palette.color(QPalette::Light));
    case COLOR_3DDKSHADOW: return FromQColor(palette.color(QPalette::Shadow));
    case COLOR_3DLIGHT: return FromQColor(palette.color(QPalette::Midlight));
    default: return RGB(0, 0, 0);
    }
}

COLORREF ResolveOleColor(DWORD oleColor)
{
    // 0x8000000F gives index 15, the button face.
    if (oleColor & 0x80000000u)
        return GetSysColor(static_cast<int>(oleColor & 0xFFu));
    return oleColor & 0x00FFFFFFu;
}
