#include "client/ui/app/MainDlg.h"

#include "client/ui/app/MainDlgParts.h"
#include "client/ui/app/MainDlgNotify.h"
#include "client/ui/app/MainDlgRouting.h"
#include "client/ui/main/ZemcCameraPanel.h"
#include "client/ui/app/MainDlgOwnedPanels.h"
#include "client/ui/app/StartupTrace.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ArchiveOpening.h"
#include "client/core/CameraState.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/ExtC.h"
#include "client/core/MultiServerConnector.h"
#include "client/core/NetworkModel.h"
#include "client/core/UserState.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/DisplayWidget.h"
#include "client/net/NetworkEventList.h"
#include "client/ui/app/ArchivePrograms.h"
#include "client/ui/app/MainDisplay.h"
#include "client/ui/app/MainFurniture.h"
#include "client/ui/app/PanelStripPart.h"
#include "client/ui/main/MainMenu.h"
#include "client/ui/main/MenuState.h"
#include "client/ui/main/PanelManager1.h"
#include "client/ui/main/QtMenu.h"
#include "controls/Branding.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "controls/TrayIcon.h"
#include "framework/InterfaceIds.h"
#include "framework/RasDialer.h"
#include "framework/SystemUtil.h"
#include "framework/TaskSchedulerWnd.h"
#include "framework/UserTextFormat.h"
#include "framework/ZureIni.h"
#include "framework/interfaces/ArchiveModule.h"
#include "framework/interfaces/GuiModule.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sys/WindowBus.h"

#include "platform/base/Time.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QSocketNotifier>

namespace {

// Counts timer 102's ticks for the whole process.
std::atomic<DWORD> g_tickCount{0};

} // namespace

// The camera notification part: registered with every camera's callback
// list, run on the GUI thread's task queue.
class CZemora_CDlg::CCallbackPart final : public ICallbackEx {
public:
    explicit CCallbackPart(CZemora_CDlg* owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return m_owner->QueryInterface(iid, out); }
    ULONG AddRef() override { return ++m_owner->m_refs; }
    ULONG Release() override { return --m_owner->m_refs; }
    HRESULT OnNotify(IUnknown*, INT64 cookie, IUnknown* object, UINT64 code, INT64) override
    {
        m_owner->OnAnalyticsCallback(cookie, object, code);
        return S_OK;
    }

private:
    CZemora_CDlg* m_owner;
};

CZemora_CDlg::CZemora_CDlg(CAppc* app, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_pApp(app)
{
    if (m_pApp) {
        m_pCore = m_pApp->GetCore();
        m_pGui = m_pApp->GetGui();
    }
    m_pNetwork = m_pCore ? m_pCore->GetNetwork() : nullptr;
    m_pHolder = GetAppCoreHolder();
    m_frameLeft = LoadResourceBitmap(IDB_FRAME_LEFT);
    m_frameRight = LoadResourceBitmap(IDB_FRAME_RIGHT);
    m_icon = LoadBrandingIcon(BRANDING_ICON_APP_C);
    m_joystickAlways = GetZureServerInt("joystick_always", 0);
    m_refreshInterval = GetZureClientInt("display.refresh_interval", 0);
    m_joystickTimer = GetZureServerInt("joystick_timer", 100);
    m_pCallback = std::make_unique<CCallbackPart>(this);
    // The archive's progress callback is a part of this dialog: the camera
    // part's IUnknown answers with the dialog's interfaces and count.
    m_pArchiveOpening = std::make_unique<CArchiveOpening>(kMsgArchiveProgress, m_pCallback.get());
    m_pWaitDlg = std::make_unique<CWaitDlg>();
    setMinimumSize(kMinTrackSize, kMinTrackSize);
    // Child controls draw on the window's background colour with its text
    // colour.
    QPalette colours = palette();
    const COLORREF back = ThemeColor(0), text = ThemeColor(1);
    colours.setColor(QPalette::Window, ToQColor(back));
    colours.setColor(QPalette::WindowText, ToQColor(text));
    colours.setColor(QPalette::Text, ToQColor(text));
    setPalette(colours);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_shutdown = [] { ShutdownSystem(); };
    m_pMenuPart = std::make_unique<CMenuPart>(this);
    m_pCommandPart = std::make_unique<CCommandPart>(this);
    m_pCommands = std::make_unique<CMainCommands>(m_pCommandPart.get());
    InitNotify();
}

CZemora_CDlg::~CZemora_CDlg()
{
    OnDestroy();
    // The windows the commands made on first use (the synoptic table) go
    // with the dialog, before its parts.
    m_commandWindows.clear();
    m_layout.SetPanelStrip(nullptr);
    m_pPanels.reset();
    m_pWaitDlg.reset();
}

HWND CZemora_CDlg::GetSafeHwnd()
{
    return m_pWindow ? m_pWindow->GetSafeHwnd() : nullptr;
}

HRESULT CZemora_CDlg::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IProgressCallback) {
        *out = m_pArchiveOpening->GetProgress();
    } else if (iid == IID_ICallbackEx) {
        *out = static_cast<ICallbackEx*>(m_pCallback.get());
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
}

