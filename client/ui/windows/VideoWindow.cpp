/*
 * Runs a video window of its own on one monitor: a frameless dialog that owns a display surface,
 * binds the cameras to it and lets the user select, swap and maximise cells. OnInitDialog builds
 * everything in a fixed order, and OnDestroy saves the state and undoes the bindings once. Notices
 * from the core and the surfaces arrive in OnMessage, mouse events from the drawing widget and the
 * window's margin meet in OnMouseEvent, and menu choices and accelerators meet in OnCommand. The
 * display mode (0 maximised, 1 full screen, 2 free window) and the normal rectangle are shared by
 * the placement, mouse and event code.
 */
#include "client/ui/windows/VideoWindow.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/CameraState.h"
#include "client/core/CameraStateView.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplayPattern.h"
#include "client/display/GlDisplayWidget.h"
#include "client/core/DomeControlInput.h"
#include "client/ui/common/DomeKeyInput.h"
#include "client/ui/main/MainMenu.h"
#include "client/ui/main/MenuState.h"
#include "controls/Branding.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/InterfaceIds.h"
#include "framework/MonitorList.h"
#include "framework/RegStorage.h"
#include "framework/RegionalSettings.h"
#include "framework/StorageReg.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/UiServices.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

constexpr UINT kFpsTextId = 226;

// A local static is built on first use, so the factory can be set before this file's own globals
// would exist. It stays empty until someone sets it, and windows then get no panel.
VideoWindowPanelFactory& PanelFactory()
{
    static VideoWindowPanelFactory factory;
    return factory;
}

POINT ToPoint(const QPoint& p) { return POINT{p.x(), p.y()}; }

bool StartSystemMoveResize(QWindow* window, Qt::Edges edges)
{
    // A window without a native handle cannot be handed over; false tells the caller to follow the
    // mouse itself. With no edges the request is a move, otherwise a resize.
    if (!window)
        return false;
    return edges ? window->startSystemResize(edges) : window->startSystemMove();
}

// Qt's screen that is exactly this monitor, or null: the monitor service
// may split one screen into several monitors, and maximising would then
// cover the whole screen.
QScreen* ScreenOfMonitor(const RECT& monitor)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry() == ToQRect(monitor))
            return screen;
    return nullptr;
}

}  // namespace

// Read in OnInitDialog, so it has to be set before a window is initialised; windows already open
// keep the panel they have.
void SetVideoWindowPanelFactory(VideoWindowPanelFactory factory) { PanelFactory() = std::move(factory); }

// One per camera: the video thread's notice of a new picture reaches the
// window's surface (which takes its own lock and draws the camera's cells).
class CVideoWindow::CCallback final : public ICallback {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ICallback) {
            *out = static_cast<ICallback*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Owned by the window, which unsubscribes it before it goes.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64) override
    {
        // The camera has one indicator but the surface keeps one per view, so the same value goes
        // to each view. It is read afresh with each notice; nothing else in this window passes it
        // on.
        const int indicator = m_pCamera->GetState()->GetIndicator() ? 1 : 0;
        for (int view = 0; view < kViewCount; ++view)
            m_pSurface->SetCameraIndicator(m_camera, view, indicator);
        return S_OK;
    }

    int m_camera = -1;
    // The handle AddView gave; ReportView uses it to report sizes, and BindCameras hands it back
    // to RemoveView.
    CCameraStateView::Handle m_view = 0;
    // Borrowed, like the camera below: both must live until the callback is unsubscribed.
    CDisplaySurface* m_pSurface = nullptr;
    CAppcCoreVideoCamera* m_pCamera = nullptr;
};

// Prepares the surface and its settings only. Renderer, subscriptions and stored placement wait
// for OnInitDialog, when the window can have a handle. The surface is named after its monitor, for
// example "display1" for monitor 1.
CVideoWindow::CVideoWindow(CAppc* app, int monitor, QWidget* parent)
    : CBaseDialog(kTemplateId, parent), m_pApp(app), m_monitor(monitor)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetFrameLines(FALSE);
    setMinimumSize(kMinWidth, kMinHeight);
    // Mode 2's edges show their resize pointer as the mouse passes.
    setMouseTracking(true);
    m_systemMoveResize = StartSystemMoveResize;
    // Without an application the window has neither gui nor core; the methods that use them test
    // for null first.
    if (m_pApp) {
        m_pGui = m_pApp->GetGui();
        m_pCore = m_pApp->GetCore();
    }
    std::string patternFile;
    GetDisplayIniPath(patternFile, false);
    CDisplayPatternSet patterns;
    patterns.Load(patternFile);
    m_pSurface = std::make_unique<CDisplaySurface>("display" + std::to_string(monitor), &m_factory, &patterns);
    m_spotMonitor.SetSurface(m_pSurface.get());
    // Without entries in the client's ini file the mode is 0 and the times are 1 and 5 seconds.
    m_spotMonitor.SetMode(GetZureClientInt("display.spot_monitor.mode", 0));
    m_spotMonitor.SetMinTime(GetZureClientInt("display.spot_monitor.min_time_sec", 1));
    m_spotMonitor.SetMaxTime(GetZureClientInt("display.spot_monitor.max_time_sec", 5));
}

