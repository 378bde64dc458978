#pragma once
// CRegion: a GDI region (a set of whole pixels) for clipping and filling:
// rectangles, rounded rectangles, ellipses, polygons and their combinations.
// Value type; empty by default.

#include "platform/ui/GdiTypes.h"

#include <QRegion>

#include <vector>

// CombineRgn modes and results, with the Win32 numbers.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

class CRegion {
public:
    CRegion() = default;
    explicit CRegion(const QRegion& r) : m_region(r) {}

    static CRegion Rect(int left, int top, int right, int bottom);
    static CRegion Rect(const RECT& r) { return Rect(r.left, r.top, r.right, r.bottom); }
    // The pixels inside the rounded rectangle whose corners are quarter
    // ellipses of ellipseWidth x ellipseHeight (CreateRoundRectRgn).
    static CRegion RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    static CRegion Ellipse(int left, int top, int right, int bottom);
    // Winding fill; fewer than 3 points give an empty region.
    static CRegion Polygon(const std::vector<POINT>& points);

    // Combines a and b into this region; returns the result's kind.
    int Combine(const CRegion& a, const CRegion& b, int mode);
    void Offset(int dx, int dy) { m_region.translate(dx, dy); }
    bool Contains(POINT p) const { return m_region.contains(QPoint(p.x, p.y)); }
    bool IsEmpty() const { return m_region.isEmpty(); }
    RECT Box() const { return FromQRect(m_region.boundingRect()); }
    int Kind() const;

    const QRegion& Qt() const { return m_region; }

    friend bool operator==(const CRegion& a, const CRegion& b) { return a.m_region == b.m_region; }

private:
    QRegion m_region;
};
