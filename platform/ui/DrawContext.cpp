/*
 * Gives GDI-style drawing calls on top of a QPainter, either one opened here on an image or one
 * lent by the caller. m_state holds the selected objects and modes: font, background and clip are
 * passed to the painter as they change, while pen, brush and raster operation are read when a
 * shape is drawn. Drawing methods set the composition mode they need before they paint, so an
 * earlier XOR does not leak into them. Without a painter the state still changes and text can
 * still be measured, but nothing is drawn. Both kinds of string end in the same QString routines.
 */
#include "platform/ui/DrawContext.h"

#include "platform/base/CodePage.h"
#include "platform/ui/Font.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

// Paints on the image's own pixels, so the CDibImage must outlive this context and must not be
// recreated meanwhile.
CDrawContext::CDrawContext(CDibImage& image) : CDrawContext(image.Image()) {}

CDrawContext::CDrawContext(QImage& image)
{
    if (image.isNull())
        return;  // nothing to draw on: every operation is a no-op
    // Set in this constructor alone, which is why GetPixel has no pixels to read for a lent
    // painter.
    m_image = &image;
    m_owned.emplace(&image);
    // m_painter points into m_owned, so the drawing code need not know who owns the painter.
    m_painter = &*m_owned;
    m_state.font = MakeFont(FontSpec{});
    Init();
}

CDrawContext::CDrawContext(QPainter& painter) : m_painter(&painter)
{
    // Paired with the restore in the destructor. Init changes hints, background and clipping, and
    // the caller gets his own settings back when this context ends.
    m_painter->save();
    m_state.font = painter.font();
    Init();
}

CDrawContext::~CDrawContext()
{
    if (!m_painter)
        return;
    // An owned painter is ended, which releases the image for other use; a lent one stays open and
    // has its state put back.
    if (m_owned)
        m_owned->end();
    else
        m_painter->restore();
}

void CDrawContext::Init()
{
    if (!IsValid())
        return;
    // GDI shapes have hard edges. With antialiasing on, one-pixel lines would spread over
    // neighbouring pixels and fills would get soft borders.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setFont(m_state.font);
    m_painter->setBackground(QBrush(ToQColor(m_state.bkColor)));
    m_painter->setBackgroundMode(Qt::OpaqueMode);
    m_painter->setClipping(false);
}

// ---------------------------------------------------------------- state

CPen CDrawContext::SelectPen(const CPen& pen)
{
    // Returns the pen selected before, so that the caller can select it again. The painter is not
    // touched: QtPen builds its pen from m_state at the next shape.
    return std::exchange(m_state.pen, pen);
}

CBrush CDrawContext::SelectBrush(const CBrush& brush)
{
    return std::exchange(m_state.brush, brush);
}

QFont CDrawContext::SelectFont(const QFont& font)
{
    QFont old = std::exchange(m_state.font, font);
    // The painter gets the font at once, while m_state keeps it for measuring, which also works
    // without a painter.
    if (IsValid())
        m_painter->setFont(font);
    return old;
}

COLORREF CDrawContext::SetTextColor(COLORREF c)
{
    return std::exchange(m_state.textColor, c);
}

COLORREF CDrawContext::SetBkColor(COLORREF c)
{
    COLORREF old = std::exchange(m_state.bkColor, c);
    if (IsValid())
        m_painter->setBackground(QBrush(ToQColor(c)));
    return old;
}