INT_PTR CZemora_CDlg::DoModal()
{
    OnInitDialog();
    // An end asked for while the initialisation ran its windows (the connect
    // dialog) leaves no loop behind.
    const int result = m_endRequested ? this->result() : exec();
    OnDestroy();
    return result;
}

int CZemora_CDlg::Ask(UINT textId, UINT type)
{
    if (m_ask)
        return m_ask(textId, type);
    return ShowMessageBoxById(textId, type, nullptr);
}

BOOL CZemora_CDlg::OnInitDialog()
{
    if (m_initialized)
        return TRUE;
    m_initialized = true;
    m_destroyed = false;

    // 1. Title (the launcher finds a running client by it), wait dialog,
    // caption, icons.
    setWindowTitle(QString::fromLatin1(kMainWindowTitle));
    m_pEndpoint = CWindowEndpoint::Publish(kMainWindowTitle);
    if (m_pEndpoint) {
        m_pEndpointNotifier =
            std::make_unique<QSocketNotifier>(m_pEndpoint->Descriptor(), QSocketNotifier::Read);
        QObject::connect(m_pEndpointNotifier.get(), &QSocketNotifier::activated, this, [this] {
            m_pEndpoint->Pump([this](const WindowRequest& request) {
                if (request.kind == WindowRequest::Kind::BringToFront) {
                    show();
                    raise();
                    activateWindow();
                } else if (request.kind == WindowRequest::Kind::Close) {
                    CloseWithoutQuestion();
                } else {
                    OnDisplayProgramRequest(request);
                }
            });
        });
    }
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    m_pArchiveOpening->SetWindow(m_pWindow->GetSafeHwnd());
    m_pWaitDlg->Create(this);
    UpdateGroupCaption();
    if (!m_icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(m_icon)));

    // 2. The tree's notices come to this window.
    BuildSubscriptions();
    Subscribe(true);
    SubscribeCameras(true);

    // 3.-6. The furniture of the main window; what exists is placed by the
    // layout.
    m_autoShow.SetWindow(this);
    if (CDisplaySurface* surface = m_pGui ? m_pGui->GetDisplay()->GetSurface() : nullptr) {
        IDisplayFactory* factory = m_pGui->GetDisplay()->GetDisplayFactory();
        m_pDisplay = std::make_unique<CMainDisplay>(m_pCore, *surface, factory ? factory->GetMode() : 0, this);
        m_pSurface = surface;
    }
    // Keys, mouse and the dome input's client actions come here.
    InitInput();
    m_layout.SetMainWindow(this);
    m_layout.SetAttachFunction([this](const RECT& video) { return m_pDisplay && m_pDisplay->Attach(video); });
    InitFurniture();
    InitPanelStrip();
    // 4. and 6. The photos and events panels, the dome panel.
    m_pPanels = std::make_unique<CMainDlgPanels>(*this);
    m_pPanels->CreatePanels(m_pApp);
    WireParts();
    startuptrace::Mark("main window: furniture, panels");

    // 7. The settings of the whole tree.
    if (m_pHolder) {
        m_pHolder->LoadDefaultSettings();
        m_pHolder->LoadSettingsSet(0);
    }
    m_settingsLoaded = true;
    startuptrace::Mark("main window: settings loaded");
    // 8. The alarm-input list, which follows the inputs just loaded.
    m_pPanels->CreateAlarmList(m_pHolder);

    // 8. The menu bar, built when the placement says it is shown.
    InitMenus();

    // 9. Placement and mode, then the first layout.
    m_layout.Load();
    m_layout.SetActive(TRUE);
    m_layout.UpdateNow();
    startuptrace::Mark("main window: alarm list, menus, placement");

    // 10. The client's media archive.
    OpenMediaArchive();

    // 11. Timers.
    if (HWND window = m_pWindow->GetSafeHwnd()) {
        SetTimer(window, kTimerTick, kTickMs, nullptr);
        SetTimer(window, kTimerJoystick, static_cast<UINT>(std::max(m_joystickTimer, 1)), nullptr);
        SetTimer(window, kTimerSlow, kSlowMs, nullptr);
    }

    // 12. The e-map extension starts and makes its view under this window.
    StartExtension();
    startuptrace::Mark("main window: archive, e-map");

    // 13. The gui node starts the sound and display nodes and makes the
    // video windows of the further monitors.
    if (m_pGui) {
        m_pGui->CreateMonitors();
        SyncMonitorState();
    }

    // 14. The saved group, or the connect dialog.
    if (m_pCore && m_pCore->GetSystem()->GetSettings().GetAutoConnect())
        AutoConnect(std::string());
    else
        ConnectDialog();
    startuptrace::Mark("main window: monitors, connecting");
    return TRUE;
}

