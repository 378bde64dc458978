/*
 * Maps coordinates by linear interpolation in double, which avoids integer overflow in the
 * products. The point and rectangle versions run MapValueLinear per coordinate, x against
 * left/right and y against top/bottom.
 */
#include "framework/LinearMap.h"

#include <algorithm>
#include <cmath>

int MapValueLinear(int v, int a0, int a1, int b0, int b1)
{
    if (a0 == a1)
        return a0;
    // Ordering both ranges means a reversed one does not mirror: 2 from 10..0 onto 0..100 gives
    // 20, not 80.
    const double loA = std::min(a0, a1), hiA = std::max(a0, a1);
    const double loB = std::min(b0, b1), hiB = std::max(b0, b1);
    // floor(x + 0.5) also rounds negative halves up: -2.5 becomes -2.
    return static_cast<int>(std::floor((v - loA) * (hiB - loB) / (hiA - loA) + loB + 0.5));
}

double MapValueLinearF(double v, double a0, double a1, double b0, double b1)
{
    if (a0 == a1)
        return a0;
    return (v - a0) * (b1 - b0) / (a1 - a0) + b0;
}

void MapPointToRect(POINT& out, int x, int y, const RECT& source, const RECT& target)
{
    out.x = MapValueLinear(x, source.left, source.right, target.left, target.right);
    out.y = MapValueLinear(y, source.top, source.bottom, target.top, target.bottom);
}

void MapRectToRect(RECT& out, int left, int top, int right, int bottom, const RECT& source, const RECT& target)
{
    out.left = MapValueLinear(left, source.left, source.right, target.left, target.right);
    out.right = MapValueLinear(right, source.left, source.right, target.left, target.right);
    out.top = MapValueLinear(top, source.top, source.bottom, target.top, target.bottom);
    out.bottom = MapValueLinear(bottom, source.top, source.bottom, target.top, target.bottom);
}