CVideoWindow::~CVideoWindow()
{
    // Goes first, while the surface and the widget still exist: it stores the layouts and
    // unsubscribes. It does nothing if it has already run or the window was never initialised.
    // After it the spot monitor, the panel and the widget, which were all given the surface, let
    // go of it before the surface itself is destroyed.
    OnDestroy();
    m_spotMonitor.SetSurface(nullptr);
    m_pPanel.reset();
    m_pDisplayWidget.reset();
}

// Splits a running camera number into connection and camera. With 32 cameras per connection, 70 is
// camera 6 of connection 2. A number out of range, such as the -1 of an empty cell, gives null, so
// callers need not check it beforehand.
CAppcCoreVideoCamera* CVideoWindow::CameraNode(int camera) const
{
    if (!m_pCore || camera < 0 || camera >= kCameraCount)
        return nullptr;
    return m_pCore->GetCamera(camera / kCamerasPerConnection, camera % kCamerasPerConnection);
}

// Looked up at each use and null when the main window has no display; callers must test it.
CDisplaySurface* CVideoWindow::MainSurface() const
{
    return m_pGui && m_pGui->GetDisplay() ? m_pGui->GetDisplay()->GetSurface() : nullptr;
}

CDomeControlInput* CVideoWindow::DomeInput() const
{
    IDomeControlInput* dome = m_pGui ? m_pGui->GetDomeControlInput() : nullptr;
    return dome ? dome->GetControlInput() : nullptr;
}

BOOL CVideoWindow::OnInitDialog()
{
    // A second call must not bind the cameras and subscribe again. The flag also tells OnDestroy
    // that there is something to undo.
    if (m_initialized)
        return TRUE;
    m_initialized = true;
    setWindowTitle(QString());

    // The window draws with GDI unless it shares the main window's renderer.
    m_pSurface->AttachWindow(RECT{});
    m_factory.SetMode(kGdiMode);
    m_pRendererFactory = &m_factory;
    // The main window's renderer is shared only while the ini value is 0, its default, and the
    // main display has a factory. In all other cases the window keeps its own factory, set to GDI
    // above.
    if (GetZureClientInt("display.multihead_gdi", 0) == 0 && m_pGui && m_pGui->GetDisplay() &&
        m_pGui->GetDisplay()->GetDisplayFactory())
        m_pRendererFactory = m_pGui->GetDisplay()->GetDisplayFactory();
    m_pSurface->SetRendererFactory(m_pRendererFactory);
    const std::string fps = LoadResourceText(kFpsTextId);
    // An empty text leaves the surface's own format in place.
    if (!fps.empty())
        m_pSurface->SetFpsFormat(fps);
    m_pSurface->SetLogoBitmap(LoadBrandingBitmap(BRANDING_BITMAP_CAMERA_C));

    BindCameras(true);

    m_pDisplayWidget = MakeDisplayWindow(*m_pSurface, m_pRendererFactory->GetMode(), this);
    m_pDisplayWidget->installEventFilter(this);
    m_pDisplayWidget->setMouseTracking(true);
    const RECT area = GetSurfaceRect();
    m_pDisplayWidget->setGeometry(ToQRect(area));
    m_pDisplayWidget->show();
    // The surface draws in the widget's coordinates, so its rectangle starts at 0,0, while the
    // widget itself sits inside the window's margin.
    m_pSurface->AttachWindow(RECT{0, 0, area.right - area.left, area.bottom - area.top});
    m_pSurface->SetShown(true);
    m_pSurface->SetEnabled(true);
    // Only a starting point: the stored layouts and the stored choice are read further down and
    // have the last word.
    m_pSurface->SelectLayout(kInitialLayout);

    // Done before the stored layouts are read, so that notices they cause already reach this
    // window.
    Subscribe(true);
    if (PanelFactory())
        m_pPanel = PanelFactory()(this, m_pApp, m_pSurface.get());

    {
        CStorageReg store(CStorage::kModeRead);
        // The layouts come before the current one, which is a choice among them. The block closes
        // the store before the placement is read.
        m_pSurface->ExchangeLayouts(store, LayoutGroup(m_monitor));
        m_pSurface->ExchangeCurrentLayout(store, LayoutGroup(m_monitor));
    }
    // Placed before it is shown, so the window does not appear elsewhere first.
    LoadPlacement();
    show();
    // What the window shows from the start.
    m_cellMap = CCellMap(1);
    OnCellsChanged();
    return TRUE;
}

