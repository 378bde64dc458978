/*
 * Connects the cameras of all connections to one display surface and its preview, and tells each
 * camera how it is being shown. Init builds the surface, binds a callback per camera and
 * subscribes a hidden-state window to the surface, core and connection notifiers; OnMessage turns
 * those messages into updates of layouts, selection and camera views. Camera numbers run through
 * all connections and also index m_callbacks, where each camera's view handle is kept. The last
 * reported cell map and selection are remembered, so that cameras which leave the screen are told
 * as well. Uninit has to unbind everything before the surface goes.
 */
#include "client/core/AppcGuiDisplay.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/MultiServerConnector.h"
#include "client/core/NetworkModel.h"
#include "client/display/AllServersLayout.h"
#include "client/display/CameraPreview.h"
#include "client/display/CellMap.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplaySurface.h"
#include "controls/Branding.h"
#include "framework/AppCmdLineInfo.h"
#include "framework/ModuleManager.h"
#include "framework/RegStorage.h"
#include "framework/RegionalSettings.h"
#include "framework/ResourceText.h"
#include "framework/StorageReg.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"
#include "platform/msg/MessageQueue.h"

#include <array>

namespace {

constexpr UINT kFpsTextId = 226;

// These two undo the numbering used in BindCameras, connection * kCamerasPerConnection + index:
// camera kCamerasPerConnection + 2 gives connection 1 and index 2.
int ConnectionOf(int camera) { return camera / kCamerasPerConnection; }
int IndexOf(int camera) { return camera % kCamerasPerConnection; }

} // namespace

