/*
 * Makes pixel regions from shapes and combines them, with QRegion doing the set work. The
 * rectangular makers return an empty region when the right or bottom edge does not lie beyond the
 * left or top one. An ellipse is made as a rounded rectangle whose corners meet.
 */
#include "platform/ui/Region.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

CRegion CRegion::Rect(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return {};
    return CRegion(QRegion(left, top, right - left, bottom - top));
}

CRegion CRegion::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    if (right <= left || bottom <= top)
        return {};
    const int w = right - left, h = bottom - top;
    // The corner sizes are full ellipse diameters; they are limited to the rectangle and then
    // halved into radii.
    const double rx = std::min(std::abs(ellipseWidth), w) / 2.0;
    const double ry = std::min(std::abs(ellipseHeight), h) / 2.0;
    if (rx < 1.0 || ry < 1.0)
        return Rect(left, top, right, bottom);
    // Built row by row from the corner ellipse: a pixel belongs to the region
    // when its centre lies inside, which keeps the shape symmetric.
    QRegion region;
    for (int row = 0; row < h; ++row) {
        // The row's centre is measured against the nearer corner band; rows between the bands keep
        // dy at 0 and get the full width.
        const double cy = row + 0.5;
        double dy = 0.0;
        if (cy < ry)
            dy = ry - cy;
        else if (cy > h - ry)
            dy = cy - (h - ry);
        int inset = 0;
        if (dy > 0.0) {
            const double t = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
            const double half = rx * std::sqrt(t);  // half-width of the ellipse at this row
            // Counts the pixels on the left whose centres lie outside the curve. For a 10 x 10
            // ellipse, row 0 has dy = 4.5 and half about 2.18, so ceil(2.32) = 3 and four pixels
            // remain.
            inset = static_cast<int>(std::ceil(rx - half - 0.5));
            inset = std::clamp(inset, 0, w / 2);
        }
        if (w - 2 * inset > 0)
            region += QRect(left + inset, top + row, w - 2 * inset, 1);
    }
    return CRegion(region);
}

CRegion CRegion::Ellipse(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return {};
    return RoundRect(left, top, right, bottom, right - left, bottom - top);
}

CRegion CRegion::Polygon(const std::vector<POINT>& points)
{
    if (points.size() < 3)
        return {};
    QPolygon poly;
    for (const POINT& p : points)
        poly << QPoint(p.x, p.y);
    return CRegion(QRegion(poly, Qt::WindingFill));
}

// The operation yields a new region before the assignment, so a or b may be this object. An
// unknown mode leaves the region unchanged.
int CRegion::Combine(const CRegion& a, const CRegion& b, int mode)
{
    switch (mode) {
    case RGN_AND: m_region = a.m_region.intersected(b.m_region); break;
    case RGN_OR: m_region = a.m_region.united(b.m_region); break;
    case RGN_XOR: m_region = a.m_region.xored(b.m_region); break;
    case RGN_DIFF: m_region = a.m_region.subtracted(b.m_region); break;
    case RGN_COPY: m_region = a.m_region; break;
    default: return 0;  // ERROR
    }
    return Kind();
}

int CRegion::Kind() const
{
    if (m_region.isEmpty())
        return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