// Connects the surface with each camera, or takes the connections apart. Unbinding indexes the
// array that binding sized; OnDestroy keeps that order by doing nothing before OnInitDialog.
void CVideoWindow::BindCameras(bool bind)
{
    if (!m_pCore)
        return;
    if (bind)
        m_callbacks.resize(kCameraCount);
    for (int n = 0; n < kCameraCount; ++n) {
        CAppcCoreVideoCamera* camera = CameraNode(n);
        if (!camera)
            continue;
        auto& callback = m_callbacks[static_cast<size_t>(n)];
        CCameraStateView* views = camera->GetState()->GetView();
        if (bind) {
            callback = std::make_unique<CCallback>();
            callback->m_camera = n;
            // The view starts inactive with size 0; ReportView fills in the real values once the
            // cells are known.
            callback->m_view = views->AddView(FALSE, 0, 0);
            callback->m_pSurface = m_pSurface.get();
            callback->m_pCamera = camera;
            m_pSurface->SetCameraBuffer(n, camera->GetPictureBuffer(), CDisplaySurface::kStreamMain);
            m_pSurface->SetCameraSettings(n, camera->GetSettings());
            // Subscribed last: a notice may come at once on the video thread and needs the
            // callback's fields and the surface's buffer in place.
            camera->GetPictureNotify()->Subscribe(callback.get(), 0);
        } else if (callback) {
            // Unsubscribed first, the reverse of binding, before the view and the buffer are taken
            // away. The surface then gets null, so that it keeps no pointer into the camera node.
            camera->GetPictureNotify()->Unsubscribe(callback.get(), 0);
            views->RemoveView(callback->m_view);
            m_pSurface->SetCameraBuffer(n, nullptr, CDisplaySurface::kStreamMain);
            m_pSurface->SetCameraSettings(n, nullptr);
        }
    }
    if (!bind)
        m_callbacks.clear();
}

// Adds or removes the window at its sources. Adding records each source with its message and
// parameters in m_targets, and removing replays that list, so Remove gets exactly what Add was
// given even if the main surface can no longer be looked up.
void CVideoWindow::Subscribe(bool add)
{
    if (add) {
        m_targets.clear();
        auto push = [this](INotifyMessage* source, UINT message, WPARAM wParam, LPARAM lParam) {
            m_targets.push_back({source, message, wParam, lParam});
        };
        if (m_pCore) {
            CAppcCoreNetwork* network = m_pCore->GetNetwork();
            // The connection number is registered as lParam and comes back in OnMessage, which is
            // how one message serves all connections.
            for (int c = 0; c < network->GetConnectionCount(); ++c)
                if (CAppcCoreConnection* connection = network->GetConnection(c))
                    push(connection->GetStatus()->GetStateNotify().GetNotifyMessage(), kMsgConnectionState, 0, c);
            // A camera's description may make it a fisheye camera (or no
            // longer one): the surface's fisheye controls follow.
            push(m_pCore->GetDescriptionNotify().GetNotifyMessage(), kMsgCameraDescription, 0, 0);
        }
        push(&m_pSurface->GetConfigurationNotify(), kMsgConfiguration, 0, 0);
        push(m_pSurface->GetLayoutNotify().GetNotifyMessage(), kMsgLayout, 0, 0);
        push(m_pSurface->GetCellsNotify().GetNotifyMessage(), kMsgCells, 0, 0);
        push(m_pSurface->GetSelectionNotify().GetNotifyMessage(), kMsgSelection, 0, 0);
        // The main surface has a message of its own, so OnMessage knows from which side to copy
        // the selection.
        if (CDisplaySurface* main = MainSurface())
            push(main->GetSelectionNotify().GetNotifyMessage(), kMsgMainSelection, 0, 0);
        // The border shows whether this monitor is the active one: it is
        // drawn again when another monitor becomes active.
        if (m_pGui)
            push(m_pGui->GetActiveMonitorNotify().GetNotifyMessage(), kMsgActiveMonitor, 0, 0);
    }
    const HWND window = GetSafeHwnd();
    for (const Target& t : m_targets) {
        if (add)
            t.source->Add(window, t.message, t.wParam, t.lParam);
        else
            t.source->Remove(window, t.message, t.wParam, t.lParam);
    }
    if (!add)
        m_targets.clear();
}

// Called at the window's end and again from the destructor; the flag makes the second call do
// nothing. Layouts and placement are written before anything is undone, and the message
// subscriptions end before the cameras are unbound.
void CVideoWindow::OnDestroy()
{
    if (!m_initialized || m_destroyed)
        return;
    m_destroyed = true;
    {
        CStorageReg store(CStorage::kModeWrite);
        // The same calls as in OnInitDialog; the mode of the store decides that they write this
        // time.
        m_pSurface->ExchangeLayouts(store, LayoutGroup(m_monitor));
        m_pSurface->ExchangeCurrentLayout(store, LayoutGroup(m_monitor));
    }
    SavePlacement();
    Subscribe(false);
    m_pSurface->AttachWindow(RECT{});
    BindCameras(false);
}

