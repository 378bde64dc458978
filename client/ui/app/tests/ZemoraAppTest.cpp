// The application object's start-up and shutdown with fake module sets
// (one small library per module interface, see modules/FakeModule.cpp) and
// captured message boxes.

#include "client/ui/app/ZemoraApp.h"

#include "client/media/FrameSequencer.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/dialogs/connection/MultiConnectionDlg.h"
#include "controls/MessageBox.h"
#include "framework/interfaces/GuiModule.h"
#include "framework/Language.h"
#include "framework/RegStorage.h"
#include "framework/RegionalSettings.h"
#include "framework/SettingsRoot.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/reg/Registry.h"
#include "platform/ui/FakeUiServices.h"
#include "BuildPaths.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

const char* const kRoles[] = {"arch", "msgbox", "login", "if8", "if9", "regional", "if11"};

std::string FakeModule(const std::string& role)
{
    const fs::path dir = fs::path(kFakeModulesDir) / role;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".so")
            return entry.path().string();
    return {};
}

class ZemoraAppTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_guard = m_fakes.Install();
        m_libs = m_program.Path() + "/libs";
        fs::create_directories(m_libs);
        m_log = m_program.Path() + "/modules.log";
        setenv("ZEM_FAKE_MODULE_LOG", m_log.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ZEM_FAKE_MODULE_LOG");
        m_guard.reset();
        SettingsTest::TearDown();
    }
    void Add(const std::string& library)
    {
        ASSERT_FALSE(library.empty());
        fs::create_symlink(library, fs::path(m_libs) / fs::path(library).filename());
    }
    void AddFake(const std::string& role) { Add(FakeModule(role)); }
    void AddFakeCodecs()
    {
        AddFake("sound");
        AddFake("video");
    }
    // Every module interface from the fakes.
    void AddFakeModules()
    {
        for (const char* role : kRoles)
            AddFake(role);
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void Configure(CZemora_CApp& app) const
    {
        app.SetLibraryFolder(m_libs);
        app.SetSplashDuration(10);
    }
    // Every 10 ms: cancels a connect dialog, and ends the main dialog once
    // its own loop runs (main is set by the test's main dialog hook).
    static void DriveThrough(QTimer& driver, CZemora_CDlg*& main)
    {
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&main] {
            QWidget* top = QApplication::activeModalWidget();
            if (dynamic_cast<CMultiConnection1Dlg*>(top) || dynamic_cast<CMultiConnection2Dlg*>(top))
                static_cast<QDialog*>(top)->reject();
            else if (main && top == main)
                std::exchange(main, nullptr)->Exit();
        });
        driver.start();
    }

    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_guard;
    std::string m_libs;
    std::string m_log;
};

TEST_F(ZemoraAppTest, HelpShowsTheUsageAndLoadsNothing)
{
    AddFakeCodecs();
    AddFakeModules();
    CZemora_CApp app;
    Configure(app);
    EXPECT_EQ(app.Run({"-help"}), 0);
    ASSERT_EQ(m_fakes.messageBox.calls.size(), 1u);
    EXPECT_NE(m_fakes.messageBox.calls[0].text.find("-lang"), std::string::npos);
    EXPECT_EQ(m_fakes.messageBox.calls[0].type, MB_OK);
    EXPECT_EQ(app.GetCodecs().GetSoundSet().GetCount(), 0);
    EXPECT_FALSE(app.GetModuleManager().IsLoaded());
    EXPECT_FALSE(CZemora_CApp::IsTimerResolutionRaised());
    EXPECT_EQ(app.GetHolder(), nullptr);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ZemoraAppTest, AHelpKeyOfTheIniActsAsTheOption)
{
    WriteZureIni("[ZEMC]\nhelp=1\n");
    CZemora_CApp app;
    Configure(app);
    EXPECT_EQ(app.Run({}), 0);
    EXPECT_EQ(m_fakes.messageBox.calls.size(), 1u);
    EXPECT_FALSE(app.GetModuleManager().IsLoaded());
}