void CZemora_CDlg::BuildSubscriptions()
{
    m_subscriptions.clear();
    if (!m_pNetwork)
        return;
    auto add = [this](CNotify& notify, UINT message, WPARAM wParam, LPARAM lParam) {
        m_subscriptions.push_back({notify.GetNotifyMessage(), message, wParam, lParam});
    };
    for (int c = 0; c < m_pNetwork->GetConnectionCount(); ++c) {
        CAppcCoreConnection* connection = m_pNetwork->GetConnection(c);
        if (!connection)
            continue;
        CConnectionStatus* status = connection->GetStatus();
        add(status->GetStateNotify(), kMsgConnectionState, 0, c);
        add(status->GetTimeLimitNotify(), kMsgTimeLimit, 0, c);
        add(connection->GetState()->GetUserState()->GetNotify(), kMsgUserState, 0, c);
        CAppcCoreVideo* video = connection->GetState()->GetVideo();
        if (!video)
            continue;
        for (int i = 0; i < video->GetCameraCount(); ++i) {
            CAppcCoreVideoCamera* camera = video->GetCamera(i);
            if (!camera)
                continue;
            add(camera->GetState()->GetMotionNotify(), kMsgMotion, static_cast<WPARAM>(c), i);
            add(camera->GetState()->GetSignalNotify(), kMsgSignal, static_cast<WPARAM>(c), i);
        }
    }
    if (CAppcCoreNetworkEvents* events = m_pNetwork->GetNetworkEvents()) {
        add(events->GetEventList()->GetAddedNotify(), kMsgEvents, 0, 0);
        add(events->GetEventList()->GetClearedNotify(), kMsgEvents, 0, 0);
    }
    add(m_pNetwork->GetModel()->GetStateNotify(), kMsgGroupState, 0, 0);
    if (m_pGui) {
        add(m_pGui->GetActiveMonitorNotify(), kMsgRepaint, 0, 0);
        add(m_pGui->GetRegionalSettings().GetLanguageNotify(), kMsgLanguage, 0, 0);
        add(m_pGui->GetRegionalSettings().GetFormatNotify(), kMsgDateTime, 0, 0);
        // The display saver blanks and wakes the main surface; the surface's
        // saver notice carries the new state (1 blanked, 0 awake) as wParam.
        if (CAppcGuiDisplay* display = m_pGui->GetDisplay(); display && display->GetSurface())
            add(display->GetSurface()->GetSaverNotify(), kMsgBlanking, 0, 0);
    }
}

void CZemora_CDlg::Subscribe(bool add)
{
    HWND window = GetSafeHwnd();
    for (const Subscription& s : m_subscriptions) {
        if (add)
            s.source->Add(window, s.message, s.wParam, s.lParam);
        else
            s.source->Remove(window, s.message, s.wParam, s.lParam);
    }
    if (m_pNetwork)
        m_pNetwork->GetDialer()->SetNotifyWindow(add ? window : nullptr, add ? kMsgDialup : 0);
}

void CZemora_CDlg::SubscribeCameras(bool add)
{
    if (!m_pNetwork)
        return;
    // The callbacks run on the GUI thread's task queue.
    ITaskQueue* queue = m_pGui ? m_pGui->GetTaskScheduler() : nullptr;
    for (int c = 0; c < m_pNetwork->GetConnectionCount(); ++c) {
        CAppcCoreConnection* connection = m_pNetwork->GetConnection(c);
        CAppcCoreVideo* video = connection ? connection->GetState()->GetVideo() : nullptr;
        if (!video)
            continue;
        for (int i = 0; i < video->GetCameraCount(); ++i) {
            CAppcCoreVideoCamera* camera = video->GetCamera(i);
            if (!camera)
                continue;
            if (add) {
                if (camera->GetAnalyticsNotify()->SubscribeEx(m_pCallback.get(), nullptr, c, queue, TRUE))
                    ++m_cameraCallbacks;
            } else if (camera->GetAnalyticsNotify()->Unsubscribe(m_pCallback.get(), nullptr, c)) {
                --m_cameraCallbacks;
            }
        }
    }
}