// The window less its margin on each side. The lower bound keeps a tiny window from giving an
// inverted rectangle: with an inset of 3 and a width of 4, right would be 1 and becomes 3, so the
// area is empty.
RECT CVideoWindow::GetSurfaceRect() const
{
    return RECT{kSurfaceInset, kSurfaceInset, std::max(width() - kSurfaceInset, kSurfaceInset),
                std::max(height() - kSurfaceInset, kSurfaceInset)};
}

// --- placement ---

void CVideoWindow::LoadPlacement()
{
    CRegStorage store(PlacementKey(m_monitor));
    // Zeros stand for values that are not stored; four of them make the empty rectangle tested
    // below.
    int left = 0, top = 0, right = 0, bottom = 0;
    store.ReadInt("left", &left);
    store.ReadInt("top", &top);
    store.ReadInt("right", &right);
    store.ReadInt("bottom", &bottom);
    RECT r{left, top, right, bottom};
    if (IsRectEmpty(&r)) {
        // Nothing stored: the window covers its own monitor.
        CMonitorList monitors;
        RECT monitor{};
        if (monitors.GetMonitorRect(m_monitor, monitor))
            m_normalRect = monitor;
        ApplyMode(1);
        return;
    }
    // A stored rectangle without a mode opens maximised.
    int mode = 0;
    store.ReadInt("mode", &mode);
    // Without a taskbar a window of its own size could not be got back.
    if (!IsTaskbarPresent())
        mode = 1;
    FitRectToMonitor(r);
    m_normalRect = r;
    // A stored number other than 0 or 2 means full screen: 1 stays 1, and so would 7 become 1.
    ApplyMode(mode == 0 || mode == 2 ? mode : 1);
}

void CVideoWindow::SavePlacement()
{
    // The normal rectangle is stored, not the current geometry: in modes 0 and 1 the window covers
    // a monitor, and mode 2 must still find its own place after a restart.
    CRegStorage store(PlacementKey(m_monitor));
    store.WriteInt("left", m_normalRect.left);
    store.WriteInt("top", m_normalRect.top);
    store.WriteInt("right", m_normalRect.right);
    store.WriteInt("bottom", m_normalRect.bottom);
    store.WriteInt("mode", m_displayMode);
}

void CVideoWindow::ApplyMode(int mode)
{
    // Leaving a state moves the window (to Qt's own idea of its normal
    // rectangle) before the geometry below is set: keep ours.
    const RECT normal = m_normalRect;
    // Set before the geometry changes, because moveEvent and resizeEvent look at it. In modes 0
    // and 1 they leave the normal rectangle alone; in mode 2 they overwrite it during the state
    // change, which is why the copy is put back below.
    m_displayMode = mode;
    // Only mode 2 has edges to drag, so a resize pointer must not survive the change.
    ShowEdgeCursor({});
    // A plain window first: a maximised or full-screen one would not take
    // the geometry below.
    setWindowState(Qt::WindowNoState);
    if (mode == 2) {
        m_normalRect = normal;
        setGeometry(ToQRect(normal));
        return;
    }
    // 0 and 1 go to the monitor that holds the normal rectangle and cover
    // it: that geometry is what stays where no window manager acts on the
    // request (a kiosk, a bare X server), and on a monitor that is only part
    // of one of Qt's screens.
    RECT monitor = normal;
    CMonitorList monitors;
    const int n = MonitorFromRectNearest(normal);
    // If the list does not know the monitor, the window falls back on the normal rectangle.
    if (!monitors.GetMonitorRect(n, monitor))
        monitor = normal;
    setGeometry(ToQRect(monitor));
    // One 3840x1080 screen split into two 1920x1080 monitors matches neither of them. The window
    // then stays a plain one with the monitor's geometry, since maximising would spread it over
    // both.
    if (QScreen* screen = ScreenOfMonitor(monitor)) {
        setScreen(screen);
        setWindowState(mode == 0 ? Qt::WindowMaximized : Qt::WindowFullScreen);
    }
}

// --- messages ---

LRESULT CVideoWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgConnectionState:
        OnConnectionState(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case kMsgSelection: {
        // Only a real change goes over: the other side's notice comes back
        // here and stops.
        CDisplaySurface* main = MainSurface();
        const CameraView own = m_pSurface->GetSelectedCell();
        if (main && !(main->GetSelectedCell() == own))
            main->SetSelectedCell(own.camera, own.view);
        return 0;
    }
    case kMsgMainSelection: {
        CDisplaySurface* main = MainSurface();
        if (!main)
            return 0;
        const CameraView theirs = main->GetSelectedCell();
        if (!(m_pSurface->GetSelectedCell() == theirs))
            m_pSurface->SetSelectedCell(theirs.camera, theirs.view);
        return 0;
    }
    case kMsgCells:
        OnCellsChanged();
        return 0;
    case kMsgActiveMonitor:
        update();
        return 0;
    case kMsgCameraDescription:
        m_pSurface->UpdateFisheyePresence();
        return 0;
    case WM_COMMAND:
        // Only the low word of wParam holds the command number; the high word is the notification
        // code.
        OnCommand(static_cast<UINT>(wParam & 0xFFFF));
        return 0;
    default:
        return CBaseDialog::OnMessage(message, wParam, lParam);
    }
}

