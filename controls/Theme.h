#pragma once
// The theme colour table as the controls read it: 26 COLORREF entries,
// "theme colour 0" to "theme colour 25" (dialog background 0, text 1, field
// background 4, button faces 5 to 10, captions 11 to 13, outlines 14 to 16,
// hover frame 18, frame lines 21 and 22, caption text 23, caption tab 24,
// caption shadow 25).
//
// The program fills the table once at start-up, before any window exists,
// from the framework's theme colours; until then every entry is black.
// GUI thread only.

#include "platform/ui/GdiTypes.h"

#include <array>

inline constexpr int kThemeColorCount = 26;
using ThemeColorTable = std::array<COLORREF, kThemeColorCount>;

void SetThemeColorTable(const ThemeColorTable& table);
const ThemeColorTable& GetThemeColorTable();
// Entry index; black outside 0..25.
COLORREF ThemeColor(int index);
