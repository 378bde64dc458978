#pragma once
// CEMapView1: the operator's live e-map window: the tree of plans and
// objects on the left, the canvas on the right (a splitter bar between
// them), and below them the pop-up toggle, a caption with the shown plan's
// name and the "Level up" button. It shows the extension's document in live
// mode: only available objects, blinking alarms, clicks that run the
// actions. Every 2 seconds it takes the oldest pending alarm of the pop-up
// list and opens the plan that holds its object, centred and highlighted.
//
// Embedded, it is a child of the host window (the main window's video area)
// placed over the cells of its layout: the display surface calls the
// placement function under its lock on whatever thread draws, so the
// geometry is posted to the GUI thread. Floating, it is a tool window whose
// placement, state and visibility are kept in the window settings; closing
// it only hides it.
//
// The view registers itself with the document (target 3, WM_APP + 104) and
// the model (WM_APP + 102, its loaded flag) and withdraws on destruction.
//
// GUI thread only, except the placement function.

#include "client/emap/EMapExt.h"
#include "client/emap/ui/EMapCtrl.h"
#include "client/emap/ui/EMapTreeCtrl.h"
#include "controls/CustomButton.h"
#include "platform/msg/Window.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace EMAP {

class CEMapView1 : public QWidget, public IEMapView, private IMessageHandler {
    Q_OBJECT
public:
    static constexpr UINT kCanvasReport = WM_APP + 101;
    static constexpr UINT kTreeReport = WM_APP + 100;
    static constexpr UINT kModelLoaded = WM_APP + 102;
    static constexpr UINT kDocumentMessage = WM_APP + 104;
    static constexpr UINT kIdLevelUp = 9000;
    static constexpr UINT kIdPopup = 9001;
    static constexpr int kPopupMs = 2000;
    static constexpr int kPopupTicks = 10;

    explicit CEMapView1(CEMapExt& ext);
    ~CEMapView1() override;

    // Embedded: a child of parent (hidden until placed). Floating: a tool
    // window owned by parent, placed as the settings say.
    BOOL Create(QWidget* parent, BOOL embedded);

    // IEMapView.
    BOOL IsChild() const override { return m_bEmbedded; }
    BOOL IsVisible() const override { return isVisible() ? TRUE : FALSE; }
    void Hide() override { hide(); }
    void Restore() override;
    CDisplaySurface::EmbeddedWindow GetEmbeddedWindow() override;

    // Parts and state for the owners and the tests.
    CEMapCtrl& Canvas() { return m_canvas; }
    CEMapTreeCtrl& Tree() { return m_tree; }
    QLabel& Caption() { return m_caption; }
    CCustomButton& LevelUpButton() { return m_levelUp; }
    CCustomButton& PopupButton() { return m_popup; }
    int GetSplitPercent() const { return m_nSplit; }
    EMapViewLayout GetLayout() const;
    HWND GetSafeHwnd() const { return m_window.GetSafeHwnd(); }
    // One tick of the automatic pop-up.
    void OnPopupTick();
    void OnLevelUp();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout();
    void ShowParts(bool show);
    void UpdateCaption();
    void SplitStep(int x);
    void StorePlacement();
    void SelectAndHighlight(CEMapItem* item, BOOL centre, int ticks);
    Q_INVOKABLE void Place(bool visible, int left, int top, int right, int bottom);

    CEMapExt& m_ext;
    QLabel m_caption;
    CEMapCtrl m_canvas;
    CEMapTreeCtrl m_tree;
    CCustomButton m_levelUp;
    CCustomButton m_popup;
    int m_nSplit = 25;
    bool m_bSplitDragging = false;
    bool m_bSplitHover = false;
    BOOL m_bEmbedded = FALSE;
    bool m_bCreated = false;
    QTimer m_timer;
    CMessageWindow m_window{this};
};

// Makes the view as the extension asks: embedded views are children of the
// host's video area when host finds one, else of the parent.
std::unique_ptr<IEMapView> CreateEMapView(CEMapExt& ext, QWidget* parent, BOOL embedded);

} // namespace EMAP
