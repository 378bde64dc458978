#pragma once
// GetSysColor: the system colours of buttons and 3-D edges that owner-drawn
// controls of the classic look paint with, taken from the application's
// palette (GUI thread), and OLE colours that name either an RGB value or,
// with the high bit set, one of these system colours.

#include "platform/ui/GdiTypes.h"

inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;

// The colour of that index; black for an index this layer does not know.
COLORREF GetSysColor(int index);

// 0x00BBGGRR as it is, or 0x80000000 + index as GetSysColor(index).
COLORREF ResolveOleColor(DWORD oleColor);