// Keeps the surface's idea of a connection's cameras in step with its state. States without a case
// leave count and mask as they are.
void CVideoWindow::OnConnectionState(int state, int connection)
{
    CAppcCoreConnection* node = m_pCore ? m_pCore->GetNetwork()->GetConnection(connection) : nullptr;
    if (!node)
        return;
    switch (state) {
    case CConnectionStatus::kStateIdle:
        m_pSurface->SetConnectionCameraCount(connection, 0);
        m_pSurface->SetConnectionCameraMask(connection, 0);
        break;
    case CConnectionStatus::kStateConnecting:
        // Which cameras exist is not known yet, so all are offered: the full count and a mask with
        // all 32 bits set.
        m_pSurface->SetConnectionCameraCount(connection, kCamerasPerConnection);
        m_pSurface->SetConnectionCameraMask(connection, 0xFFFFFFFFu);
        break;
    case CConnectionStatus::kStateConnected:
        // Now the server's real mask replaces the full one; the count is not touched here.
        m_pSurface->SetConnectionCameraMask(connection, node->GetState()->GetVideo()->GetAvailableCameraMask());
        break;
    default:
        break;
    }
    update();
}

// Tells the core how large this window shows a camera, so that it can choose what to request.
// Empty cells pass -1 and end at the null node; the other tests cover the time when no callbacks
// are bound.
void CVideoWindow::ReportView(int camera)
{
    CAppcCoreVideoCamera* node = CameraNode(camera);
    if (!node || camera >= static_cast<int>(m_callbacks.size()) || !m_callbacks[static_cast<size_t>(camera)])
        return;
    const SIZE size = m_pSurface->GetCameraCellSize(camera);
    CCameraStateView* views = node->GetState()->GetView();
    const CCameraStateView::Handle handle = m_callbacks[static_cast<size_t>(camera)]->m_view;
    // A size of 0 in either direction makes the view inactive: 320x240 is active, 0x0 is not.
    views->SetViewActive(handle, size.cx * size.cy > 0 ? TRUE : FALSE);
    views->SetViewSize(handle, size.cx, size.cy);
}

void CVideoWindow::OnCellsChanged()
{
    // Cameras that left the window report a size of 0, those in it their
    // largest cell: the core asks the servers for what is shown.
    const CCellMap current = m_pSurface->GetCellMap();
    // The old map first, for cameras that may have left. A camera in both maps is reported twice
    // with the same size, because ReportView asks the surface for the size and not the map.
    for (int cell = 0; cell < kMaxCells; ++cell)
        ReportView(m_cellMap.GetCell(cell).camera);
    for (int cell = 0; cell < kMaxCells; ++cell)
        ReportView(current.GetCell(cell).camera);
    // Kept for the next change; without it a camera that leaves later would never be reported with
    // size 0.
    m_cellMap = current;
}

// Carries out a command from the menu, an accelerator or WM_COMMAND. The numbers come in ranges
// whose offset is the argument; false means the number is not handled or would change nothing.
bool CVideoWindow::OnCommand(UINT id)
{
    // The offset is the display mode: 32792 gives 0, 32793 gives 1 and 32794 gives 2.
    if (id >= 32792 && id <= 32794) {
        // Leaving mode 2, the place the window has now is what a later return should restore.
        if (m_displayMode == 2)
            m_normalRect = RECT{x(), y(), x() + width(), y() + height()};
        ApplyMode(static_cast<int>(id - 32792));
        return true;
    }
    if (id >= 51100 && id <= 51199) {
        const int layout = static_cast<int>(id - 51100);
        // 51103 stands for layout 3. The range is wider than the list, so the index is checked,
        // and the current layout is not selected again.
        if (layout >= m_pSurface->GetLayoutCount() || layout == m_pSurface->GetCurrentLayoutIndex())
            return false;
        m_pSurface->SelectLayout(layout);
        return true;
    }
    if (id >= 58000 && id <= 60999) {
        const int camera = static_cast<int>(id - 58000);
        // 58070 stands for camera 70. The range has room for 3000 numbers, so those beyond the
        // real cameras are turned away.
        if (camera >= kCameraCount)
            return false;
        PlaceCameraCommand(camera);
        return true;
    }
    return false;
}

void CVideoWindow::PlaceCameraCommand(int camera)
{
    // The lowest view of the camera that the layout does not show yet.
    const CCellMap cells = m_pSurface->GetCellMap();
    // A cell counts as showing its view only if it has an area; cells with an empty rectangle are
    // skipped.
    bool shown[kViewCount] = {};
    for (int cell = 0; cell < kMaxCells; ++cell) {
        const CameraView pair = cells.GetCell(cell);
        const RECT r = cells.GetCellRect(cell);
        if (pair.camera == camera && pair.view >= 0 && pair.view < kViewCount && !IsRectEmpty(&r))
            shown[pair.view] = true;
    }
    // The last view is taken when all are on show already. Otherwise the loop finds the first gap:
    // with view 0 shown, view 1 is the next candidate.
    int view = kViewCount - 1;
    for (int v = 0; v < kViewCount; ++v)
        if (!shown[v]) {
            view = v;
            break;
        }
    const CameraView selected = m_pSurface->GetSelectedCell();
    // The camera goes where the selected cell is. Without a selected cell that has a position,
    // nothing happens.
    const int position = m_pSurface->FindCameraPosition(selected.camera, selected.view);
    if (position >= 0)
        m_pSurface->PlaceCamera(camera, view, position);
}

