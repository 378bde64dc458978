// The ZEM-C program file itself, started on a virtual X display against the
// simulator: "-display" is the program's display mode and must not reach
// Qt's X11 platform, which would take it for the X display to open and end
// the start; the start-up trace reports the main window and the first
// picture; SIGTERM ends the program with status 0.

#include "client/ui/app/tests/ZemcRunHelpers.h"
#include "tools/simulator/SimServer.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kMarker = "ZEM_ZEMC_PROGRAM_UNDER_XVFB";

class ZemcProgramRun : public ZemcLiveTestUnderXvfb {
protected:
    ZemcProgramRun() : ZemcLiveTestUnderXvfb(kMarker) {}
};

TEST_F(ZemcProgramRun, DisplayModeOptionStartsOnX11AndTheTraceReportsTheFirstPicture)
{
    zem::sim::ServerConfig cfg;
    cfg.SetCameraCount(4);
    StartSimulator(cfg);

    QProcess zemc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("ZEM_STARTUP_TRACE", "1");
    zemc.setProcessEnvironment(env);
    zemc.start(QString(kBinFolder) + "/ZEM-C", {"-address", "x", "-display", "5"});
    ASSERT_TRUE(zemc.waitForStarted(30000));
    std::string err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (err.find("first picture") == std::string::npos && zemc.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        zemc.waitForReadyRead(200);
        err += zemc.readAllStandardError().toStdString();
        err += zemc.readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(err.find("could not connect to display"), std::string::npos) << err;
    EXPECT_NE(err.find("ZEM-C start-up: "), std::string::npos) << err;
    EXPECT_NE(err.find(" main window shown"), std::string::npos) << err;
    EXPECT_NE(err.find(" first picture"), std::string::npos) << err;
    // The server's first frame is marked as it arrives, before its picture.
    EXPECT_LT(err.find(" first frame received"), err.find(" first picture")) << err;
    zemc.terminate();
    ASSERT_TRUE(zemc.waitForFinished(30000));
    EXPECT_EQ(zemc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zemc.exitCode(), 0) << err << zemc.readAllStandardError().toStdString();
}

TEST(ZemcProgramRunOnAVirtualXDisplay, Run)
{
    RunTestUnderXvfb(kMarker, "ZemcProgramRun.DisplayModeOptionStartsOnX11AndTheTraceReportsTheFirstPicture");
}

} // namespace
