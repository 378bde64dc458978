// The start-up splash is on the screen as soon as CMessageDlg::Show returns,
// although the GUI thread goes on with a long step and the event loop does
// not run: checked on a virtual X display by a probe program that reads the
// screen back through its own connection to the X server.
#include "BuildPaths.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

TEST(SplashScreen, IsOnTheScreenWhenShowReturnsWhileTheGuiThreadIsHeld)
{
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    probe.setProcessEnvironment(env);
    probe.start(xvfb, {"-a", "-s", "-screen 0 1024x768x24", kSplashProbe});
    ASSERT_TRUE(probe.waitForStarted(30000));
    if (!probe.waitForFinished(120000)) {
        probe.kill();
        probe.waitForFinished(10000);
        FAIL() << "the probe did not finish";
    }
    const std::string out = probe.readAllStandardOutput().toStdString();
    const std::string err = probe.readAllStandardError().toStdString();
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << err;
    ASSERT_NE(probe.exitCode(), 2) << "the probe could not read the screen: " << out << err;
    EXPECT_EQ(probe.exitCode(), 0) << out << err;
    EXPECT_NE(out.find("splash pixels 1600 of 1600"), std::string::npos) << out;
}

} // namespace
