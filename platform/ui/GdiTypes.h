#pragma once
// The GDI value types the drawing code is written in: RECT, POINT, SIZE and
// COLORREF with the Win32 helpers, and their conversions to Qt's types.
//
// RECT keeps the Win32 convention: right and bottom are exclusive, so a RECT
// {0, 0, 10, 5} covers 10 x 5 pixels. QRect's right() is inclusive; convert
// only through ToQRect/FromQRect below, never by hand.

#include "platform/base/Types.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

struct POINT {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    friend bool operator==(const RECT&, const RECT&) = default;
};

using LPRECT = RECT*;
using LPCRECT = const RECT*;

// 0x00BBGGRR: red in the low byte, as the theme tables and the stored
// settings hold it.
using COLORREF = DWORD;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Win32 rectangle helpers, with the Win32 results (BOOL) and edge cases:
// an empty rectangle is one whose width or height is not above 0.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL PtInRect(const RECT* r, POINT p);
// Both empty-aware: the intersection of disjoint rectangles is empty (all
// zero) and FALSE; the union ignores empty operands.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);

// MulDiv: a * b / c in 64 bits, rounded half away from zero; -1 when c is 0
// or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline RECT FromQRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
inline QPoint ToQPoint(POINT p) { return QPoint(p.x, p.y); }
inline POINT FromQPoint(const QPoint& p) { return POINT{p.x(), p.y()}; }
inline QSize ToQSize(SIZE s) { return QSize(s.cx, s.cy); }
inline SIZE FromQSize(const QSize& s) { return SIZE{s.width(), s.height()}; }
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
// QRgb (0xAARRGGBB) of a pixel read from a QImage.
inline COLORREF FromQRgb(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