int CDrawContext::SetBkMode(int mode)
{
    // An unknown mode is refused with 0 and changes nothing.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    int old = std::exchange(m_state.bkMode, mode);
    if (IsValid())
        m_painter->setBackgroundMode(mode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    return old;
}

UINT CDrawContext::SetTextAlign(UINT align)
{
    return std::exchange(m_state.textAlign, align);
}

int CDrawContext::SetROP2(int rop)
{
    // The code is stored unchecked; ApplyRop decides later what it means.
    return std::exchange(m_state.rop, rop);
}

int CDrawContext::SetStretchBltMode(int mode)
{
    return std::exchange(m_state.stretchMode, mode);
}

// Maps a zero-based save level to its storage: levels below kInlineSaves lie in the fixed slots,
// deeper ones in the vector. The index must be below m_savedDepth, and the reference ends when
// that level is dropped.
CDrawContext::State& CDrawContext::Saved(int index)
{
    return index < kInlineSaves ? *m_savedInline[static_cast<size_t>(index)]
                                : m_savedMore[static_cast<size_t>(index - kInlineSaves)];
}

int CDrawContext::SaveDC()
{
    if (m_savedDepth < kInlineSaves)
        m_savedInline[static_cast<size_t>(m_savedDepth)].emplace(m_state);
    else
        m_savedMore.push_back(m_state);
    // The result is the new depth, 1 for the first save, and it is the number RestoreDC accepts as
    // an absolute level.
    return ++m_savedDepth;
}

bool CDrawContext::RestoreDC(int saved)
{
    const int depth = m_savedDepth;
    // Negative values count back from the newest save. With three saves, -1 gives 3 + -1 + 1 = 3,
    // the newest; an absolute 2 restores the second save and also drops the third. Zero gives
    // target 0 and is refused.
    const int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return false;
    // Must come before the loop below, which destroys the slot that this reference points into.
    m_state = Saved(target - 1);
    // Every state from the restored one up is dropped.
    for (int i = depth - 1; i >= target - 1; --i) {
        // Going from the top level down means that the vector's last element is level i itself
        // when pop_back runs.
        if (i < kInlineSaves)
            m_savedInline[static_cast<size_t>(i)].reset();
        else
            m_savedMore.pop_back();
    }
    // The restored level is used up as well: after restoring level 2 of 3, one save is left.
    m_savedDepth = target - 1;
    // These are the values the painter keeps for itself. Pen, brush, colours of text and raster
    // operation need no push, since they are read from m_state when drawing.
    if (IsValid()) {
        m_painter->setFont(m_state.font);
        m_painter->setBackground(QBrush(ToQColor(m_state.bkColor)));
        m_painter->setBackgroundMode(m_state.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        ApplyClip();
    }
    return true;
}

// ---------------------------------------------------------------- clipping

void CDrawContext::ApplyClip()
{
    if (!IsValid())
        return;
    // No region and an empty region differ: without one nothing is clipped, while an empty one
    // clips everything away.
    if (m_state.clip)
        m_painter->setClipRegion(m_state.clip->Qt());
    else
        m_painter->setClipping(false);
}

void CDrawContext::SelectClipRgn(const CRegion* region)
{
    // The context takes a copy, so the caller may change or destroy his region afterwards. Null
    // removes the clip.
    if (region)
        m_state.clip = *region;
    else
        m_state.clip.reset();
    ApplyClip();
}

void CDrawContext::IntersectClipRect(const RECT& r)
{
    CRegion rect = CRegion::Rect(r);
    // An existing clip can only shrink here. Without one, the rectangle itself becomes the clip.
    if (m_state.clip)
        m_state.clip->Combine(*m_state.clip, rect, RGN_AND);
    else
        m_state.clip = rect;
    ApplyClip();
}

void CDrawContext::ExcludeClipRect(const RECT& r)
{
    if (!m_state.clip) {
        // No clip region means the whole surface; start from its extent.
        const QRect all = m_painter && m_painter->device()
                              ? QRect(0, 0, m_painter->device()->width(), m_painter->device()->height())
                              : QRect();
        // Without a painter the extent is empty, so the clip becomes an empty region rather than
        // staying unset.
        m_state.clip = CRegion(QRegion(all));
    }
    m_state.clip->Combine(*m_state.clip, CRegion::Rect(r), RGN_DIFF);
    ApplyClip();
}

// ---------------------------------------------------------------- shapes

QPen CDrawContext::QtPen() const
{
    // Qt needs an explicit NoPen; otherwise the shape would still get an outline.
    if (m_state.pen.style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(ToQColor(m_state.pen.color));
    // Width 0 means one pixel in GDI, so it is raised to 1.
    pen.setWidth(std::max(1, m_state.pen.width));
    // Flat caps stop at the end point. Square or round ones would lengthen wide lines by half
    // their width.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (m_state.pen.style == PS_DASH)
        pen.setStyle(Qt::DashLine);
    else if (m_state.pen.style == PS_DOT)
        pen.setStyle(Qt::DotLine);
    return pen;
}

QBrush CDrawContext::QtBrush(const CBrush& b) const
{
    switch (b.kind) {
    case CBrush::Kind::Null: return QBrush(Qt::NoBrush);
    case CBrush::Kind::Solid: return QBrush(ToQColor(b.color));
    case CBrush::Kind::Hatch: break;
    }
    // Default for the diagonal cross and for any hatch value without a case below.
    Qt::BrushStyle style = Qt::DiagCrossPattern;
    switch (b.hatch) {
    case HS_HORIZONTAL: style = Qt::HorPattern; break;
    case HS_VERTICAL: style = Qt::VerPattern; break;
    case HS_FDIAGONAL: style = Qt::FDiagPattern; break;
    case HS_BDIAGONAL: style = Qt::BDiagPattern; break;
    case HS_CROSS: style = Qt::CrossPattern; break;
    default: break;
    }
    return QBrush(ToQColor(b.color), style);
}

// Translates the raster operation for outlined shapes and lines. Codes without a case paint
// normally. The painter must exist, so callers check IsValid first.
void CDrawContext::ApplyRop()
{
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (m_state.rop) {
    case R2_NOT: mode = QPainter::RasterOp_NotDestination; break;
    case R2_XORPEN: mode = QPainter::RasterOp_SourceXorDestination; break;
    case R2_MASKPEN: mode = QPainter::RasterOp_SourceAndDestination; break;
    case R2_NOTXORPEN: mode = QPainter::RasterOp_NotSourceXorDestination; break;
    default: break;
    }
    m_painter->setCompositionMode(mode);
}

void CDrawContext::FillRect(const RECT& r, const CBrush& brush)
{
    if (!IsValid() || IsRectEmpty(&r) || brush.kind == CBrush::Kind::Null)
        return;
    // Filling ignores the raster operation, as in GDI; a mode left by an XOR shape must not apply
    // here.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(ToQRect(r), QtBrush(brush));
}

void CDrawContext::FillSolidRect(const RECT& r, COLORREF c)
{
    FillRect(r, CBrush::Solid(c));
}

void CDrawContext::FrameRect(const RECT& r, const CBrush& brush)
{
    if (IsRectEmpty(&r))
        return;
    // The frame is one pixel wide and lies inside r: for 0, 0, 10, 5 it covers rows 0 and 4 and
    // columns 0 and 9. The corners are painted twice, which does not show because FillRect does
    // not XOR.
    FillRect(RECT{r.left, r.top, r.right, r.top + 1}, brush);
    FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush);
    FillRect(RECT{r.left, r.top, r.left + 1, r.bottom}, brush);
    FillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, brush);
}

void CDrawContext::FillRgn(const CRegion& region, const CBrush& brush)
{
    if (!IsValid() || region.IsEmpty() || brush.kind == CBrush::Kind::Null)
        return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QBrush b = QtBrush(brush);
    // Filling the region's rectangles one by one leaves the painter's clip alone.
    for (const QRect& r : region.Qt())
        m_painter->fillRect(r, b);
}

void CDrawContext::Rectangle(int left, int top, int right, int bottom)
{
    if (!IsValid() || right - left < 1 || bottom - top < 1)
        return;
    ApplyRop();
    m_painter->setPen(QtPen());
    m_painter->setBrush(QtBrush(m_state.brush));
    // A one-pixel outline of this QRect covers left..right-1; with the null
    // pen the fill covers left..right-2, both as in GDI.
    m_painter->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void CDrawContext::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    if (!IsValid() || right - left < 1 || bottom - top < 1)
        return;
    ApplyRop();
    m_painter->setPen(QtPen());
    m_painter->setBrush(QtBrush(m_state.brush));
    // GDI gives the full width and height of the corner ellipse, Qt wants radii: 8 becomes 4.0.
    // AbsoluteSize keeps Qt from reading them as percentages.
    m_painter->drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), ellipseWidth / 2.0,
                               ellipseHeight / 2.0, Qt::AbsoluteSize);
}