// A start without a library of either codec set, or without one of the
// eight module objects, tells why, lets everything go again and ends with a
// failure status.
TEST_F(ZemoraAppTest, MissingLibrariesEndTheStartWithTheirText)
{
    struct Case {
        std::string name;
        bool sound, video;
        std::string missingRole; // empty: all module interfaces there
        std::string text;
    };
    std::vector<Case> cases = {
        {"no video codec", true, false, "", kCodecLibrariesMissingText},
        {"no sound codec", false, true, "", kCodecLibrariesMissingText},
    };
    for (const char* role : kRoles)
        cases.push_back({std::string("no ") + role, true, true, role, kModulesMissingText});
    cases.push_back({"an archive factory that makes no archive", true, true, "arch-object", kModulesMissingText});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_libs);
        fs::create_directories(m_libs);
        fs::remove(m_log);
        m_fakes.messageBox.calls.clear();
        if (c.sound)
            AddFake("sound");
        if (c.video)
            AddFake("video");
        for (const char* role : kRoles)
            if (c.missingRole != role && !(c.missingRole == "arch-object" && std::string(role) == "arch"))
                AddFake(role);
        if (c.missingRole == "arch-object")
            AddFake("archnoobject");

        CZemora_CApp app;
        Configure(app);
        EXPECT_EQ(app.Run({"-address", "x"}), CZemora_CApp::kExitFailedStart);
        ASSERT_EQ(m_fakes.messageBox.calls.size(), 1u);
        EXPECT_EQ(m_fakes.messageBox.calls[0].text, c.text);
        EXPECT_EQ(m_fakes.messageBox.calls[0].type, MB_OK);
        EXPECT_EQ(app.GetHolder(), nullptr);
        EXPECT_FALSE(app.GetModuleManager().IsLoaded());
        EXPECT_EQ(app.GetCodecs().GetSoundSet().GetCount(), 0);
        EXPECT_EQ(app.GetCodecs().GetVideoSet().GetCount(), 0);
        EXPECT_FALSE(CZemora_CApp::IsTimerResolutionRaised());
        // The module set goes first, then the sound codecs, then the video
        // codecs.
        const std::vector<std::string> log = LogLines();
        std::vector<std::string> expected;
        for (const char* role : kRoles) {
            const bool loaded =
                c.missingRole != role && !(c.missingRole == "arch-object" && std::string(role) == "arch");
            if (loaded)
                expected.push_back(role);
        }
        if (c.missingRole == "arch-object")
            expected.insert(expected.begin(), "archnoobject");
        if (c.sound)
            expected.push_back("sound");
        if (c.video)
            expected.push_back("video");
        // Within the module set the libraries go in their own order; only
        // the order of the sets matters here.
        ASSERT_EQ(log.size(), expected.size());
        const size_t modules = expected.size() - (c.sound ? 1 : 0) - (c.video ? 1 : 0);
        std::vector<std::string> firstPart(log.begin(), log.begin() + static_cast<long>(modules));
        std::vector<std::string> expectedFirst(expected.begin(), expected.begin() + static_cast<long>(modules));
        std::sort(firstPart.begin(), firstPart.end());
        std::sort(expectedFirst.begin(), expectedFirst.end());
        EXPECT_EQ(firstPart, expectedFirst);
        EXPECT_TRUE(std::equal(log.begin() + static_cast<long>(modules), log.end(),
                               expected.begin() + static_cast<long>(modules)));
    }
}

