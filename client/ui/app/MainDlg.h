#pragma once
// CZemora_CDlg: the main window of ZEM-C. Its modal loop is the program's
// main loop. It frames the video area of the main monitor with its own
// furniture, receives the object tree's notices as posted WM_APP messages
// on its message-only window, runs the timers 102 (500 ms), 103 (joystick)
// and 109 (30 s) there, opens the client's media archive, connects the
// saved server group at start, and undoes all of it when it is destroyed.
//
// The window has no system frame in any mode and publishes its title
// "ZUVIZ-IRUDUD-A" on the window bus, where the launcher looks for a
// running client.
//
// Life: made by the program (or the gui node) after the tree's Init, run by
// DoModal, deleted before the tree's Uninit. OnInitDialog runs at the start
// of DoModal, OnDestroy when the modal loop has ended.
//
// GUI thread only, except the archive's progress callback (CArchiveOpening),
// which the archive's worker calls and which only posts to the GUI thread.

#include "client/core/AddressGroup.h"
#include "client/core/ArchiveOpening.h"
#include "client/core/AppcGuiFactory.h"
#include "client/ui/app/AutoShow.h"
#include "client/ui/app/MainCommands.h"
#include "client/ui/app/MainNotify.h"
#include "client/ui/main/MenuModel.h"
#include "client/ui/app/MainWindowLayout.h"
#include "client/ui/app/WaitDlg.h"
#include "framework/DllManager.h"
#include "framework/IpcProcess.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"
#include "platform/ui/GdiTypes.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CAppc;
class CAppcCore;
class CAppcCoreNetwork;
class CAppcGui;
class CAppcHolder;
class CDisplaySurface;
class CExtC;
class CMainDisplay;
class CMainFurniture;
class CMainDlgPanels;
class CArchivePrograms;
class CMainMenu;
class CQtMenuBarView;
class CTreeMenuState;
class CVideoCellMenu;
class CPanelManagerModel;
class CPanelManager1;
class CPanelStripPart;
class CTrayIcon;
class CWindowEndpoint;
struct WindowRequest;
class CDomeControlInput;
class CDomeControlInputObserver;
class CZemcCameraPanel;
class IScreenSaverInhibitor;
class QSocketNotifier;

inline constexpr const char* kMainWindowTitle = "ZUVIZ-IRUDUD-A";
inline constexpr UINT IDD_ZEMORA_C_DIALOG = 102;

// The texts and pictures of the main window.
inline constexpr UINT IDS_BREAK_CONNECTION = 127;
inline constexpr UINT IDS_REPAIRING = 5203;
inline constexpr UINT IDS_ARCHIVE_CORRUPTED = 5204;
inline constexpr UINT IDS_ARCHIVE_IN_USE = 5205;
inline constexpr UINT IDB_FRAME_LEFT = 777;
inline constexpr UINT IDB_FRAME_RIGHT = 778;
inline constexpr UINT IDB_EMBLEM = 708;
inline constexpr UINT IDS_SHUTDOWN_PROGRAM = 160;
inline constexpr UINT IDS_CLOSE_DISPLAY_PROGRAM = 5206;

class CZemora_CDlg : public QDialog, public IMainDialog, private CNotifyTarget2 {
public:
    // The window's messages (wParam, lParam as the notifier posts them).
    static constexpr UINT kMsgConnectionState = WM_APP + 108;
    static constexpr UINT kMsgGroupState = WM_APP + 109;
    static constexpr UINT kMsgHideWait = WM_APP + 110;
    static constexpr UINT kMsgDialup = WM_APP + 112;
    static constexpr UINT kMsgDialupAnswer = WM_APP + 113;
    static constexpr UINT kMsgMotion = WM_APP + 114;
    static constexpr UINT kMsgTray = WM_APP + 115;
    static constexpr UINT kMsgEvents = WM_APP + 116;
    static constexpr UINT kMsgBlanking = WM_APP + 124;
    static constexpr UINT kMsgTimeLimit = WM_APP + 126;
    static constexpr UINT kMsgLanguage = WM_APP + 127;
    static constexpr UINT kMsgDateTime = WM_APP + 128;
    static constexpr UINT kMsgSignal = WM_APP + 129;
    static constexpr UINT kMsgUserState = WM_APP + 130;
    static constexpr UINT kMsgRepaint = WM_APP + 131; // the gui node's active monitor changed
    // Private: the archive worker's progress text and result.
    static constexpr UINT kMsgArchiveProgress = WM_APP + 140;

