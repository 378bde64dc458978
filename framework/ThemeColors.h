#pragma once
// The program's theme colour table: 26 COLORREF entries, fixed values and
// shades of them. The program fills it once at start-up and hands it to the
// controls (SetThemeColorTable) before any window exists.

#include "platform/ui/GdiTypes.h"

#include <array>

inline constexpr int kThemeColorEntries = 26;
using ThemeColors = std::array<COLORREF, kThemeColorEntries>;

// Each channel times factor, truncated toward zero and clamped to 0..255;
// the top byte of the result is 0.
COLORREF ScaleColor(COLORREF color, double factor);
// Fills the table (idempotent).
void InitThemeColors();
// The table; all black before InitThemeColors.
const ThemeColors& GetThemeColors();