HRESULT CAppcGuiDisplay::CALLBACK_1::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Callbacks live by value in m_callbacks, so the vector decides how long they exist; a
    // subscriber list must let go of them before it is cleared.
    if (iid == IID_IUnknown || iid == IID_ICallback) {
        *out = static_cast<ICallback*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CAppcGuiDisplay::CALLBACK_1::OnNotify(IUnknown*, INT64, UINT64, INT64)
{
    // Both pointers are set only by BindCameras, so an entry no camera was bound to does nothing.
    if (!m_pSurface || !m_pCamera)
        return S_OK;
    const int indicator = m_pCamera->GetState()->GetIndicator() ? 1 : 0;
    // The same camera may stand in several views, so the indicator is set for each view number.
    for (int view = 0; view < kViewCount; ++view)
        m_pSurface->SetCameraIndicator(m_camera, view, indicator);
    if (m_pPreview)
        m_pPreview->OnCameraUpdate(m_camera);
    return S_OK;
}

CAppcGuiDisplay::CAppcGuiDisplay(CAppcGui* gui, CAppEnvironment* environment)
    : CAppNode(gui, environment, u"display"), m_pGui(gui), m_pShownCells(std::make_unique<CCellMap>(1))
{
    // The default -1 means that no type was given; ApplyDisplayType and Save both test against it.
    if (environment && environment->pCmdLine)
        m_commandLineDisplayType = environment->pCmdLine->GetOptions().GetInt("display", -1);
    if (environment && environment->pModuleManager)
        m_pModuleInterface = environment->pModuleManager->GetModuleInterface9();
    m_spotMonitor.SetMode(GetZureClientInt("display.spot_monitor.mode", 0));
    m_spotMonitor.SetMinTime(GetZureClientInt("display.spot_monitor.min_time_sec", 1));
    m_spotMonitor.SetMaxTime(GetZureClientInt("display.spot_monitor.max_time_sec", 5));
}

CAppcGuiDisplay::~CAppcGuiDisplay()
{
    // The helpers hold the surface; it goes with Uninit, or here when the
    // node was never uninitialised.
    m_callbacks.clear();
    m_spotMonitor.SetSurface(nullptr);
    m_sequencer.SetSurface(nullptr);
    m_sequencer.SetLayoutList(nullptr);
    m_saver.SetSurface(nullptr);
}

IDisplayFactory* CAppcGuiDisplay::GetDisplayFactory() { return m_pFactory.get(); }

CAppcCoreVideoCamera* CAppcGuiDisplay::CameraOf(int camera)
{
    // Checked against the size of m_callbacks, so a camera number that yields a node here is also
    // a valid index there. The vector is empty before Init and after Uninit, which makes each
    // lookup null then.
    if (!m_pCore || camera < 0 || camera >= static_cast<int>(m_callbacks.size()))
        return nullptr;
    return m_pCore->GetCamera(ConnectionOf(camera), IndexOf(camera));
}

CCameraStateView* CAppcGuiDisplay::ViewModelOf(int camera)
{
    CAppcCoreVideoCamera* node = CameraOf(camera);
    return node ? node->GetState()->GetView() : nullptr;
}

// Connects or disconnects each camera's buffers, settings, view and picture callback, walking the
// connections in the same order both ways. Needs the core, window, surface, preview and a filled
// m_callbacks. The connection's state subscription is added after its cameras are bound and
// removed before they are unbound, so it exists only around bound cameras.
void CAppcGuiDisplay::BindCameras(bool bind)
{
    CAppcCoreNetwork* network = m_pCore->GetNetwork();
    const HWND hwnd = m_pWindow->GetSafeHwnd();
    for (int c = 0; c < network->GetConnectionCount(); ++c) {
        CAppcCoreConnection* connection = network->GetConnection(c);
        if (!connection)
            continue;
        CAppcCoreVideo* video = connection->GetState()->GetVideo();
        if (!bind)
            connection->GetStatus()->GetStateNotify().GetNotifyMessage()->Remove(hwnd, kMsgConnectionState, 0, c);
        for (int j = 0; video && j < video->GetCameraCount(); ++j) {
            // Each connection has a fixed block of numbers, however many cameras it really has:
            // camera 3 of connection 2 is 2 * kCamerasPerConnection + 3.
            const int id = c * kCamerasPerConnection + j;
            CAppcCoreVideoCamera* camera = video->GetCamera(j);
            if (!camera || id >= kCameraIds)
                continue;
            CALLBACK_1& callback = m_callbacks[static_cast<size_t>(id)];
            if (bind) {
                m_pSurface->SetCameraBuffer(id, camera->GetPictureBuffer(), CDisplaySurface::kStreamMain);
                m_pPreview->SetCameraBuffer(id, camera->GetPictureBuffer());
                m_pSurface->SetCameraSettings(id, camera->GetSettings());
                m_pPreview->SetCameraSettings(id, camera->GetSettings());
                // The fields are filled before Subscribe, since a picture notification may use
                // them as soon as the callback is in the list.
                callback.m_camera = id;
                callback.m_view = camera->GetState()->GetView()->AddView(FALSE, 0, 0);
                callback.m_pPreview = m_pPreview.get();
                callback.m_pSurface = m_pSurface.get();
                callback.m_pCamera = camera;
                camera->GetPictureNotify()->Subscribe(&callback, 0);
            } else {
                // The callback leaves the notifier first, then the view handle kept since binding
                // is given back, and only then do surface and preview lose the camera's buffer and
                // settings.
                camera->GetPictureNotify()->Unsubscribe(&callback, 0);
                camera->GetState()->GetView()->RemoveView(callback.m_view);
                m_pSurface->SetCameraBuffer(id, nullptr, CDisplaySurface::kStreamMain);
                m_pSurface->SetCameraSettings(id, nullptr);
                m_pPreview->SetCameraBuffer(id, nullptr);
                m_pPreview->SetCameraSettings(id, nullptr);
            }
        }
        // The connection number goes along as the last argument and comes back as lParam, which
        // OnMessage passes on as the slot.
        if (bind)
            connection->GetStatus()->GetStateNotify().GetNotifyMessage()->Add(hwnd, kMsgConnectionState, 0, c);
    }
}

void CAppcGuiDisplay::SetWindowTargets(bool add)
{
    const HWND hwnd = m_pWindow->GetSafeHwnd();
    struct Target {
        INotifyMessage* list;
        UINT message;
    };
    // One table serves both directions, so whatever is added is removed with the same message.
    // Building it reads the core and the surface, so both must exist in either case.
    const std::array<Target, 5> targets = {{
        {m_pCore->GetDescriptionNotify().GetNotifyMessage(), kMsgCameraDescription},
        {&m_pSurface->GetConfigurationNotify(), kMsgSurfaceState},
        {m_pSurface->GetLayoutNotify().GetNotifyMessage(), kMsgCurrentLayout},
        {m_pSurface->GetCellsNotify().GetNotifyMessage(), kMsgCellMap},
        {m_pSurface->GetSelectionNotify().GetNotifyMessage(), kMsgSelection},
    }};
    for (const Target& t : targets) {
        if (add)
            t.list->Add(hwnd, t.message, 0, 0);
        else
            t.list->Remove(hwnd, t.message, 0, 0);
    }
}

BOOL CAppcGuiDisplay::Init()
{
    m_pCore = m_pGui->GetRoot()->GetCore();
    // Made early because BindCameras and SetWindowTargets subscribe this window's handle.
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));

    m_pFactory = std::make_unique<CDisplayFactory>();
    // The mode is known before any window is made for it: the main window
    // chooses between the OpenGL and the plain display window by it, before
    // the settings are loaded.
    ApplyDisplayType();

    std::string patternFile;
    GetDisplayIniPath(patternFile, false);
    CDisplayPatternSet patterns;
    patterns.Load(patternFile);
    m_pSurface = std::make_unique<CDisplaySurface>("display", m_pFactory.get(), &patterns);
    m_pSurface->SetName("display");
    m_pSurface->SetRendererFactory(m_pFactory.get());
    // Without a text table the surface keeps its own caption format.
    const std::string fps = LoadResourceText(kFpsTextId);
    if (!fps.empty())
        m_pSurface->SetFpsFormat(fps);
    m_pSurface->SetLogoBitmap(LoadBrandingBitmap(BRANDING_BITMAP_CAMERA_C));
    m_pPreview = std::make_unique<CCameraPreview>();
    m_pPreview->SetLogoBitmap(LoadBrandingBitmap(BRANDING_BITMAP_CAMERA_C));

    // Sized once and not resized while bound: the notifiers hold the addresses of these elements,
    // and a reallocation would leave them pointing at freed memory.
    m_callbacks = std::vector<CALLBACK_1>(kCameraIds);
    BindCameras(true);

    // The helpers get plain pointers to the surface, which Uninit has to take back before deleting
    // it.
    m_sequencer.SetLayoutList(&m_layoutList);
    m_sequencer.SetSurface(m_pSurface.get());
    m_spotMonitor.SetSurface(m_pSurface.get());
    m_saver.SetSurface(m_pSurface.get());

    const BOOL result = m_children.InitAll();

    // Subscribed only after cameras, helpers and children are ready, so a message finds the node
    // complete.
    SetWindowTargets(true);
    SetTimer(m_pWindow->GetSafeHwnd(), kTimerId, kTimerPeriodMs, nullptr);

    // The cameras learn where they stand before the first change arrives.
    const CameraView selected = m_pSurface->GetSelectedCell();
    m_lastCamera = selected.camera;
    m_lastView = selected.view;
    // The selected camera starts as the first-stream one; SyncSelection later moves that mark by
    // comparing with m_lastCamera, so both must be set here together.
    if (CCameraStateView* view = ViewModelOf(selected.camera))
        view->SetViewFirstStream(m_callbacks[static_cast<size_t>(selected.camera)].m_view, TRUE);
    *m_pShownCells = m_pSurface->GetCellMap();
    // Reports the starting size of each shown camera. Cells without a valid camera number are
    // dropped inside ReportCameraView.
    for (int cell = 0; cell < kMaxCells; ++cell) {
        const int camera = m_pShownCells->GetCell(cell).camera;
        const SIZE size = m_pSurface->GetCameraCellSize(camera);
        ReportCameraView(camera, size.cx, size.cy);
    }

    m_bInitialized = TRUE;
    return result;
}

