// ZEM-C on two monitors: on a virtual X display split into two monitors
// side by side, the program connects the demo group of a simulated server,
// and the video window of the second monitor (turned on with MONITOR1 in
// zure.ini) shows a layout of its own there, with video. With
// ZEM_SCREENSHOT_DIR set, the whole display is saved there
// (zemc-two-monitors.png).
//
// Qt's X11 platform makes one screen of a virtual display (it reads no
// Xinerama screens), so the monitor service is told the two halves. The
// outer test starts this program again under xvfb-run; it skips where
// xvfb-run is not installed.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcGui.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/windows/VideoWindow.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/ZemoraApp.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/UiServices.h"

#include "tools/demoseed/DemoSettings.h"
#include "tools/simulator/SimServer.h"
#include "BuildPaths.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnderXvfb = "ZEM_TWO_SCREENS_UNDER_XVFB";

// The display's two halves, the first one primary.
class CSplitMonitors final : public IMonitorService {
public:
    std::vector<MonitorInfo> Monitors() override
    {
        return {MonitorInfo{{0, 0, 1280, 800}, {0, 0, 1280, 800}, true, "LEFT"},
                MonitorInfo{{1280, 0, 2304, 800}, {1280, 0, 2304, 800}, false, "RIGHT"}};
    }
};

class TwoMonitorRunTest : public SettingsTest {
protected:
    void SetUp() override
    {
        if (!std::getenv(kUnderXvfb))
            GTEST_SKIP() << "runs on the virtual display that OnAVirtualXDisplayWithTwoScreens starts";
        SettingsTest::SetUp();
        // The program's folder as built, with a zure.ini of its own that
        // turns the second monitor's window on.
        for (const auto& entry : fs::directory_iterator(kBinFolder))
            if (entry.path().filename() != "zure.ini")
                fs::create_symlink(entry.path(), fs::path(m_program.Path()) / entry.path().filename());
        std::ofstream(fs::path(m_program.Path()) / "zure.ini") << "[ZEMC]\nMONITOR1=1\n";
        SetProgramFolderOverride(m_program.Path());
        cfg.SetCameraCount(8);
        // Signal everywhere but on camera C07; motion on C03, recording on C05.
        for (int c = 0; c < 8; ++c)
            cfg.cameras[c].signal = c != 6;
        cfg.cameras[2].motion = true;
        cfg.cameras[4].indicator = true;
        cfg.SetAudioCount(2);
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        SeedDemoSettings("127.0.0.1", std::to_string(server->VideoPort()));
    }
    void TearDown() override
    {
        if (!std::getenv(kUnderXvfb))
            return;
        server->Stop();
        SettingsTest::TearDown();
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    CSplitMonitors m_monitors;
};

TEST_F(TwoMonitorRunTest, TheSecondMonitorsWindowShowsItsOwnLayout)
{
    UiServices split;
    split.monitors = &m_monitors;
    CScopedUiServices services(split);
    CQtMessagePump pump;
    CZemora_CApp app;
    app.SetSplashDuration(50);
    std::string failure = "no video window with pictures within 90 s";
    bool shown = false;
    app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
        dialog.SetAskFunction([](UINT, UINT) { return IDYES; });
        auto* timer = new QTimer(&dialog);
        auto* deadline = new QTimer(&dialog);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, &dialog, [&dialog, timer] {
            timer->stop();
            dialog.Exit();
        });
        QObject::connect(timer, &QTimer::timeout, &dialog, [&, timer] {
            CAppcGui* gui = app.GetHolder()->GetAppc()->GetGui();
            auto* window = dynamic_cast<CVideoWindow*>(gui->GetMonitorWindow(1));
            if (!window || gui->GetMonitorCount() != 2)
                return;
            if (!QRect(1280, 0, 1024, 800).contains(window->geometry().center())) {
                failure = "the video window is not on the second screen";
                return;
            }
            // A layout of its own: four cells, while the main window shows
            // the server's cameras.
            if (window->GetSurface()->GetCurrentLayoutIndex() != 3)
                window->OnCommand(51103);
            if (window->GetSurface()->GetMeasuredFrameRate(0) <= 0)
                return;
            timer->stop();
            QTimer::singleShot(1500, &dialog, [&] {
                if (const char* dir = std::getenv("ZEM_SCREENSHOT_DIR")) {
                    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
                    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/zemc-two-monitors.png"));
                }
                shown = true;
                dialog.Exit();
            });
        });
        timer->start(100);
        deadline->start(90000);
    });
    EXPECT_EQ(app.Run({}), 0);
    EXPECT_TRUE(shown) << failure;
}

TEST(TwoMonitorRun, OnAVirtualXDisplayWithTwoScreens)
{
    if (std::getenv(kUnderXvfb))
        GTEST_SKIP() << "already on the virtual display";
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "needs xvfb-run";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kUnderXvfb, "1");
    p.setProcessEnvironment(env);
    p.start(xvfb, {"-a", "-s", "-screen 0 2304x800x24",
                   QCoreApplication::applicationFilePath(), "--gtest_filter=TwoMonitorRunTest.*"});
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(p.waitForFinished(240000)) << "did not finish";
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out << p.readAllStandardError().toStdString();
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
