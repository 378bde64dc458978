#pragma once
// CVideoWindow: live video on a monitor other than the main window's. The
// gui node makes one per further monitor through the program's window
// factory. Each has its own display surface "display" + n (its own layouts,
// stored under "video_window" + n), its own spot-monitor sequence, its own
// camera tool panel, and follows every camera of every connection: it
// registers a view of its own with each camera and reports which cameras it
// shows at which size, so the client core asks the servers for exactly
// those streams. Its placement and display mode survive a restart (key
// "window." + n).
//
// Display modes, all without a frame: 0 maximised on its monitor (the
// desktop's panels stay visible), 1 full screen on it, 2 a window of its own
// size with resize edges of its own, moved by dragging its body. Both moves
// and resizes are handed to the window manager; without one (a kiosk, a bare
// X server) 0 and 1 still cover the monitor's rectangle and 2 is moved and
// sized by the window itself. Enter, Escape and the window manager's close do
// nothing: the window lives as long as the main window (its parent), and
// saves its state when it goes.
//
// Keys: the accelerator table the window shares with the main window comes
// first; a key it does not take goes to the gui node's dome input, so a
// bound key steers the dome or acts on the client here as in the main
// window.
//
// The main window's surface and this one share the selected cell both
// ways; a selection that is already the same is not passed on again.
//
// GUI thread only, except the per-camera callbacks, which the video threads
// call and which only mark the camera's cells for drawing.

#include "client/core/AppcGuiFactory.h"
#include "client/display/CellMap.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/SpotMonitor.h"
#include "controls/BaseDialog.h"
#include "framework/Notify.h"

#include <functional>
#include <memory>
#include <vector>

class CAppc;
class CAppcCore;
class CAppcGui;
class CAppcCoreVideoCamera;
class CDomeControlInput;

// The camera tool panel of a video window, as the window sees it.
class IVideoWindowPanel {
public:
    virtual ~IVideoWindowPanel() = default;
    // The mouse moved over the window with no cell pressed (screen point).
    virtual void TrackMouse(POINT screen) = 0;
};
// Makes the tool panel of a window (parent, application, the window's
// surface); null makes none. Installed by the program; none by default.
using VideoWindowPanelFactory =
    std::function<std::unique_ptr<IVideoWindowPanel>(QWidget* parent, CAppc* app, CDisplaySurface* surface)>;
void SetVideoWindowPanelFactory(VideoWindowPanelFactory factory);

class CVideoWindow : public CBaseDialog, public IMonitorWindow {
    Q_OBJECT

public:
    static constexpr UINT kTemplateId = 909;
    static constexpr int kSurfaceInset = 3;
    static constexpr int kInitialLayout = 7;
    static constexpr int kGdiMode = 5;
    static constexpr UINT kMsgConfiguration = WM_APP + 100;
    static constexpr UINT kMsgLayout = WM_APP + 101;
    static constexpr UINT kMsgConnectionState = WM_APP + 102;
    static constexpr UINT kMsgSelection = WM_APP + 103;
    static constexpr UINT kMsgCells = WM_APP + 104;
    static constexpr UINT kMsgMainSelection = WM_APP + 105;
    // A server described a camera: the surface looks again for fisheye
    // cameras among those it shows.
    static constexpr UINT kMsgCameraDescription = WM_APP + 106;
    static constexpr UINT kMsgActiveMonitor = WM_APP + 107;
    // Mode 2's resize edges: a band this wide along each side of the window
    // (its 3-pixel margin and the surface's outermost pixels); near a corner
    // (kResizeCorner along either side) the band sizes both ways.
    static constexpr int kResizeBand = 6;
    static constexpr int kResizeCorner = 16;
    // The smallest size mode 2 can be sized down to.
    static constexpr int kMinWidth = 160;
    static constexpr int kMinHeight = 120;

    CVideoWindow(CAppc* app, int monitor, QWidget* parent = nullptr);
    ~CVideoWindow() override;

    // Binds the cameras, subscribes, loads layouts and placement and shows
    // the window. Once.
    BOOL OnInitDialog();
    // Undoes OnInitDialog after saving the layouts and the placement. Once;
    // the destructor runs it too.
    void OnDestroy();

    // IMonitorWindow
    HWND GetSafeHwnd() override { return CBaseDialog::GetSafeHwnd(); }
    CDisplaySurface* GetSurface() override { return m_pSurface.get(); }
    CSpotMonitor* GetSpotMonitor() override { return &m_spotMonitor; }