// A whole run on the fake libraries: the splash only without -address, the
// main dialog as the main loop, then everything goes in reverse order.
TEST_F(ZemoraAppTest, AWholeRunEndsWithZeroAndLetsEverythingGo)
{
    AddFakeCodecs();
    AddFakeModules();
    struct Case {
        std::vector<std::string> args;
        bool splash;
    };
    for (const Case& c : {Case{{}, true}, Case{{"-address", "10.0.0.1"}, false}}) {
        SCOPED_TRACE(c.splash);
        fs::remove(m_log);
        CZemora_CApp app;
        Configure(app);
        // Without "auto_connect" the start opens the connect dialog; with no
        // group defined that is the connection list, cancelled here. The
        // main dialog is ended once its own loop runs.
        int connectDialogs = 0;
        bool dialogRan = false;
        CZemora_CDlg* main = nullptr;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* top = QApplication::activeModalWidget();
            if (dynamic_cast<CMultiConnection1Dlg*>(top) || dynamic_cast<CMultiConnection2Dlg*>(top)) {
                ++connectDialogs;
                static_cast<QDialog*>(top)->reject();
            } else if (main && top == main) {
                dialogRan = main->isVisible();
                EXPECT_TRUE(CZemora_CApp::IsTimerResolutionRaised());
                std::exchange(main, nullptr)->Exit();
            }
        });
        driver.start();
        app.SetMainDialogHook([&](CZemora_CDlg& dialog) { main = &dialog; });
        EXPECT_EQ(app.Run(c.args), 0);
        EXPECT_TRUE(dialogRan);
        EXPECT_EQ(connectDialogs, 1);
        EXPECT_EQ(app.WasSplashShown(), c.splash);
        EXPECT_TRUE(m_fakes.messageBox.calls.empty());
        EXPECT_EQ(app.GetHolder(), nullptr);
        EXPECT_FALSE(app.GetModuleManager().IsLoaded());
        EXPECT_FALSE(CZemora_CApp::IsTimerResolutionRaised());
        // The archive was opened and closed by the main dialog, before the
        // modules went; the codec sets go last, sound before video.
        const std::vector<std::string> log = LogLines();
        ASSERT_GE(log.size(), 3u);
        const auto open = std::find(log.begin(), log.end(), "archive open ");
        const auto close = std::find(log.begin(), log.end(), "archive close");
        const auto archModule = std::find(log.begin(), log.end(), "arch");
        EXPECT_TRUE(open < close && close < archModule);
        EXPECT_EQ(log[log.size() - 2], "sound");
        EXPECT_EQ(log.back(), "video");
    }
}

// A user hive that cannot be read (here cut to garbage) was once taken for a
// first run on an empty hive that refused every save, without a word. The
// registry keeps it aside and starts a fresh one; the program says so once,
// in a message box and the log, and what the session sets up is saved.
TEST_F(ZemoraAppTest, ADamagedUserHiveIsReportedOnceAndTheSessionSavesAgain)
{
    AddFakeCodecs();
    AddFakeModules();
    RegCloseAllHives();
    const std::string db = m_registry.Path() + "/current_user.db";
    std::ofstream(db, std::ios::binary) << std::string(5000, '\xA5');
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_fakes.messageBox.calls.clear();
        CZemora_CApp app;
        Configure(app);
        CZemora_CDlg* main = nullptr;
        QTimer driver;
        DriveThrough(driver, main);
        app.SetMainDialogHook([&](CZemora_CDlg& dialog) { main = &dialog; });
        EXPECT_EQ(app.Run({"-address", "10.0.0.1"}), 0);
        if (run == 0) {
            ASSERT_EQ(m_fakes.messageBox.calls.size(), 1u);
            const std::string& text = m_fakes.messageBox.calls[0].text;
            EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
            const size_t at = text.find(db + ".damaged-");
            ASSERT_NE(at, std::string::npos) << text;
            std::string kept = text.substr(at);
            kept.pop_back(); // the full stop
            std::ifstream in(kept, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(5000, '\xA5'));
        } else {
            EXPECT_TRUE(m_fakes.messageBox.calls.empty()) << "told once";
        }
        // The session's settings reached the fresh hive.
        HKEY h = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &h), ERROR_SUCCESS);
        RegCloseKey(h);
    }
}

