// ZEM-C end to end: the application object with the program's own libraries
// (codecs, GUI module, branding, pattern files), the demo settings and a
// simulated recording server with 16 cameras that takes any login. Untouched,
// the program connects the group "Demo" and every cell of the main window
// shows its own camera's test pattern (the simulator tints each camera's
// pictures differently).
//
// Runs on Qt's offscreen platform and, when xvfb-run is installed, once more
// on a virtual X display (the same test program, started under xvfb-run).
// With ZEM_ZEMC_SCREENSHOT set, the main window is saved there as PNG.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplaySurface.h"
#include "client/media/ImageScaler.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/ZemoraApp.h"
#include "client/ui/app/tests/ZemcRunHelpers.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/UiServices.h"
#include "tools/demoseed/DemoSettings.h"
#include "tools/simulator/SimServer.h"
#include "tools/simulator/TestPattern.h"
#include "BuildPaths.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kCameras = 16;

struct Rgb {
    double r = 0, g = 0, b = 0;
    double MaxDiff(const Rgb& o) const
    {
        return std::max({std::fabs(r - o.r), std::fabs(g - o.g), std::fabs(b - o.b)});
    }
};

// The lower right of a cell, away from the caption, the pattern's texts and
// the cell's frame.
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

bool HasPicture(CAppcCoreVideoCamera* camera)
{
    ICameraBuffer* buffer = camera->GetPictureBuffer();
    buffer->LockRead();
    const BITMAPINFOHEADER* layout = buffer->GetLayout();
    const bool picture = layout && layout->biWidth > 0 && layout->biHeight != 0;
    buffer->Unlock();
    return picture;
}

class ZemcEndToEndTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The program's own folder: libraries, pattern files.
        SetProgramFolderOverride(kBinFolder);
        cfg.SetCameraCount(kCameras);
        for (int c = 1; c < kCameras; c += 4)
            cfg.cameras[c].codec = zem::sim::kCodecH264;
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        SeedDemoSettings("127.0.0.1", std::to_string(server->VideoPort()));
    }
    void TearDown() override
    {
        server->Stop();
        SettingsTest::TearDown();
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
};

TEST_F(ZemcEndToEndTest, TheDemoConnectsUntouchedAndEveryCellShowsItsCamera)
{
    CQtMessagePump pump;
    CZemora_CApp app;
    app.SetSplashDuration(50);
    bool allShown = false;
    QImage shot;
    std::map<int, QRect> cells;
    std::string failure;
    app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
        dialog.SetAskFunction([](UINT, UINT) { return IDYES; });
        auto* timer = new QTimer(&dialog);
        auto* deadline = new QTimer(&dialog);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, &dialog, [&, timer] {
            timer->stop();
            failure = "no picture in every cell within 90 s";
            dialog.Exit();
        });
        QObject::connect(timer, &QTimer::timeout, &dialog, [&, timer] {
            CAppcCore* core = app.GetHolder()->GetAppc()->GetCore();
            for (int i = 0; i < kCameras; ++i)
                if (!HasPicture(core->GetCamera(0, i)))
                    return;
            timer->stop();
            // One more round of pictures, so that every cell has been drawn
            // and painted since.
            QTimer::singleShot(1500, &dialog, [&] {
                dialog.repaint();
                QCoreApplication::processEvents();
                shot = dialog.grab().toImage();
                if (QGuiApplication::platformName() == "xcb" && dialog.windowHandle())
                    if (QScreen* screen = dialog.screen()) {
                        const QImage fromDisplay = screen->grabWindow(dialog.winId()).toImage();
                        if (fromDisplay.size() == shot.size())
                            shot = fromDisplay;
                    }
                // The surface's cells lie in the display widget on the video area.
                const RECT video = dialog.GetAttachedRect();
                const QPoint origin(video.left, video.top);
                for (int i = 0; i < kCameras; ++i) {
                    const RECT r = dialog.GetSurface()->GetCellRect(i, 0);
                    cells[i] = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top).translated(origin);
                }
                allShown = true;
                dialog.Exit();
            });
        });
        timer->start(100);
        deadline->start(90000);
    });
    EXPECT_EQ(app.Run({}), 0);
    ASSERT_TRUE(allShown) << failure;
    if (const char* path = std::getenv("ZEM_ZEMC_SCREENSHOT"))
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path)));
    ASSERT_EQ(cells.size(), static_cast<size_t>(kCameras));
    for (const auto& [camera, cell] : cells) {
        ASSERT_TRUE(shot.rect().contains(cell)) << "camera " << camera;
        const Rgb shown = Mean(shot, Probe(cell));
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
        EXPECT_LT(shown.MaxDiff(Expected(camera, cfg.cameras[camera], cell.size())), 20.0) << "camera " << camera;
    }
}

TEST(ZemcEndToEnd, OnAVirtualXDisplay)
{
    RunTestUnderXvfb("ZEM_ZEMC_UNDER_XVFB",
                     "ZemcEndToEndTest.TheDemoConnectsUntouchedAndEveryCellShowsItsCamera");
}

} // namespace