    // The window's commands: 32792..32794 display modes, 51100.. layouts,
    // 58000.. a camera into the selected cell. False when nothing was done.
    bool OnCommand(UINT id);
    int GetMonitor() const { return m_monitor; }
    int GetDisplayMode() const { return m_displayMode; }
    // The renderer factory the surface draws with.
    IDisplayFactory* GetRendererFactory() const { return m_pRendererFactory; }
    IVideoWindowPanel* GetToolPanel() const { return m_pPanel.get(); }
    QWidget* GetDisplayWidget() const { return m_pDisplayWidget.get(); }
    // Where the surface lies in the window (client coordinates).
    RECT GetSurfaceRect() const;
    // The resize edges under a point of the window (client coordinates):
    // none outside mode 2 and away from the sides.
    Qt::Edges GetResizeEdges(POINT client) const;
    // The rectangle stored as the placement (mode 2's own, else the last
    // normal one).
    RECT GetNormalRect() const { return m_normalRect; }
    bool IsActiveBorder() const;

    // The mouse on the surface (surface coordinates), as the window's
    // handlers take it.
    void OnLButtonDown(POINT surface, POINT screen);
    void OnLButtonUp(POINT surface);
    void OnMouseMove(POINT surface, POINT screen);
    void OnLButtonDblClk(POINT surface);

    // The accelerator table the window shares with the main window: the
    // command of a key with its modifiers, 0 for none. The window carries
    // out the commands that are its own (display modes, layouts, cameras).
    using AcceleratorFunction = std::function<UINT(int key, bool ctrl, bool shift, bool alt)>;
    void SetAcceleratorFunction(AcceleratorFunction find) { m_findAccelerator = std::move(find); }

    // Hands a move (no edges) or a resize (the edges) of the window to the
    // window manager: QWindow::startSystemMove / startSystemResize by
    // default. False when the platform has none to hand it to; the window
    // then follows the mouse itself.
    using SystemMoveResize = std::function<bool(QWindow* window, Qt::Edges edges)>;
    void SetSystemMoveResize(SystemMoveResize start);

    // Registry names.
    static std::string LayoutGroup(int monitor) { return "video_window" + std::to_string(monitor); }
    static std::string PlacementKey(int monitor) { return "window." + std::to_string(monitor); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CCallback;
    struct Target {
        INotifyMessage* source;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    void BindCameras(bool bind);
    void Subscribe(bool add);
    void LoadPlacement();
    void SavePlacement();
    void ApplyMode(int mode);
    // Mode 2: a press that moves or sizes the window; false when the point
    // is for the cells.
    bool BeginMoveOrResize(POINT client, POINT screen);
    void FollowResize(POINT screen);
    void ShowEdgeCursor(Qt::Edges edges);
    // Window and display widget events in surface coordinates.
    bool OnMouseEvent(QMouseEvent* mouse, POINT surface);
    bool OnWindowMouse(QMouseEvent* event);
    void OnCellsChanged();
    void ReportView(int camera);
    void OnConnectionState(int state, int connection);
    void PlaceCameraCommand(int camera);
    void ShowCellMenu(POINT surface, QPoint screen);
    CAppcCoreVideoCamera* CameraNode(int camera) const;
    CDisplaySurface* MainSurface() const;
    CDomeControlInput* DomeInput() const;

    CAppc* m_pApp;
    CAppcGui* m_pGui = nullptr;
    CAppcCore* m_pCore = nullptr;
    int m_monitor;
    int m_displayMode = 1;
    CDisplayFactory m_factory;
    IDisplayFactory* m_pRendererFactory = nullptr;
    std::unique_ptr<CDisplaySurface> m_pSurface;
    CSpotMonitor m_spotMonitor;
    CCellMap m_cellMap{1};
    std::vector<std::unique_ptr<CCallback>> m_callbacks;
    std::vector<Target> m_targets;
    std::unique_ptr<QWidget> m_pDisplayWidget;
    std::unique_ptr<IVideoWindowPanel> m_pPanel;
    CameraView m_pressed{-1, 0};
    bool m_dragging = false;
    Qt::Edges m_resizing;  // sized by the window itself, from m_dragWindowRect
    QPoint m_dragStart;
    QPoint m_dragWindowStart;
    QRect m_dragWindowRect;
    Qt::Edges m_cursorEdges;
    SystemMoveResize m_systemMoveResize;
    RECT m_normalRect{};
    bool m_initialized = false;
    bool m_destroyed = false;
    AcceleratorFunction m_findAccelerator;
};
