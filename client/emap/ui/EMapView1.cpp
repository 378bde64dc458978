/*
 * Joins the canvas, the tree, a caption and two buttons into the live e-map view, floating as a
 * tool window or embedded in a cell of a display surface. Tree and canvas report clicks by
 * message, and the view answers by changing the document's current plan or the selection in the
 * other parts; the document's notices then refresh the caption. A timer brings alarmed objects
 * into view along the same path. A floating view writes its placement and visibility back to the
 * settings. Create has to follow construction, since layout and storing do nothing before it.
 */
#include "client/emap/ui/EMapView1.h"

#include "client/display/DisplayWidget.h"
#include "client/display/GlDisplayWidget.h"
#include "controls/Theme.h"
#include "framework/ResourceText.h"
#include "platform/msg/MessageQueue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace EMAP {
namespace {

// These ids repeat values of emap_ui_text in EMapUi.h, under which the icons and texts are
// registered, so the two have to change together.
constexpr UINT kIconLevelUp = 398;
constexpr UINT kIconPopup = 12250;
constexpr UINT kIconEMap = 10154;
constexpr UINT kTextTitle = 11505;
constexpr UINT kTextLevelUp = 11590;
constexpr UINT kTextPopup = 11591;
// Show commands of the stored window state.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

// The right and bottom edges lie outside: a bar from 100 to 104 takes x from 100 to 103.
bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

CEMapView1::CEMapView1(CEMapExt& ext) : m_ext(ext)
{
    setObjectName("EMapView");
    setMouseTracking(true);
    // The parts are members that also get a Qt parent. They are destroyed before the QWidget base
    // and leave its child list then, so Qt does not delete them a second time.
    m_caption.setParent(this);
    m_caption.setAlignment(Qt::AlignCenter);
    QPalette palette = m_caption.palette();
    palette.setColor(QPalette::WindowText, ToQColor(ThemeColor(1)));
    m_caption.setPalette(palette);
    m_levelUp.setParent(this);
    m_popup.setParent(this);
    m_timer.setInterval(kPopupMs);
    connect(&m_timer, &QTimer::timeout, this, &CEMapView1::OnPopupTick);
    connect(&m_levelUp, &QPushButton::clicked, this, &CEMapView1::OnLevelUp);
    connect(&m_popup, &QPushButton::clicked, this,
            [this] { m_ext.GetPopupList().SetEnabled(m_popup.IsChecked()); });
}

// The model and the document belong to the extension, not to the view, so each target that leads
// here is cleared before the message window is destroyed.
CEMapView1::~CEMapView1()
{
    m_timer.stop();
    m_ext.GetModel().SetNotifyTarget(nullptr, 0);
    m_ext.GetDocument().SetNotifyTarget3(nullptr, 0);
    m_tree.SetDocument(nullptr, FALSE);
    m_canvas.SetDocument(nullptr, FALSE);
    m_window.Destroy();
}

BOOL CEMapView1::Create(QWidget* parent, BOOL embedded)
{
    m_bEmbedded = embedded;
    CEMapWndSettings& settings = m_ext.GetSettings();
    if (embedded) {
        setParent(parent);
        hide(); // until the surface places it
    } else {
        setParent(parent, Qt::Tool);
        setWindowTitle(QString::fromStdString(LoadResourceText(kTextTitle)));
        RECT r{};
        settings.GetRect(r);
        // An empty stored rectangle, such as left and right both 100, is ignored and the window
        // system picks the place.
        if (r.right - r.left > 0 && r.bottom - r.top > 0)
            setGeometry(ToQRect(r));
    }
    setAutoFillBackground(false);

    CEMapFiles* files = &m_ext.GetFiles();
    m_canvas.Create(this, files);
    m_tree.Create(this, files);
    m_canvas.SetDocument(&m_ext.GetDocument(), FALSE);
    m_tree.SetDocument(&m_ext.GetDocument(), FALSE);
    m_canvas.SetNotifyTarget(GetSafeHwnd(), kCanvasReport);
    m_tree.SetNotifyTarget(GetSafeHwnd(), kTreeReport);

    m_levelUp.CreateButton(this, kIdLevelUp);
    m_levelUp.SetIcons(kIconLevelUp, 0, TRUE);
    m_levelUp.SetTooltipTextById(kTextLevelUp);
    m_popup.CreateButton(this, kIdPopup);
    m_popup.SetIcons(kIconPopup, 0, TRUE);
    m_popup.SetToggleMode(TRUE);
    m_popup.SetCheck(m_ext.GetPopupList().IsEnabled());
    m_popup.SetTooltipTextById(kTextPopup);

    m_nSplit = settings.GetSplit();
    m_ext.GetModel().SetNotifyTarget(GetSafeHwnd(), kModelLoaded);
    m_ext.GetDocument().SetNotifyTarget3(GetSafeHwnd(), kDocumentMessage);
    // The model may have been loaded before the view registered, in which case no message tells of
    // it; the state is asked for once here.
    ShowParts(m_ext.GetModel().GetLoaded() != 0);
    UpdateCaption();
    // Raised only now, so that events during the set-up neither lay out half-made parts nor
    // overwrite the stored placement.
    m_bCreated = true;
    Layout();
    m_timer.start();
    if (!embedded) {
        if (settings.GetVisible()) {
            // Read before the window is shown, because showEvent and resizeEvent write the
            // settings anew.
            const int state = settings.GetState();
            if (state == kShowMaximized)
                showMaximized();
            else if (state == kShowMinimized)
                showMinimized();
            else
                show();
        } else {
            hide();
        }
    }
    return TRUE;
}

void CEMapView1::Restore()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
}

