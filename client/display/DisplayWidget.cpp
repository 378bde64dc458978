#include "client/display/DisplayWidget.h"

#include "client/display/DisplaySurface.h"
#include "client/display/RepaintEvent.h"
#include "platform/ui/GdiTypes.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>

CDisplayWidget::CDisplayWidget(CDisplaySurface& surface, QWidget* parent) : QWidget(parent), m_surface(surface)
{
    // Every pixel comes from the back buffer: Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Runs on a video thread under the surface's lock: posting is the only
    // thing a worker may do with a widget.
    m_surface.SetRepaintRequest([this] { QCoreApplication::postEvent(this, new CRepaintEvent(RepaintEventType())); });
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_repaintTimer, &QTimer::timeout, this, [this] { TakeDirtyRects(); });
}

CDisplayWidget::~CDisplayWidget()
{
    // Taken under the surface's lock: once this returns no video thread is
    // inside the request, and none will call it again.
    m_surface.SetRepaintRequest(nullptr);
}

QEvent::Type CDisplayWidget::RepaintEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void CDisplayWidget::AssertGuiThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "CDisplayWidget", "used off the GUI thread");
}

bool CDisplayWidget::event(QEvent* e)
{
    if (e->type() == RepaintEventType()) {
        OnRepaintRequest();
        return true;
    }
    return QWidget::event(e);
}

void CDisplayWidget::OnRepaintRequest()
{
    AssertGuiThread();
    if (m_repaintTimer.isActive())
        return;
    const qint64 since = m_sinceTaken.isValid() ? m_sinceTaken.elapsed() : kRepaintIntervalMs;
    if (since < kRepaintIntervalMs) {
        // The rectangles stay with the surface meanwhile, and it posts no
        // more requests until they are taken: the timer takes them all.
        m_repaintTimer.start(static_cast<int>(kRepaintIntervalMs - since));
        return;
    }
    TakeDirtyRects();
}

void CDisplayWidget::TakeDirtyRects()
{
    // Taking the rectangle re-arms the surface's request: a picture drawn
    // after this point posts again, one drawn before it is in this rectangle.
    // Cell by cell: Qt then paints only the cells that changed, not every
    // pixel between them.
    m_sinceTaken.start();
    QRegion dirty;
    m_surface.TakeDirtyRects(m_dirtyRects);
    for (const RECT& r : m_dirtyRects)
        dirty += ToQRect(r);
    if (!dirty.isEmpty())
        update(dirty);
}

void CDisplayWidget::paintEvent(QPaintEvent* e)
{
    AssertGuiThread();
    // The region Qt asks for holds every dirty rectangle handed to update()
    // since the last paint, plus whatever was exposed meanwhile.
    // Each rectangle is clipped to on its own: with the region's many
    // rectangles as the clip Qt's raster engine blends the picture span by
    // span and hands the spans of a large part to its thread pool (a wake-up
    // and a wait per part); with one rectangle it copies the rows here.
    QPainter painter(this);
    for (const QRect& r : e->region()) {
        painter.setClipRect(r);
        m_surface.Paint(painter, FromQRect(r));
    }
}

void CDisplayWidget::resizeEvent(QResizeEvent* e)
{
    AssertGuiThread();
    QWidget::resizeEvent(e);
    // A new back buffer of the new size and a new renderer for it; the
    // surface then redraws every cell and asks for a repaint.
    m_surface.AttachWindow(RECT{0, 0, width(), height()});
}

void CDisplayWidget::mousePressEvent(QMouseEvent* e)
{
    AssertGuiThread();
    if (!displayinput::Press(m_surface, e))
        QWidget::mousePressEvent(e);
}

void CDisplayWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    AssertGuiThread();
    if (!displayinput::DoubleClick(m_surface, e))
        QWidget::mouseDoubleClickEvent(e);
}

bool displayinput::Press(CDisplaySurface& surface, QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    const CameraView cell = surface.HitTest(FromQPoint(e->position().toPoint()));
    if (cell.camera >= 0)
        surface.SetSelectedCell(cell.camera, cell.view);
    return true;
}

bool displayinput::DoubleClick(CDisplaySurface& surface, QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    // The whole widget is the surface's window: a double click anywhere in
    // it toggles; over a cell that cell becomes the one maximised.
    const CameraView cell = surface.HitTest(FromQPoint(e->position().toPoint()));
    if (cell.camera >= 0)
        surface.SetSelectedCell(cell.camera, cell.view);
    surface.ToggleMaximize();
    return true;
}