void CZemora_CDlg::OnDestroy()
{
    if (!m_initialized || m_destroyed)
        return;
    m_destroyed = true;
    UninitInput();
    // 1.-2. No more notices, camera callbacks or dial-up reports.
    Subscribe(false);
    SubscribeCameras(false);
    if (HWND window = GetSafeHwnd()) {
        KillTimer(window, kTimerTick);
        KillTimer(window, kTimerJoystick);
        KillTimer(window, kTimerSlow);
    }
    // 3. The display program is asked to close and given 5 s; its
    // plate-recognition variant keeps running.
    m_zema.Close(kDisplayProgramCloseMs);
    // 4. Every server goes, and a dial-up link with them.
    if (m_pNetwork) {
        if (CMultiServerConnector* connector = m_pNetwork->GetConnector())
            connector->DisconnectAll();
        m_pNetwork->GetDialer()->Reset();
    }
    // 5. The e-map's view goes with this window, then the extension stops.
    StopExtension();
    // 6. The tray icon; the window comes back onto the taskbar.
    RemoveTrayIcon();
    // 7. The placement, then the video area leaves the window.
    m_layout.Save();
    DestroyFurniture();
    if (m_pDisplay)
        m_pDisplay->Attach(RECT{});
    // The sound and display nodes stop with the window they work for.
    if (m_pGui)
        m_pGui->Stop();
    // 10. The archive, once its opening has ended.
    CloseMediaArchive();
    // 11. A kiosk whose shell is this program has nothing to return to.
    if (IsKioskShell() && m_shutdown)
        m_shutdown();
    m_pEndpointNotifier.reset();
    m_pEndpoint.reset();
    m_layout.SetMainMenu(nullptr);
    if (m_pMainMenu)
        m_pMainMenu->SetWindow(nullptr);
    m_pMenuView.reset();
    m_pDisplay.reset();
    m_pSurface = nullptr;
    m_pWindow.reset();
}

CExtC* CZemora_CDlg::GetExtension() const
{
    return m_pHolder ? m_pHolder->GetExtension() : nullptr;
}

void CZemora_CDlg::StartExtension()
{
    CExtC* extension = GetExtension();
    if (!extension || m_extensionStarted)
        return;
    m_extensionStarted = true;
    extension->Start();
    extension->ShowView(this);
}

void CZemora_CDlg::StopExtension()
{
    CExtC* extension = GetExtension();
    if (!extension || !m_extensionStarted)
        return;
    m_extensionStarted = false;
    extension->CloseView(this);
    extension->Stop();
}

bool CZemora_CDlg::IsKioskShell() const
{
    // Shutting the machine down is the kiosk's own decision: only with the
    // setting on, and only when no task bar is there and this program is
    // the logon shell.
    return GetZureClientInt("kiosk_shutdown", 0) != 0 && IsProgramTheShell();
}

void CZemora_CDlg::SaveSettings()
{
    if (!m_pHolder)
        return;
    m_pHolder->SaveDefaultSettings();
    CNetworkModel* model = m_pNetwork ? m_pNetwork->GetModel() : nullptr;
    if (model && model->GetState() == CNetworkModel::kStateGroupConnected && m_pNetwork->GetConnector())
        m_pNetwork->GetConnector()->SaveGroupSettings();
    else
        m_pHolder->SaveSettingsSet(0);
}

void CZemora_CDlg::Exit()
{
    CNetworkModel* model = m_pNetwork ? m_pNetwork->GetModel() : nullptr;
    if (model && model->GetState() != CNetworkModel::kStateNoGroup && Ask(IDS_BREAK_CONNECTION, MB_YESNO) != IDYES)
        return;
    SaveSettings();
    done(QDialog::Accepted);
}

void CZemora_CDlg::CloseWithoutQuestion()
{
    if (m_endRequested || (!isVisible() && result() != 0))
        return;
    m_endRequested = true;
    // Settings never loaded are not written over the stored ones.
    if (m_settingsLoaded)
        SaveSettings();
    done(QDialog::Accepted);
}