CDisplaySurface::EmbeddedWindow CEMapView1::GetEmbeddedWindow()
{
    // Called by the surface under its lock, on the thread that lays the
    // cells out: only the posted call touches the widget.
    QPointer<CEMapView1> self(this);
    return [self](bool visible, const RECT& rect) {
        QPointer<CEMapView1> target = self;
        QMetaObject::invokeMethod(
            qApp,
            [target, visible, rect] {
                // Runs on the GUI thread, where the view is also destroyed, so the test and the
                // call cannot be split by its destruction. The call is queued on qApp, since the
                // view may be gone by then, and the rectangle was copied because the caller's
                // reference does not last.
                if (target)
                    target->Place(visible, rect.left, rect.top, rect.right, rect.bottom);
            },
            Qt::QueuedConnection);
    };
}

void CEMapView1::Place(bool visible, int left, int top, int right, int bottom)
{
    // An embedded view without a host (no main window yet) would become a
    // stray top-level window: it stays hidden.
    if (!visible || !parentWidget()) {
        hide();
        return;
    }
    setGeometry(ToQRect(RECT{left, top, right, bottom}));
    show();
    raise();
}

EMapViewLayout CEMapView1::GetLayout() const
{
    return ComputeViewLayout(width(), height(), m_nSplit);
}

void CEMapView1::Layout()
{
    if (!m_bCreated)
        return;
    const EMapViewLayout l = GetLayout();
    auto place = [](QWidget& w, const RECT& r) {
        // A window too small for its parts can give crossed edges: left 100 and right 90 yield
        // width 0, not -10.
        w.setGeometry(r.left, r.top, std::max(0, static_cast<int>(r.right - r.left)),
                      std::max(0, static_cast<int>(r.bottom - r.top)));
    };
    place(m_tree, l.tree);
    place(m_canvas, l.canvas);
    place(m_caption, l.caption);
    place(m_levelUp, l.levelUp);
    place(m_popup, l.popup);
}

void CEMapView1::ShowParts(bool show)
{
    for (QWidget* w : {static_cast<QWidget*>(&m_levelUp), static_cast<QWidget*>(&m_popup),
                       static_cast<QWidget*>(&m_tree), static_cast<QWidget*>(&m_canvas),
                       static_cast<QWidget*>(&m_caption)})
        w->setVisible(show);
}

void CEMapView1::UpdateCaption()
{
    CEMapDoc& doc = m_ext.GetDocument();
    // Without an active document or a current plan the previous text stays.
    if (doc.IsActive() && doc.GetCurrent())
        m_caption.setText(QString::fromStdString(doc.GetCurrent()->GetName()));
}

// Does not change the current plan; callers that want the item's plan shown call SetCurrent first.
void CEMapView1::SelectAndHighlight(CEMapItem* item, BOOL centre, int ticks)
{
    m_tree.SelectItem(item);
    m_canvas.SelectItem(item, centre, ticks);
}

LRESULT CEMapView1::OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Holds an item for the tree and canvas reports only; the other two messages do not use it.
    auto* item = reinterpret_cast<CEMapItem*>(lParam);
    CEMapDoc& doc = m_ext.GetDocument();
    switch (message) {
    case kCanvasReport:
        if (wParam == CEMapCtrl::kReportClick) {
            // A plain click on the canvas moves the tree's selection and nothing else.
            m_tree.SelectItem(item);
        } else if (wParam == CEMapCtrl::kReportDoubleClick) {
            if (item && item->IsNode())
                doc.SetCurrent(static_cast<CEMapItemNode*>(item));
        } else if (wParam == CEMapCtrl::kReportRightClick && item) {
            SelectAndHighlight(item, FALSE, 2);
        }
        return 0;
    case kTreeReport:
        if (!item)
            return 0;
        if (wParam == 0) {
            // A plan opens itself, an object opens the plan it lies on. The plan is made current
            // before the highlight, so the canvas is already on it when asked to centre the item.
            CEMapItemNode* map = item->IsNode() ? static_cast<CEMapItemNode*>(item) : item->GetParent();
            if (map)
                doc.SetCurrent(map);
            SelectAndHighlight(item, TRUE, 2);
        } else if (wParam == 2) {
            // A right press highlights the item but leaves the current plan as it is.
            SelectAndHighlight(item, TRUE, 2);
        }
        return 0;
    case kModelLoaded:
        ShowParts(wParam != 0);
        return 0;
    case kDocumentMessage:
        if (wParam == CEMapDoc::kNotifyActive || wParam == CEMapDoc::kNotifyCurrent)
            UpdateCaption();
        return 0;
    default:
        return 0;
    }
}