    static constexpr UINT kTimerTick = 102;
    static constexpr UINT kTimerJoystick = 103;
    static constexpr UINT kTimerSlow = 109;
    static constexpr UINT kTickMs = 500;
    static constexpr UINT kSlowMs = 30000;
    static constexpr int kMinTrackSize = 60;
    static constexpr DWORD kDisplayProgramCloseMs = 5000;
    // The sizing edges (WMSZ_ values); the grip drags the bottom-right one.
    static constexpr UINT kEdgeBottomRight = 8;

    // One window target of a notifier, as OnInitDialog adds it and
    // OnDestroy removes it again.
    struct Subscription {
        INotifyMessage* source;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit CZemora_CDlg(CAppc* app, QWidget* parent = nullptr);
    ~CZemora_CDlg() override;

    // Creates the window and runs it modally; OnDestroy has run when it
    // returns. The result of done().
    INT_PTR DoModal() override;
    HWND GetSafeHwnd() override;

    // The steps of OnInitDialog; DoModal runs it. TRUE.
    BOOL OnInitDialog();
    // The window is going: undoes OnInitDialog. Runs once.
    void OnDestroy();
    void OnTimer(UINT id);

    void SaveSettings();
    // Asks (while a group is connected), saves and ends the dialog.
    void Exit();
    void UpdateGroupCaption();
    // An operator notice: a pop-up message above the panel strip (shown until
    // dismissed) while the window is visible and not in Preview; otherwise
    // a tray balloon. Where no balloon can show (no icon in a notification
    // area), the notice waits in the pop-up queue for the window to return.
    void ShowPopup(const std::string& text);
    // The panel strip and the tray icon (after OnInitDialog; the icon's id
    // is 0 while no notification area took it).
    CPanelManager1* GetPanelManager() { return m_pPanelManager.get(); }
    CTrayIcon* GetTrayIcon() { return m_pTray.get(); }
    static constexpr UINT kTrayIconId = 1000;
    // Starts opening the archive on a worker; the answer comes back to the
    // GUI thread (OnArchiveOpened).
    void OpenMediaArchive();
    // Connects the group of that name (empty or unknown: the first one).
    void AutoConnect(const std::string& name);
    // The connect dialog; until it exists the operator connects through the
    // groups kept in the settings.
    void ConnectDialog();
    // Keeps the group and its resolved servers and connects it: through the
    // dial-up entry first when it names one, else at once.
    void ConnectGroup(const CAddressGroup& group, const std::vector<CAddress1>& servers);
    // The menu bar's "Connect ...": asks first while a group is connected or
    // connecting.
    void ConnectCommand();
    // Asks while a group is connected, then disconnects every server and
    // hangs a dial-up link up.
    void Disconnect();

    // IUnknown-style query of the dialog's interface parts.
    HRESULT QueryInterface(REFIID iid, void** out);

    // In display mode 2 the window keeps 4:3 while an edge is dragged.
    static void KeepAspectOnSizing(UINT edge, RECT& rect);

    // Read-outs for the tests.
    CMainWindowLayout& GetLayout() { return m_layout; }
    CAutoShow& GetAutoShow() { return m_autoShow; }
    CWaitDlg& GetWaitDlg() { return *m_pWaitDlg; }
    CIpcProcessZema& GetDisplayProgram() { return m_zema; }
    CDisplaySurface* GetSurface() const { return m_pSurface; }
    const std::vector<Subscription>& GetSubscriptions() const { return m_subscriptions; }
    int GetCameraCallbackCount() const { return m_cameraCallbacks; }
    bool IsArchiveOpening() const { return m_pArchiveOpening->IsOpening(); }
    // What the last archive opening answered; 1 before any.
    LONG GetArchiveResult() const { return m_pArchiveOpening->GetResult(); }
    bool IsDestroyed() const { return m_destroyed; }
    static DWORD GetTickCountOfTimer();
    // Whether a paint whose update rectangle is update redraws the surface
    // attached at attached (both in client coordinates).
    static bool UpdateTouchesVideo(const RECT& update, const RECT& attached);
    // Paints the furniture for the client rectangle; answers whether the
    // video area had to be redrawn.
    bool PaintFrame(QPainter& painter, const RECT& update);
    // How often the surface redrew from a paint.
    int GetSurfaceRedrawCount() const { return m_surfaceRedraws; }
    RECT GetAttachedRect() const;
    // The frame lines light up while the main window's monitor (index 0) is
    // the active one of two or more video monitors.
    void SetMonitorState(int activeMonitor, int monitorCount);
    // Takes the state from the gui node (after its monitors are made and on
    // its notice).
    void SyncMonitorState();
    bool IsMainMonitorActive() const { return m_activeMonitor == 0 && m_monitorCount > 1; }