BOOL CAppcGuiDisplay::Uninit()
{
    m_bInitialized = FALSE;
    // No window means that Init has not run or Uninit already has, so there is nothing to unbind
    // and only the children are passed the call.
    if (!m_pWindow)
        return m_children.UninitAll();
    KillTimer(m_pWindow->GetSafeHwnd(), kTimerId);
    // This and BindCameras use the surface, the preview and the window's handle, so they come
    // before any of these is released.
    SetWindowTargets(false);
    BindCameras(false);
    const BOOL result = m_children.UninitAll();
    // Safe to empty only now that BindCameras has unsubscribed each element.
    m_callbacks.clear();
    m_sequencer.SetRunning(false);
    m_sequencer.SetSurface(nullptr);
    m_spotMonitor.SetSurface(nullptr);
    m_saver.SetSurface(nullptr);
    m_pPreview.reset();
    m_pSurface.reset();
    // Released after the surface, which was built with a pointer to this factory.
    m_pFactory.reset();
    m_pWindow->SetTarget(nullptr);
    m_pWindow->DestroyWindow();
    m_pWindow.reset();
    return result;
}

BOOL CAppcGuiDisplay::Load(const WCHAR* path)
{
    CStorageReg store(CStorage::kModeRead);
    if (m_pSurface) {
        // The default pass carries the surface's general settings and the display type; a settings
        // set carries the layout list, the layouts and the current choice under its own key.
        if (!IsSettingsSetPath(path)) {
            m_pSurface->Exchange(store);
            ApplyDisplayType();
        } else {
            const std::string name = NodePathToKey(path);
            m_layoutList.Exchange(store, name);
            m_pSurface->ExchangeLayouts(store, name);
            m_pSurface->ExchangeCurrentLayout(store, name);
        }
    }
    return m_children.LoadAll(path);
}

