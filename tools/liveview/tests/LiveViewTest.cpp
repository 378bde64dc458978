// zem_liveview end to end: the program connects to a simulated recording
// server with 16 cameras (JPEG and H.264), shows them in a real window and
// saves a screenshot once every cell has a picture. In the screenshot every
// cell must show its own camera's test pattern: the simulator tints each
// camera's pictures differently, and the cell's colour must be nearest to
// that camera's tint, as the display's own scaler renders the pattern.
//
// Runs on Qt's offscreen platform and, when xvfb-run is installed, once more
// on a virtual X display, where the screenshot is read back from the X server.

#include "client/media/ImageScaler.h"
#include "tools/simulator/SimServer.h"
#include "tools/simulator/TestPattern.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr int kCameras = 16;

struct Rgb {
    double r = 0, g = 0, b = 0;
    double MaxDiff(const Rgb& o) const
    {
        return std::max({std::fabs(r - o.r), std::fabs(g - o.g), std::fabs(b - o.b)});
    }
};

// The part of a cell that is compared: the lower right, away from the
// caption and the pattern's texts (top left) and the cell's frame. At frame
// 0 the pattern's moving bar stands at the left edge, outside it.
QRect Probe(const QRect& cell)
{
    return QRect(cell.left() + cell.width() * 50 / 100, cell.top() + cell.height() * 50 / 100, cell.width() * 42 / 100,
                 cell.height() * 42 / 100);
}

Rgb Mean(const QImage& image, const QRect& area)
{
    Rgb sum;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            sum.r += qRed(c);
            sum.g += qGreen(c);
            sum.b += qBlue(c);
            ++n;
        }
    if (n > 0) {
        sum.r /= n;
        sum.g /= n;
        sum.b /= n;
    }
    return sum;
}

