#include "client/ui/app/ZemoraApp.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcDomeInput.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiFactory.h"
#include "client/core/CameraStateView.h"
#include "client/core/MediaVideoThreads.h"
#include "client/display/DisplayFactory.h"
#include "client/dome/DomeInputGlobals.h"
#include "client/emap/EMapExt.h"
#include "client/emap/ui/EMapUi.h"
#include "client/media/FrameSequencer.h"
#include "client/ui/app/MainCommands.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/ProgramWindows.h"
#include "client/ui/app/StartupTrace.h"
#include "client/ui/common/SettingsPassword.h"
#include "client/ui/dialogs/alarm/InputAlarmDlg.h"
#include "client/ui/dialogs/connection/MultiConnectionDlg.h"
#include "client/ui/dialogs/connection/PasswordDlg.h"
#include "client/ui/dialogs/settings/SettingsAccess.h"
#include "client/ui/main/PanelAEvents.h"
#include "client/ui/main/ZemcCameraPanel.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/windows/VideoWindow.h"
#include "controls/Branding.h"
#include "controls/MessageBox.h"
#include "controls/Theme.h"
#include "framework/CrashReport.h"
#include "framework/DateTimeText.h"
#include "framework/IpcProcess.h"
#include "framework/Language.h"
#include "framework/RegionalSettings.h"
#include "framework/ResourceText.h"
#include "framework/SettingsRoot.h"
#include "framework/ThemeColors.h"
#include "framework/ZureIni.h"
#include "framework/interfaces/GuiModule.h"
#include "platform/base/CodePage.h"
#include "platform/reg/Registry.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstring>

namespace {

// The multimedia timer resolution has no counterpart here; the flag keeps
// the start-up's bracket visible.
std::atomic<bool> g_timerResolutionRaised{false};

// The plain message box of the class library: OK only, the program's name
// as caption.
void PlainMessage(const std::string& text)
{
    SystemMessageBox(nullptr, text, "ZEM-C", MB_OK);
}

// A settings hive that could not be read was kept aside by the registry and
// a fresh one started: the user hears of it once, before anything else.
void ReportDamagedSettings()
{
    for (const RegDamagedHive& hive : RegTakeDamagedHives()) {
        const std::string text = DescribeDamagedHive(hive);
        GetAppLog().LogAlwaysF("Settings: %s", text.c_str());
        PlainMessage(text);
    }
}

std::u16string FromWide(const WCHAR* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return std::u16string(text, n);
}

// The windows the gui node makes: the main dialog, and a video window for
// each further monitor that the settings turn on.
// The camera tool panel of a further monitor's video window: the same panel
// as the main window's, over the window's display widget, which the mouse
// positions the window reports are mapped into.
class CVideoWindowCameraPanel final : public IVideoWindowPanel {
public:
    CVideoWindowCameraPanel(QWidget* owner, CAppc* app, CDisplaySurface* surface)
        : m_owner(owner), m_panel(std::make_unique<CZemcCameraPanel>(owner, app, surface))
    {
        owner->setMouseTracking(true);
    }
    void TrackMouse(POINT screen) override
    {
        const QPoint at = m_owner->mapFromGlobal(QPoint(screen.x, screen.y));
        m_panel->TrackMouse(0, at.x(), at.y());
    }

private:
    QWidget* m_owner;
    std::unique_ptr<CZemcCameraPanel> m_panel;
};

void InstallVideoWindowPanel()
{
    SetVideoWindowPanelFactory([](QWidget* window, CAppc* app, CDisplaySurface* surface) -> std::unique_ptr<IVideoWindowPanel> {
        auto* video = qobject_cast<CVideoWindow*>(window);
        QWidget* owner = video ? video->GetDisplayWidget() : nullptr;
        if (!owner)
            return nullptr;
        return std::make_unique<CVideoWindowCameraPanel>(owner, app, surface);
    });
}

class CClientGuiFactory final : public IAppcGuiFactory {
public:
    std::unique_ptr<IMainDialog> CreateMainDialog(CAppc* root) override
    {
        m_root = root;
        auto dialog = std::make_unique<CZemora_CDlg>(root);
        PlugProgramWindows(*dialog, root);
        return dialog;
    }
    IMonitorWindow* CreateMonitorWindow(CAppcCore*, int monitor, IMainDialog* mainDialog) override
    {
        auto* parent = dynamic_cast<QWidget*>(mainDialog);
        if (!parent || !m_root)
            return nullptr;
        // A child window of the main window: it goes with it, saving its
        // layouts and placement.
        InstallVideoWindowPanel();
        auto* window = new CVideoWindow(m_root, monitor, parent);
        window->SetAcceleratorFunction(&FindAccelerator);
        window->OnInitDialog();
        return window;
    }

private:
    CAppc* m_root = nullptr;
};

ProgramGlobals& Globals()
{
    static ProgramGlobals globals;
    return globals;
}

} // namespace