void CAppcGuiDisplay::ApplyDisplayType()
{
    // A type from the command line wins over the stored one, even when Load applies the type
    // again.
    if (m_commandLineDisplayType != -1) {
        m_pFactory->SetMode(m_commandLineDisplayType);
        return;
    }
    DWORD type = 0;
    // A value that cannot be read counts as type 0.
    CRegStorage root;
    if (!root.ReadDword(kDisplayTypeValue, &type))
        type = 0;
    m_pFactory->SetMode(static_cast<int>(type));
}

BOOL CAppcGuiDisplay::Save(const WCHAR* path)
{
    CStorageReg store(CStorage::kModeWrite);
    if (m_pSurface) {
        if (!IsSettingsSetPath(path)) {
            m_pSurface->Exchange(store);
            // A type given on the command line and still in use is the
            // option's, not the operator's choice: it is not stored.
            const int type = m_pFactory->GetMode();
            // With display=2 on the command line and mode 2 still in use nothing is written; once
            // the mode has become 0, 0 is written. Without the option the comparison is with -1,
            // so mode 0 is stored as well.
            if (type != m_commandLineDisplayType) {
                CRegStorage root;
                root.WriteDword(kDisplayTypeValue, static_cast<DWORD>(type));
            }
        } else {
            const std::string name = NodePathToKey(path);
            m_layoutList.Exchange(store, name);
            m_pSurface->ExchangeLayouts(store, name);
            m_pSurface->ExchangeCurrentLayout(store, name);
        }
    }
    return m_children.SaveAll(path);
}

BOOL CAppcGuiDisplay::Start()
{
    if (!m_pSurface)
        return TRUE;
    // Video stays dark when this program is the session's shell, unless
    // allowed there. A desktop that merely has no notification area is no
    // shell of ours.
    const bool enabled = !IsProgramTheShell() || GetZureServerInt("enable_display_when_shell", 0) != 0;
    // The screen saver follows the same decision as the surface. Only a program running as the
    // shell with enable_display_when_shell at 0 takes the second branch.
    if (enabled)
        m_saver.OnActivity();
    else
        m_saver.Activate();
    m_pSurface->SetEnabled(enabled);
    m_pSurface->SetShown(true);
    return TRUE;
}

void CAppcGuiDisplay::ShowServerEventCameras(int connection)
{
    // A missing setting counts as 1, so an event shows the cameras of all servers unless the
    // setting is 0.
    if (GetZureClientInt("server_events.show_all_servers", 1) != 0)
        ShowAllServersCameras();
    else
        ShowServerCameras(connection);
}