    // Seams: the program's message box (a text id, MB_ type -> ID answer),
    // the system shutdown of a kiosk, whether the client runs as the
    // kiosk's shell with the shutdown setting on.
    using AskFunction = std::function<int(UINT textId, UINT type)>;
    void SetAskFunction(AskFunction ask) { m_ask = std::move(ask); }
    void SetShutdownFunction(std::function<void()> shutdown) { m_shutdown = std::move(shutdown); }
    // The connect dialog: the program's runs CMultiConnection1Dlg and hands
    // the chosen group to ConnectGroup (until it is plugged in, nothing).
    void SetConnectDialogFunction(std::function<void()> dialog) { m_connectDialog = std::move(dialog); }
    // Ends the dialog as a window-manager close or SIGTERM does: the settings
    // are saved without a question (once OnInitDialog has loaded them). While
    // OnInitDialog still runs (a connect dialog at start), DoModal then runs
    // no loop and the window is destroyed at once.
    void CloseWithoutQuestion();
    bool IsEndRequested() const { return m_endRequested; }

    // Commands of every source (menus, buttons, keys, other windows): what
    // the command table decides. False when the command did nothing.
    bool OnCommand(UINT id);
    CMainCommands& GetCommands() { return *m_pCommands; }
    IMainCommandTarget& GetCommandTarget();
    // The display programs and the archive tool (made on first use).
    CArchivePrograms& GetArchivePrograms();
    // The owned floating windows (photos, events, dome panel, alarm list),
    // made by OnInitDialog; null before.
    CMainDlgPanels* GetPanels() const { return m_pPanels.get(); }
    // The menu bar (after OnInitDialog) and the window's bar view.
    CMainMenu* GetMainMenu() { return m_pMainMenu.get(); }
    CQtMenuBarView* GetMenuView() { return m_pMenuView.get(); }
    // The cell menu of the main window's video area, with the window's
    // mode, on-top and menu flags; commands its windows lack are grayed.
    CMenuItem BuildCellMenu();
    // Shows it at the screen position and carries out the chosen command.
    void TrackCellMenu(QPoint globalPosition);
    // Windows that other parts of the program bring (the settings, the
    // address book, the panels...): the command opens or toggles it. A
    // command whose window is not plugged in is grayed and does nothing.
    // The menu command's id plugs its tool button's id as well.
    void SetCommandWindow(UINT id, std::function<void()> open);
    // The settings guard. Until one is set, protected settings windows open
    // only while no settings password is set.
    void SetSettingsGuard(std::function<bool()> guard) { m_settingsGuard = std::move(guard); }
    // How the manual and the mixer are started (tests record them).
    void SetOpenUrlFunction(std::function<bool(const std::string&)> open) { m_openUrl = std::move(open); }
    void SetStartDetachedFunction(std::function<bool(const std::string&)> start) { m_startDetached = std::move(start); }
    // The button boxes and the main panel (MainDlgFurniture.cpp); null
    // before OnInitDialog and after OnDestroy.
    CMainFurniture* GetFurniture() const { return m_pFurniture.get(); }
    // Where the input boxes' notices go until the window's pop-up takes them.
    void SetFurnitureNoticeFunction(std::function<void(const std::string&)> notice)
    {
        m_furnitureNotice = std::move(notice);
    }