void CEMapView1::OnLevelUp()
{
    CEMapDoc& doc = m_ext.GetDocument();
    // At the root there is no parent, and the button does nothing.
    if (doc.GetCurrent() && doc.GetCurrent()->GetParent())
        doc.SetCurrent(doc.GetCurrent()->GetParent());
}

void CEMapView1::OnPopupTick()
{
    // One call a tick, so several waiting alarms are shown one after another, kPopupMs apart, and
    // not all at once.
    CEMapItemObject* object = PopAlarmObject(m_ext.GetPopupList(), m_ext.GetModel());
    if (!object)
        return;
    if (object->GetParent())
        m_ext.GetDocument().SetCurrent(object->GetParent());
    SelectAndHighlight(object, TRUE, kPopupTicks);
}

void CEMapView1::StorePlacement()
{
    if (m_bEmbedded || !m_bCreated)
        return;
    CEMapWndSettings& settings = m_ext.GetSettings();
    // normalGeometry is the rectangle a maximised or minimised window returns to; storing
    // geometry() in those states would lose it. geometry() serves while Qt has no normal one.
    settings.SetRect(FromQRect(normalGeometry().isValid() ? normalGeometry() : geometry()));
    // Maximised is tested first, so a maximised window that is then minimised is stored as
    // maximised.
    settings.SetState(isMaximized() ? kShowMaximized : isMinimized() ? kShowMinimized : kShowNormal);
}

void CEMapView1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    StorePlacement();
    Layout();
    m_caption.update();
}

void CEMapView1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Stores the rectangle only; the window state is left to StorePlacement.
    if (!m_bEmbedded && m_bCreated)
        m_ext.GetSettings().SetRect(FromQRect(normalGeometry().isValid() ? normalGeometry() : geometry()));
}

void CEMapView1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_bEmbedded && m_bCreated) {
        m_ext.GetSettings().SetVisible(TRUE);
        StorePlacement();
    }
}

void CEMapView1::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous events come from the window system, for example on minimising. They must not
    // clear the flag, or Create would keep the window hidden the next time instead of restoring
    // it.
    if (!m_bEmbedded && m_bCreated && !event->spontaneous())
        m_ext.GetSettings().SetVisible(FALSE);
}

void CEMapView1::closeEvent(QCloseEvent* event)
{
    // The user never destroys the view: closing hides it.
    event->ignore();
    // Goes through hideEvent, which records a floating view as not visible.
    hide();
}

void CEMapView1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(ThemeColor(0)));
    // The splitter is no widget of its own: the view paints the bar, and only while it is pointed
    // at or dragged.
    if (m_bSplitHover || m_bSplitDragging) {
        const RECT bar = GetLayout().splitter;
        painter.fillRect(ToQRect(bar), ToQColor(ThemeColor(3)));
    }
}

// Moves the split for this view alone; the settings are not touched until the button is released.
void CEMapView1::SplitStep(int x)
{
    m_nSplit = SplitFromPoint(x, width());
    Layout();
    update();
}

void CEMapView1::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && Contains(GetLayout().splitter, POINT{p.x(), p.y()})) {
        m_bSplitDragging = true;
        // Keeps the moves coming here while the pointer runs over the tree, the canvas or beyond
        // the window.
        grabMouse();
        SplitStep(p.x());
        return;
    }
    QWidget::mousePressEvent(event);
}

void CEMapView1::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_bSplitDragging) {
        SplitStep(p.x());
        return;
    }
    // Moves without a pressed button arrive because the constructor turned mouse tracking on.
    const bool hover = Contains(GetLayout().splitter, POINT{p.x(), p.y()});
    // Acts only when the pointer enters or leaves the bar, which spares a repaint on each move.
    if (hover != m_bSplitHover) {
        m_bSplitHover = hover;
        setCursor(hover ? Qt::SizeHorCursor : Qt::ArrowCursor);
        update();
    }
}

void CEMapView1::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bSplitDragging && event->button() == Qt::LeftButton) {
        SplitStep(event->position().toPoint().x());
        m_bSplitDragging = false;
        releaseMouse();
        // Saved once per drag, by embedded views as well as floating ones.
        m_ext.GetSettings().SetSplit(m_nSplit);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

std::unique_ptr<IEMapView> CreateEMapView(CEMapExt& ext, QWidget* parent, BOOL embedded)
{
    // The search takes the first display widget found among all descendants; when there is none,
    // or the view floats, the parent itself is the host.
    QWidget* host = parent;
    if (embedded && parent) {
        // The surface's cell rectangles are in its own widget's coordinates.
        for (QWidget* child : parent->findChildren<QWidget*>()) {
            if (dynamic_cast<CDisplayWidget*>(child) || dynamic_cast<CDisplayGLWidget*>(child)) {
                host = child;
                break;
            }
        }
    }
    auto view = std::make_unique<CEMapView1>(ext);
    view->Create(host, embedded);
    return view;
}

} // namespace EMAP
