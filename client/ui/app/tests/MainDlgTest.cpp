// The main dialog on a real object tree (no servers): subscriptions, Exit,
// the archive opening against fake archive modules, window sizing and the
// painting of its frame.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/tests/MainDlgTestTree.h"
#include "client/ui/app/ProgramWindows.h"
#include "client/ui/dialogs/settings/SettingsAccess.h"
#include "client/ui/dialogs/connection/SynopticListDlg.h"

#include "client/ui/main/MainMenu.h"
#include "client/ui/app/ArchivePrograms.h"
#include "framework/IpcProcess.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/ExtC.h"
#include "client/core/NetworkModel.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/resources/ClientResources.h"
#include "controls/Theme.h"
#include "framework/InterfaceIds.h"
#include "framework/ModuleManager.h"
#include "framework/RegStorage.h"
#include "framework/SystemUtil.h"
#include "framework/ThemeColors.h"
#include "framework/ZureIni.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"
#include "BuildPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class MainDlgTest : public MainDlgTreeTest {
protected:
    CZemora_CDlg& Dialog()
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
            m_dialog->SetAskFunction([this](UINT id, UINT type) {
                m_asked.emplace_back(id, type);
                return m_answer;
            });
        }
        return *m_dialog;
    }
    CAppcCoreNetwork* Network() { return m_holder->GetAppc()->GetCore()->GetNetwork(); }
    // Loads the fake archive module, whose archive answers as the path says.
    void UseFakeArchive(const std::string& path)
    {
        const fs::path dir = fs::path(kFakeModulesDir) / "arch";
        m_modules.LoadFrom(dir.string() + "/", nullptr);
        ASSERT_NE(m_modules.GetArchive(), nullptr);
        CRegStorage("archives").WriteString("path", path);
    }
    std::vector<std::pair<UINT, UINT>> m_asked;
    int m_answer = IDNO;
};

TEST_F(MainDlgTest, SubscriptionsAreRemovedAsTheyWereAdded)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    const HWND window = dlg.GetSafeHwnd();
    ASSERT_NE(window, nullptr);
    // Per connection: state, time limit, user state, and motion and signal
    // of each of its 32 cameras; then the event list's two notices, the
    // group state, and the gui node's active monitor, language and formats.
    const auto& subscriptions = dlg.GetSubscriptions();
    EXPECT_EQ(subscriptions.size(), 64u * (3 + 2 * 32) + 3 + 3);
    EXPECT_EQ(dlg.GetCameraCallbackCount(), 64 * 32);
    // Each is in place: removing it changes the set (and it is put back).
    for (const auto& s : subscriptions) {
        ASSERT_TRUE(s.source->Remove(window, s.message, s.wParam, s.lParam));
        s.source->Add(window, s.message, s.wParam, s.lParam);
    }
    const auto kept = subscriptions;
    dlg.OnDestroy();
    // After the window's end none is left behind.
    for (const auto& s : kept)
        EXPECT_FALSE(s.source->Remove(window, s.message, s.wParam, s.lParam));
    EXPECT_EQ(dlg.GetCameraCallbackCount(), 0);
}

