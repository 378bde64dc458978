#pragma once
// ZEM-C run whole in the test: from the program's own folder, against the
// simulator over loopback; and one test run again on a virtual X display.

#include "framework/ZureIni.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/demoseed/DemoSettings.h"
#include "tools/simulator/SimCommands.h"
#include "tools/simulator/Simulator.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// The program's settings on a fresh root, its folder the one beside the test
// program (libraries, pattern files), and a simulator whose first server the
// demo settings point at. A test's SetUp calls StartSimulator after this
// fixture's SetUp.
class ZemcLiveTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SetProgramFolderOverride(kBinFolder);
    }
    void StartSimulator(const zem::sim::ServerConfig& server)
    {
        zem::sim::SimConfig cfg;
        cfg.servers.push_back(server);
        sim = std::make_unique<zem::sim::Simulator>(cfg);
        ASSERT_TRUE(sim->Start());
        SeedDemoSettings("127.0.0.1", std::to_string(sim->Server(0).VideoPort()));
    }
    void TearDown() override
    {
        sim->Stop();
        SettingsTest::TearDown();
    }
    std::string Command(const std::string& line) { return zem::sim::RunCommand(*sim, line); }

    std::unique_ptr<zem::sim::Simulator> sim;
};

// A ZemcLiveTest whose cases run only in the copy of the test program that
// RunTestUnderXvfb started with the marker set; elsewhere they skip.
class ZemcLiveTestUnderXvfb : public ZemcLiveTest {
protected:
    explicit ZemcLiveTestUnderXvfb(const char* marker) : m_marker(marker) {}
    void SetUp() override
    {
        if (!std::getenv(m_marker))
            GTEST_SKIP() << "runs on a virtual X display only (" << m_marker << ")";
        ZemcLiveTest::SetUp();
        m_setUp = true;
    }
    void TearDown() override
    {
        if (m_setUp)
            ZemcLiveTest::TearDown();
    }

private:
    const char* m_marker;
    bool m_setUp = false;
};

// Runs one test of this test program again on a virtual X display: the
// program starts itself under xvfb-run with Qt's xcb platform, so that the
// windows are real X windows (screenshots, input from X tools). The marker
// variable is set in the child, whose own copy of the calling test skips.

// marker: the variable the child sees; test: the gtest filter of the one test
// to run there; finishMs: how long the child may take; tool: a further
// program the test needs on the path (empty: none).
inline void RunTestUnderXvfb(const char* marker, const char* test, int finishMs = 240000, const char* tool = "")
{
    if (std::getenv(marker))
        GTEST_SKIP() << "already under xvfb-run";
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (*tool) {
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << "xvfb-run or " << tool << " is not installed";
    } else if (xvfb.isEmpty()) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(marker, "1");
    p.setProcessEnvironment(env);
    p.start(xvfb, {"-a", "-s", "-screen 0 1600x1000x24", QCoreApplication::applicationFilePath(),
                   QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)});
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(p.waitForFinished(finishMs)) << "did not finish";
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out << p.readAllStandardError().toStdString();
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}
