/*
 * Builds a colour table from fixed RGB values and from shades computed out of earlier entries. One
 * table serves the whole process: InitThemeColors writes it in place, and GetThemeColors returns a
 * reference to that same table, so a reference taken earlier sees the new values.
 */
#include "framework/ThemeColors.h"

#include <algorithm>

namespace {

ThemeColors& Table()
{
    static ThemeColors table{};
    return table;
}

BYTE ScaleChannel(BYTE channel, double factor)
{
    const double scaled = static_cast<double>(channel) * factor;
    // Truncate first, then clamp: a huge factor must not overflow the int.
    const double clamped = std::clamp(scaled, 0.0, 255.0);
    // The value is already within 0..255, so the casts only drop the fraction: 72 * 0.9 = 64.8
    // gives 64.
    return static_cast<BYTE>(static_cast<int>(clamped));
}

} // namespace

COLORREF ScaleColor(COLORREF color, double factor)
{
    return RGB(ScaleChannel(GetRValue(color), factor), ScaleChannel(GetGValue(color), factor),
               ScaleChannel(GetBValue(color), factor));
}

void InitThemeColors()
{
    ThemeColors& t = Table();
    t[0] = RGB(72, 77, 83);
    t[1] = RGB(193, 197, 200);
    t[2] = RGB(63, 65, 69);
    t[3] = RGB(122, 123, 127);
    // Shades read entries set above them, so the order of these lines matters.
    t[4] = ScaleColor(t[0], 0.9);
    t[5] = RGB(130, 130, 130);
    t[6] = ScaleColor(t[0], 0.98);
    t[7] = ScaleColor(t[0], 0.9);
    t[8] = ScaleColor(t[5], 1.1);
    t[9] = ScaleColor(t[6], 1.1);
    // Rounding adds up in shades of shades: red goes 72, 64 (t[7]), 70 (t[10]).
    t[10] = ScaleColor(t[7], 1.1);
    t[11] = ScaleColor(t[1], 2.0);
    t[12] = ScaleColor(t[1], 1.0);
    t[13] = ScaleColor(t[5], 1.1);
    t[14] = RGB(255, 149, 107);
    t[15] = RGB(38, 38, 38);
    t[16] = RGB(111, 119, 128);
    t[17] = RGB(111, 119, 128);
    t[18] = ScaleColor(t[0], 1.5);
    t[19] = ScaleColor(t[0], 2.0);
    t[20] = RGB(0, 0, 0);
    t[21] = RGB(255, 255, 255);
    t[22] = RGB(111, 119, 128);
    t[23] = RGB(193, 197, 200);
    t[24] = RGB(111, 119, 128);
    t[25] = RGB(74, 79, 85);
}

const ThemeColors& GetThemeColors()
{
    return Table();
}
