// The main window's own painting: the decorated strips, the double frame
// round the video area and the emblem in Normal mode, and in every mode the
// two client frame lines that light up while the main window is the active
// one of several video monitors. The video area belongs to the display
// surface: it is redrawn only when the painted area touches it, and never
// painted over.

#include "client/display/DisplaySurface.h"
#include "client/display/DisplayWidget.h"
#include "platform/ui/BitmapDraw.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainDisplay.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/ThemeColors.h"
#include "platform/ui/Region.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int kLeftStripEdgeRow = 575;
constexpr int kRightStripEdgeRow = 560;
constexpr POINT kEmblemAt{3, 245};

RECT Inflated(RECT r, int by)
{
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
    return r;
}

} // namespace

bool CZemora_CDlg::UpdateTouchesVideo(const RECT& update, const RECT& attached)
{
    RECT both{};
    return IntersectRect(&both, &update, &attached) != FALSE;
}

RECT CZemora_CDlg::GetAttachedRect() const
{
    if (!m_pDisplay || !m_pSurface)
        return RECT{};
    const RECT attached = m_pSurface->GetAttachedRect();
    if (IsRectEmpty(&attached))
        return RECT{};
    // The surface draws into the display widget: its rectangle in the
    // dialog's coordinates.
    return FromQRect(m_pDisplay->GetWidget()->geometry());
}

bool CZemora_CDlg::PaintFrame(QPainter& painter, const RECT& update)
{
    const RECT client{0, 0, width(), height()};
    const RECT attached = GetAttachedRect();
    if (m_firstPaint) {
        // The very first paint may come before any timer tick: lay out now.
        m_firstPaint = false;
        m_layout.UpdateNow();
    }
    CDrawContext dc(painter);
    // The background outside the video area (the erase of the window).
    const COLORREF background = ThemeColor(0);
    {
        QRegion rest(ToQRect(client));
        if (!IsRectEmpty(&attached))
            rest -= QRegion(ToQRect(attached));
        dc.FillRgn(CRegion(rest), CBrush::Solid(background));
    }
    if (m_layout.GetMode() == CMainWindowLayout::kNormal) {
        const RECT video = m_layout.GetVideoRect();
        if (!m_frameLeft.isNull())
            DrawBitmapStretchV(dc, m_frameLeft, RECT{0, 0, video.left, client.bottom}, kLeftStripEdgeRow);
        if (!m_frameRight.isNull()) {
            const SIZE size = GetBitmapSize(m_frameRight);
            DrawBitmapStretchV(dc, m_frameRight, RECT{client.right - size.cx, 0, client.right, client.bottom},
                               kRightStripEdgeRow);
        }
        const COLORREF frame = ThemeColor(3);
        dc.FrameRect(Inflated(video, 2), CBrush::Solid(frame));
        dc.FrameRect(Inflated(video, 1), CBrush::Solid(ScaleColor(frame, 0.7)));
        // The emblem is loaded for each paint and dropped after it.
        const QImage emblem = LoadResourceBitmap(IDB_EMBLEM);
        if (!emblem.isNull())
            DrawBitmapAt(dc, emblem, kEmblemAt);
    }
    // The client frame lines show which monitor is active, when there is
    // more than one.
    const COLORREF lines = IsMainMonitorActive() ? ThemeColor(14) : background;
    dc.FrameRect(Inflated(client, -1), CBrush::Solid(lines));
    dc.FrameRect(Inflated(client, -2), CBrush::Solid(lines));
    if (m_pSurface && UpdateTouchesVideo(update, attached)) {
        ++m_surfaceRedraws;
        m_pSurface->Redraw();
        return true;
    }
    return false;
}

void CZemora_CDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PaintFrame(painter, FromQRect(event->rect()));
}