void CDrawContext::Ellipse(int left, int top, int right, int bottom)
{
    if (!IsValid() || right - left < 1 || bottom - top < 1)
        return;
    ApplyRop();
    m_painter->setPen(QtPen());
    m_painter->setBrush(QtBrush(m_state.brush));
    // Width and height are one less than the GDI box for the same reason as in Rectangle: the
    // outline adds the last pixel.
    m_painter->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void CDrawContext::Polygon(const std::vector<POINT>& points)
{
    // A single point has no edge, so at least two are needed. Qt closes the outline from the last
    // point to the first.
    if (!IsValid() || points.size() < 2)
        return;
    QPolygon poly;
    for (const POINT& p : points)
        poly << QPoint(p.x, p.y);
    ApplyRop();
    m_painter->setPen(QtPen());
    m_painter->setBrush(QtBrush(m_state.brush));
    m_painter->drawPolygon(poly, Qt::OddEvenFill);  // GDI's default fill mode, ALTERNATE
}

namespace {

// The last point drawn by a GDI line from a to b, which leaves out b itself.
QPoint LastPixelBefore(QPoint a, QPoint b)
{
    // The longer axis sets the number of pixels. From (0,0) to (10,4) there are 10 steps, and the
    // point after 9 of them is (9,4), since 36 / 10 rounds to 4.
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // A line of one step paints its start alone.
    if (steps <= 1)
        return a;
    auto part = [steps](int d) {
        const long v = static_cast<long>(d) * (steps - 1);
        // Negative distances are rounded by magnitude, half away from zero, which matches the
        // lround in LineTo. A mismatch would keep its loop from meeting this point.
        return static_cast<int>(v >= 0 ? (v + steps / 2) / steps : -((-v + steps / 2) / steps));
    };
    return QPoint(a.x() + part(dx), a.y() + part(dy));
}

}  // namespace

void CDrawContext::Polyline(const std::vector<POINT>& points)
{
    if (points.empty())
        return;
    // Moves the current position, which ends on the last point. Segments leave out their end, so
    // an inner corner is painted once, by the segment that starts there; painted twice it would
    // vanish under XOR.
    MoveTo(points.front().x, points.front().y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x, points[i].y);
}

POINT CDrawContext::MoveTo(int x, int y)
{
    // Returns the position before the move.
    return std::exchange(m_state.position, POINT{x, y});
}

void CDrawContext::LineTo(int x, int y)
{
    const QPoint from = ToQPoint(m_state.position);
    const QPoint to(x, y);
    // The position advances even if nothing can be drawn, so that a chain of LineTo calls keeps
    // its corners.
    m_state.position = POINT{x, y};
    if (!IsValid() || m_state.pen.style == PS_NULL || from == to)
        return;
    ApplyRop();
    const QPen pen = QtPen();
    if (m_state.pen.width <= 1 && m_state.pen.style == PS_SOLID) {
        // One pixel at a time along the major axis keeps GDI's exact pixels
        // (no end point) and lets XOR lines cancel when drawn twice.
        const QPoint last = LastPixelBefore(from, to);
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(Qt::NoBrush);
        const int dx = to.x() - from.x(), dy = to.y() - from.y();
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const QColor c = pen.color();
        // From (0,0) to (4,2) this paints (0,0), (1,1), (2,1) and (3,2); halves round away from
        // zero and (4,2) is left out.
        for (int i = 0; i < steps; ++i) {
            const QPoint p(from.x() + static_cast<int>(std::lround(static_cast<double>(dx) * i / steps)),
                           from.y() + static_cast<int>(std::lround(static_cast<double>(dy) * i / steps)));
            m_painter->fillRect(QRect(p, QSize(1, 1)), c);
            if (p == last)
                break;
        }
        return;
    }
    m_painter->setPen(pen);
    // Wide and patterned lines are left to Qt, with the end moved back to keep GDI's open end.
    m_painter->drawLine(from, LastPixelBefore(from, to));
}

COLORREF CDrawContext::SetPixel(int x, int y, COLORREF c)
{
    if (!IsValid())
        return CLR_INVALID;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(c));
    return c;
}

