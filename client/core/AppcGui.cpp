/*
 * Ties the operator's screen together: two locked factory slots supply the dialog, monitor windows
 * and dome input, and the node built from them runs its child nodes, a one-second timer and the
 * lists of monitors. Init makes the notification window, the children and the dialog, then
 * subscribes that window to the main surface; Uninit undoes this while the surface still exists.
 * CreateMonitors fills three parallel lists that share the monitor number as index. Selection and
 * cell-map messages arrive in OnMessage and end in UpdateDomeTarget, which passes the selected
 * camera and its rectangle to the dome input.
 */
#include "client/core/AppcGui.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/display/DisplaySurface.h"
#include "framework/MonitorList.h"
#include "framework/StorageReg.h"
#include "framework/TaskSchedulerWnd.h"
#include "framework/ZureIni.h"
#include "platform/msg/MessageQueue.h"

#include <mutex>

namespace {

std::mutex g_factoryLock;
std::shared_ptr<IAppcGuiFactory> g_guiFactory;       // guarded by g_factoryLock
DomeControlInputFactory g_domeFactory;               // guarded by g_factoryLock

} // namespace

void SetAppcGuiFactory(std::shared_ptr<IAppcGuiFactory> factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_guiFactory = std::move(factory);
}

std::shared_ptr<IAppcGuiFactory> GetAppcGuiFactory()
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    // A plain factory stands in when none is installed, so the result is non-null and the node can
    // call m_pFactory unchecked. It is not stored, so a factory installed later still serves nodes
    // built after that.
    if (!g_guiFactory)
        return std::make_shared<IAppcGuiFactory>();
    return g_guiFactory;
}

void SetDomeControlInputFactory(DomeControlInputFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_domeFactory = std::move(factory);
}

namespace {

std::unique_ptr<IDomeControlInput> MakeDomeControlInput()
{
    // Copied under the lock but called outside it: a factory that itself called
    // SetDomeControlInputFactory would otherwise block on a mutex its thread already holds.
    DomeControlInputFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        factory = g_domeFactory;
    }
    return factory ? factory() : nullptr;
}

} // namespace

CAppcGui::CAppcGui(CAppc* root, CAppEnvironment* environment)
    : CAppNode(root, environment, u"gui"), m_pRoot(root), m_pFactory(GetAppcGuiFactory())
{
    m_pScheduler = ComNew<CTaskSchedulerWnd>();
    m_pDomeInput = MakeDomeControlInput();
    m_pSound = std::make_unique<CAppcGuiSound>(this, environment);
    m_pDisplay = std::make_unique<CAppcGuiDisplay>(this, environment);
    m_children.Add(m_pSound.get());
    m_children.Add(m_pDisplay.get());
    m_spotMonitor = GetZureClientInt("display.spot_monitor.monitor", 0);
}

CAppcGui::~CAppcGui()
{
    // The list holds raw pointers to the two nodes, so it is emptied before the resets delete
    // them.
    m_children.Clear();
    m_pDomeInput.reset();
    m_pDisplay.reset();
    m_pSound.reset();
    m_pScheduler = nullptr;
}

CAppcCore* CAppcGui::Core()
{
    // The root builds the gui branch before the core, so the core is looked
    // up once the tree stands.
    if (!m_pCore && m_pRoot)
        m_pCore = m_pRoot->GetCore();
    return m_pCore;
}

// Asking for the state already in place does nothing, so no subscription is added twice. Add and
// Remove must name the same window, message and arguments to match.
void CAppcGui::SetSurfaceTargets(bool add)
{
    CDisplaySurface* surface = m_pDisplay->GetSurface();
    if (!surface || !m_pWindow || add == m_bSubscribed)
        return;
    const HWND hwnd = m_pWindow->GetSafeHwnd();
    INotifyMessage* selection = surface->GetSelectionNotify().GetNotifyMessage();
    INotifyMessage* cells = surface->GetCellsNotify().GetNotifyMessage();
    if (add) {
        selection->Add(hwnd, kMsgSelection, 0, 0);
        cells->Add(hwnd, kMsgCellMap, 0, 0);
    } else {
        cells->Remove(hwnd, kMsgCellMap, 0, 0);
        selection->Remove(hwnd, kMsgSelection, 0, 0);
    }
    m_bSubscribed = add;
}

