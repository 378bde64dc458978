/*
 * Turns dialog units into pixels by scaling with the base units of a font size, rounding each
 * coordinate on its own.
 */
#include "platform/ui/DialogUnits.h"

DialogBaseUnits DialogBaseUnitsForPointSize(int pointSize)
{
    // Zero and negative sizes fall back to the 8 point units.
    if (pointSize <= 0 || pointSize == 8)
        return DialogBaseUnits{};
    // 12 points give 9 x 20, as 13 * 12 / 8 = 19.5 rounds up.
    return DialogBaseUnits{MulDiv(6, pointSize, 8), MulDiv(13, pointSize, 8)};
}

int DialogUnitsToPixelsX(int dlu, DialogBaseUnits units)
{
    return MulDiv(dlu, units.x, 4);
}

int DialogUnitsToPixelsY(int dlu, DialogBaseUnits units)
{
    return MulDiv(dlu, units.y, 8);
}

RECT MapDialogRect(const RECT& r, DialogBaseUnits units)
{
    return RECT{DialogUnitsToPixelsX(r.left, units), DialogUnitsToPixelsY(r.top, units),
                DialogUnitsToPixelsX(r.right, units), DialogUnitsToPixelsY(r.bottom, units)};
}
