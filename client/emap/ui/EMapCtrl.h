#pragma once
// CEMapCtrl: the canvas that shows the current plan of an e-map document:
// the background picture, the icons of the plan's children (the first child
// on top), small state labels under alarmed icons (live mode only) and a
// highlight rectangle round one icon. It scrolls by dragging the background
// (closed hand) and by its scroll bars, lets the editor drag icons (open
// hand, 16 pixels of auto-scroll per move outside the window), turns clicks
// on icons into the items' click and double-click actions, and reports
// every click to its owner by a sent message: wParam 0 a left press on an
// icon, 1 a double click on an icon, 2 a right press (item or null), lParam
// the item.
//
// The canvas changes the document only by writing the position of an icon
// dropped after a drag. It hears of the document's changes as its
// notification target 1 (WM_APP + 100): resets and plan changes rebuild it,
// name, text and state changes repaint the item. A 200 ms timer blinks the
// alarmed icons, repainting only their rectangles, and counts the highlight
// down.
//
// CCustomBitmapButton: a custom button that draws one picture centred over
// its face (the item settings dialog's direction grid).
//
// LoadResourceCursor: the two hand cursors (200 open hand for dragging an
// icon, 204 closed hand for panning); the arrow for any other id.
//
// GUI thread only.

#include "client/emap/ui/EMapGeometry.h"
#include "client/emap/ui/EMapTreeModel.h"
#include "controls/CustomButton.h"
#include "platform/msg/Window.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

namespace EMAP {

class CEMapDoc;
class CEMapFiles;

inline constexpr UINT kCursorDragIcon = 200;
inline constexpr UINT kCursorPan = 204;
QCursor LoadResourceCursor(UINT id);

class CEMapCtrl : public QAbstractScrollArea, private IMessageHandler {
    Q_OBJECT
public:
    static constexpr UINT kDocumentMessage = WM_APP + 100;
    static constexpr int kTimerMs = 200;
    static constexpr WPARAM kReportClick = 0;
    static constexpr WPARAM kReportDoubleClick = 1;
    static constexpr WPARAM kReportRightClick = 2;

    explicit CEMapCtrl(QWidget* parent = nullptr);
    ~CEMapCtrl() override;

    // Keeps the store and loads the icons and the label picture through it.
    BOOL Create(QWidget* parent, const CEMapFiles* files);
    // Leaves the old document, joins the new one (null: an empty canvas) and
    // resets.
    void SetDocument(CEMapDoc* doc, BOOL editor);
    CEMapDoc* GetDocument() const { return m_pDoc; }
    void SetMoveMode(BOOL move);
    void SetActionMode(BOOL action) { m_bAction = action; }
    // Both non-zero for reports to be sent.
    void SetNotifyTarget(HWND window, UINT message);
    // Highlights a child of the current plan for ticks timer ticks (-1 for
    // ever), centring it first when asked.
    void SelectItem(CEMapItem* item, BOOL centre, int ticks);
    POINT ClientToMap(POINT client);
    // Map coordinates; an empty rectangle removes the highlight.
    void SetHighlightRect(const RECT& rect);
    CEMapItem* HitTest(POINT client);

    // Read-outs for the owners and the tests.
    const CEMapCanvasGeometry& GetGeometry() const { return m_geometry; }
    const RECT& GetHighlightRect() const { return m_highlight; }
    int GetHighlightCountdown() const { return m_countdown.Get(); }
    const std::vector<CEMapItem*>& GetBlinkList() const { return m_blinkList; }
    BOOL GetBlinkPhase() const { return m_bBlinkPhase; }
    bool IsPanning() const { return m_bPanning; }
    bool IsDragging() const { return m_bDragging; }
    HWND GetSafeHwnd() const { return m_window.GetSafeHwnd(); }
    // The region repainted since the last call (the tests' view of what a
    // change repaints).
    QRegion TakeRepainted();
    // One timer tick, as the timer runs it.
    void OnTimerTick();
    // The tip at a client point (empty: none).
    std::string ToolTipAt(POINT client);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Reset();
    void UpdateScrollBars();
    void SyncGeometry();
    void Report(WPARAM code, CEMapItem* item);
    void DrawItem(QPainter& painter, CEMapItem& item);
    void DrawLabel(QPainter& painter, CEMapItem& item, const RECT& iconClient);
    RECT ItemClientRect(const CEMapItem& item) const; // icon and label
    void RepaintItem(const CEMapItem& item);
    void InvalidateClient(const RECT& rect);
    void PageAction(QScrollBar* bar, int action, int pageStep);
    bool IsChildOfCurrent(const CEMapItem* item) const;
    void ScrollBy(int dx, int dy);
    void DragStep(POINT point);
    void Drop(POINT point);

    CEMapDoc* m_pDoc = nullptr;
    BOOL m_bMove = FALSE;
    BOOL m_bAction = TRUE;
    BOOL m_bEditor = FALSE;
    QColor m_backgroundColour{255, 255, 255};
    QImage m_background;
    const CEMapFiles* m_pFiles = nullptr;
    CHighlightCountdown m_countdown;
    RECT m_highlight{};
    CEMapCanvasGeometry m_geometry;
    BOOL m_bBlinkPhase = FALSE;
    std::vector<CEMapItem*> m_blinkList;
    bool m_bPanning = false;
    POINT m_lastPan{};
    bool m_bDragging = false;
    POINT m_dragAnchor{};
    CEMapItem* m_pDragged = nullptr;
    std::array<QImage, kIconSlots> m_icons;
    QImage m_label;
    QFont m_labelFont;
    HWND m_hNotify = nullptr;
    UINT m_nNotifyMessage = 0;
    QTimer m_timer;
    QRegion m_repainted;
    bool m_bSyncing = false;
    CMessageWindow m_window{this};
};

class CCustomBitmapButton : public CCustomButton {
    Q_OBJECT
public:
    explicit CCustomBitmapButton(QWidget* parent = nullptr) : CCustomButton(parent) {}
    // Not owned; null draws the plain face.
    void SetImage(const QImage* image)
    {
        m_pImage = image;
        update();
    }
    const QImage* GetImage() const { return m_pImage; }

protected:
    void DrawItem(CDrawContext& dc, const RECT& item) override;

private:
    const QImage* m_pImage = nullptr;
};

} // namespace EMAP