void CZemora_CDlg::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4) does nothing: the program ends by
    // its Exit command, a signal or the launcher's request.
    event->ignore();
}

void CZemora_CDlg::reject()
{
    // Escape does not end the program.
}


void CZemora_CDlg::ConnectDialog()
{
    // A program that is ending offers no connection.
    if (m_connectDialog && !m_endRequested)
        m_connectDialog();
}

void CZemora_CDlg::ConnectCommand()
{
    // A group connected or being connected goes only when the operator says so.
    CNetworkModel* model = m_pNetwork ? m_pNetwork->GetModel() : nullptr;
    if (model && model->GetState() != CNetworkModel::kStateNoGroup && Ask(IDS_BREAK_CONNECTION, MB_YESNO) != IDYES)
        return;
    ConnectDialog();
}

void CZemora_CDlg::Disconnect()
{
    if (!m_pNetwork)
        return;
    CNetworkModel* model = m_pNetwork->GetModel();
    if (model->GetState() == CNetworkModel::kStateGroupConnected && Ask(IDS_BREAK_CONNECTION, MB_YESNO) != IDYES)
        return;
    if (CMultiServerConnector* connector = m_pNetwork->GetConnector())
        connector->DisconnectAll();
    if (!m_group.GetDialupEntry().empty())
        m_pNetwork->GetDialer()->HangUpByEntryName();
}

void CZemora_CDlg::AutoConnect(const std::string& name)
{
    if (!m_pNetwork)
        return;
    CAddressGroupList* groups = m_pNetwork->GetGroups();
    if (groups->GetCount() == 0) {
        ConnectDialog();
        return;
    }
    const int found = name.empty() ? -1 : groups->FindByName(name);
    ConnectGroup(found < 0 ? 0 : found);
}

void CZemora_CDlg::ConnectGroup(int index)
{
    const CAddressGroup group = m_pNetwork->GetGroups()->GetAt(index);
    std::vector<CAddress1> servers;
    group.ResolveServers(*m_pNetwork->GetAddressBook(), servers);
    ConnectGroup(group, servers);
}

void CZemora_CDlg::ConnectGroup(const CAddressGroup& group, const std::vector<CAddress1>& servers)
{
    if (!m_pNetwork)
        return;
    m_group = group;
    m_groupServers = servers;
    if (!group.GetDialupEntry().empty()) {
        // The servers follow when the dialer reports the link up.
        CRasDialer* dialer = m_pNetwork->GetDialer();
        dialer->HangUpByEntryName();
        dialer->Dial(group.GetDialupEntry(), std::string(), std::string(), TRUE);
        return;
    }
    m_pWaitDlg->hide();
    if (CMultiServerConnector* connector = m_pNetwork->GetConnector())
        connector->ConnectGroup(group, servers);
}

LRESULT CZemora_CDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (OnNotifyMessage(message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_TIMER:
        OnTimer(static_cast<UINT>(wParam));
        break;
    case kMsgRepaint:
        SyncMonitorState();
        update();
        break;
    case kMsgTray:
        // The tray icon's report that it showed or hid the window: nothing
        // to do here.
        break;

    case kMsgArchiveProgress: {
        LONG items = 0;
        if (m_pArchiveOpening->TakeProgress(items)) {
            const std::string text = FormatUserText(LoadResourceText(IDS_REPAIRING), {static_cast<long>(items)});
            m_pWaitDlg->Show(text, nullptr, 0, 0, CWaitDlg::kKindCancel, 0);
        }
        LONG result = 0;
        if (m_pArchiveOpening->TakeResult(result))
            OnArchiveOpened(result);
        break;
    }
    default:
        break;
    }
    return 0;
}

DWORD CZemora_CDlg::GetTickCountOfTimer()
{
    return g_tickCount.load();
}

void CZemora_CDlg::OnTimer(UINT id)
{
    PollJoystick();
    if (id == kTimerTick) {
        const DWORD ticks = ++g_tickCount;
        RefreshMainMenu();
        CheckPanelStripHeight();
        m_autoShow.OnTimer();
        UpdateRecordButton(ticks);
        // The windows of the further monitors are made again now and then
        // (some drivers lose them); the main window's never, and a monitor
        // without a window is skipped.
        if (m_refreshInterval > 0 && m_pGui && ticks % static_cast<DWORD>(m_refreshInterval) == 0)
            for (int i = 1; i < m_pGui->GetSurfaceCount(); ++i)
                if (CDisplaySurface* surface = m_pGui->GetSurface(i))
                    surface->ResetWindow();
    }
    m_layout.OnTimerTick();
}