    // Notices of the tree (MainDlgNotify.cpp). The furniture that other
    // windows bring plugs in here; what is not plugged in is skipped.
    struct NotifyHooks {
        // The window's pop-up (ShowPopup of the pop-up window); until one is
        // plugged in, a pop-up goes to the pop-up queue while the window is
        // shown and not in Preview, else to the tray balloon below.
        std::function<void(const std::string& text)> showPopup;
        std::function<void(const std::string& title, const std::string& text)> balloon;
        // The inputs box takes a pushed input's alarm (false: it did not).
        std::function<bool(int connection, int input)> inputAlarm;
        // The input and output boxes refresh their states.
        std::function<void()> startBoxRefresh;
        // The camera watch window forgets its items' states.
        std::function<void()> clearWatchItems;
        // New texts of the tools box, the dome panel and the watch window.
        std::function<void()> languageTexts;
        // Which process runs the display program (0: none); the plain
        // ZEM-A this window started unless replaced.
        std::function<DWORD()> displayProgramProcess;
    };
    void SetNotifyHooks(NotifyHooks hooks);
    // The pop-up queue and status line (the panel manager's); the window
    // keeps one of its own until one is plugged in.
    void SetPanelManagerModel(CPanelManagerModel* model);
    CPanelManagerModel& GetPanelManagerModel();
    CMainNotify& GetNotify() { return *m_pNotify; }
    // Marks the camera in the auto-show sets and tells the spot monitor,
    // while the spot monitor is on.
    void OnCameraEvent(int cameraId, BOOL active);
    // The inputs box: an input whose reaction shows a camera.
    void SetInputAlarm(int inputId, BOOL active);
    // The window bus's "KESTRO ZEM-A DISPLAY".
    void OnDisplayProgramRequest(const WindowRequest& request);

    // Keyboard, mouse and dome input (MainDlgRouting.cpp). The observer part
    // the dome input calls with client actions; the gui node's dome input
    // (null without one).
    CDomeControlInputObserver* GetInputObserver();
    CDomeControlInput* GetDomeInput();
    // A press and a release of the virtual key to our own open modal dialog
    // (its focus widget); nothing when none is open.
    void SendKey(UINT virtualKey);
    // A modal dialog of ours other than this window is open.
    bool IsModalOpen() const;
    // The pop-up queue's operations of the dome actions (until the panel
    // manager plugs them in, nothing).
    struct PopupQueueHooks {
        std::function<void()> removeFirst, closeWindow, raiseWindow, clear;
    };
    void SetPopupQueueHooks(PopupQueueHooks hooks);
    // How the screen saver is kept off while this window is active (the
    // desktop's service unless replaced; the tests fake it).
    void SetScreenSaverInhibitor(std::unique_ptr<IScreenSaverInhibitor> inhibitor);
    bool IsScreenSaverInhibited() const;
    // The camera tool panel over the video area (after OnInitDialog).
    CZemcCameraPanel* GetCameraPanel();
    // The camera being dragged, (-1, 0) when none.
    std::pair<int, int> GetCameraDrag() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void reject() override;

private:
    class CCallbackPart;
    class CCommandPart;
    class CMenuPart;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    class CNotifyPart;
    void InitNotify();
    // The notices' messages; false for any other message.
    bool OnNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The analytics callback of a camera (cookie: the connection).
    void OnAnalyticsCallback(INT64 connection, IUnknown* event, UINT64 camera);
    void ShowNotifyPopup(const std::string& text);
    std::unique_ptr<CNotifyPart> m_pNotifyPart;
    std::unique_ptr<CMainNotify> m_pNotify;
    std::unique_ptr<CPanelManagerModel> m_pOwnPopupModel;
    CPanelManagerModel* m_pPopupModel = nullptr;
    NotifyHooks m_notifyHooks;
    void BuildSubscriptions();
    void Subscribe(bool add);
    void SubscribeCameras(bool add);
    void OnShown(bool shown);
    // The panel strip with its watch window and the tray icon; the icon goes
    // again when the window is destroyed.
    void InitPanelStrip();
    void RemoveTrayIcon();
    // Timer 102: a strip whose watch window needs another height (tiles came
    // or went) has the window laid out again.
    void CheckPanelStripHeight();
    // The client's extension (the e-map): started with its view by
    // OnInitDialog, its view closed and the extension stopped by OnDestroy.
    CExtC* GetExtension() const;
    void StartExtension();
    void StopExtension();
    bool m_extensionStarted = false;
    void OnArchiveOpened(LONG result);
    void CloseMediaArchive();
    void ConnectGroup(int index);
    int Ask(UINT textId, UINT type);
    bool IsKioskShell() const;

    CAppc* m_pApp;
    CAppcCore* m_pCore = nullptr;
    CAppcGui* m_pGui = nullptr;
    CAppcCoreNetwork* m_pNetwork = nullptr;
    CAppcHolder* m_pHolder = nullptr;