COLORREF CDrawContext::GetPixel(int x, int y) const
{
    // Reading needs a context made from an image; with a lent painter the answer is CLR_INVALID,
    // as it is for points outside.
    if (!m_image || !m_image->rect().contains(x, y))
        return CLR_INVALID;
    return FromQRgb(m_image->pixel(x, y));
}

void CDrawContext::DrawFocusRect(const RECT& r)
{
    if (!IsValid() || IsRectEmpty(&r))
        return;
    // XOR with white inverts the dots, so drawing the same rectangle again removes it.
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor white(255, 255, 255);
    auto dot = [&](int x, int y) {
        // Every second pixel, chosen by surface position and not by distance from the corner, so
        // the same rectangle hits the same dots each time.
        if (((x + y) & 1) == 0)
            m_painter->fillRect(QRect(x, y, 1, 1), white);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one row high, top and bottom are the same row, and a second XOR would
        // erase the first.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // The corner rows are left out because the loop above has done them; a second pass would clear
    // their dots.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CDrawContext::InvertRect(const RECT& r)
{
    if (!IsValid() || IsRectEmpty(&r))
        return;
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    // The colour does not matter, because this mode inverts what is there: 0x102030 becomes
    // 0xEFDFCF.
    m_painter->fillRect(ToQRect(r), Qt::black);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---------------------------------------------------------------- text

QString CDrawContext::ToQString(std::string_view text) const
{
    // Bytes go through the ANSI code page first, not through Qt's UTF-8 default, which would
    // garble accented letters.
    return ToQString(std::u16string_view(AnsiToWide(text)));
}

QString CDrawContext::ToQString(std::u16string_view text) const
{
    // The length is passed because a view need not end in a zero.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

SIZE CDrawContext::Extent(const QString& text) const
{
    // The device gives the metrics its resolution; without one the font alone is measured, so
    // extents work on an invalid context too.
    const QFontMetrics fm = m_painter && m_painter->device() ? QFontMetrics(m_state.font, m_painter->device())
                                                             : QFontMetrics(m_state.font);
    // The height is that of one font cell whatever the text, so an empty text measures 0 wide but
    // not 0 high.
    return SIZE{fm.horizontalAdvance(text), fm.height()};
}

SIZE CDrawContext::GetTextExtent(std::string_view text) const
{
    return Extent(ToQString(text));
}

SIZE CDrawContext::GetTextExtent(std::u16string_view text) const
{
    return Extent(ToQString(text));
}

void CDrawContext::Text(int x, int y, const QString& text)
{
    if (!IsValid())
        return;
    const QFontMetrics fm(m_state.font, m_painter->device());
    // The text's width costs a shaping pass of its own: it is measured only
    // when the alignment or an opaque background needs it (captions drawn
    // left-aligned on a picture, many a second, do not).
    const int width = TextAlignNeedsWidth(m_state.textAlign) || m_state.bkMode == OPAQUE ? fm.horizontalAdvance(text) : 0;
    // A width of 0 is harmless in the remaining case, as left alignment does not use it.
    const QPoint baseline = TextBaseline(fm, m_state.textAlign, x, y, width);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The background is the text's full cell, starting one ascent above the baseline.
    if (m_state.bkMode == OPAQUE)
        m_painter->fillRect(QRect(baseline.x(), baseline.y() - fm.ascent(), width, fm.height()),
                            ToQColor(m_state.bkColor));
    m_painter->setPen(ToQColor(m_state.textColor));
    m_painter->drawText(baseline, text);
}

bool CDrawContext::TextAlignNeedsWidth(UINT align)
{
    // TA_CENTER contains the bit of TA_RIGHT, so the masked value has to be compared whole.
    // Testing single bits would take centred text for right-aligned.
    const UINT horizontal = align & TA_CENTER;
    return horizontal == TA_CENTER || horizontal == TA_RIGHT;
}

// Converts the reference point to Qt's left baseline point. With ascent 12, height 15 and y = 100,
// top alignment gives a baseline of 112, TA_BASELINE 100 and TA_BOTTOM 97.
QPoint CDrawContext::TextBaseline(const QFontMetrics& fm, UINT align, int x, int y, int width)
{
    const UINT horizontal = align & TA_CENTER;
    if (horizontal == TA_CENTER)
        x -= width / 2;
    else if (horizontal == TA_RIGHT)
        x -= width;
    // TA_BASELINE includes the bit of TA_BOTTOM, so this too is compared as a whole.
    const UINT vertical = align & TA_BASELINE;
    if (vertical == TA_BASELINE)
        y -= fm.ascent();
    else if (vertical == TA_BOTTOM)
        y -= fm.height();
    return QPoint(x, y + fm.ascent());
}

void CDrawContext::TextOut(int x, int y, std::string_view text)
{
    Text(x, y, ToQString(text));
}

void CDrawContext::TextOut(int x, int y, std::u16string_view text)
{
    Text(x, y, ToQString(text));
}

namespace {

// Text as DrawText shows it: without DT_NOPREFIX an "&" marks the next
// character as the mnemonic (underlined) and takes no room, "&&" is one "&".
struct ShownText {
    QString text;
    int mnemonic = -1;  // index in text of the underlined character
};

ShownText StripPrefixes(const QString& input, bool prefixes)
{
    if (!prefixes || !input.contains(QLatin1Char('&')))
        return ShownText{input, -1};
    ShownText shown;
    shown.text.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        // An "&" at the very end has no character to mark and is kept as text.
        if (input[i] == QLatin1Char('&') && i + 1 < input.size()) {
            ++i;
            // The first mark wins: "Sa&ve && &Exit" becomes "Save & Exit" with index 2, and the E
            // stays unmarked.
            if (input[i] != QLatin1Char('&') && shown.mnemonic < 0)
                shown.mnemonic = static_cast<int>(shown.text.size());
        }
        shown.text.append(input[i]);
    }
    return shown;
}

// One laid-out line: its layout (a paragraph), the line in it and its width.
struct TextLine {
    // Not owned: the layout must live until the line is drawn.
    const QTextLayout* layout;
    int line;
    int width;
};

}  // namespace

// Lays the text out, works out its size, then either stores that size in r (DT_CALCRECT) or draws.
// Measuring and drawing share one layout, so both agree on where lines break. The return value is
// computed before that choice and is the same for both.
int CDrawContext::DrawTextQ(const QString& input, RECT& r, UINT format)
{
    const QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
    const QFontMetrics fm = device ? QFontMetrics(m_state.font, const_cast<QPaintDevice*>(device))
                                   : QFontMetrics(m_state.font);
    const bool single = format & DT_SINGLELINE;
    const bool wrap = !single && (format & DT_WORDBREAK);
    const int rectWidth = static_cast<int>(r.right - r.left);
    const int rectHeight = static_cast<int>(r.bottom - r.top);
    // Lines are as high as the font's cell (ascent + descent), as GDI lays
    // them out; Qt's own layout may round a line one pixel higher.
    const int lineHeight = fm.height();

    ShownText shown = StripPrefixes(input, !(format & DT_NOPREFIX));
    if (single) {
        shown.text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // DT_CALCRECT asks for the room the full text needs, so it must not be shortened first.
        if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT)) {
            const QString elided = fm.elidedText(shown.text, Qt::ElideRight, std::max(0, rectWidth));
            if (elided != shown.text) {
                shown.text = elided;
                // The last character is now the ellipsis. In a result of 5 characters, indexes 0
                // to 3 are real text, and a mnemonic from 4 on has been cut off.
                if (shown.mnemonic >= elided.size() - 1)
                    shown.mnemonic = -1;
            }
        }
    }

    // Paragraphs end at line breaks (not in single-line text); each is laid
    // out on its own and, with DT_WORDBREAK, broken at the rectangle's width.
    QStringList paragraphs;
    // Single-line text is one paragraph even when empty; empty text of the other kind has none. In
    // the split, the two-character break is replaced first, or it would count as two lines.
    if (single)
        paragraphs.append(shown.text);
    else if (!shown.text.isEmpty())
        paragraphs = QString(shown.text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                         .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                         .split(QLatin1Char('\n'));
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    // A tab stop every eight average characters: 48 pixels for an average width of 6.
    if (format & DT_EXPANDTABS)
        option.setTabStopDistance(8.0 * fm.averageCharWidth());
    // Owns the layouts that the entries of lines point to, until drawing is done. They are held by
    // pointer, so growth of the vector does not move them.
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<TextLine> lines;
    qsizetype paragraphStart = 0;
    for (const QString& paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, m_state.font, const_cast<QPaintDevice*>(device));
        layout->setTextOption(option);
        const qsizetype mnemonic = shown.mnemonic - paragraphStart;
        if (mnemonic >= 0 && mnemonic < paragraph.size()) {
            QTextLayout::FormatRange underline;
            underline.start = static_cast<int>(mnemonic);
            underline.length = 1;
            underline.format.setFontUnderline(true);
            layout->setFormats({underline});
        }
        paragraphStart += paragraph.size() + 1;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // Unwrapped lines get a huge width so that they never reach it. A wrapped one gets at
            // least 1, even in an empty rectangle.
            line.setLineWidth(wrap ? std::max(1, rectWidth) : 0x3FFFFF);
            line.setPosition(QPointF(0, 0));
            // Wrapped lines end in the blank they broke at; it takes no room.
            const qreal width = wrap ? line.naturalTextWidth() : line.horizontalAdvance();
            lines.push_back(TextLine{layout.get(), line.lineNumber(), static_cast<int>(std::lround(width))});
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }

    const bool empty = shown.text.isEmpty();
    // Three lines of 15 make 45. Empty text still takes one line in single-line mode, otherwise
    // none.
    const int height = empty ? (single ? lineHeight : 0) : static_cast<int>(lines.size()) * lineHeight;
    int boxWidth = 0;
    for (const TextLine& line : lines)
        boxWidth = std::max(boxWidth, line.width);
    if (empty)
        boxWidth = 0;
    // Vertical placement applies to single lines only; then the result is
    // the offset from the rectangle's top to the text's bottom.
    int offset = 0;
    // A 30 pixel rectangle and a 16 pixel line give offset 7 and a result of 23; DT_BOTTOM gives
    // 14 and 30. The offset is negative if the line is taller than the rectangle.
    if (single && (format & DT_VCENTER))
        offset = (rectHeight - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        offset = rectHeight - lineHeight;
    const int result = single && (format & (DT_VCENTER | DT_BOTTOM)) ? offset + lineHeight : height;

    // Left and top stay, and the vertical offset plays no part in the rectangle. This comes before
    // the validity check, so measuring needs no painter.
    if (format & DT_CALCRECT) {
        r.right = r.left + boxWidth;
        r.bottom = r.top + height;
        return result;
    }
    if (!IsValid() || empty)
        return result;
    const QRect bounds = ToQRect(r);
    // Limits the clip below to this call; restore brings back the context's own clip.
    m_painter->save();
    if (!(format & DT_NOCLIP))
        m_painter->setClipRect(bounds, Qt::IntersectClip);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const auto left = [&](int width) {
        // DT_CENTER is tested first and wins when DT_RIGHT is set too.
        if (format & DT_CENTER)
            return bounds.left() + (bounds.width() - width) / 2;
        if (format & DT_RIGHT)
            return bounds.left() + bounds.width() - width;
        return bounds.left();
    };
    // One box as wide as the widest line is filled, so shorter lines have background beside them.
    if (m_state.bkMode == OPAQUE)
        m_painter->fillRect(QRect(left(boxWidth), bounds.top() + offset, boxWidth, height), ToQColor(m_state.bkColor));
    m_painter->setPen(ToQColor(m_state.textColor));
    int y = bounds.top() + offset;
    for (const TextLine& line : lines) {
        // Each line is aligned by its own width and advanced by the font's cell height, not by
        // Qt's line height.
        line.layout->lineAt(line.line).draw(m_painter, QPointF(left(line.width), y));
        y += lineHeight;
    }
    m_painter->restore();
    return result;
}

int CDrawContext::DrawText(std::string_view text, RECT& r, UINT format)
{
    return DrawTextQ(ToQString(text), r, format);
}

int CDrawContext::DrawText(std::u16string_view text, RECT& r, UINT format)
{
    return DrawTextQ(ToQString(text), r, format);
}

// ---------------------------------------------------------------- bitmaps

void CDrawContext::BitBlt(int x, int y, int width, int height, const QImage& src, int srcX, int srcY)
{
    if (!IsValid() || src.isNull() || width <= 0 || height <= 0)
        return;
    // Source mode replaces the target pixels, so alpha in src is copied rather than blended.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->drawImage(QPoint(x, y), src, QRect(srcX, srcY, width, height));
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CDrawContext::StretchBlt(const RECT& dst, const QImage& src, const RECT& srcRect)
{
    // IsRectEmpty is also true for reversed edges, so mirrored blits draw nothing.
    if (!IsValid() || src.isNull() || IsRectEmpty(&dst) || IsRectEmpty(&srcRect))
        return;
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    // HALFTONE alone smooths; the other modes pick nearest pixels. The hint is switched off again
    // below, since Init promises it off.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == HALFTONE);
    m_painter->drawImage(ToQRect(dst), src, ToQRect(srcRect));
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CDrawContext::TransparentBlt(const RECT& dst, const QImage& src, const RECT& srcRect, COLORREF key)
{
    if (!IsValid() || src.isNull() || IsRectEmpty(&dst) || IsRectEmpty(&srcRect))
        return;
    // Works on a copy with an alpha channel, so src keeps its pixels.
    QImage part = src.copy(ToQRect(srcRect)).convertToFormat(QImage::Format_ARGB32);
    // A COLORREF has red in the low byte, a QRgb has blue there, so the key is repacked:
    // 0x000080FF becomes 0xFFFF8000. Alpha is masked out of the comparison below.
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < part.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            p[x] = (p[x] & 0x00FFFFFFu) == (keyRgb & 0x00FFFFFFu) ? 0u : (p[x] | 0xFF000000u);
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Smoothing would mix pixels across the border of the cut-out and soften it.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(ToQRect(dst), part);
}

void CDrawContext::AlphaBlend(const RECT& dst, const QImage& src, const RECT& srcRect, BYTE constantAlpha,
                              bool perPixelAlpha)
{
    if (!IsValid() || src.isNull() || IsRectEmpty(&dst) || IsRectEmpty(&srcRect))
        return;
    QImage part = src.copy(ToQRect(srcRect));
    // Dropping the alpha channel leaves the constant as the sole weight; otherwise both are
    // multiplied.
    if (!perPixelAlpha)
        part = part.convertToFormat(QImage::Format_RGB32);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // 255 is opaque, 0 invisible, and 128 gives about 0.502. Opacity stays on the painter, so it
    // is set back to 1.0 before later drawing.
    m_painter->setOpacity(constantAlpha / 255.0);
    m_painter->drawImage(ToQRect(dst), part);
    m_painter->setOpacity(1.0);
}

void CDrawContext::DrawIcon(int x, int y, const QImage& icon, int width, int height)
{
    if (!IsValid() || icon.isNull())
        return;
    // Zero or a negative size means the icon's own size, separately for each direction.
    const int w = width > 0 ? width : icon.width();
    const int h = height > 0 ? height : icon.height();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Smooths when the size changes; at its own size the icon keeps exact pixels.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, w != icon.width() || h != icon.height());
    m_painter->drawImage(QRect(x, y, w, h), icon);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void CDrawContext::StretchDIBits(const RECT& dst, const RECT& srcRect, const BITMAPINFOHEADER* header,
                                 const void* bits)
{
    const QImage image = ImageFromDib(header, bits);
    // Also covers a null header, which gives a null image, so the header can be read below.
    if (image.isNull())
        return;
    // Source rows of a bottom-up DIB are counted from its last stored row,
    // which is the picture's bottom.
    RECT src = srcRect;
    if (header->biHeight > 0) {
        const int h = image.height();
        // The image is already top-down, so the rows are turned round: with h = 100, rows 10 to 30
        // become 70 to 90. Top and bottom swap roles to keep the rectangle the right way up.
        src.top = h - srcRect.bottom;
        src.bottom = h - srcRect.top;
    }
    StretchBlt(dst, image, src);
}