TEST_F(MainDlgTest, QueryInterfaceGivesTheParts)
{
    CZemora_CDlg& dlg = Dialog();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(dlg.QueryInterface(IID_IProgressCallback, &out), S_OK);
    void* unknown = nullptr;
    EXPECT_EQ(dlg.QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, out);
    void* callback = nullptr;
    EXPECT_EQ(dlg.QueryInterface(IID_ICallbackEx, &callback), S_OK);
    EXPECT_NE(callback, nullptr);
    EXPECT_NE(callback, out);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(dlg.QueryInterface(IID_IAppLog, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(dlg.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(MainDlgTest, ExitWithoutAGroupSavesWithoutAQuestion)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings().SetAutoConnect(TRUE);
    dlg.Exit();
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    CAppEnvironment environment;
    CAppcHolder fresh(&environment);
    fresh.LoadDefaultSettings();
    EXPECT_TRUE(fresh.GetAppc()->GetCore()->GetSystem()->GetSettings().GetAutoConnect());
}

TEST_F(MainDlgTest, ExitWithAGroupAsksAndNoKeepsEverything)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    CAddressGroup group;
    group.SetName("Yard");
    Network()->GetModel()->SetGroup(group, {});
    m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings().SetAutoConnect(TRUE);
    dlg.setResult(-1);
    m_answer = IDNO;
    dlg.Exit();
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], std::make_pair(IDS_BREAK_CONNECTION, MB_YESNO));
    EXPECT_EQ(dlg.result(), -1);
    {
        CAppEnvironment environment;
        CAppcHolder fresh(&environment);
        fresh.LoadDefaultSettings();
        EXPECT_FALSE(fresh.GetAppc()->GetCore()->GetSystem()->GetSettings().GetAutoConnect());
    }
    m_answer = IDYES;
    dlg.Exit();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    CAppEnvironment environment;
    CAppcHolder fresh(&environment);
    fresh.LoadDefaultSettings();
    EXPECT_TRUE(fresh.GetAppc()->GetCore()->GetSystem()->GetSettings().GetAutoConnect());
}

TEST_F(MainDlgTest, ASignalOrTheLauncherClosesAndSavesWithoutAQuestion)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    CAddressGroup group;
    Network()->GetModel()->SetGroup(group, {});
    m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings().SetAutoConnect(TRUE);
    dlg.show();
    // The window manager's close is ignored (the routing tests show it);
    // SIGTERM and the launcher's close request end the program this way.
    dlg.CloseWithoutQuestion();
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    CAppEnvironment environment;
    CAppcHolder fresh(&environment);
    fresh.LoadDefaultSettings();
    EXPECT_TRUE(fresh.GetAppc()->GetCore()->GetSystem()->GetSettings().GetAutoConnect());
}

TEST_F(MainDlgTest, ArchiveResultsAreReportedOnlyForDamageAndUse)
{
    struct Case {
        LONG result;
        std::vector<std::pair<UINT, UINT>> asked;
    };
    const Case cases[] = {
        {-6, {{IDS_ARCHIVE_CORRUPTED, MB_OK}}},
        {-5, {{IDS_ARCHIVE_IN_USE, MB_OK}}},
        {-1, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        m_dialog.reset();
        m_asked.clear();
        m_modules.Unload();
        UseFakeArchive("result:" + std::to_string(c.result));
        CZemora_CDlg& dlg = Dialog();
        dlg.OnInitDialog();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsArchiveOpening() && dlg.GetArchiveResult() != 1; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.asked.empty() ? !m_asked.empty() : true; }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetArchiveResult(), c.result);
        EXPECT_EQ(m_asked, c.asked);
        // The module's progress went to the wait dialog, which is gone again.
        EXPECT_TRUE(dlg.GetWaitDlg().TextLabel()->text().startsWith("Repairing database - loaded 42 items."))
            << dlg.GetWaitDlg().TextLabel()->text().toStdString();
        EXPECT_FALSE(dlg.GetWaitDlg().isVisible());
        dlg.OnDestroy();
    }
}

TEST_F(MainDlgTest, WithoutAnArchiveModuleNothingIsOpened)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.IsArchiveOpening());
    EXPECT_EQ(dlg.GetArchiveResult(), 1);
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(MainDlgTest, AutoConnectTakesTheNamedOrTheFirstGroup)
{
    m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings().SetAutoConnect(TRUE);
    bool dialogOpened = false;
    CZemora_CDlg& dlg = Dialog();
    dlg.SetConnectDialogFunction([&] { dialogOpened = true; });
    // No group at all: the connect dialog instead.
    dlg.OnInitDialog();
    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateNoGroup);

    CAddressGroup first, second;
    first.SetName("First");
    second.SetName("Second");
    Network()->GetGroups()->Add(first);
    Network()->GetGroups()->Add(second);
    struct Case {
        std::string name;
        std::string connected;
    };
    for (const Case& c : {Case{"", "First"}, Case{"Second", "Second"}, Case{"Nowhere", "First"}}) {
        dlg.AutoConnect(c.name);
        EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateGroupConnected) << c.name;
        EXPECT_EQ(Network()->GetModel()->GetGroupName(), c.connected) << c.name;
    }
}