    QImage m_frameLeft;  // 777
    QImage m_frameRight; // 778
    QImage m_icon;
    int m_joystickTimer = 100;
    int m_joystickAlways = 0;
    int m_refreshInterval = 0;

    CMainWindowLayout m_layout;
    // The panel strip (a child window) and the tray icon.
    std::unique_ptr<CPanelManager1> m_pPanelManager;
    std::unique_ptr<CPanelStripPart> m_pStripPart;
    std::unique_ptr<CTrayIcon> m_pTray;
    // Takes the tray menu's WM_COMMAND (the notice window passes only timers
    // and WM_APP messages).
    HWND m_trayCommandWindow = nullptr;
    CAutoShow m_autoShow;
    std::unique_ptr<CWaitDlg> m_pWaitDlg;
    std::unique_ptr<CMainDisplay> m_pDisplay;
    CDisplaySurface* m_pSurface = nullptr;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    std::unique_ptr<CWindowEndpoint> m_pEndpoint;
    std::unique_ptr<QSocketNotifier> m_pEndpointNotifier;
    std::unique_ptr<CCallbackPart> m_pCallback;
    // Opens the media archive on a worker; its progress callback answers as
    // a part of this dialog.
    std::unique_ptr<CArchiveOpening> m_pArchiveOpening;
    std::vector<Subscription> m_subscriptions;
    int m_cameraCallbacks = 0;

    // The display program, plain and the plate-recognition variant; only one
    // runs at a time.
    CIpcProcessZema m_zema{false};
    CIpcProcessZema m_zemaQnt{true};

    // The media archive: opened on m_pArchiveOpening's worker, which posts
    // its result.
    IClientArchive* m_pArchive = nullptr;
    bool m_archiveOpen = false;

    bool m_initialized = false;
    bool m_settingsLoaded = false;
    bool m_endRequested = false;
    bool m_destroyed = false;
    bool m_firstPaint = true;
    int m_surfaceRedraws = 0;
    int m_activeMonitor = 0;
    int m_monitorCount = 1;
    std::atomic<ULONG> m_refs{1};
    // The group being connected and its servers, kept for the dial-up.
    CAddressGroup m_group;
    std::vector<CAddress1> m_groupServers;
    // The menus and the command table.
    std::unique_ptr<CTreeMenuState> m_pMenuState;
    std::unique_ptr<CMainMenu> m_pMainMenu;
    std::unique_ptr<CQtMenuBarView> m_pMenuView;
    std::unique_ptr<CMenuPart> m_pMenuPart;
    std::unique_ptr<CCommandPart> m_pCommandPart;
    std::unique_ptr<CMainCommands> m_pCommands;
    std::map<UINT, std::function<void()>> m_commandWindows;
    std::function<bool()> m_settingsGuard;
    std::function<bool(const std::string&)> m_openUrl;
    std::function<bool(const std::string&)> m_startDetached;
    void InitMenus();
    // Rebuilds the bar when the servers changed (timer 102).
    void RefreshMainMenu();
    std::string m_menuServers;
    // The archive browser and the archive tool, made on first use.
    std::unique_ptr<CArchivePrograms> m_archivePart;
    std::unique_ptr<CMainDlgPanels> m_pPanels;
    void RunArchivePart(UINT id);
    void ApplyCommandStates(std::vector<CMenuItem>& items);
    // Keyboard, mouse and dome input.
    class CInputPart;
    std::unique_ptr<CInputPart> m_pInput;
    void InitInput();
    void UninitInput();
    void PollJoystick();
    // The mouse over the video area, in the surface's coordinates.
    void TrackCameraPanel(POINT at);
    AskFunction m_ask;
    // The furniture: made in OnInitDialog, gone with the window.
    std::unique_ptr<CMainFurniture> m_pFurniture;
    std::function<void(const std::string&)> m_furnitureNotice;
    void InitFurniture();
    void DestroyFurniture();
    // Tells the parts made by OnInitDialog about each other (MainDlgWiring.cpp).
    void WireParts();
    void ShowFurnitureNotice(const std::string& text);
    // The recording button follows the core's recording switch (timer 102).
    void UpdateRecordButton(DWORD tick);
    // The I/O buttons read their bindings again (after the settings changed).
    void RefreshIoButtons();
    std::function<void()> m_connectDialog;
    std::function<void()> m_shutdown;
};