// --- mouse ---

void CVideoWindow::OnLButtonDown(POINT surface, POINT screen)
{
    // Makes this monitor the active one; the notice that follows redraws the border.
    if (m_pGui)
        m_pGui->SetActiveMonitor(m_monitor);
    const CameraView pair = m_pSurface->HitTest(surface);
    // A press beside the cells leaves the selection as it was.
    if (pair.camera >= 0)
        m_pSurface->SetSelectedCell(pair.camera, pair.view);
    const RECT area = GetSurfaceRect();
    // Edges are measured in window coordinates, so the margin is added back. In mode 2 this
    // returns true for each press, so cells can be dragged only in modes 0 and 1.
    if (BeginMoveOrResize(POINT{surface.x + area.left, surface.y + area.top}, screen))
        return;
    // A maximised cell has no neighbours to change places with, so no drag starts.
    if (!m_pSurface->IsMaximized())
        m_pressed = pair;
}

void CVideoWindow::OnMouseMove(POINT surface, POINT screen)
{
    // The members set by the press decide what a move means, in this order: resizing, moving the
    // window, plain passing over, or dragging a cell.
    if (m_resizing) {
        FollowResize(screen);
        return;
    }
    if (m_dragging) {
        // Computed from the start of the drag, not from the last event. A window at 100,100
        // pressed at 500,500 goes to 120,90 when the mouse reaches 520,490.
        move(m_dragWindowStart + QPoint(screen.x, screen.y) - m_dragStart);
        return;
    }
    if (m_pressed.camera < 0) {
        const RECT area = GetSurfaceRect();
        ShowEdgeCursor(GetResizeEdges(POINT{surface.x + area.left, surface.y + area.top}));
        if (m_pPanel)
            m_pPanel->TrackMouse(screen);
        return;
    }
    const CameraView over = m_pSurface->HitTest(surface);
    m_pSurface->SetHighlightedCell(over.camera, over.view);
}

void CVideoWindow::OnLButtonUp(POINT surface)
{
    // Only the window's own move or resize sets these flags. One run by the system is recorded by
    // moveEvent and resizeEvent instead.
    if (m_dragging || m_resizing) {
        m_dragging = false;
        m_resizing = {};
        m_normalRect = RECT{x(), y(), x() + width(), y() + height()};
    }
    if (m_pressed.camera < 0)
        return;
    // A cell dropped on another changes places with it.
    const CameraView target = m_pSurface->HitTest(surface);
    // Dropped beside the cells or on itself, the cell stays where it is.
    if (target.camera >= 0 && !(target == m_pressed)) {
        const int position = m_pSurface->FindCameraPosition(target.camera, target.view);
        if (position >= 0)
            m_pSurface->PlaceCamera(m_pressed.camera, m_pressed.view, position);
    }
    // Camera -1 means none, for the highlight as for the pressed cell.
    m_pSurface->SetHighlightedCell(-1, 0);
    m_pressed = CameraView{-1, 0};
}

void CVideoWindow::OnLButtonDblClk(POINT surface)
{
    const CameraView pair = m_pSurface->HitTest(surface);
    if (pair.camera < 0)
        return;
    // Selected first, because ToggleMaximize is not told which cell was meant.
    m_pSurface->SetSelectedCell(pair.camera, pair.view);
    m_pSurface->ToggleMaximize();
}

void CVideoWindow::ShowCellMenu(POINT surface, QPoint screen)
{
    if (m_pGui)
        m_pGui->SetActiveMonitor(m_monitor);
    // The clicked cell becomes the selected one before the menu opens, and PlaceCameraCommand puts
    // a chosen camera into the selected cell.
    const CameraView pair = m_pSurface->HitTest(surface);
    if (pair.camera >= 0)
        m_pSurface->SetSelectedCell(pair.camera, pair.view);
    CTreeMenuState state(m_pApp, nullptr);
    CVideoCellMenu menu(&state, m_pSurface.get());
    menu.SetMode(m_displayMode);
    const UINT chosen = menu.Track(this, screen.x(), screen.y());
    // 0 means the menu closed without a choice. The commands run through the same path as the
    // accelerators.
    if (chosen)
        OnCommand(chosen);
}

bool CVideoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pDisplayWidget.get())
        return CBaseDialog::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // Paint, resize and other events go on to the widget; only mouse events are taken over.
    if (!mouse)
        return false;
    return OnMouseEvent(mouse, ToPoint(mouse->position().toPoint()));
}