TEST_F(MainDlgTest, AspectIsKeptWhileAnEdgeIsDragged)
{
    struct Case {
        UINT edge;
        RECT in;
        RECT out;
    };
    const Case cases[] = {
        {2, {0, 0, 800, 100}, {0, 0, 800, 600}},       // right edge: the height follows
        {1, {10, 20, 410, 50}, {10, 20, 410, 320}},    // left edge
        {6, {0, 0, 100, 300}, {0, 0, 400, 300}},       // bottom: the width follows
        {5, {0, 0, 100, 300}, {0, 0, 400, 300}},       // top right
        {7, {0, 0, 1000, 300}, {600, 0, 1000, 300}},   // bottom left: the left edge moves
        {9, {1, 2, 3, 4}, {1, 2, 3, 4}},               // not an edge
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        CZemora_CDlg::KeepAspectOnSizing(c.edge, r);
        EXPECT_TRUE(EqualRect(&r, &c.out)) << "edge " << c.edge << ": " << r.left << "," << r.top << "," << r.right
                                           << "," << r.bottom;
    }
}

TEST_F(MainDlgTest, PreviewKeepsFourToThreeWhileTheGripResizes)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    dlg.GetLayout().SetMode(CMainWindowLayout::kPreview);
    dlg.show();
    dlg.resize(640, 480);
    dlg.resize(800, 300); // the grip drags the bottom-right corner: the width follows
    EXPECT_EQ(dlg.size(), QSize(400, 300));
    dlg.GetLayout().SetMode(CMainWindowLayout::kFullscreen);
    dlg.resize(800, 300);
    EXPECT_EQ(dlg.size(), QSize(800, 300));
}

// The windows of further monitors are made again every refresh_interval
// ticks; a monitor the gui node keeps without a window is skipped.
TEST_F(MainDlgTest, TheRefreshTickSkipsMonitorsWithoutAWindow)
{
    WriteZureIni("[ZEMC]\ndisplay.refresh_interval=1\n");
    m_fakes.monitors.monitors.push_back(MonitorInfo{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, false, "FAKE2"});
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    CAppcGui* gui = m_holder->GetAppc()->GetGui();
    ASSERT_EQ(gui->GetSurfaceCount(), 2);
    EXPECT_EQ(gui->GetSurface(1), nullptr);
    for (int i = 0; i < 3; ++i)
        dlg.OnTimer(CZemora_CDlg::kTimerTick);
}

// A further monitor with a video window of its own.
class FakeMonitorWindow final : public IMonitorWindow {
public:
    CDisplaySurface* GetSurface() override { return &surface; }
    CSpotMonitor* GetSpotMonitor() override { return nullptr; }
    CDisplayFactory factory;
    CDisplaySurface surface{"monitor1", &factory};
};
class MonitorWindowFactory final : public IAppcGuiFactory {
public:
    IMonitorWindow* CreateMonitorWindow(CAppcCore*, int, IMainDialog*) override { return &window; }
    FakeMonitorWindow window;
};

TEST_F(MainDlgTest, TheFrameLinesFollowTheGuiNodesActiveMonitor)
{
    m_fakes.monitors.monitors.push_back(MonitorInfo{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, false, "FAKE2"});
    WriteZureIni("[ZEMC]\nMONITOR1=1\n");
    auto factory = std::make_shared<MonitorWindowFactory>();
    SetAppcGuiFactory(factory);
    m_holder = std::make_unique<CAppcHolder>(&m_environment);
    SetAppcGuiFactory(nullptr);
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    CAppcGui* gui = m_holder->GetAppc()->GetGui();
    ASSERT_EQ(gui->GetMonitorCount(), 2);
    EXPECT_TRUE(dlg.IsMainMonitorActive());
    gui->SetActiveMonitor(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsMainMonitorActive(); }, 10000));
    gui->SetActiveMonitor(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsMainMonitorActive(); }, 10000));
    dlg.OnDestroy();
    m_dialog.reset();
    m_holder.reset();
}