BOOL CAppcGui::Init()
{
    Core();
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    const BOOL result = m_children.InitAll();
    m_pMainDialog = m_pFactory->CreateMainDialog(m_pRoot);
    // Has to follow InitAll: the display node makes its surface in its own Init, and without a
    // surface this call returns without subscribing.
    SetSurfaceTargets(true);
    SetTimer(m_pWindow->GetSafeHwnd(), kTimerId, kTimerPeriodMs, nullptr);
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppcGui::Uninit()
{
    m_bInitialized = FALSE;
    if (m_pWindow)
        KillTimer(m_pWindow->GetSafeHwnd(), kTimerId);
    // Has to come before UninitAll, which lets the display node delete the surface whose notifiers
    // are used here, and before the window's handle goes.
    SetSurfaceTargets(false);
    if (m_pMainDialog) {
        // The factory was given this dialog's raw pointer in RunMainDialog, so it is cleared
        // before the dialog is deleted.
        m_pFactory->SetMainWindow(nullptr);
        m_pMainDialog.reset();
    }
    // The lists point into the display node and the windows, which go now.
    ClearMonitors();
    const BOOL result = m_children.UninitAll();
    if (m_pWindow) {
        // The node is detached first, so that messages sent while the window is being destroyed no
        // longer have it as their target.
        m_pWindow->SetTarget(nullptr);
        m_pWindow->DestroyWindow();
        m_pWindow.reset();
    }
    return result;
}

BOOL CAppcGui::Load(const WCHAR* path)
{
    if (IsSettingsSetPath(path)) {
        std::string key = NodePathToKey(path);
        std::string chain;
        BuildAppObjectPath(chain, this);
        m_buttons.Load(key + chain + "\\client");
    } else {
        // The storage's mode decides the direction: the same Exchange call reads here and writes
        // in Save.
        CStorageReg store(CStorage::kModeRead);
        if (m_pDomeInput)
            m_pDomeInput->Exchange(store);
        m_regional.Load();
    }
    return m_children.LoadAll(path);
}

BOOL CAppcGui::Save(const WCHAR* path)
{
    if (IsSettingsSetPath(path)) {
        std::string key = NodePathToKey(path);
        std::string chain;
        BuildAppObjectPath(chain, this);
        m_buttons.Save(key + chain + "\\client");
    } else {
        CStorageReg store(CStorage::kModeWrite);
        if (m_pDomeInput)
            m_pDomeInput->Exchange(store);
        m_regional.Save();
    }
    return m_children.SaveAll(path);
}

BOOL CAppcGui::RunMainDialog()
{
    if (!m_pMainDialog)
        return TRUE;
    // Registered before the modal loop starts, and left registered when the loop ends; Uninit
    // clears it.
    m_pFactory->SetMainWindow(m_pMainDialog.get());
    (void)m_pMainDialog->DoModal();
    return TRUE;
}

void CAppcGui::ClearMonitors()
{
    m_spots.clear();
    m_surfaces.clear();
    m_windows.clear();
    m_monitorCount = 0;
}

BOOL CAppcGui::CreateMonitors()
{
    BOOL result = m_pSound->Start();
    // Start stands before result in the expression, so the display is started even when the sound
    // node has failed.
    result = m_pDisplay->Start() && result;

    ClearMonitors();
    m_spots.push_back(m_pDisplay->GetSpotMonitor());
    m_surfaces.push_back(m_pDisplay->GetSurface());
    m_windows.push_back(m_pMainDialog.get());
    m_monitorCount = 1;

    const CMonitorList monitors;
    // Begins at 1 because entry 0, the main window, is already in the lists.
    for (int i = 1; i < monitors.GetCount(); ++i) {
        // Null entries go in before any test, so index i stays monitor i when one is skipped. With
        // three monitors and only MONITOR2 set, the lists hold three entries, entry 1 is null and
        // m_monitorCount is 2.
        m_spots.push_back(nullptr);
        m_surfaces.push_back(nullptr);
        m_windows.push_back(nullptr);
        const std::string key = "MONITOR" + std::to_string(i);
        if (GetZureClientInt(key.c_str(), 0) == 0)
            continue;
        // The lists keep this pointer without owning it: ClearMonitors drops the entries and
        // deletes nothing.
        IMonitorWindow* window = m_pFactory->CreateMonitorWindow(Core(), i, m_pMainDialog.get());
        if (!window)
            continue;
        m_spots.back() = window->GetSpotMonitor();
        m_surfaces.back() = window->GetSurface();
        m_windows.back() = window;
        ++m_monitorCount;
    }
    return result ? TRUE : FALSE;
}

BOOL CAppcGui::Stop()
{
    if (m_pWindow)
        KillTimer(m_pWindow->GetSafeHwnd(), kTimerId);
    // Both results are taken before they are combined, so a failed display stop does not skip the
    // sound node.
    const BOOL display = m_pDisplay->Stop();
    const BOOL sound = m_pSound->Stop();
    return display && sound ? TRUE : FALSE;
}

CDisplaySurface* CAppcGui::GetSurface(int monitor) const
{
    if (monitor < 0 || monitor >= static_cast<int>(m_surfaces.size()))
        return nullptr;
    return m_surfaces[static_cast<size_t>(monitor)];
}

IAppcGuiWindow* CAppcGui::GetMonitorWindow(int monitor) const
{
    if (monitor < 0 || monitor >= static_cast<int>(m_windows.size()))
        return nullptr;
    return m_windows[static_cast<size_t>(monitor)];
}

void CAppcGui::SetActiveMonitor(int monitor)
{
    const int previous = m_activeMonitor;
    // Stored before the notifier fires, so a listener that asks for the active monitor gets the
    // new one. The index is not checked here; one outside the lists makes GetActiveSurface return
    // null.
    m_activeMonitor = monitor;
    if (monitor != previous)
        m_activeMonitorNotify.Notify();
}

CDisplaySurface* CAppcGui::GetSpotSurface() const
{
    if (CDisplaySurface* surface = GetSurface(m_spotMonitor))
        return surface;
    return m_pDisplay->GetSurface();
}

CSpotMonitor* CAppcGui::GetSpotSettings() const
{
    // The list is empty before CreateMonitors and has null entries for monitors without a window;
    // both cases fall through to the display node's own sequence.
    if (m_spotMonitor >= 0 && m_spotMonitor < static_cast<int>(m_spots.size()) &&
        m_spots[static_cast<size_t>(m_spotMonitor)])
        return m_spots[static_cast<size_t>(m_spotMonitor)];
    return m_pDisplay->GetSpotMonitor();
}

void CAppcGui::UpdateDomeTarget()
{
    CDisplaySurface* surface = m_pDisplay->GetSurface();
    if (!surface || !m_pDomeInput || !Core())
        return;
    const CameraView selected = surface->GetSelectedCell();
    // The camera number counts through all connections: the quotient is the connection, the
    // remainder the camera within it.
    CAppcCoreVideoCamera* camera =
        m_pCore->GetCamera(selected.camera / kCamerasPerConnection, selected.camera % kCamerasPerConnection);
    // A selection without a camera leaves the input with its last dome and rectangle.
    if (!camera)
        return;
    m_pDomeInput->SetActiveDome(camera);
    m_pDomeInput->SetVideoRect(surface->GetCellRect(selected.camera, selected.view));
}

void CAppcGui::TickSpotMonitors()
{
    // Each sequence advances at most once a second by its own clock.
}

LRESULT CAppcGui::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    switch (message) {
    case WM_TIMER:
        TickSpotMonitors();
        break;
    // Either event can change the camera or the place of its cell, so both refresh the whole dome
    // target.
    case kMsgSelection:
    case kMsgCellMap:
        UpdateDomeTarget();
        break;
    default:
        break;
    }
    return 1;
}