// What camera k's pattern looks like in a cell of that size, in the probe.
Rgb Expected(int camera, const zem::sim::CameraConfig& cfg, QSize cell)
{
    zem::sim::YuvPicture pic;
    pic.Resize(cfg.width, cfg.height);
    zem::sim::DrawTestPattern(pic, camera, 0);
    const BYTE* planes[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int strides[3] = {pic.width, pic.width / 2, pic.width / 2};
    QImage bgr(cell, QImage::Format_BGR888);
    CImageScaler scaler;
    scaler.ScaleToBgr(pic.width, pic.height, planes, strides, cell.width(), cell.height(), bgr.bits(),
                      static_cast<int>(bgr.bytesPerLine()), FALSE);
    return Mean(bgr, Probe(QRect(QPoint(0, 0), cell)));
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class LiveViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.SetCameraCount(kCameras);
        cfg.users["operator"] = "secret";
        cfg.login = zem::sim::LoginMode::Challenge;
        // Every fourth camera sends H.264; the others JPEG.
        for (int c = 1; c < kCameras; c += 4)
            cfg.cameras[c].codec = zem::sim::kCodecH264;
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { server->Stop(); }

    // The program's arguments for a screenshot of all 16 cameras.
    QStringList ScreenshotArgs(const QString& shot) const
    {
        return {"--port", QString::number(server->VideoPort()), "--cameras", QString::number(kCameras), "--size",
                "960x720", "--screenshot", shot, "--timeout", "60"};
    }

    // Runs the program on the platform, through the wrapper when one is given.
    RunResult Run(const QStringList& programArgs, const QString& platform, const QStringList& wrapper = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEM_LIVEVIEW_PASSWORD", "secret");
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("ZEM_REGISTRY_DIR", dir.filePath("registry"));
        p.setProcessEnvironment(env);
        QStringList args = wrapper;
        args << kLiveViewProgram << programArgs;
        const QString program = args.takeFirst();
        p.start(program, args);
        RunResult r;
        if (!p.waitForStarted(30000) || !p.waitForFinished(150000)) {
            p.kill();
            p.waitForFinished(10000);
            r.err = "did not finish";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

    // Every cell the program reports shows its own camera's pattern.
    void CheckScreenshot(const RunResult& run, const QString& shot)
    {
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        QImage image(shot);
        ASSERT_FALSE(image.isNull()) << run.out;
        EXPECT_EQ(image.size(), QSize(960, 720));

        std::map<int, QRect> cells;
        std::istringstream lines(run.out);
        std::string word;
        while (lines >> word) {
            if (word != "cell")
                continue;
            int camera = 0, l = 0, t = 0, r = 0, b = 0;
            lines >> camera >> l >> t >> r >> b;
            cells[camera] = QRect(l, t, r - l, b - t);
        }
        ASSERT_EQ(cells.size(), static_cast<size_t>(kCameras)) << run.out;
        for (const auto& [camera, cell] : cells) {
            ASSERT_TRUE(image.rect().contains(cell)) << "camera " << camera;
            const Rgb shown = Mean(image, Probe(cell));
            int nearest = -1;
            double best = 1e9;
            for (int k = 0; k < kCameras; ++k) {
                const double d = shown.MaxDiff(Expected(k, cfg.cameras[k], cell.size()));
                if (d < best) {
                    best = d;
                    nearest = k;
                }
            }
            EXPECT_EQ(nearest, camera) << "the cell of camera " << camera << " looks like camera " << nearest;
            EXPECT_LT(shown.MaxDiff(Expected(camera, cfg.cameras[camera], cell.size())), 20.0)
                << "camera " << camera << " shows " << shown.r << "," << shown.g << "," << shown.b;
        }
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    QTemporaryDir dir;
};

TEST_F(LiveViewTest, EveryCellShowsItsCameraOffscreen)
{
    const QString shot = dir.filePath("offscreen.png");
    const RunResult run = Run(ScreenshotArgs(shot), "offscreen");
    CheckScreenshot(run, shot);
}

TEST_F(LiveViewTest, EveryCellShowsItsCameraOnAVirtualXDisplay)
{
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    const QString shot = dir.filePath("xvfb.png");
    const RunResult run = Run(ScreenshotArgs(shot), "xcb", {xvfb, "-a", "-s", "-screen 0 1280x1024x24"});
    CheckScreenshot(run, shot);
    EXPECT_NE(run.out.find("from the display"), std::string::npos) << "read back from the X server: " << run.out;
}

TEST_F(LiveViewTest, RefusedLoginEndsWithTheMissingCamerasNamedAndNoScreenshot)
{
    cfg.users["operator"] = "other";
    server->Stop();
    server = std::make_unique<zem::sim::SimServer>(cfg);
    ASSERT_TRUE(server->Start());
    const QString shot = dir.filePath("never.png");
    const RunResult run = Run({"--port", QString::number(server->VideoPort()), "--cameras", "2", "--screenshot", shot,
                               "--timeout", "3"},
                              "offscreen");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cameras: 0 1 "), std::string::npos) << run.err;
    EXPECT_FALSE(QFileInfo::exists(shot));
}

TEST_F(LiveViewTest, HelpNamesEveryDefaultAndThePasswordVariable)
{
    const RunResult run = Run({"--help"}, "offscreen");
    EXPECT_EQ(run.exitCode, 0);
    // The help wraps its columns: compare with the blanks folded.
    const std::string help = QString::fromStdString(run.out).simplified().toStdString();
    for (const char* expected : {"--host <host> Server host. Default: 127.0.0.1.", "Default: 9000.",
                                 "Default: operator.", "Default: 16.", "Default: 1280x960.", "Default: 60.",
                                 "ZEM_LIVEVIEW_PASSWORD"})
        EXPECT_NE(help.find(expected), std::string::npos) << expected << "\n" << run.out;
}

// A refused connection is told in the system's words, not by its number.
TEST_F(LiveViewTest, RefusedConnectionShowsTheSystemsText)
{
    const QString port = QString::number(server->VideoPort());
    server->Stop();
    // The time-out only ends the run; the refusal comes at the first
    // connect, which a loaded machine may reach late.
    const RunResult run = Run({"--port", port, "--cameras", "1", "--screenshot", dir.filePath("never.png"),
                               "--timeout", "20"},
                              "offscreen");
    EXPECT_EQ(run.exitCode, 1);
    const std::string text = "No connection could be made because the target machine actively refused it. (error 10061)";
    EXPECT_NE(run.out.find("the connection failed: " + text), std::string::npos) << run.out;
}

TEST_F(LiveViewTest, BadArgumentsAreRefused)
{
    for (const QStringList& args : {QStringList{"--cameras", "0"}, QStringList{"--cameras", "33"},
                                    QStringList{"--size", "100x100"}, QStringList{"--size", "wide"},
                                    QStringList{"--timeout", "0"}}) {
        const RunResult run = Run(args, "offscreen");
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString() << ": " << run.err;
    }
}

} // namespace

// With sound and the microphone on, the program still ends on SIGTERM and
// on Ctrl-C (SIGINT), as every program of the project does.
TEST_F(LiveViewTest, SoundAndMicrophoneStillEndOnSigtermAndCtrlC)
{
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEM_LIVEVIEW_PASSWORD", "secret");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("ZEM_REGISTRY_DIR", dir.filePath("registry"));
        p.setProcessEnvironment(env);
        p.start(kLiveViewProgram, {"--port", QString::number(server->VideoPort()), "--cameras", "2", "--sound",
                                   "--microphone", "0"});
        ASSERT_TRUE(p.waitForStarted(30000));
        // Logged in on the control channel: sound and microphone are running.
        auto loggedIn = [&] {
            for (const auto& c : server->Connections())
                if (c.channel == zem::sim::Channel::Control && c.loggedIn)
                    return true;
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(loggedIn, 30000));
        ::kill(static_cast<pid_t>(p.processId()), signal);
        const bool ended = p.waitForFinished(20000);
        if (!ended) {
            p.kill();
            p.waitForFinished(10000);
        }
        EXPECT_TRUE(ended) << "still running after " << name;
        QTest::qWaitFor([&] { return !loggedIn(); }, 10000);
    }
}