TEST_F(MainDlgTest, TheWindowCannotBeSmallerThan60Pixels)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.resize(10, 10);
    EXPECT_EQ(dlg.size(), QSize(60, 60));
}

// The frame lines: background colour with one monitor, theme colour 14 while
// the main window is the active one of several.
TEST_F(MainDlgTest, FrameLinesShowTheActiveMonitor)
{
    struct Case {
        int active, count;
        int colour; // theme entry
    };
    const Case cases[] = {{0, 1, 0}, {1, 2, 0}, {0, 2, 14}, {0, 3, 14}};
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    dlg.GetLayout().SetMode(CMainWindowLayout::kFullscreen);
    dlg.resize(400, 300);
    for (const Case& c : cases) {
        dlg.SetMonitorState(c.active, c.count);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        dlg.PaintFrame(painter, RECT{0, 0, 400, 300});
        painter.end();
        const COLORREF expected = ThemeColor(c.colour);
        for (QPoint p : {QPoint(1, 1), QPoint(2, 2), QPoint(398, 150), QPoint(397, 150), QPoint(200, 298)}) {
            const QRgb px = image.pixel(p);
            EXPECT_EQ(RGB(qRed(px), qGreen(px), qBlue(px)), expected)
                << "active " << c.active << " of " << c.count << " at " << p.x() << "," << p.y();
        }
    }
}

TEST_F(MainDlgTest, NormalModeDrawsTheStripsAndTheVideoFrame)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    dlg.GetLayout().SetMode(CMainWindowLayout::kNormal);
    dlg.resize(800, 600);
    dlg.GetLayout().UpdateNow();
    const RECT video = dlg.GetLayout().GetVideoRect();
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    dlg.PaintFrame(painter, RECT{0, 0, 800, 600});
    painter.end();
    auto colour = [&](int x, int y) {
        const QRgb px = image.pixel(x, y);
        return RGB(qRed(px), qGreen(px), qBlue(px));
    };
    EXPECT_EQ(colour(video.left - 2, video.top + 50), ThemeColor(3));
    EXPECT_EQ(colour(video.left - 1, video.top + 50), ScaleColor(ThemeColor(3), 0.7));
    EXPECT_EQ(colour(video.right + 1, video.top + 50), ThemeColor(3));
    // Nothing is left unpainted outside the video area.
    for (QPoint p : {QPoint(10, 10), QPoint(790, 590), QPoint(400, 3), QPoint(400, 599)})
        EXPECT_NE(image.pixel(p), QColor(Qt::magenta).rgb()) << p.x() << "," << p.y();
}

TEST_F(MainDlgTest, OnlyPaintsThatTouchTheVideoRedrawTheSurface)
{
    // The display node of the initialised tree owns the surface.
    ASSERT_TRUE(m_holder->Init());
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    dlg.GetLayout().SetMode(CMainWindowLayout::kNormal);
    dlg.resize(800, 600);
    dlg.GetLayout().UpdateNow();
    const RECT attached = dlg.GetAttachedRect();
    ASSERT_FALSE(IsRectEmpty(&attached));
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    const int before = dlg.GetSurfaceRedrawCount();
    // A button box in the left strip repaints.
    EXPECT_FALSE(dlg.PaintFrame(painter, RECT{0, 100, 30, 200}));
    EXPECT_FALSE(dlg.PaintFrame(painter, RECT{attached.right, 0, 800, 600}));
    EXPECT_EQ(dlg.GetSurfaceRedrawCount(), before);
    EXPECT_TRUE(dlg.PaintFrame(painter, RECT{attached.left + 10, attached.top + 10, attached.left + 20,
                                              attached.top + 20}));
    EXPECT_EQ(dlg.GetSurfaceRedrawCount(), before + 1);
}

} // namespace