std::optional<CDisplayLayout> CAppcGuiDisplay::MakeConnectionLayout(CAppcCore* core, int connection)
{
    // A missing core or an empty slot yields no layout, which the caller must test for.
    CAppcCoreConnection* slot = core ? core->GetNetwork()->GetConnection(connection) : nullptr;
    if (!slot)
        return std::nullopt;
    CAppcCoreVideo* video = slot->GetState()->GetVideo();
    return CDisplayLayout::MakeForConnection(connection, video->GetAvailableCameraCount(),
                                             video->GetAvailableCameraMask());
}

void CAppcGuiDisplay::ShowServerCameras(int connection)
{
    // The target is the gui node's spot surface, which may belong to another monitor and not to
    // this node.
    CDisplaySurface* surface = m_pGui->GetSpotSurface();
    const std::optional<CDisplayLayout> layout = MakeConnectionLayout(m_pCore, connection);
    if (!layout || !surface)
        return;
    // Layout 0 of that surface is replaced, here as in ShowAllServersCameras.
    surface->SetLayout(0, *layout);
}

void CAppcGuiDisplay::ShowAllServersCameras()
{
    CDisplaySurface* surface = m_pGui->GetSpotSurface();
    if (!m_pCore || !surface)
        return;
    CAppcCoreNetwork* network = m_pCore->GetNetwork();
    std::vector<DWORD> masks;
    for (int c = 0; c < network->GetConnectionCount(); ++c) {
        CAppcCoreConnection* slot = network->GetConnection(c);
        // An empty slot still adds a mask of 0, so that the position in the list remains the
        // connection number.
        masks.push_back(slot ? slot->GetState()->GetVideo()->GetAvailableCameraMask() : 0);
    }
    surface->SetLayout(0, MakeAllServersLayout(masks));
}

// Keeps the surface's idea of which cameras a connection has in step with its state. Does nothing
// before Init or for an empty slot.
void CAppcGuiDisplay::OnConnectionState(int state, int slot)
{
    CAppcCoreConnection* connection = m_pCore ? m_pCore->GetNetwork()->GetConnection(slot) : nullptr;
    if (!connection || !m_pSurface)
        return;
    switch (state) {
    case CConnectionStatus::kStateConnecting:
        // While connecting the real cameras are not yet asked for: the slot gets the full count
        // and a mask with all bits set, which the connected state then narrows.
        m_pSurface->SetConnectionCameraCount(slot, kCamerasPerConnection);
        m_pSurface->SetConnectionCameraMask(slot, 0xFFFFFFFFu);
        break;
    case CConnectionStatus::kStateConnected:
        m_pSurface->SetConnectionCameraMask(slot, connection->GetState()->GetVideo()->GetAvailableCameraMask());
        // The cameras on screen report their sizes again once the new mask is in place.
        SyncDisplayedCameras();
        break;
    case CConnectionStatus::kStateIdle:
        // An idle connection offers no cameras, so both count and mask go to zero.
        m_pSurface->SetConnectionCameraCount(slot, 0);
        m_pSurface->SetConnectionCameraMask(slot, 0);
        break;
    default:
        break;
    }
}

void CAppcGuiDisplay::ReportCameraView(int camera, int width, int height)
{
    CCameraStateView* view = ViewModelOf(camera);
    if (!view)
        return;
    // The lookup above has already shown that the number is a valid index.
    const CCameraStateView::Handle handle = m_callbacks[static_cast<size_t>(camera)].m_view;
    // A camera counts as viewed only when its cell has an area: 320 by 240 gives 76800 and makes
    // it active, 0 by 0 makes it inactive.
    view->SetViewActive(handle, width * height > 0 ? TRUE : FALSE);
    view->SetViewSize(handle, width, height);
}

