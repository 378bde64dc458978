#pragma once
// Dialog units: the dialog templates give positions and sizes in units of a
// quarter of the dialog font's average character width and an eighth of its
// height. The pixel positions that the windows also state were measured with
// "MS Shell Dlg" 8 at 96 pixels per inch, whose base units are 6 x 13; the
// conversion uses those numbers rather than the metrics of whatever font
// stands in for it here, so that both kinds of position agree.

#include "platform/ui/GdiTypes.h"

struct DialogBaseUnits {
    int x = 6;
    int y = 13;
};

// Base units of the template font of that point size (8 gives 6 x 13; other
// sizes scale from it).
DialogBaseUnits DialogBaseUnitsForPointSize(int pointSize);

// MapDialogRect: x and width by x / 4, y and height by y / 8, each rounded
// like MulDiv.
RECT MapDialogRect(const RECT& dialogUnits, DialogBaseUnits units = {});
int DialogUnitsToPixelsX(int dlu, DialogBaseUnits units = {});
int DialogUnitsToPixelsY(int dlu, DialogBaseUnits units = {});
