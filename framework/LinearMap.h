#pragma once
// Linear mapping of values and rectangles from one range onto another, for
// coordinates of domes and display areas.

#include "platform/ui/GdiTypes.h"

// Both ranges ordered, then rounded to the nearest integer (halves up);
// never decreasing, no clamping. a0 == a1 gives a0.
int MapValueLinear(int v, int a0, int a1, int b0, int b1);
// Neither ordering nor rounding; a0 == a1 gives a0.
double MapValueLinearF(double v, double a0, double a1, double b0, double b1);
void MapPointToRect(POINT& out, int x, int y, const RECT& source, const RECT& target);
void MapRectToRect(RECT& out, int left, int top, int right, int bottom, const RECT& source, const RECT& target);