// Sorts the events of both the widget and the margin, with the position in surface coordinates.
// The four handled kinds return true even for a button that does nothing here, so they go no
// further.
bool CVideoWindow::OnMouseEvent(QMouseEvent* mouse, POINT at)
{
    const POINT screen = ToPoint(mouse->globalPosition().toPoint());
    switch (mouse->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton)
            OnLButtonDown(at, screen);
        else if (mouse->button() == Qt::RightButton)
            ShowCellMenu(at, mouse->globalPosition().toPoint());
        return true;
    case QEvent::MouseMove:
        OnMouseMove(at, screen);
        return true;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            OnLButtonUp(at);
        return true;
    // Qt sends this in place of the second press, so the release after it finds no pressed cell
    // and changes nothing.
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton)
            OnLButtonDblClk(at);
        return true;
    default:
        return false;
    }
}

// --- mode 2's own move and resize ---

void CVideoWindow::SetSystemMoveResize(SystemMoveResize start)
{
    // An empty function brings back the default, so the member can be called without a test.
    m_systemMoveResize = start ? std::move(start) : StartSystemMoveResize;
}

// Tells which sides a press at this point would drag; none in modes 0 and 1. Left is tested before
// right and top before bottom, so a result never holds two opposite sides, even in a window
// narrower than two corners.
Qt::Edges CVideoWindow::GetResizeEdges(POINT client) const
{
    if (m_displayMode != 2)
        return {};
    const int w = width(), h = height();
    const bool left = client.x < kResizeBand, right = client.x >= w - kResizeBand;
    const bool top = client.y < kResizeBand, bottom = client.y >= h - kResizeBand;
    if (!left && !right && !top && !bottom)
        return {};
    // Along a side, close to a corner, both of the corner's sides move.
    Qt::Edges edges;
    if (left || ((top || bottom) && client.x < kResizeCorner))
        edges |= Qt::LeftEdge;
    else if (right || ((top || bottom) && client.x >= w - kResizeCorner))
        edges |= Qt::RightEdge;
    if (top || ((left || right) && client.y < kResizeCorner))
        edges |= Qt::TopEdge;
    else if (bottom || ((left || right) && client.y >= h - kResizeCorner))
        edges |= Qt::BottomEdge;
    return edges;
}

bool CVideoWindow::BeginMoveOrResize(POINT client, POINT screen)
{
    if (m_displayMode != 2)
        return false;
    // Off the edges the press is on the body (at least kResizeBand inside,
    // so inside the client rectangle less 2 pixels): it moves the window.
    const Qt::Edges edges = GetResizeEdges(client);
    // The window system gets the first chance. If it takes over, no drag flag is set here and the
    // mouse handlers stay out of its way.
    if (m_systemMoveResize(windowHandle(), edges))
        return true;
    // Nothing to hand it to: the window follows the mouse itself.
    m_dragStart = QPoint(screen.x, screen.y);
    // Position and geometry are frozen at the press; OnMouseMove and FollowResize work from them,
    // so a resize stopped at the smallest size picks up again exactly under the mouse.
    m_dragWindowStart = pos();
    m_dragWindowRect = geometry();
    if (edges)
        m_resizing = edges;
    else
        m_dragging = true;
    return true;
}

void CVideoWindow::FollowResize(POINT screen)
{
    const QPoint d = QPoint(screen.x, screen.y) - m_dragStart;
    // QRect's right is left + width - 1, hence the 1 in the limits below. For a left of 100 and a
    // width of 500, right is 599; were the smallest width 400, left could go up to 200.
    const QRect from = m_dragWindowRect;
    QRect to = from;
    // The opposite side stays where it was; the window keeps its smallest
    // size.
    if (m_resizing & Qt::LeftEdge)
        to.setLeft(std::min(from.left() + d.x(), from.right() + 1 - kMinWidth));
    if (m_resizing & Qt::RightEdge)
        to.setRight(std::max(from.right() + d.x(), from.left() + kMinWidth - 1));
    if (m_resizing & Qt::TopEdge)
        to.setTop(std::min(from.top() + d.y(), from.bottom() + 1 - kMinHeight));
    if (m_resizing & Qt::BottomEdge)
        to.setBottom(std::max(from.bottom() + d.y(), from.top() + kMinHeight - 1));
    setGeometry(to);
}