namespace {

class MainDlgDestroyTest : public MainDlgTest {
protected:
    void MakeKiosk(bool setting, bool taskbar, bool shellIsProgram)
    {
        WriteZureIni(setting ? "[ZEMC]\nkiosk_shutdown=1\n" : "[ZEMC]\n");
        m_fakes.tray.available = taskbar;
        std::string program;
        GetProgramPath(program);
        SetWinlogonShell(shellIsProgram ? program : std::string("explorer.exe"));
    }
};

TEST_F(MainDlgDestroyTest, TheKioskShutdownNeedsItsSetting)
{
    struct Case {
        bool setting, taskbar, shell;
        bool shutdown;
    };
    const Case cases[] = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << c.taskbar << c.shell);
        MakeKiosk(c.setting, c.taskbar, c.shell);
        m_dialog.reset();
        int shutdowns = 0;
        CZemora_CDlg& dlg = Dialog();
        dlg.SetShutdownFunction([&] { ++shutdowns; });
        dlg.OnInitDialog();
        dlg.OnDestroy();
        EXPECT_EQ(shutdowns, c.shutdown ? 1 : 0);
    }
}

// The kiosk shutdown is the last step: when it runs, everything before it has
// happened.
TEST_F(MainDlgDestroyTest, DestroyUndoesTheInitialisationInOrder)
{
    const std::string log = m_program.Path() + "/modules.log";
    setenv("ZEM_FAKE_MODULE_LOG", log.c_str(), 1);
    UseFakeArchive("result:0");
    MakeKiosk(true, false, true);
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsArchiveOpening() && dlg.GetArchiveResult() == 0; }, 10000));
    QCoreApplication::processEvents();
    CAddressGroup group;
    group.SetName("Yard");
    Network()->GetGroups()->Add(group);
    dlg.AutoConnect("Yard");
    ASSERT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateGroupConnected);
    const HWND window = dlg.GetSafeHwnd();
    const auto subscriptions = dlg.GetSubscriptions();
    bool checked = false;
    dlg.SetShutdownFunction([&] {
        checked = true;
        for (const auto& s : subscriptions)
            EXPECT_FALSE(s.source->Remove(window, s.message, s.wParam, s.lParam));
        EXPECT_EQ(dlg.GetCameraCallbackCount(), 0);
        EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateNoGroup);
        DWORD mode = 99;
        EXPECT_TRUE(CRegStorage("window").ReadDword("mode", &mode));
        const RECT attached = dlg.GetAttachedRect();
        EXPECT_TRUE(IsRectEmpty(&attached));
        std::ifstream in(log);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(all.find("archive start\narchive close"), std::string::npos) << all;
    });
    dlg.OnDestroy();
    EXPECT_TRUE(checked);
    unsetenv("ZEM_FAKE_MODULE_LOG");
}


namespace {

// An extension that writes its calls into the test's log, with what the
// main dialog had done by then.
class CRecordingExtension final : public CExtC {
public:
    CRecordingExtension(std::vector<std::string>& log, std::function<std::string()> context)
        : m_log(log), m_context(std::move(context))
    {
    }
    void Start() override { Log("start"); }
    void Stop() override { Log("stop"); }
    void ShowView(QWidget* window) override
    {
        m_window = window;
        Log("show view");
    }
    void CloseView(QWidget* window) override
    {
        m_window = window;
        Log("close view");
    }
    void LoadSettingsSet(int set) override { m_log.push_back("load set " + std::to_string(set)); }
    BOOL LoadDefaultSettings() override { return TRUE; }
    void SaveSettingsSet(int set) override { m_log.push_back("save set " + std::to_string(set)); }
    BOOL SaveDefaultSettings() override { return TRUE; }
    void ForgetSettingsSet(int) override {}
    std::unique_ptr<CExtIfSocket2> CreateChannel(int, CSocketControl*) override { return nullptr; }
    // The window the last ShowView or CloseView was given.
    QWidget* m_window = nullptr;

private:
    void Log(const std::string& call) { m_log.push_back(call + m_context()); }
    std::vector<std::string>& m_log;
    std::function<std::string()> m_context;
};

class MainDlgExtensionTest : public MainDlgTest {
protected:
    void BeforeHolder() override
    {
        SetAppcExtensionFactory([this](CAppc*) {
            auto extension = std::make_unique<CRecordingExtension>(m_log, [this] { return Context(); });
            m_extension = extension.get();
            return extension;
        });
    }
    void TearDown() override
    {
        MainDlgTest::TearDown();
        SetAppcExtensionFactory(nullptr);
    }
    // The steps around the extension's: the further monitors (made after
    // it starts), the tray icon (removed after it stops).
    std::string Context()
    {
        const bool monitors = m_holder && m_holder->GetAppc()->GetGui()->GetMonitorCount() > 0;
        return std::string(monitors ? " monitors" : "") + (m_fakes.tray.icons.empty() ? "" : " tray");
    }
    std::vector<std::string> m_log;
    CRecordingExtension* m_extension = nullptr;
};

} // namespace