// The splash's wait is used: it is on the screen, its picture drawn, before
// the tree is built, and the tree is up while it still shows; the main
// dialog comes after it as before. With -address there is no splash and the
// tree is built before the main dialog.
TEST_F(ZemoraAppTest, TheTreeIsBuiltWhileTheSplashShows)
{
    AddFakeCodecs();
    AddFakeModules();
    // Watches the splash's paints and shows from the application's events.
    class CSplashWatch final : public QObject {
    public:
        explicit CSplashWatch(CZemora_CApp& app) : m_app(app) {}
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (dynamic_cast<CMessageDlg*>(object) && event->type() == QEvent::Paint) {
                ++paints;
                (m_app.GetHolder() ? paintedWithTree : paintedWithoutTree) = true;
            }
            return false;
        }
        int paints = 0;
        bool paintedWithoutTree = false;
        bool paintedWithTree = false;

    private:
        CZemora_CApp& m_app;
    };
    struct Case {
        std::vector<std::string> args;
        bool splash;
    };
    for (const Case& c : {Case{{}, true}, Case{{"-address", "10.0.0.1"}, false}}) {
        SCOPED_TRACE(c.splash);
        CZemora_CApp app;
        Configure(app);
        app.SetSplashDuration(300);
        CSplashWatch watch(app);
        qApp->installEventFilter(&watch);
        bool treeBeforeMainDialog = false, splashGoneBeforeMainDialog = false;
        CZemora_CDlg* main = nullptr;
        QTimer driver;
        DriveThrough(driver, main);
        app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
            main = &dialog;
            treeBeforeMainDialog = app.GetHolder() != nullptr;
            splashGoneBeforeMainDialog = true;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (dynamic_cast<CMessageDlg*>(widget) && widget->isVisible())
                    splashGoneBeforeMainDialog = false;
        });
        EXPECT_EQ(app.Run(c.args), 0);
        qApp->removeEventFilter(&watch);
        EXPECT_EQ(app.WasSplashShown(), c.splash);
        EXPECT_EQ(watch.paintedWithoutTree, c.splash);
        EXPECT_TRUE(treeBeforeMainDialog);
        EXPECT_TRUE(splashGoneBeforeMainDialog);
        EXPECT_EQ(app.GetHolder(), nullptr);
        EXPECT_FALSE(app.GetModuleManager().IsLoaded());
    }
}

// A request to end (SIGTERM) while a window of the start is up ends the
// start there and lets everything go: during the splash no main dialog is
// made; during the connect dialog of the main dialog's initialisation the
// dialog is ended and the main window never runs its loop; a modal dialog
// over the running main window does not keep the program alive either.
TEST_F(ZemoraAppTest, AnEndRequestedDuringTheStartWindowsEndsTheProgram)
{
    AddFakeCodecs();
    AddFakeModules();
    enum class At { Splash, ConnectDialog, DialogOverMainWindow };
    struct Case {
        const char* name;
        At at;
        bool mainDialogMade;
        bool mainLoopRan;
    };
    const Case cases[] = {
        {"splash", At::Splash, false, false},
        {"connect dialog", At::ConnectDialog, true, false},
        {"dialog over the main window", At::DialogOverMainWindow, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZemora_CApp app;
        Configure(app);
        // Without the request the splash would wait for ten minutes.
        if (c.at == At::Splash)
            app.SetSplashDuration(600000);
        CZemora_CDlg* main = nullptr;
        bool made = false, loopRan = false, requested = false, overOpened = false;
        auto request = [&] {
            if (!std::exchange(requested, true))
                app.RequestClose();
        };
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* top = QApplication::activeModalWidget();
            if (main && main->isVisible())
                loopRan = true;
            switch (c.at) {
            case At::Splash:
                if (app.WasSplashShown())
                    request();
                break;
            case At::ConnectDialog:
                if (dynamic_cast<CMultiConnection1Dlg*>(top) || dynamic_cast<CMultiConnection2Dlg*>(top))
                    request();
                break;
            case At::DialogOverMainWindow:
                if (dynamic_cast<CMultiConnection1Dlg*>(top) || dynamic_cast<CMultiConnection2Dlg*>(top)) {
                    static_cast<QDialog*>(top)->reject();
                } else if (main && top == main && !overOpened) {
                    overOpened = true;
                    QTimer::singleShot(0, main, [main] {
                        QDialog over(main);
                        over.setObjectName("over");
                        over.exec();
                    });
                } else if (top && top->objectName() == "over") {
                    request();
                }
                break;
            }
        });
        driver.start();
        app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
            main = &dialog;
            made = true;
        });
        EXPECT_EQ(app.Run({}), 0);
        EXPECT_TRUE(requested);
        EXPECT_EQ(made, c.mainDialogMade);
        EXPECT_EQ(loopRan, c.mainLoopRan);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(m_fakes.messageBox.calls.empty());
        EXPECT_EQ(app.GetHolder(), nullptr);
        EXPECT_FALSE(app.GetModuleManager().IsLoaded());
        EXPECT_FALSE(CZemora_CApp::IsTimerResolutionRaised());
    }
}