void CVideoWindow::ShowEdgeCursor(Qt::Edges edges)
{
    // Called with each mouse move, so an unchanged edge returns at once.
    if (edges == m_cursorEdges)
        return;
    m_cursorEdges = edges;
    const bool horizontal = edges.testAnyFlags(Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges.testAnyFlags(Qt::TopEdge | Qt::BottomEdge);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (horizontal && vertical) {
        // "\" for the top-left and bottom-right corners, "/" for the others.
        const bool falling = edges.testFlag(Qt::LeftEdge) == edges.testFlag(Qt::TopEdge);
        // Top-left has both flags and bottom-right has neither, so equal flags mean a falling
        // diagonal. Top-right and bottom-left have just one of them.
        shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    } else if (horizontal) {
        shape = Qt::SizeHorCursor;
    } else if (vertical) {
        shape = Qt::SizeVerCursor;
    }
    // The widget covers all but the margin, so the pointer has to change on both to look the same
    // across the edge band.
    for (QWidget* w : {static_cast<QWidget*>(this), m_pDisplayWidget.get()}) {
        if (!w)
            continue;
        if (edges)
            w->setCursor(shape);
        else
            w->unsetCursor();
    }
}

// The window's own 3-pixel margin: the same handlers as the surface's
// widget, in surface coordinates.
bool CVideoWindow::OnWindowMouse(QMouseEvent* event)
{
    const RECT area = GetSurfaceRect();
    const QPoint at = event->position().toPoint();
    // Points in the margin may turn negative: with a margin of 3, window point 1,1 becomes -2,-2.
    // OnLButtonDown adds the margin again before it looks for edges.
    return OnMouseEvent(event, POINT{at.x() - area.left, at.y() - area.top});
}

void CVideoWindow::mousePressEvent(QMouseEvent* event)
{
    if (!OnWindowMouse(event))
        QDialog::mousePressEvent(event);
}

void CVideoWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!OnWindowMouse(event))
        QDialog::mouseMoveEvent(event);
}

void CVideoWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!OnWindowMouse(event))
        QDialog::mouseReleaseEvent(event);
}

void CVideoWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!OnWindowMouse(event))
        QDialog::mouseDoubleClickEvent(event);
}

// --- window ---

bool CVideoWindow::IsActiveBorder() const
{
    // With a single monitor there is nothing to tell apart, so the border is not marked.
    return m_pGui && m_pGui->GetMonitorCount() >= 2 && m_pGui->GetActiveMonitor() == m_monitor;
}

void CVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    const COLORREF border = IsActiveBorder() ? ThemeColor(14) : ThemeColor(0);
    const int w = width(), h = height();
    // Fills everything first. The two one-pixel rings follow at 1 and 2 pixels from the outside,
    // so the outermost pixel keeps the background. On an inactive monitor the rings have the same
    // colour and cannot be seen.
    dc.FillSolidRect(RECT{0, 0, w, h}, ThemeColor(0));
    for (int inset : {1, 2}) {
        dc.FillSolidRect(RECT{inset, inset, w - inset, inset + 1}, border);
        dc.FillSolidRect(RECT{inset, h - inset - 1, w - inset, h - inset}, border);
        dc.FillSolidRect(RECT{inset, inset, inset + 1, h - inset}, border);
        dc.FillSolidRect(RECT{w - inset - 1, inset, w - inset, h - inset}, border);
    }
}

void CVideoWindow::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    // In modes 0 and 1 the size is that of the monitor and must not replace the normal rectangle.
    if (m_displayMode == 2)
        m_normalRect = RECT{x(), y(), x() + width(), y() + height()};
    // Resizes can come before OnInitDialog has made the widget; there is nothing to lay out then.
    if (!m_pDisplayWidget)
        return;
    const RECT area = GetSurfaceRect();
    m_pDisplayWidget->setGeometry(ToQRect(area));
    m_pSurface->AttachWindow(RECT{0, 0, area.right - area.left, area.bottom - area.top});
}

void CVideoWindow::moveEvent(QMoveEvent* event)
{
    CBaseDialog::moveEvent(event);
    // Moves before OnInitDialog are not the user's placement and are left out.
    if (m_displayMode == 2 && m_initialized)
        m_normalRect = RECT{x(), y(), x() + width(), y() + height()};
}

void CVideoWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Accelerators go before the dome's keys, and those before the dialog's. A key with an
    // accelerator is used up even when OnCommand finds nothing to do for it.
    if (m_findAccelerator) {
        const UINT id = m_findAccelerator(event->key(), mods & Qt::ControlModifier, mods & Qt::ShiftModifier,
                                          mods & Qt::AltModifier);
        if (id) {
            OnCommand(id);
            event->accept();
            return;
        }
    }
    if (OfferKeyToDomeInput(DomeInput(), GetSafeHwnd(), *event)) {
        event->accept();
        return;
    }
    // Enter and Escape would end a dialog: this window stays.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

void CVideoWindow::keyReleaseEvent(QKeyEvent* event)
{
    // The release of a bound key ends what its press started (a dome that
    // pans while the key is held).
    if (OfferKeyToDomeInput(DomeInput(), GetSafeHwnd(), *event)) {
        event->accept();
        return;
    }
    CBaseDialog::keyReleaseEvent(event);
}

void CVideoWindow::closeEvent(QCloseEvent* event)
{
    // The window goes with the main window, not on its own.
    event->ignore();
}

// Empty, since QDialog's version would hide the window; with closeEvent this blocks both of the
// dialog's usual ways out.
void CVideoWindow::reject() {}