void CAppcGuiDisplay::SyncSelection()
{
    if (!m_pSurface)
        return;
    const CameraView selected = m_pSurface->GetSelectedCell();
    // The mark moves only when the camera changes. The old camera loses it before the new one gets
    // it, and either step is skipped when that number has no camera.
    if (selected.camera != m_lastCamera) {
        if (CCameraStateView* old = ViewModelOf(m_lastCamera))
            old->SetViewFirstStream(m_callbacks[static_cast<size_t>(m_lastCamera)].m_view, FALSE);
        if (CCameraStateView* now = ViewModelOf(selected.camera))
            now->SetViewFirstStream(m_callbacks[static_cast<size_t>(selected.camera)].m_view, TRUE);
        m_lastCamera = selected.camera;
        m_lastView = selected.view;
    }

    // From here on the work is done even if the selected camera is the same, because the set of
    // cameras in the cells may have changed.
    CAppcCoreNetwork* network = m_pCore->GetNetwork();
    if (!network->GetModel()->GetToggleOption())
        return;
    const CameraView audio = m_pSurface->GetSelectedCell();
    const int connection = ConnectionOf(audio.camera);
    DWORD mask = 0;
    const CCellMap cells = m_pSurface->GetCellMap();
    for (int cell = 0; cell < kMaxCells; ++cell) {
        const int camera = cells.GetCell(cell).camera;
        const RECT rect = cells.GetCellRect(cell);
        // Only cameras of the selected camera's connection in a cell with an area count, since the
        // mask describes a single connection.
        if (camera < 0 || ConnectionOf(camera) != connection || IsRectEmpty(&rect))
            continue;
        // One bit per camera index: visible cameras 0, 2 and 3 give 1 + 4 + 8 = 13. A camera in
        // two cells sets the same bit again.
        mask |= 1u << IndexOf(camera);
    }
    network->GetConnector()->SelectAudio(connection, static_cast<DWORD>(IndexOf(audio.camera)), mask);
}

// Reports in two passes, first for the cameras of the previous map and then for those of the
// current one. The first pass reaches cameras that have left the cells and would otherwise keep
// their old size. The order matters: a camera in both maps ends with the second report, which
// takes visibility into account.
void CAppcGuiDisplay::SyncDisplayedCameras()
{
    if (!m_pSurface)
        return;
    const bool visible = m_pSurface->IsShown() && m_pSurface->IsEnabled();
    for (int cell = 0; cell < kMaxCells; ++cell) {
        const int camera = m_pShownCells->GetCell(cell).camera;
        const SIZE size = m_pSurface->GetCameraCellSize(camera);
        ReportCameraView(camera, size.cx, size.cy);
    }
    const CCellMap current = m_pSurface->GetCellMap();
    for (int cell = 0; cell < kMaxCells; ++cell) {
        const int camera = current.GetCell(cell).camera;
        // A hidden or disabled surface reports 0 by 0, which makes ReportCameraView mark the
        // camera inactive although it still has a cell.
        const SIZE size = visible ? m_pSurface->GetCameraCellSize(camera) : SIZE{0, 0};
        ReportCameraView(camera, size.cx, size.cy);
    }
    *m_pShownCells = current;
    // The selection is brought up to date last, since its audio mask depends on which cells are
    // filled.
    SyncSelection();
}

LRESULT CAppcGuiDisplay::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        // The sequencer and the saver share this one timer; ticks with another id are ignored.
        if (wParam == kTimerId) {
            m_sequencer.OnTimer();
            m_saver.OnTimer();
        }
        break;
    case kMsgCurrentLayout:
        // Layout 1 is the automatic one: choosing it starts the cycling,
        // choosing any other stops it.
        if (m_pSurface)
            m_sequencer.SetRunning(m_pSurface->GetCurrentLayoutIndex() == 1);
        break;
    case kMsgConnectionState:
        OnConnectionState(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    // A new selection changes no cell, so only the first-stream mark and audio are updated; a new
    // cell map needs the full pass, which ends in the same step.
    case kMsgSelection:
        SyncSelection();
        break;
    case kMsgCellMap:
        SyncDisplayedCameras();
        break;
    case kMsgCameraDescription:
        if (m_pSurface)
            m_pSurface->UpdateFisheyePresence();
        break;
    default:
        break;
    }
    return 1;
}
