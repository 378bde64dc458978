/*
 * Paints the current plan and turns mouse input into scrolling, icon drags, item actions and
 * messages to the owner. Item positions and the highlight are held in map coordinates, mouse
 * points and repaints in client coordinates; m_geometry converts between them from its own copy of
 * the scroll values and viewport size, which SyncGeometry refreshes. A change of document or plan
 * goes through Reset, which ends a drag and rebuilds background, extent, scroll ranges and blink
 * list in that order. Create has to come before SetDocument, because icon sizes and backgrounds
 * come from the file store it keeps.
 */
#include "client/emap/ui/EMapCtrl.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapFiles.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/DrawContext.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace EMAP {
namespace {

POINT PointOf(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

RECT Offset(RECT r, int dx, int dy)
{
    OffsetRect(&r, dx, dy);
    return r;
}

} // namespace

QCursor LoadResourceCursor(UINT id)
{
    switch (id) {
    case kCursorDragIcon:
        return QCursor(Qt::OpenHandCursor);
    case kCursorPan:
        return QCursor(Qt::ClosedHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

CEMapCtrl::CEMapCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName("ZureEmapCtrl");
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    m_labelFont = QFont("Tahoma");
    m_labelFont.setPixelSize(12);
    m_labelFont.setWeight(QFont::Normal);
    m_labelFont.setStyleStrategy(QFont::PreferQuality);
    horizontalScrollBar()->setSingleStep(CEMapCanvasGeometry::kLineStep);
    verticalScrollBar()->setSingleStep(CEMapCanvasGeometry::kLineStep);
    // A page is a fifth of the map, not the window: the bars' own page step
    // sets the thumb size only.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { PageAction(horizontalScrollBar(), action, m_geometry.PageStepX()); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { PageAction(verticalScrollBar(), action, m_geometry.PageStepY()); });
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CEMapCtrl::OnTimerTick);
}

CEMapCtrl::~CEMapCtrl()
{
    // Detaches from the document first, so that it no longer holds the handle of the window
    // destroyed on the next line. A document still attached here must therefore still be alive.
    SetDocument(nullptr, FALSE);
    m_window.Destroy();
}

// Keeps the pointer to the store without owning it: Reset loads each later background through it,
// so the store has to outlive its use here.
BOOL CEMapCtrl::Create(QWidget* parent, const CEMapFiles* files)
{
    if (parent)
        setParent(parent);
    m_pFiles = files;
    if (files) {
        files->LoadLabelImage(m_label);
        for (int type = 0; type < kIconTypes; ++type) {
            // The icon array is four banks of 14 slots, one bank for each pair of LoadIcon
            // arguments, so type 3 fills slots 3, 17, 31 and 45. DrawItem picks a slot by the
            // number IconIndex returns, so the two layouts must agree.
            files->LoadIcon(type, 0, FALSE, m_icons[static_cast<size_t>(type)]);
            files->LoadIcon(type, 1, FALSE, m_icons[static_cast<size_t>(14 + type)]);
            files->LoadIcon(type, 0, TRUE, m_icons[static_cast<size_t>(28 + type)]);
            files->LoadIcon(type, 1, TRUE, m_icons[static_cast<size_t>(42 + type)]);
            const QImage& plain = m_icons[static_cast<size_t>(type)];
            // Only the first bank's picture sets the size the geometry uses for a type, so
            // highlight and repaint rectangles follow it even when another variant is drawn. A
            // null image gives 0 by 0.
            m_geometry.SetIconSize(type, SIZE{plain.width(), plain.height()});
        }
    }
    m_timer.start();
    viewport()->setCursor(Qt::ArrowCursor);
    // Qt hides a widget when setParent is called on it, so it has to be shown again.
    show();
    return TRUE;
}

// The old document is called once more to clear its target, so it must not be destroyed before
// this runs. The editor flag is stored ahead of Reset because the blink list is built with it.
void CEMapCtrl::SetDocument(CEMapDoc* doc, BOOL editor)
{
    if (m_pDoc)
        m_pDoc->SetNotifyTarget1(nullptr, 0);
    m_pDoc = doc;
    if (m_pDoc)
        m_pDoc->SetNotifyTarget1(GetSafeHwnd(), kDocumentMessage);
    m_bEditor = editor;
    Reset();
}

void CEMapCtrl::SetMoveMode(BOOL move)
{
    m_bMove = move;
    viewport()->update();
}

void CEMapCtrl::SetNotifyTarget(HWND window, UINT message)
{
    m_hNotify = window;
    m_nNotifyMessage = message;
}

// Accepts direct children of the current plan only; an item inside a sub-map is refused. Null is
// allowed, but any other pointer is dereferenced and so must be to a live item.
bool CEMapCtrl::IsChildOfCurrent(const CEMapItem* item) const
{
    return item && m_pDoc && m_pDoc->GetCurrent() && item->GetParent() == m_pDoc->GetCurrent();
}

void CEMapCtrl::SelectItem(CEMapItem* item, BOOL centre, int ticks)
{
    if (!IsChildOfCurrent(item))
        return;
    SyncGeometry();
    if (centre) {
        const RECT& extent = m_geometry.GetExtent();
        const SIZE client = m_geometry.GetClientSize();
        // Scroll value 0 shows the left edge of the extent, hence the subtraction. With an item at
        // x 500, an extent starting at -100 and a client 400 wide, the value is 500 + 100 - 200 =
        // 400. The scroll bar clamps a result outside its range, so an item near the border ends
        // up off centre.
        horizontalScrollBar()->setValue(item->GetPosition().x - extent.left - client.cx / 2);
        verticalScrollBar()->setValue(item->GetPosition().y - extent.top - client.cy / 2);
    }
    SetHighlightRect(m_geometry.IconRect(*item));
    // Must follow SetHighlightRect, which sets the countdown to -1 whenever the rectangle changes.
    m_countdown.Set(ticks);
}

POINT CEMapCtrl::ClientToMap(POINT client)
{
    SyncGeometry();
    return m_geometry.ClientToMap(client);
}

void CEMapCtrl::SetHighlightRect(const RECT& rect)
{
    // An unchanged rectangle returns before the countdown is touched, so a running countdown goes
    // on.
    if (EqualRect(&rect, &m_highlight))
        return;
    // Only the old and the new frame are repainted, never the whole map.
    if (!IsRectEmpty(&m_highlight))
        InvalidateClient(m_geometry.MapToClient(m_highlight));
    m_highlight = rect;
    m_countdown.Set(-1);
    if (!IsRectEmpty(&m_highlight))
        InvalidateClient(m_geometry.MapToClient(m_highlight));
}

CEMapItem* CEMapCtrl::HitTest(POINT client)
{
    if (!m_pDoc || !m_pDoc->IsActive())
        return nullptr;
    SyncGeometry();
    return m_geometry.HitTest(m_pDoc->GetCurrent(), client, m_bEditor);
}

QRegion CEMapCtrl::TakeRepainted()
{
    QRegion out = m_repainted;
    m_repainted = QRegion();
    return out;
}

void CEMapCtrl::InvalidateClient(const RECT& rect)
{
    // The frame's pen is 2 pixels wide and straddles the rectangle's edge.
    viewport()->update(ToQRect(rect).adjusted(-2, -2, 2, 2));
}

// Includes the label's area whether or not a label is showing, so that a label which has just
// vanished is painted over. Uses the geometry as it stands; RepaintItem syncs it first.
RECT CEMapCtrl::ItemClientRect(const CEMapItem& item) const
{
    const RECT icon = m_geometry.MapToClient(m_geometry.IconRect(item));
    const RECT label = CEMapCanvasGeometry::LabelRect(icon, SIZE{m_label.width(), m_label.height()});
    RECT both{};
    UnionRect(&both, &icon, &label);
    return both;
}

void CEMapCtrl::RepaintItem(const CEMapItem& item)
{
    SyncGeometry();
    InvalidateClient(ItemClientRect(item));
}

// Brings all state derived from the plan in line with the document, and copes with no document or
// an inactive one by treating the plan as null. The dragged item and the blink list are raw
// pointers into the plan, so they must not survive a change of it.
void CEMapCtrl::Reset()
{
    m_pDragged = nullptr;
    m_bDragging = false;
    m_countdown.Set(0);
    // Cleared directly instead of through SetHighlightRect, as the whole viewport is repainted at
    // the end anyway.
    m_highlight = RECT{};
    m_background = QImage();
    int width = 0;
    int height = 0;
    CEMapItemNode* current = (m_pDoc && m_pDoc->IsActive()) ? m_pDoc->GetCurrent() : nullptr;
    if (current && m_pFiles && !CEMapFiles::IsNilImageId(&current->GetBackground())) {
        if (m_pFiles->LoadImage(current->GetBackground(), m_background)) {
            width = m_background.width();
            height = m_background.height();
        }
    }
    // Stays 0 by 0 when the plan has no picture or loading fails. It is set before the extent is
    // computed, and the scroll ranges are then taken from that extent.
    m_geometry.SetBackgroundSize(width, height);
    m_geometry.ComputeExtent(current);
    UpdateScrollBars();
    m_blinkList = BuildBlinkList(current, m_bEditor);
    viewport()->update();
}

void CEMapCtrl::UpdateScrollBars()
{
    // Changing a range can clamp the bar's value, which calls scrollContentsBy at once. The flag
    // makes that call repaint everything instead of shifting pixels while the bars are only half
    // updated.
    m_bSyncing = true;
    m_geometry.SetClientSize(viewport()->width(), viewport()->height());
    horizontalScrollBar()->setRange(0, m_geometry.MaxScrollX());
    horizontalScrollBar()->setPageStep(std::max(1, m_geometry.GetClientSize().cx));
    verticalScrollBar()->setRange(0, m_geometry.MaxScrollY());
    verticalScrollBar()->setPageStep(std::max(1, m_geometry.GetClientSize().cy));
    m_bSyncing = false;
    SyncGeometry();
}

// Copies viewport size and bar values into the geometry. Methods that convert coordinates call it
// first, since a stale copy would place hits and repaints at the old scroll position.
void CEMapCtrl::SyncGeometry()
{
    m_geometry.SetClientSize(viewport()->width(), viewport()->height());
    m_geometry.SetScrollX(horizontalScrollBar()->value());
    m_geometry.SetScrollY(verticalScrollBar()->value());
}

// Qt emits actionTriggered after moving the slider position but before changing the value, so a
// position set here replaces Qt's own page step. Counting from value(), the old position, matters:
// at value 100 with a step of 60 the bar goes to 160, whatever its own page step is.
void CEMapCtrl::PageAction(QScrollBar* bar, int action, int pageStep)
{
    if (action == QAbstractSlider::SliderPageStepAdd)
        bar->setSliderPosition(bar->value() + pageStep);
    else if (action == QAbstractSlider::SliderPageStepSub)
        bar->setSliderPosition(bar->value() - pageStep);
}

void CEMapCtrl::scrollContentsBy(int dx, int dy)
{
    const POINT before = m_geometry.GetOrigin();
    SyncGeometry();
    const POINT after = m_geometry.GetOrigin();
    // The drag anchor moves with the contents.
    m_dragAnchor.x += after.x - before.x;
    // Example: when auto-scroll moves the contents 16 pixels left, the anchor goes 16 left too.
    // The distance from anchor to pointer grows by 16, which is how far the icon has to travel
    // further across the map.
    m_dragAnchor.y += after.y - before.y;
    if (!m_bSyncing)
        viewport()->scroll(dx, dy);
    else
        viewport()->update();
}

void CEMapCtrl::resizeEvent(QResizeEvent* event)
{
    // Read before UpdateScrollBars gives the geometry its new size, otherwise the comparison below
    // would not see the shift.
    const POINT before = m_geometry.GetOrigin();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    const POINT after = m_geometry.GetOrigin();
    if (before.x != after.x || before.y != after.y)
        viewport()->update();
}

// SendMessage returns only after the owner has handled the report, and the owner may change the
// plan or run a menu meanwhile. Callers therefore make it their last step and don't touch the item
// afterwards.
void CEMapCtrl::Report(WPARAM code, CEMapItem* item)
{
    if (m_hNotify && m_nNotifyMessage)
        SendMessage(m_hNotify, m_nNotifyMessage, code, reinterpret_cast<LPARAM>(item));
}

void CEMapCtrl::OnTimerTick()
{
    // Flips on each tick even without an active document. A full blink takes two ticks, 400 ms.
    m_bBlinkPhase = !m_bBlinkPhase;
    if (!m_pDoc || !m_pDoc->IsActive())
        return;
    if (m_countdown.Tick())
        SetHighlightRect(RECT{});
    if (!m_blinkList.empty() && isVisible()) {
        SyncGeometry();
        // The icon's rectangle is enough here, because the label is drawn without regard to the
        // blink phase.
        for (const CEMapItem* item : m_blinkList)
            InvalidateClient(m_geometry.MapToClient(m_geometry.IconRect(*item)));
    }
}

LRESULT CEMapCtrl::OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kDocumentMessage)
        return 0;
    auto* item = reinterpret_cast<CEMapItem*>(lParam);
    switch (wParam) {
    case CEMapDoc::kNotifyActive:
    case CEMapDoc::kNotifyCurrent:
        Reset();
        break;
    case CEMapDoc::kNotifyName:
    case CEMapDoc::kNotifyText:
        if (IsChildOfCurrent(item))
            RepaintItem(*item);
        break;
    case CEMapDoc::kNotifyState:
        if (IsChildOfCurrent(item)) {
            RepaintItem(*item);
            // A state change can start or stop an item's blinking, so the list is rebuilt; name
            // and text changes leave it alone.
            m_blinkList = BuildBlinkList(m_pDoc->GetCurrent(), m_bEditor);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CEMapCtrl::paintEvent(QPaintEvent* event)
{
    m_repainted += event->region();
    QPainter painter(viewport());
    // The viewport is marked as painting itself opaquely, so Qt does not clear it beforehand. This
    // fill has to stay ahead of the early return, or an empty canvas would keep old pixels.
    painter.fillRect(viewport()->rect(), m_backgroundColour);
    if (!m_pDoc || !m_pDoc->IsActive() || !m_pDoc->GetCurrent())
        return;
    SyncGeometry();
    if (!m_background.isNull()) {
        const POINT at = m_geometry.MapToClient(POINT{0, 0});
        painter.drawImage(QPoint(at.x, at.y), m_background);
    }
    CEMapItemNode* current = m_pDoc->GetCurrent();
    // Last to first: the first child ends on top.
    for (int i = current->GetChildCount() - 1; i >= 0; --i)
        DrawItem(painter, *current->GetChild(i));
    if (!IsRectEmpty(&m_highlight)) {
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ToQRect(m_geometry.MapToClient(m_highlight)));
    }
}

void CEMapCtrl::DrawItem(QPainter& painter, CEMapItem& item)
{
    if (!IsItemShown(item.GetState(), m_bEditor))
        return;
    const DWORD bits = DrawBits(item, m_bEditor, m_bBlinkPhase, m_pDoc->IsActive());
    const int index = IconIndex(item.GetIconType(), bits);
    const POINT c = m_geometry.MapToClient(item.GetPosition());
    // A negative index means no picture for this combination; the label below can still be drawn.
    if (index >= 0) {
        const QImage& icon = m_icons[static_cast<size_t>(index)];
        if (!icon.isNull())
            painter.drawImage(QPoint(c.x - icon.width() / 2, c.y - icon.height() / 2), icon);
    }
    if (!m_bEditor && (item.GetState() & (kDrawAlarm | kDrawErrorMark)))
        DrawLabel(painter, item, m_geometry.MapToClient(m_geometry.IconRect(item)));
}

void CEMapCtrl::DrawLabel(QPainter& painter, CEMapItem& item, const RECT& iconClient)
{
    const RECT label = CEMapCanvasGeometry::LabelRect(iconClient, SIZE{m_label.width(), m_label.height()});
    if (!m_label.isNull())
        painter.drawImage(QPoint(label.left, label.top), m_label);
    painter.setFont(m_labelFont);
    painter.setPen(Qt::black);
    const bool noStatus = item.GetStatusText().empty();
    RECT name{label.left + 5, label.top + 7, label.right - 5, label.bottom - 5};
    // Without a status line the name moves down 7 pixels, from 7 to 14 below the label's top, to
    // sit between the places of the two lines.
    if (noStatus)
        name = Offset(name, 0, 7);
    painter.drawText(ToQRect(name), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(item.GetName()));
    if (!noStatus) {
        const RECT status{label.left + 5, label.top + 22, label.right - 5, label.bottom - 5};
        painter.drawText(ToQRect(status), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(item.GetStatusText()));
    }
}

void CEMapCtrl::ScrollBy(int dx, int dy)
{
    if (dx)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    if (dy)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

// A left press on an icon starts a drag in move mode, and otherwise runs the item's click action
// if actions are on; move mode thus suppresses the action. A left press elsewhere starts panning
// and is not reported. HitTest returns null without an active document, so m_pDoc is valid
// wherever an item was found.
void CEMapCtrl::mousePressEvent(QMouseEvent* event)
{
    const POINT point = PointOf(event);
    if (event->button() == Qt::RightButton) {
        Report(kReportRightClick, HitTest(point));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    CEMapItem* item = HitTest(point);
    if (item) {
        if (IsChildOfCurrent(item)) {
            SetHighlightRect(m_geometry.IconRect(*item));
            m_countdown.Set(2);
        }
        if (m_bMove) {
            m_dragAnchor = point;
            m_pDragged = item;
            m_bDragging = true;
            viewport()->setCursor(LoadResourceCursor(kCursorDragIcon));
            // The offset is still zero, so the highlight rectangle is unchanged and the countdown
            // of 2 set above keeps running. The first move that shifts the frame sets it to -1,
            // and the frame then stays until the drop.
            DragStep(point);
        } else if (m_bAction) {
            item->OnClick(m_pDoc->GetActionSink());
        }
        Report(kReportClick, item);
        return;
    }
    m_bPanning = true;
    m_lastPan = point;
    viewport()->setCursor(LoadResourceCursor(kCursorPan));
}

// Moves only the highlight frame; the item keeps its position until Drop. Scrolling comes last
// because it shifts the anchor, which the next step or the drop then uses.
void CEMapCtrl::DragStep(POINT point)
{
    if (!m_pDragged)
        return;
    SyncGeometry();
    SetHighlightRect(Offset(m_geometry.IconRect(*m_pDragged), point.x - m_dragAnchor.x, point.y - m_dragAnchor.y));
    const POINT step = m_geometry.DragScrollStep(point);
    ScrollBy(step.x, 0);
    ScrollBy(0, step.y);
}

void CEMapCtrl::Drop(POINT point)
{
    if (m_pDragged) {
        const POINT old = m_pDragged->GetPosition();
        // Example: an icon at (300, 200) grabbed at client point (50, 60) and released at (90, 70)
        // lands at (340, 210). If the contents scrolled 16 left on the way, the anchor is at (34,
        // 60) and x becomes 356.
        m_pDragged->SetPosition(POINT{old.x + point.x - m_dragAnchor.x, old.y + point.y - m_dragAnchor.y});
    }
    m_pDragged = nullptr;
    SetHighlightRect(RECT{});
    // The dropped icon may have changed the plan's extent, so it is recomputed before the scroll
    // ranges are taken from it.
    m_geometry.ComputeExtent(m_pDoc && m_pDoc->IsActive() ? m_pDoc->GetCurrent() : nullptr);
    UpdateScrollBars();
    viewport()->update();
    viewport()->setCursor(Qt::ArrowCursor);
}

void CEMapCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const POINT point = PointOf(event);
    if (m_bDragging) {
        DragStep(point);
    } else if (m_bPanning) {
        // Last minus current, so the contents follow the hand: moving the mouse 10 pixels right
        // lowers the scroll value by 10. Movement beyond the end of the range is lost, as
        // m_lastPan advances regardless.
        const int dx = m_lastPan.x - point.x;
        const int dy = m_lastPan.y - point.y;
        m_lastPan = point;
        ScrollBy(dx, dy);
    }
}

void CEMapCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_bDragging) {
        Drop(PointOf(event));
        m_bDragging = false;
    } else if (m_bPanning) {
        m_bPanning = false;
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so that press
// starts no drag or pan and sends no second click report.
void CEMapCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    CEMapItem* item = HitTest(PointOf(event));
    if (!item)
        return;
    if (m_bAction)
        item->OnDoubleClick(m_pDoc->GetActionSink());
    Report(kReportDoubleClick, item);
}

void CEMapCtrl::wheelEvent(QWheelEvent* event)
{
    // No wheel scrolling and no zoom.
    event->ignore();
}

std::string CEMapCtrl::ToolTipAt(POINT client)
{
    CEMapItem* item = HitTest(client);
    return item ? CanvasToolTip(*item) : std::string();
}

bool CEMapCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string tip = ToolTipAt(POINT{help->pos().x(), help->pos().y()});
        // An empty tip hides one still showing from the icon the pointer has left.
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport());
        return true;
    }
    // Caught before the base class can pass it on to the scroll bars; ignoring the event lets Qt
    // offer it to the parent widget.
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return false;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CCustomBitmapButton::DrawItem(CDrawContext& dc, const RECT& item)
{
    CCustomButton::DrawItem(dc, item);
    if (!m_pImage || m_pImage->isNull())
        return;
    const int width = item.right - item.left;
    const int height = item.bottom - item.top;
    // Centres the picture at its own size, without scaling: 24 pixels in a width of 40 start 8 in.
    // A picture larger than the button gets a negative offset and overhangs on both sides.
    dc.Painter().drawImage(QPoint(item.left + (width - m_pImage->width()) / 2,
                                  item.top + (height - m_pImage->height()) / 2),
                           *m_pImage);
}

} // namespace EMAP