// The dialog starts the extension and shows its view under itself once the
// tree's settings are loaded and before the monitors and the connection;
// when it goes, it closes the view and stops the extension after the servers
// were disconnected and before the tray icon goes.
TEST_F(MainDlgExtensionTest, TheExtensionRunsFromInitialisationToDestructionInItsPlace)
{
    ASSERT_NE(m_extension, nullptr);
    CZemora_CDlg& dlg = Dialog();
    dlg.SetConnectDialogFunction([this] { m_log.push_back("connect dialog" + Context()); });
    dlg.OnInitDialog();
    EXPECT_EQ(m_log, (std::vector<std::string>{"load set 0", "start tray", "show view tray",
                                               "connect dialog monitors tray"}));
    EXPECT_EQ(m_extension->m_window, &dlg);

    CAddressGroup group;
    group.SetName("Yard");
    group.SetNumber(7);
    Network()->GetGroups()->Add(group);
    dlg.AutoConnect("Yard");
    ASSERT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateGroupConnected);
    m_log.clear();
    dlg.OnDestroy();
    EXPECT_EQ(m_log, (std::vector<std::string>{"save set 7", "load set 0", "close view monitors tray",
                                               "stop monitors tray"}));
    EXPECT_EQ(m_extension->m_window, &dlg);
    // Once only: the destructor does not stop it again.
    m_log.clear();
    m_dialog.reset();
    EXPECT_TRUE(m_log.empty());
}

// Connect and Disconnect by source and group state: the menu bar's
// "Connect ..." asks while a group is connected, the cell menu's and the
// tool button's never; "Disconnect" asks only while one is connected; No
// keeps everything.
TEST_F(MainDlgTest, ConnectAndDisconnectAskByTheirSource)
{
    CZemora_CDlg& dlg = Dialog();
    int dialogs = 0;
    dlg.SetConnectDialogFunction([&] { ++dialogs; });
    dlg.OnInitDialog();
    dialogs = 0;
    CAddressGroup group;
    group.SetName("Yard");
    struct Case {
        UINT id;
        bool connected;
        int answer;
        size_t asked;
        int dialogs;
        int state; // the group's state afterwards
    };
    const Case cases[] = {
        {32849, false, IDNO, 0, 1, CNetworkModel::kStateNoGroup},
        {32849, true, IDNO, 1, 0, CNetworkModel::kStateGroupConnected},
        {32849, true, IDYES, 1, 1, CNetworkModel::kStateGroupConnected},
        {32835, true, IDNO, 0, 1, CNetworkModel::kStateGroupConnected},
        {1057, true, IDNO, 0, 1, CNetworkModel::kStateGroupConnected},
        {32846, false, IDNO, 0, 0, CNetworkModel::kStateNoGroup},
        {32846, true, IDNO, 1, 0, CNetworkModel::kStateGroupConnected},
        {33045, true, IDYES, 1, 0, CNetworkModel::kStateNoGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.connected)
            Network()->GetModel()->SetGroup(group, {});
        else
            Network()->GetModel()->Reset();
        m_asked.clear();
        m_answer = c.answer;
        dialogs = 0;
        EXPECT_TRUE(dlg.OnCommand(c.id));
        EXPECT_EQ(m_asked.size(), c.asked);
        if (!m_asked.empty())
            EXPECT_EQ(m_asked[0], std::make_pair(IDS_BREAK_CONNECTION, MB_YESNO));
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(Network()->GetModel()->GetState(), c.state);
    }
}