const ProgramGlobals& InitProgramGlobals()
{
    ProgramGlobals& g = Globals();
    g.joystickResolution = std::max(GetZureServerInt("joystick_resolution", 10), 1);
    g.autoCameraFix = GetZureServerInt("auto_camera_fix", 1);
    SetDomeInputGlobals(g.joystickResolution, g.autoCameraFix);
    g.displayProgramMessage = RegisterDisplayProgramMessage();
    return g;
}

const ProgramGlobals& GetProgramGlobals()
{
    return Globals();
}

CZemora_CApp::CZemora_CApp()
{
    InstallCrtFailureHandlers();
    InitProgramGlobals();
    m_log.SetDeleteOnLastRelease(FALSE);
    m_context.pLog = &m_log;
    m_context.pCmdLine = &m_cmdLine;
    m_context.pModuleManager = &m_modules;
    m_context.pFrameAllocator = &m_allocator;
}

CZemora_CApp::~CZemora_CApp()
{
    Shutdown();
    // The process-wide log may still hand its lines to this object's log.
    GetAppLog().SetSink(nullptr);
}

bool CZemora_CApp::IsTimerResolutionRaised()
{
    return g_timerResolutionRaised.load();
}

int CZemora_CApp::Run(const std::vector<std::string>& args)
{
    startuptrace::Mark("start");
    if (!ProcessCommandLine(args))
        return 0;
    const BOOL started = InitSystem();
    if (started && !m_closeRequested) {
        // The splash's wait is idle time: the tree is built while it shows.
        m_treeDuringSplash = !m_cmdLine.GetClientOptions().noSplash;
        InitCore();
        RunMainDialog();
    }
    Shutdown();
    // The class library ended a failed start with status 0; a script or a
    // service manager must see that the program did not run.
    return started ? 0 : kExitFailedStart;
}

BOOL CZemora_CApp::ProcessCommandLine(const std::vector<std::string>& args)
{
    SelectSettingsRoot(1);
    m_cmdLine.ParseCommandLine(args);
    if (!m_cmdLine.GetClientOptions().help)
        return TRUE;
    std::vector<std::string> languages;
    for (int i = 0; i < kLanguageCount; ++i)
        languages.push_back(GetLanguageCode(i));
    CDisplayFactory factory;
    std::vector<std::string> modes;
    for (int mode = 0; mode <= 6; ++mode)
        modes.push_back(factory.GetModeName(mode));
    std::string usage;
    m_cmdLine.GetUsageText(usage, languages, modes);
    PlainMessage(usage);
    return FALSE;
}

BOOL CZemora_CApp::InitSystem()
{
    m_systemUp = true;
    // 2.-6. The process: crash report, library path, branding, colours,
    // the image kit's processor variant.
    InstallCrashHandler();
    InitProcessEnvironment();
    RegisterClientResources();
    LoadBrandingModule(nullptr, m_libraryFolder);
    InitThemeColors();
    ThemeColorTable table{};
    const ThemeColors& colors = GetThemeColors();
    std::copy(colors.begin(), colors.end(), table.begin());
    SetThemeColorTable(table);
    InitProcessorType(kClientIniFile);
    // 7.-8. Sockets and COM need no start here.

    // 9.-12. The codec sets, registered with the codec registries.
    std::string folder = m_libraryFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    startuptrace::Mark("process set up (crash report, resources, branding, colours)");
    m_codecs.Load(folder);
    startuptrace::Mark("codec libraries loaded");
    // 13. The module set.
    if (folder.empty())
        m_modules.Load(&m_allocator);
    else
        m_modules.LoadFrom(folder, &m_allocator);
    startuptrace::Mark("modules loaded");
    // 14.
    g_timerResolutionRaised = true;
    // 15.
    return CheckModules();
}

