// The OpenGL renderers used as the program uses them: video threads draw
// their cameras' cells into the renderer's staging pictures while the GUI
// thread paints the OpenGL window, resizes it and changes layouts. Runs on a
// real X display (Xvfb with Mesa's software rasteriser) and under
// ThreadSanitizer, whose suppressions leave Mesa's own threads out and
// check ours. Without any OpenGL context the test skips and says why.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/GlCanvas.h"
#include "client/display/GlChoice.h"
#include "client/display/GlDisplayWidget.h"
#include "client/display/tests/DisplaySurfaceFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCameras = 4;

TEST(GlRendererThreads, VideoThreadsDrawWhileTheGuiThreadPaintsResizesAndChangesLayouts)
{
    // Mesa's llvmpipe under the virtual X display: forced, as the OpenGL
    // renderers only run on it when forced.
    glchoice::SetForced(true);
    std::string reason;
    if (!CGlCanvas::Probe(reason))
        GTEST_SKIP() << "no OpenGL context can be made here: " << reason;
    std::vector<std::unique_ptr<CTestPicture>> pictures;
    std::vector<CCameraCaption> captions(kCameras, CCameraCaption("Gate", 3, 3));
    for (int i = 0; i < kCameras; ++i) {
        pictures.push_back(std::make_unique<CTestPicture>(176 + 16 * i, 144, [i](int x, int y) {
            return static_cast<BYTE>(16 + (x * 3 + y + i * 40) % 200);
        }));
        pictures.back()->SetChroma(static_cast<BYTE>(90 + 30 * i), 128);
    }
    // Overlay (one canvas, cells scaled into it), three planes and packed
    // 4:2:2: each stages pictures in its own way.
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE("display mode " + std::to_string(mode));
        CDisplayFactory factory;
        factory.SetMode(mode);
        CDisplaySurface surface("gl-threads", &factory);
        surface.SetConnectionCameraMask(0, 0xF);
        for (int i = 0; i < kCameras; ++i) {
            surface.SetCameraBuffer(i, pictures[static_cast<size_t>(i)].get());
            surface.SetCameraSettings(i, &captions[static_cast<size_t>(i)]);
        }
        surface.SetLayout(3, CDisplayLayout(1, 0));
        CDisplayGLWidget widget(surface);
        widget.resize(640, 480);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        surface.SetShown(true);
        surface.SetEnabled(true);

        std::atomic<bool> stop{false};
        std::atomic<int> draws{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kCameras; ++t)
            threads.emplace_back([&, t] {
                while (!stop.load()) {
                    surface.OnCameraPicture(t);
                    ++draws;
                }
            });
        for (int round = 0; round < 30; ++round) {
            surface.SelectLayout(round % 3 == 2 ? 4 : 3);
            if (round % 6 == 0)
                surface.ToggleMaximize();
            surface.SetSelectedCell(round % kCameras, 0);
            if (round % 5 == 0)
                widget.resize(640 - 8 * round, 480 - 6 * round);
            widget.update();
            QCoreApplication::processEvents();
        }
        // Every thread has drawn before the window goes.
        while (draws.load() < 4 * kCameras)
            QCoreApplication::processEvents();
        stop = true;
        for (std::thread& t : threads)
            t.join();
        QCoreApplication::processEvents();
    }
}

} // namespace