// The regional settings with the real GUI module, whose wizard answers from
// its script.
class ZemoraAppRegionalTest : public ZemoraAppTest {
protected:
    void SetUp() override
    {
        ZemoraAppTest::SetUp();
        AddFakeCodecs();
        AddFake("arch");
        Add(std::string(kLibsDir) + "/zemx_module_gui.so");
    }
    // Runs the start-up up to the regional settings; the module's calls.
    std::string StartRegional(CZemora_CApp& app, const std::vector<std::string>& args, const char* answer)
    {
        Configure(app);
        EXPECT_TRUE(app.ProcessCommandLine(args));
        EXPECT_TRUE(app.InitSystem());
        auto* script = static_cast<IGuiModuleScript*>(
            app.GetModuleManager().GetDllManager().FindInterface(&IID_IGuiModuleScript));
        if (!script)
            return "no script";
        script->Reset();
        if (answer)
            script->QueueAnswer("wizard", answer);
        SelectSettingsRoot(1);
        app.InitRegionalSettings();
        std::string log(static_cast<size_t>(script->GetCallLog(nullptr, 0)), '\0');
        script->GetCallLog(log.data(), static_cast<LONG>(log.size()));
        log.pop_back();
        return log;
    }
};

TEST_F(ZemoraAppRegionalTest, TheWizardRunsWhenSomethingIsMissingOrAsked)
{
    struct Case {
        const char* name;
        bool storeLanguage;
        bool storeFormat;
        std::vector<std::string> args;
        bool wizard;
    };
    const Case cases[] = {
        {"nothing stored", false, false, {}, true},
        {"language and format stored", true, true, {}, false},
        {"no format stored", true, false, {}, true},
        {"-wizard", true, true, {"-wizard"}, true},
        {"-lang with an unknown code", true, true, {"-lang", "xx"}, true},
        {"-lang with a known code", true, true, {"-lang", "de"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegCloseAllHives();
        fs::remove_all(m_registry.Path());
        fs::create_directories(m_registry.Path());
        if (c.storeLanguage)
            SaveRegionalLanguage(3);
        if (c.storeFormat)
            SaveDisplayFormat("4x3");
        CZemora_CApp app;
        const std::string log = StartRegional(app, c.args, "language=1;time=1;date=2;format=16x9");
        EXPECT_EQ(log.find("wizard ") != std::string::npos, c.wizard) << log;
        if (c.wizard) {
            EXPECT_NE(log.find(";product=zemc"), std::string::npos) << log;
            // What the wizard answered is in force and stored under both hives.
            EXPECT_EQ(GetLanguageIndex(), 1);
            for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
                CRegStorage common(hive, std::string(), kCommonSettingsKey);
                DWORD value = 99;
                EXPECT_TRUE(common.ReadDword("language", &value));
                EXPECT_EQ(value, 1u);
                std::string format;
                EXPECT_TRUE(common.ReadString("zure_display", format));
                EXPECT_EQ(format, "16x9");
            }
        }
        // The module is told language, date and time, in that order.
        const size_t language = log.find("language ");
        const size_t date = log.find("\ndate ");
        const size_t time = log.find("\ntime ");
        EXPECT_TRUE(language != std::string::npos && language < date && date < time) << log;
        app.Shutdown();
    }
}

// Ended while the settings wizard is open: the wizard goes, nothing it
// showed is stored, no tree is built and no window follows.
TEST_F(ZemoraAppRegionalTest, AnEndRequestedDuringTheWizardStoresNothingAndBuildsNothing)
{
    CZemora_CApp app;
    Configure(app);
    bool wizardSeen = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (top && top->windowTitle() == "Regional settings" && !std::exchange(wizardSeen, true))
            app.RequestClose();
    });
    driver.start();
    bool mainDialog = false;
    app.SetMainDialogHook([&](CZemora_CDlg&) { mainDialog = true; });
    EXPECT_EQ(app.Run({}), 0);
    EXPECT_TRUE(wizardSeen);
    EXPECT_FALSE(mainDialog);
    EXPECT_FALSE(app.WasSplashShown());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(app.GetHolder(), nullptr);
    int language = -7;
    LoadRegionalLanguage(language);
    EXPECT_EQ(language, -7) << "nothing of the wizard is stored";
    EXPECT_FALSE(IsDisplayFormatSet());
}

