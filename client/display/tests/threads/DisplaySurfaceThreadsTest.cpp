// The display surface used as the program uses it: video threads draw
// their cameras' cells while the GUI thread changes layouts, selection,
// view settings and paints. Runs under ThreadSanitizer.

#include "client/display/tests/DisplaySurfaceFixture.h"

#include "framework/Storage.h"

#include <QPainter>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST_F(SurfaceFixture, VideoThreadsDrawWhileTheGuiThreadChangesLayouts)
{
    // Camera 0 is a fisheye camera: its cells are dewarped on the video threads.
    m_settings[0].fisheye = TRUE;
    std::atomic<bool> stop{false};
    std::atomic<int> draws{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            while (!stop.load()) {
                for (int view = 0; view < kViewCount; ++view)
                    m_surface.SetCameraIndicator(t, view, draws.load() % 2);
                ++draws;
            }
        });
    QImage screen(640, 480, QImage::Format_RGB32);
    CCellViewParams zoomed;
    const RECT half{0, 0, 5000, 5000};
    zoomed.SetZoomRect(&half);
    zoomed.m_brightness = 10;
    for (int round = 0; round < 40; ++round) {
        m_surface.SelectLayout(round % 2 ? 3 : 4);
        if (round % 5 == 0)
            m_surface.ToggleMaximize();
        m_surface.SetSelectedCell(round % 4, 0);
        m_surface.SetHighlightedCell(round % 3 ? (round + 1) % 4 : -1, 0);
        m_surface.SetViewParams(round % 4, 0, round % 2 ? &zoomed : nullptr);
        m_surface.SetZoomRect(round % 4, 0, &half);
        if (round % 10 == 0)
            m_surface.AttachWindow(RECT{0, 0, 640 - round, 480 - round});
        if (round % 10 == 5) {
            m_surface.SelectLayout(CDisplaySurface::kFirstPatternLayout + 11); // a wide cell: panorama
            CStorageBuf store(CStorage::kModeWrite);
            m_surface.ExchangeLayouts(store, "threads");
        }
        BITMAPINFOHEADER header{};
        std::vector<BYTE> pixels;
        std::string caption;
        INT64 time = 0;
        m_surface.GetCellPicture(round % 4, 0, header, pixels, caption, time);
        m_surface.SetSaverActive(round % 7 == 3);
        QPainter painter(&screen);
        m_surface.Paint(painter, m_surface.TakeDirtyRect());
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_GE(m_repaints.load(), 1);
    EXPECT_GT(draws.load(), 0);
}

} // namespace