void CZemora_CDlg::OpenMediaArchive()
{
    CModuleManager* modules = m_pApp ? m_pApp->GetModuleManager() : nullptr;
    IUnknown* object = modules ? modules->GetArchive() : nullptr;
    if (!object || m_pArchiveOpening->IsStarted())
        return;
    void* archive = nullptr;
    if (FAILED(object->QueryInterface(IID_IClientArchive, &archive)) || !archive)
        return;
    m_pArchive = static_cast<IClientArchive*>(archive);
    std::string path;
    GetArchivesPath(path);
    // Opening checks the whole index and may take minutes: a worker does it
    // and posts the result; the window stays alive meanwhile.
    m_pArchiveOpening->Start(m_pArchive, path);
}

void CZemora_CDlg::OnArchiveOpened(LONG result)
{
    m_pWaitDlg->hide();
    if (result == 0) {
        m_archiveOpen = true;
        m_pArchive->Start();
    } else if (result == kArchiveErrDamaged) {
        Ask(IDS_ARCHIVE_CORRUPTED, MB_OK);
    } else if (result == kArchiveErrInUse) {
        Ask(IDS_ARCHIVE_IN_USE, MB_OK);
    }
}

void CZemora_CDlg::CloseMediaArchive()
{
    m_pArchiveOpening->Join();
    if (m_pArchive) {
        m_pArchive->Close();
        m_pArchive->Release();
        m_pArchive = nullptr;
    }
    m_archiveOpen = false;
}

void CZemora_CDlg::KeepAspectOnSizing(UINT edge, RECT& r)
{
    constexpr UINT kLeft = 1, kRight = 2, kTop = 3, kTopLeft = 4, kTopRight = 5, kBottom = 6, kBottomLeft = 7,
                   kBottomRight = kEdgeBottomRight;
    switch (edge) {
    case kLeft:
    case kRight:
        r.bottom = r.top + (r.right - r.left) * 3 / 4;
        break;
    case kTop:
    case kBottom:
    case kTopRight:
    case kBottomRight:
        r.right = r.left + (r.bottom - r.top) * 4 / 3;
        break;
    case kTopLeft:
    case kBottomLeft:
        r.left = r.right - (r.bottom - r.top) * 4 / 3;
        break;
    default:
        break;
    }
}

void CZemora_CDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_pMenuView)
        m_pMenuView->Place();
    m_layout.Invalidate();
    // The small window of Preview keeps 4:3 while its corner grip is
    // dragged; the resize below comes back here with the kept size.
    if (m_layout.GetMode() == CMainWindowLayout::kPreview && event->oldSize().isValid() &&
        event->size() != event->oldSize()) {
        RECT r{0, 0, width(), height()};
        KeepAspectOnSizing(kEdgeBottomRight, r);
        if (r.right != width() || r.bottom != height())
            resize(r.right, r.bottom);
    }
}

void CZemora_CDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (m_pSurface)
        m_pSurface->Redraw();
}

void CZemora_CDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    OnShown(true);
}

void CZemora_CDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    OnShown(false);
}

void CZemora_CDlg::OnShown(bool shown)
{
    if (m_pSurface)
        m_pSurface->SetShown(shown);
    // The servers send the cameras of a hidden window no more pictures, and
    // those of a shown one again at their cells' sizes.
    if (CAppcGuiDisplay* display = m_pGui ? m_pGui->GetDisplay() : nullptr)
        display->SyncDisplayedCameras();
    CModuleManager* modules = m_pApp ? m_pApp->GetModuleManager() : nullptr;
    if (auto* module = modules ? static_cast<IMainWindowModule*>(modules->GetModuleInterface11()) : nullptr)
        module->SetShownState(shown ? 1 : 0);
}

void CZemora_CDlg::SetMonitorState(int activeMonitor, int monitorCount)
{
    m_activeMonitor = activeMonitor;
    m_monitorCount = monitorCount;
    update();
}

void CZemora_CDlg::SyncMonitorState()
{
    if (m_pGui)
        SetMonitorState(m_pGui->GetActiveMonitor(), m_pGui->GetMonitorCount());
}

void CZemora_CDlg::mousePressEvent(QMouseEvent* event)
{
    // The operator took over with the left or right button: an alarm's
    // window stays up.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        m_autoShow.Reset();
    QDialog::mousePressEvent(event);
}

void CZemora_CDlg::wheelEvent(QWheelEvent* event)
{
    event->accept();
}