TEST_F(ZemoraAppRegionalTest, OptionsOverrideTheStoredValues)
{
    SaveRegionalLanguage(3);
    SaveRegionalDate(0);
    SaveRegionalTime(0);
    SaveDisplayFormat("4x3");
    CZemora_CApp app;
    const std::string log = StartRegional(app, {"-lang", "de", "-date", "2", "-time", "1"}, nullptr);
    EXPECT_NE(log.find("language 1\ndate 2\ntime 1"), std::string::npos) << log;
    EXPECT_EQ(GetLanguageIndex(), FindLanguageIndex("de"));
    app.Shutdown();
}

TEST_F(ZemoraAppRegionalTest, RegKeyMovesTheClientSettings)
{
    SaveRegionalLanguage(0);
    SaveDisplayFormat("4x3");
    CZemora_CApp app;
    Configure(app);
    ASSERT_TRUE(app.ProcessCommandLine({"-reg_key", "2.0", "-address", "x"}));
    ASSERT_TRUE(app.InitSystem());
    ASSERT_TRUE(app.InitCore());
    EXPECT_EQ(GetClientSettingsKey(), "Software\\KESTRO\\Zemora-C\\2.0");
    HKEY hive{};
    std::string path;
    GetSettingsRoot(hive, path);
    EXPECT_EQ(path, "Software\\KESTRO\\Zemora-C\\2.0");
    app.Shutdown();
    SetClientSettingsKey(kClientSettingsKey);
}

TEST_F(ZemoraAppTest, JoystickResolutionBelowOneCountsAsOne)
{
    struct Case {
        const char* ini;
        int resolution;
        int fix;
    };
    const Case cases[] = {
        {"", 10, 1},
        {"[ZURE]\njoystick_resolution=0\nauto_camera_fix=0\n", 1, 0},
        {"[ZURE]\njoystick_resolution=-4\n", 1, 1},
        {"[ZURE]\njoystick_resolution=3\n", 3, 1},
    };
    for (const Case& c : cases) {
        WriteZureIni(c.ini);
        const ProgramGlobals& globals = InitProgramGlobals();
        EXPECT_EQ(globals.joystickResolution, c.resolution) << c.ini;
        EXPECT_EQ(globals.autoCameraFix, c.fix) << c.ini;
        EXPECT_NE(globals.displayProgramMessage, 0u);
    }
}

TEST(FrameMemoryLimit, AQuarterOfTheMemoryInKiBAtMost512MiB)
{
    const ULONGLONG GiB = 1ull << 30;
    EXPECT_EQ(ComputeFrameMemoryLimitKiB(1 * GiB), 262144);
    EXPECT_EQ(ComputeFrameMemoryLimitKiB(2 * GiB), 524288);
    EXPECT_EQ(ComputeFrameMemoryLimitKiB(4 * GiB), 524288);
}

} // namespace