BOOL CZemora_CApp::CheckModules()
{
    std::string message;
    if (!CheckCodecLibraries(m_codecs, message)) {
        PlainMessage(message);
        return FALSE;
    }
    const void* getters[] = {
        m_modules.GetArchive(),          m_modules.GetArchiveFactory(),  m_modules.GetMessageBoxModule(),
        m_modules.GetLoginModule(),      m_modules.GetModuleInterface8(), m_modules.GetModuleInterface9(),
        m_modules.GetRegionalModule(),   m_modules.GetModuleInterface11(),
    };
    for (const void* getter : getters) {
        if (!getter) {
            PlainMessage(kModulesMissingText);
            return FALSE;
        }
    }
    return TRUE;
}

void CZemora_CApp::InitRegionalSettings()
{
    const ClientOptions options = m_cmdLine.GetClientOptions();
    std::string format;
    LoadDisplayFormat(format);
    int language = -1, time = 0, date = 0;
    LoadRegionalLanguage(language);
    LoadRegionalTime(time);
    LoadRegionalDate(date);
    if (options.language)
        language = FindLanguageIndex(*options.language);
    if (options.dateFormat)
        date = *options.dateFormat;
    if (options.timeFormat)
        time = *options.timeFormat;
    if (options.displayFormat)
        format = *options.displayFormat;

    auto* regional = static_cast<IRegionalModule*>(m_modules.GetRegionalModule());
    if (regional && (language == -1 || !IsDisplayFormatSet() || options.wizard)) {
        WCHAR buffer[kRegionalFormatChars] = {};
        const std::u16string wide = AnsiToWide(format);
        std::memcpy(buffer, wide.data(), std::min(wide.size(), size_t(kRegionalFormatChars - 1)) * sizeof(WCHAR));
        LONG l = language, t = time, d = date;
        regional->RunWizard(&l, &t, &d, buffer, u"zemc", 0);
        // Ended while the wizard was open: nothing of it is stored.
        if (m_closeRequested)
            return;
        format = WideToAnsi(FromWide(buffer, kRegionalFormatChars));
        language = l;
        time = t;
        date = d;
        SaveDisplayFormat(format);
        SaveRegionalLanguage(language);
        SaveRegionalTime(time);
        SaveRegionalDate(date);
    }
    if (regional) {
        regional->SetLanguage(language);
        regional->SetDateFormat(date);
        regional->SetTimeFormat(time);
    }
    SetTimeFormatCode(time);
    SetDateFormatCode(date);
    SetLanguageIndex(language);
    LoadLanguage(kProductTag, false);
}

BOOL CZemora_CApp::InitCore()
{
    SelectSettingsRoot(1);
    ReportDamagedSettings();
    InitRegionalSettings();
    startuptrace::Mark("regional settings and language");
    // Ended during the regional settings: no tree is built.
    if (m_closeRequested)
        return TRUE;
    if (!m_treeDuringSplash)
        BuildTree();
    return TRUE;
}