// A command whose window is not plugged in is grayed in both menus and does
// nothing; plugging the window in enables it.
TEST_F(MainDlgTest, CommandsWithoutTheirWindowAreGrayed)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    const auto bar = dlg.GetMainMenu()->MakeMenu();
    for (UINT id : {32812u, 32856u, 33055u, 32893u, 32849u})
        EXPECT_FALSE(FindMenuItem(bar, id)->enabled) << id;
    for (UINT id : {32774u, 32854u, 32804u})
        EXPECT_TRUE(FindMenuItem(bar, id)->enabled) << id;
    EXPECT_FALSE(FindMenuItem(dlg.BuildCellMenu().children, 32835)->enabled);
    EXPECT_FALSE(dlg.OnCommand(32812));

    int opened = 0;
    dlg.SetCommandWindow(32812, [&] { ++opened; });
    dlg.SetSettingsGuard([] { return true; });
    EXPECT_TRUE(FindMenuItem(dlg.GetMainMenu()->MakeMenu(), 32812)->enabled);
    EXPECT_TRUE(dlg.OnCommand(32812));
    EXPECT_TRUE(dlg.OnCommand(1027));
    EXPECT_EQ(opened, 2);
    dlg.SetSettingsGuard([] { return false; });
    EXPECT_FALSE(dlg.OnCommand(32812));
    EXPECT_EQ(opened, 2);
}

// The program plugs its dialogs in: their commands are offered, and the
// protected ones pass the settings guard, which without a password prompt
// refuses once a settings password is set.
TEST_F(MainDlgTest, TheProgramsWindowsEnableTheirCommandsBehindTheGuard)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    PlugProgramWindows(dlg, m_holder->GetAppc());
    const auto bar = dlg.GetMainMenu()->MakeMenu();
    for (UINT id : {32812u, 32856u, 33055u, 32893u})
        EXPECT_TRUE(FindMenuItem(bar, id)->enabled) << id;

    SetSettingsPasswordPrompts({});
    CSystemSettings& settings = m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings();
    const std::string stored = settings.GetArchFiles();
    const BOOL question = settings.GetArchQuestion();
    settings.SetArchQuestion(TRUE);
    settings.SetArchFiles("secret");
    EXPECT_FALSE(dlg.OnCommand(32812)); // no prompt: refused, nothing opens
    settings.SetArchFiles(stored);
    settings.SetArchQuestion(question);
}

// "Synoptic table ..." makes its window on first use beside the main window
// (the command returns at once: no modal loop), hides it while it is shown
// and shows the same window again; it goes with the main dialog.
TEST_F(MainDlgTest, TheSynopticTableIsAToggledWindowBesideTheMainOne)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    PlugProgramWindows(dlg, m_holder->GetAppc());
    // The class has no meta-object of its own: its windows are told apart by
    // their C++ type.
    auto tables = [&dlg] {
        std::vector<CSynopticListDlg*> found;
        for (QDialog* child : dlg.findChildren<QDialog*>())
            if (auto* table = dynamic_cast<CSynopticListDlg*>(child))
                found.push_back(table);
        return found;
    };
    EXPECT_TRUE(tables().empty()) << "made on first use";

    ASSERT_TRUE(dlg.OnCommand(33099));
    ASSERT_EQ(tables().size(), 1u);
    QPointer<CSynopticListDlg> table = tables()[0];
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(table->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    const struct {
        bool visible;
    } steps[] = {{false}, {true}, {false}};
    for (const auto& step : steps) {
        ASSERT_TRUE(dlg.OnCommand(33099));
        EXPECT_EQ(table->isVisible(), step.visible);
        EXPECT_EQ(tables(), std::vector<CSynopticListDlg*>{table.data()}) << "always the same window";
    }
    // Closed by its own close box, the command shows it again.
    ASSERT_TRUE(dlg.OnCommand(33099));
    table->close();
    EXPECT_FALSE(table->isVisible());
    ASSERT_TRUE(dlg.OnCommand(33099));
    EXPECT_TRUE(table->isVisible());

    m_dialog.reset();
    EXPECT_TRUE(table.isNull()) << "it goes with the main dialog";
}