void CZemora_CApp::BuildTree()
{
    const ClientOptions options = m_cmdLine.GetClientOptions();
    if (options.settingsKey) {
        // "Software\KESTRO\Zemora-C\" and the option's value.
        SetClientSettingsKey(*options.settingsKey);
        SelectSettingsRoot(1);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        SetPrimaryScreenSize(screen->size().width(), screen->size().height());
    CAppcCore::SetTextSource([](UINT id) { return LoadResourceText(id); });
    InitFrameMemoryLimit();
    InstallMediaVideoThreads();
    // The gui node makes the main dialog in the tree's Init.
    SetAppcGuiFactory(std::make_shared<CClientGuiFactory>());
    SetDomeControlInputFactory(&CreateAppcDomeInput);
    // The e-map is the client's extension: the holder makes it with the tree.
    EMAP::InstallEMapExtension();
    // Its view and editor windows.
    EMAP::InstallEMapUi();
    m_pHolder = std::make_unique<CAppcHolder>(&m_context);
    m_pHolder->Init();
    startuptrace::Mark("tree built (settings, nodes, main window made)");
    InstallInputAlarmDlgForEMap(m_pHolder->GetAppc());
    // The settings guard asks with the program's password dialogs; a new
    // password is kept as its salted record, never in clear.
    SetSettingsPasswordPrompts({
        [](const std::string& stored, QWidget* parent) -> BOOL { return AskPassword(parent, stored) ? TRUE : FALSE; },
        [](std::string& stored, QWidget* parent) {
            CPassword2Dlg dialog(parent);
            if (dialog.DoModal() != IDOK)
                return false;
            stored = MakeSettingsPasswordRecord(dialog.GetPassword());
            return true;
        }});
    // The events panel falls back to the connection list when every slot
    // is taken.
    SetEventsConnectionListRunner([](CAppcCoreNetwork* network, QWidget* parent) {
        CMultiConnection2Dlg dialog(network, parent);
        dialog.DoModal();
    });
}

void CZemora_CApp::ShowSplash()
{
    auto* splash = new CMessageDlg(nullptr); // deletes itself when closed
    splash->Show(std::string(), FALSE, LoadBrandingBitmap(BRANDING_BITMAP_START_C));
    m_splashShown = true;
    startuptrace::Mark("splash shown");
    // The services already run: wait in a loop of the GUI thread instead of
    // blocking it.
    QEventLoop wait;
    QTimer::singleShot(m_splashMs, &wait, &QEventLoop::quit);
    // The tree is built once the splash is on the screen (its picture drawn:
    // the GUI thread is busy for a while then). A window system that never
    // shows it gets the tree after kSplashExposeWaitMs all the same.
    QTimer builder;
    QElapsedTimer waited;
    if (m_treeDuringSplash && !m_pHolder) {
        waited.start();
        builder.setInterval(kSplashPollMs);
        QObject::connect(&builder, &QTimer::timeout, [&] {
            const QWindow* window = splash->windowHandle();
            if (window && !window->isExposed() && waited.elapsed() < kSplashExposeWaitMs)
                return;
            builder.stop();
            // Run took the regional settings before the splash; a close
            // request since then leaves the tree unbuilt.
            if (!m_closeRequested && !m_pHolder)
                BuildTree();
        });
        builder.start();
    }
    m_pSplashWait = &wait;
    wait.exec();
    builder.stop();
    m_pSplashWait = nullptr;
    splash->close();
    startuptrace::Mark("splash ended");
}

void CZemora_CApp::RunMainDialog()
{
    if (m_closeRequested)
        return;
    if (!m_cmdLine.GetClientOptions().noSplash)
        ShowSplash();
    if (!m_pHolder)
        return;
    if (m_closeRequested)
        return;
    CAppcGui* gui = m_pHolder->GetAppc()->GetGui();
    m_pDialog = dynamic_cast<CZemora_CDlg*>(gui->GetMainDialog());
    if (m_pDialog && m_dialogHook)
        QTimer::singleShot(0, m_pDialog, [this] { m_dialogHook(*m_pDialog); });
    startuptrace::WatchFirstPicture();
    // The dialog's modal loop is the program's main loop.
    gui->RunMainDialog();
    m_pDialog = nullptr;
}

void CZemora_CApp::RequestClose()
{
    m_closeRequested = true;
    // The splash's wait ends now.
    if (m_pSplashWait)
        m_pSplashWait->quit();
    if (m_pDialog)
        m_pDialog->CloseWithoutQuestion();
    // A modal window (the settings wizard, the connect dialog, a question,
    // a dialog over the main window) would keep its loop, and the program,
    // running: each is ended, and so is one that opens while the program
    // ends.
    CloseModalWindows();
    if (!m_pCloser) {
        m_pCloser = std::make_unique<QTimer>();
        m_pCloser->setInterval(kCloseRetryMs);
        QObject::connect(m_pCloser.get(), &QTimer::timeout, [this] { CloseModalWindows(); });
        m_pCloser->start();
    }
}

void CZemora_CApp::CloseModalWindows()
{
    // Innermost first; the main dialog is ended by CloseWithoutQuestion.
    for (int i = 0; i < kMaxModalWindows; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == static_cast<QWidget*>(m_pDialog))
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            return; // it would not go: the timer tries again
    }
}

void CZemora_CApp::Shutdown()
{
    m_pCloser.reset();
    if (!m_systemUp)
        return;
    m_systemUp = false;
    // 1. The tree: its nodes stop in reverse order, then it goes.
    if (m_pHolder) {
        m_pHolder->Uninit();
        m_pHolder.reset();
    }
    SetAppcGuiFactory(nullptr);
    SetDomeControlInputFactory(nullptr);
    SetAppcExtensionFactory(nullptr);
    SetEventsConnectionListRunner(nullptr);
    SetSettingsPasswordPrompts({});
    // 2.
    g_timerResolutionRaised = false;
    // 3. The modules, then the codec registries and the codec sets (the
    // registries refer to objects of those libraries).
    m_modules.Unload();
    m_codecs.Unload();
    // 6.
    FreeBrandingModule();
}