// "Minimize" hides the window only where a tray icon can bring it back:
// without a notification area the menu drops it and Ctrl+M is refused.
TEST_F(MainDlgTest, MinimizeOnlyWithANotificationArea)
{
    for (bool tray : {false, true}) {
        SCOPED_TRACE(tray);
        m_fakes.tray.available = tray;
        m_dialog.reset();
        CZemora_CDlg& dlg = Dialog();
        dlg.OnInitDialog();
        dlg.show();
        ASSERT_TRUE(dlg.isVisible());
        dlg.GetLayout().SetMenuShown(TRUE);
        EXPECT_EQ(FindMenuItem(dlg.GetMainMenu()->GetMenu(), 32773) != nullptr, tray);
        QTest::keyClick(&dlg, Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(dlg.OnCommand(32773), tray);
        EXPECT_EQ(dlg.isVisible(), !tray);
        dlg.OnDestroy();
    }
}

// The manual of the current language, or the common one. The mixer is the
// first of the desktop's mixers installed on PATH; with none, a plain box
// with one OK button says so and nothing is started.
TEST_F(MainDlgTest, ManualAndMixerGoThroughTheirStarters)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    std::vector<std::string> opened, started;
    dlg.SetOpenUrlFunction([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    dlg.SetStartDetachedFunction([&](const std::string& command) {
        started.push_back(command);
        return true;
    });
    EXPECT_TRUE(dlg.OnCommand(33059));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/manual/manual_c"), std::string::npos);

    // A PATH of our own with the programs of each case.
    const std::filesystem::path bin = std::filesystem::path(m_program.Path()) / "mixers";
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    struct Case {
        std::vector<const char*> installed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"pavucontrol", "gnome-control-center"}, {"pavucontrol"}},
        {{"gnome-control-center"}, {"gnome-control-center sound"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        for (const char* program : c.installed) {
            std::ofstream(bin / program) << "#!/bin/sh\n";
            std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
        }
        started.clear();
        std::vector<QString> buttons;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || box == &dlg)
                return;
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                if (button->isVisible())
                    buttons.push_back(button->text().remove('&'));
            box->accept();
        });
        watcher.start(10);
        EXPECT_TRUE(dlg.OnCommand(32848));
        EXPECT_EQ(started, c.expected);
        const std::vector<QString> shown = c.expected.empty() ? std::vector<QString>{"OK"} : std::vector<QString>{};
        EXPECT_EQ(buttons, shown) << "with no mixer, a plain box with one OK button";
    }
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(m_fakes.messageBox.calls.empty());
}

// Without a display program running, closing is done at once; a remote
// archive of a connection that is not connected asks nothing and starts
// nothing; a cancelled folder dialog starts nothing.
TEST_F(MainDlgTest, DisplayProgramsStartOnlyWhatWasChosen)
{
    m_holder->Init();
    CIpcProcessZema plain(false), plates(true);
    std::vector<UINT> asked;
    std::vector<DWORD> errors;
    int pathAsked = 0;
    CArchivePrograms::Services services;
    services.ask = [&](UINT id, UINT) {
        asked.push_back(id);
        return IDNO;
    };
    services.showError = [&](DWORD error) { errors.push_back(error); };
    services.choosePath = [&](const std::string&, std::string&) {
        ++pathAsked;
        return false;
    };
    CArchivePrograms programs(m_holder->GetAppc(), plain, plates, services);

    int done = 0;
    EXPECT_TRUE(programs.CloseDisplayPrograms([&](bool closed) { done += closed ? 1 : 100; }));
    EXPECT_EQ(done, 1) << "nothing runs: closed at once";
    EXPECT_FALSE(programs.IsClosing());

    for (int c : {0, 5, 63, 64, -1})
        programs.StartRemoteArchive(c, -1, -1);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(plain.IsRunning());
    EXPECT_FALSE(plates.IsRunning());

    programs.StartPathArchive();
    EXPECT_EQ(pathAsked, 1);
    EXPECT_FALSE(plain.IsRunning());
    EXPECT_TRUE(errors.empty());
}

} // namespace
