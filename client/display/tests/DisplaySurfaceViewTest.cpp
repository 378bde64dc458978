// The display surface's per-view picture settings (digital zoom, image
// adjustment, fisheye dewarping) in the draw path, its frame-rate meter,
// observers, counts, layout availability, cell pictures and storage.

#include "client/display/tests/DisplaySurfaceFixture.h"

#include "framework/StorageReg.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace {

// Both values keep a margin to the limits in IsBright (above 200) and IsDark (below 40), so small
// rounding in the draw path does not turn a check over.
constexpr BYTE kDark = 30;
constexpr BYTE kBright = 220;

// Luma of the four quadrants: top-left dark, top-right bright, bottom-left
// and bottom-right in between.
BYTE Quadrants(int x, int y, int w, int h)
{
    if (y < h / 2)
        return x < w / 2 ? kDark : kBright;
    // The zoom test looks for the 120 with a window of 90 to 150, which none of the other three
    // quadrants would satisfy.
    return x < w / 2 ? 120 : 60;
}

// Bright within a third of the lens circle's radius, dark elsewhere.
BYTE Ring(int x, int y, int w, int h)
{
    // For a 64 x 48 picture the lens circle has a radius of 0.95 * 48 / 2 = 22.8, so the bright
    // disc reaches 7.6 pixels from the centre (32, 24).
    const double r = 0.95 * std::min(w, h) / 2;
    return std::hypot(x - w / 2.0, y - h / 2.0) < r / 3 ? kBright : kDark;
}

// Keeps (code, value) of every call.
class CRecorder final : public TComImpl<ICallback> {
public:
    // The first two arguments are dropped, so the expected lists in the tests name only code and
    // value, in the order of the calls.
    HRESULT OnNotify(IUnknown*, INT64, UINT64 code, INT64 value) override
    {
        calls.emplace_back(code, value);
        return S_OK;
    }
    // COM wants the out pointer cleared when an interface is refused, hence the null before the
    // error code.
    HRESULT NonDelegatingQueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::vector<std::pair<UINT64, INT64>> calls;
};

// A message-only window of this thread: counts the posts it receives.
class CPostCounter {
public:
    // The window procedure has nothing to do, because Take pulls the posts straight from the queue
    // and never dispatches them.
    CPostCounter() : m_hwnd(CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; })) {}
    ~CPostCounter() { DestroyWindow(m_hwnd); }
    HWND Hwnd() const { return m_hwnd; }
    // The same message is both the lower and the upper filter limit, so other posts stay queued.
    // PM_REMOVE empties the queue of this message, which makes each call count just the posts
    // since the previous one.
    int Take(UINT message)
    {
        int n = 0;
        MSG msg{};
        while (PeekMessage(&msg, m_hwnd, message, message, PM_REMOVE))
            ++n;
        return n;
    }

private:
    HWND m_hwnd;
};

constexpr UINT kConfigurationMessage = WM_APP + 7;

class SurfaceView : public SurfaceFixture {
protected:
    // The mean luma of a block, to stay clear of single scaled pixels.
    int BlockLuma(int x, int y) const
    {
        // (x, y) is the top-left corner of a 4 x 4 block, not its centre; the sum of 16 lumas is
        // divided without rounding.
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx)
                sum += Luma(Pixel(x + dx, y + dy));
        return sum / 16;
    }
    bool IsBright(int x, int y) const { return BlockLuma(x, y) > 200; }
    bool IsDark(int x, int y) const { return BlockLuma(x, y) < 40; }
};

TEST_F(SurfaceView, DigitalZoomShowsThePartOfThePicture)
{
    m_pictures[0].SetLuma([](int x, int y) { return Quadrants(x, y, 64, 48); });
    m_surface.Redraw();
    // Cell 0 is (0, 0)-(319, 239): the whole picture, the quadrants in place.
    EXPECT_TRUE(IsDark(60, 100));
    EXPECT_TRUE(IsBright(250, 100));

    CCellViewParams params;
    // Zoom areas are in ten-thousandths of the picture, whatever its size. For 64 x 48 this one
    // covers columns 32 to 63 and rows 0 to 23, which is exactly the bright quadrant.
    const RECT topRight{5000, 0, 10000, 5000};
    params.SetZoomRect(&topRight);
    // Throws away what the first Redraw marked, so that the next TakeDirtyRect reports the effect
    // of SetViewParams alone.
    m_surface.TakeDirtyRect();
    m_surface.SetViewParams(0, 0, &params);
    // Only the view's cell is drawn again, and the whole of it is bright now.
    const RECT dirty = m_surface.TakeDirtyRect();
    const RECT cell0 = m_surface.GetCellRect(0, 0);
    EXPECT_TRUE(EqualRect(&dirty, &cell0));
    for (const POINT p : {POINT{60, 100}, POINT{250, 100}, POINT{60, 200}, POINT{250, 200}})
        EXPECT_TRUE(IsBright(p.x, p.y)) << p.x << "," << p.y;

    // The same params object is used again with a new area. The view now shows the bottom-left
    // quadrant of luma 120, and no Redraw is needed because SetViewParams draws the cell itself.
    const RECT bottomLeft{0, 5000, 5000, 10000};
    params.SetZoomRect(&bottomLeft);
    m_surface.SetViewParams(0, 0, &params);
    EXPECT_GT(BlockLuma(160, 120), 90);
    EXPECT_LT(BlockLuma(160, 120), 150);
    EXPECT_EQ(m_surface.GetViewParams(0, 0), params);
}

TEST_F(SurfaceView, ZoomAreaIsNormalisedAndFramedYellow)
{
    // Both axes come the wrong way round and the horizontal one also overshoots: 12000 and -5 are
    // swapped to -5..12000 and limited to 0..10000, while 7500 and 2500 are just swapped.
    const RECT reversed{12000, 7500, -5, 2500};
    m_surface.SetZoomRect(0, 0, &reversed);
    const RECT stored = m_surface.GetZoomRect(0, 0);
    const RECT expected{0, 2500, 10000, 7500};
    EXPECT_TRUE(EqualRect(&stored, &expected));

    const RECT middle{2500, 2500, 7500, 7500};
    // SetZoomRect outlines an area in the cell, whereas a zoom area inside the view parameters, as
    // in the test above, crops the picture to it.
    m_surface.SetZoomRect(1, 0, &middle);
    const RECT cell1 = m_surface.GetCellRect(1, 0);
    const int w = cell1.right - cell1.left;
    const int h = cell1.bottom - cell1.top;
    // MulDiv rounds to the nearest pixel, and the expected edge must round as the drawing does: a
    // cell width of 319 gives 79.75 and so 80, where plain integer division would give 79.
    const int left = cell1.left + MulDiv(2500, w, 10000);
    // The cell's top is not added because cell 1 lies in the top row and starts at 0. The probes
    // below sit 20 pixels along the edges, away from the corner.
    const int top = MulDiv(2500, h, 10000);
    EXPECT_EQ(Pixel(left, top + 20), CDisplayVideo::kYellow);
    EXPECT_EQ(Pixel(left + 20, top), CDisplayVideo::kYellow);

    // An all-zero rectangle means no area. The frame has to vanish with this call, since no Redraw
    // follows.
    const RECT none{};
    m_surface.SetZoomRect(1, 0, &none);
    EXPECT_NE(Pixel(left, top + 20), CDisplayVideo::kYellow);
}

TEST_F(SurfaceView, ImageAdjustmentChangesThePictureAndDropsTheFrames)
{
    // The frame is put up first; otherwise its absence at the end of the test would prove nothing.
    const RECT middle{2500, 2500, 7500, 7500};
    m_surface.SetZoomRect(1, 0, &middle);
    // The block is in cell 1, below the zoom frame, whose lower edge is at about three quarters of
    // the cell height (y = 180). Yellow pixels therefore cannot enter the mean.
    const int before = BlockLuma(480, 200);
    CCellViewParams params;
    params.m_brightness = 40;
    m_surface.SetViewParams(1, 0, &params);
    EXPECT_GT(BlockLuma(480, 200), before + 60);
    // The adjusted picture carries no zoom-area frame.
    const RECT cell1 = m_surface.GetCellRect(1, 0);
    const int left = cell1.left + MulDiv(2500, cell1.right - cell1.left, 10000);
    const int top = MulDiv(2500, cell1.bottom - cell1.top, 10000);
    EXPECT_NE(Pixel(left, top + 20), CDisplayVideo::kYellow);
    // The camera's picture itself is untouched.
    EXPECT_EQ(m_pictures[1].PlaneY()[0], 40);
}

TEST_F(SurfaceView, FisheyeCameraIsDewarpedInAWideCell)
{
    constexpr int kLayoutWide = CDisplaySurface::kFirstPatternLayout + 11; // a wide cell over two small ones
    m_pictures[0].SetLuma([](int x, int y) { return Ring(x, y, 64, 48); });
    // A layout is built from a pattern index and its first camera, here pattern 11 from camera 0
    // on. SetLayout also puts the layout on show, which the cell query right after it depends on.
    m_surface.SetLayout(kLayoutWide, CDisplayLayout(11, 0));
    const RECT wide = m_surface.GetCellRect(0, 0);
    // Guards the rest of the test: whether a fisheye view becomes a panorama or a perspective
    // depends on the shape of its cell, so a changed pattern file should fail here and not in the
    // pixel checks.
    ASSERT_GT(wide.right - wide.left, 2 * (wide.bottom - wide.top));
    const int cx = (wide.left + wide.right) / 2;
    // Without a fisheye lens the picture is only scaled: dark at the top.
    EXPECT_TRUE(IsDark(cx, wide.top + 8));
    EXPECT_FALSE(m_surface.IsFisheyePanorama(0, 0));

    // Changes the settings object the surface already refers to; only the pixels need the Redraw
    // below.
    m_settings[0].fisheye = TRUE;
    m_surface.Redraw();
    EXPECT_TRUE(m_surface.IsFisheyePanorama(0, 0));
    EXPECT_FALSE(m_surface.IsFisheyePerspective(0, 0));
    EXPECT_FALSE(m_surface.IsFisheyePerspective(1, 0)); // no fisheye lens
    // Unrolled, the top rows come from near the centre of the circle and the
    // bottom rows from its rim.
    EXPECT_TRUE(IsBright(cx, wide.top + 8));
    EXPECT_TRUE(IsDark(cx, wide.bottom - 24));

    m_settings[0].fisheyeInvert = TRUE; // mounted looking up: the strip turns over
    m_surface.Redraw();
    EXPECT_TRUE(IsDark(cx, wide.top + 8));
    EXPECT_TRUE(IsBright(cx, wide.bottom - 24));
}

TEST_F(SurfaceView, FisheyeCameraInANarrowCellIsAPerspectiveView)
{
    // No call to the surface follows this change, yet the next query sees it: the fisheye flag is
    // read from the settings at the time of the question and not kept as a copy.
    m_settings[1].fisheye = TRUE;
    EXPECT_TRUE(m_surface.IsFisheyePerspective(1, 0));
    EXPECT_FALSE(m_surface.IsFisheyePanorama(1, 0));
    EXPECT_TRUE(m_surface.IsFisheyePerspective(1, 4)); // in no cell
    EXPECT_FALSE(m_surface.IsFisheyePerspective(2, 0));
    m_pictures[1].SetLuma([](int x, int y) { return Ring(x, y, 64, 48); });
    // A perspective cell ignores the digital zoom, which would otherwise
    // show only the dark corner.
    CCellViewParams params;
    // A tenth of each side is about 6 x 5 pixels in the corner, far outside the bright disc of
    // radius 7.6 round the centre. If the zoom were applied, no bright pixel could appear.
    const RECT corner{0, 0, 1000, 1000};
    params.SetZoomRect(&corner);
    m_surface.SetViewParams(1, 0, &params);
    const RECT cell = m_surface.GetCellRect(1, 0);
    bool anyBright = false;
    // Where the disc lands in the perspective view is not part of the test, so a grid with steps
    // of 8 pixels is searched and the loops stop at the first bright hit.
    for (int y = cell.top + 20; y < cell.bottom - 20 && !anyBright; y += 8)
        for (int x = cell.left + 20; x < cell.right - 20 && !anyBright; x += 8)
            anyBright = Luma(Pixel(x, y)) > 200;
    EXPECT_TRUE(anyBright);
}

// The first tick opens a window and is not counted as a draw. The window closes at a tick more
// than 1000 ms after it, provided enough draws have come in: four are too few, six are enough. The
// rate is draws * 1000 / elapsed ms, rounded, and not less than 1 once a window has closed. Before
// that it is 0.
TEST(FpsMeter, RateOfTheDrawsInEachWindowOfMoreThanASecond)
{
    struct Case {
        const char* what;
        std::vector<DWORD> ticks;
        int rate;
    };
    // Two of the cases in numbers: six draws in 59000 ms give 0.1, which is raised to 1. In the
    // wrap case the first tick is 512 ms before zero and the last 700 after it, so unsigned
    // subtraction gives 1212 ms, and 6 * 1000 / 1212 = 4.95 becomes 5.
    const std::vector<Case> cases = {
        {"no window closed yet", {100, 200, 300, 400, 500, 600, 700}, 0},
        {"one second is not more than one", {100, 300, 500, 700, 900, 1000, 1100}, 0},
        {"25 draws over 1.2 s", [] {
             // 26 ticks, 48 ms apart, make 25 draws after the opening one. The 21st draw comes at
             // 1008 ms, the first point past one second, and 21 * 1000 / 1008 = 20.8 rounds to 21;
             // 25 draws over the full 1200 ms give the same value.
             std::vector<DWORD> t;
             for (DWORD i = 0; i <= 25; ++i)
                 t.push_back(1000 + i * 48);
             return t;
         }(), 21},
        {"four draws are too few", {1000, 1500, 2000, 2400, 2600}, 0},
        {"rounded and at least 1", {1000, 1001, 1002, 1003, 1004, 1005, 60000}, 1},
        {"across the tick counter's wrap", {0xFFFFFE00u, 0xFFFFFF00u, 0, 100, 200, 400, 700}, 5},
    };
    for (const Case& c : cases) {
        // A new meter for every case, because an open window and a measured rate would carry over
        // into the next one.
        CFpsMeter meter;
        for (DWORD t : c.ticks)
            meter.Tick(t);
        EXPECT_EQ(meter.GetRate(), c.rate) << c.what;
    }
}

TEST_F(SurfaceView, CaptionShowsTheMeasuredFrameRate)
{
    // Camera 0 in cells 0 and 1 (views 0 and 1): two draws per frame.
    CDisplayLayout layout(1, 0);
    // Cell 1 would show camera 1 by default; it now shows camera 0 in view 1. Camera 2 stays in
    // cell 2 alone and serves as the measure for a single draw per frame.
    layout.SetCell(1, 0, 1);
    m_surface.SetLayout(3, layout);
    m_settings[0].flags = 4; // frame rate only
    m_settings[2].flags = 4;
    const RECT cell = m_surface.GetCellRect(2, 0);
    // The strip at the lower left of the cell where the caption is expected, inset from the edges
    // so that a cell border is not taken for text.
    const RECT caption{cell.left + 8, cell.bottom - 30, cell.left + 120, cell.bottom - 4};
    // White text is looked for by exact colour, so the picture behind it has to be dark.
    m_pictures[2].SetLuma(kDark);
    m_surface.Redraw();
    EXPECT_FALSE(AnyPixelOf(caption, 0xFFFFFF)); // no rate measured yet: no text

    // Frames at about 50 per second for a little over a second.
    const auto start = std::chrono::steady_clock::now();
    // The meter runs on real time and needs more than a second before it reports anything. The
    // ten-second limit ends the loop if no rate ever comes, and the assertion below then fails
    // instead of the test hanging.
    while (m_surface.GetMeasuredFrameRate(2) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        m_surface.OnCameraPicture(0);
        m_surface.OnCameraPicture(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int single = m_surface.GetMeasuredFrameRate(2);
    const int twice = m_surface.GetMeasuredFrameRate(0);
    ASSERT_GT(single, 0);
    // Each round sleeps at least 20 ms, so no more than about 50 draws per second are possible; 60
    // leaves room for rounding and clock steps.
    EXPECT_LE(single, 60);
    // The ideal ratio is two, but the two meters close their windows at different moments. One and
    // a half times is accepted: a single rate of 48 asks for at least 72.
    EXPECT_GE(twice, single * 3 / 2) << "a camera in two cells counts two draws per frame";
    // The rate became known during or after the last draw, so one more picture is needed to paint
    // a caption that contains it.
    m_surface.OnCameraPicture(2);
    EXPECT_TRUE(AnyPixelOf(caption, 0xFFFFFF));
}

TEST_F(SurfaceView, ObserversHearOfLayoutsSelectionSaverAndCells)
{
    CRecorder layout, selection, saver, cells;
    m_surface.GetLayoutNotify().Callbacks().Subscribe(&layout, 0);
    m_surface.GetSelectionNotify().Callbacks().Subscribe(&selection, 0);
    m_surface.GetSaverNotify().Callbacks().Subscribe(&saver, 0);
    m_surface.GetCellsNotify().Callbacks().Subscribe(&cells, 0);

    m_surface.SelectLayout(4);
    m_surface.SelectLayout(4); // unchanged: nothing
    m_surface.SetSelectedCell(3, 0);
    m_surface.SetSelectedCell(3, 0);
    // Goes to layout 2, the single-cell one. That brings a second layout and cells notification,
    // but none for the selection, which stays on camera 3.
    m_surface.MaximizeSelected();
    m_surface.SetSaverActive(true);
    m_surface.SetSaverActive(true);
    m_surface.SetSaverActive(false);

    using Calls = std::vector<std::pair<UINT64, INT64>>;
    // The code is the new layout index, and the repeated SelectLayout(4) leaves no entry. The
    // selection reports camera and view in the same two places, the saver its state as 1 or 0.
    EXPECT_EQ(layout.calls, (Calls{{4, 0}, {2, 0}}));
    EXPECT_EQ(selection.calls, (Calls{{3, 0}}));
    EXPECT_EQ(saver.calls, (Calls{{1, 0}, {0, 0}}));
    EXPECT_EQ(cells.calls.size(), 2u); // once per new layout

    // The recorders live on the stack and m_surface is a member of the fixture that outlives them,
    // so each one has to be taken off its list before the test body ends.
    m_surface.GetLayoutNotify().Callbacks().Unsubscribe(&layout, 0);
    m_surface.GetSelectionNotify().Callbacks().Unsubscribe(&selection, 0);
    m_surface.GetSaverNotify().Callbacks().Unsubscribe(&saver, 0);
    m_surface.GetCellsNotify().Callbacks().Unsubscribe(&cells, 0);
}

TEST_F(SurfaceView, CountsMasksAndTheConfigurationTargets)
{
    CPostCounter window;
    m_surface.GetConfigurationNotify().Add(window.Hwnd(), kConfigurationMessage, 0, 0);
    EXPECT_EQ(m_surface.GetConnectionCameraCount(0), 4);
    EXPECT_EQ(m_surface.GetEnabledCameraCount(), 4);

    m_surface.SetConnectionCameraMask(0, 0x3C); // the same count, other bits: no post
    // 0x3C is bits 2 to 5. With a camera count of four only bits 2 and 3 fall within the range, so
    // the enabled count goes from 4 to 2 and one post is sent.
    EXPECT_EQ(m_surface.GetEnabledCameraCount(), 2); // only the lowest four count
    EXPECT_EQ(window.Take(kConfigurationMessage), 1);
    // The mask was stored whole, not cut to the old count: with eight cameras bits 4 and 5 count
    // as well and the enabled number is four again.
    m_surface.SetConnectionCameraCount(0, 8);
    EXPECT_EQ(m_surface.GetEnabledCameraCount(), 4);
    EXPECT_EQ(window.Take(kConfigurationMessage), 1);
    // Bits 0, 1, 6 and 7: other cameras but still four of them. The targets get a post when the
    // number changes, not when the set of cameras does.
    m_surface.SetConnectionCameraMask(0, 0xC3); // four again
    EXPECT_EQ(window.Take(kConfigurationMessage), 0);
    m_surface.SetConnectionCameraCount(0, 8); // unchanged
    EXPECT_EQ(window.Take(kConfigurationMessage), 0);
    // The last valid connection. Its count is limited to the 32 bits of a mask, so the total
    // becomes 4 + 32 = 36 and not 44.
    m_surface.SetConnectionCameraCount(63, 40); // more than 32 counts as 32
    m_surface.SetConnectionCameraMask(63, 0xFFFFFFFF);
    EXPECT_EQ(m_surface.GetEnabledCameraCount(), 36);
    EXPECT_EQ(m_surface.GetConnectionCameraMask(63), 0xFFFFFFFFu);
    EXPECT_EQ(m_surface.GetConnectionCameraCount(64), -1);
    // Discards the posts from the two calls on connection 63, so that the counts below start at
    // zero.
    window.Take(kConfigurationMessage);

    // The fisheye presence is re-evaluated with every mask.
    m_surface.SetCameraSettings(7, &m_settings[3]);
    m_settings[3].fisheye = TRUE; // cameras 3 and 7
    // The mask is the one already set and the enabled count stays as it is; the single post comes
    // from the fisheye presence turning true.
    m_surface.SetConnectionCameraMask(0, 0xC3);
    EXPECT_TRUE(m_surface.IsFisheyePresent());
    EXPECT_EQ(window.Take(kConfigurationMessage), 1);
    m_surface.SetEmbeddedWindowLayout(5);
    EXPECT_EQ(window.Take(kConfigurationMessage), 1);
    // An index beyond the layout list is ignored and the earlier value 5 stays.
    m_surface.SetEmbeddedWindowLayout(999);
    EXPECT_EQ(m_surface.GetEmbeddedWindowLayout(), 5);
    m_surface.GetConfigurationNotify().Remove(window.Hwnd(), kConfigurationMessage, 0, 0);
}

TEST_F(SurfaceView, LayoutAvailabilityFollowsCamerasAndFisheyes)
{
    constexpr int kWide = CDisplaySurface::kFirstPatternLayout + 11; // a pattern with a wide area
    constexpr int kNine = CDisplaySurface::kFirstPatternLayout + 4;  // 5 cameras and more
    EXPECT_FALSE(m_surface.IsLayoutAvailable(0));
    EXPECT_TRUE(m_surface.IsLayoutAvailable(1));
    EXPECT_FALSE(m_surface.IsLayoutAvailable(m_surface.GetLayoutCount()));
    EXPECT_FALSE(m_surface.IsLayoutAvailable(-1));
    EXPECT_TRUE(m_surface.IsLayoutAvailable(3));
    EXPECT_FALSE(m_surface.IsLayoutAvailable(kNine)); // four cameras
    m_surface.SetConnectionCameraCount(1, 8);
    // Only one of the eight cameras of connection 1 is enabled. Together with the four of
    // connection 0 it makes the five that the nine-cell pattern asks for; the camera count alone
    // would not.
    m_surface.SetConnectionCameraMask(1, 0x1);
    EXPECT_TRUE(m_surface.IsLayoutAvailable(kNine));

    EXPECT_FALSE(m_surface.IsLayoutAvailable(kWide));
    m_settings[2].fisheye = TRUE;
    // The fisheye flag was changed behind the surface's back, and availability relies on a
    // remembered presence, so that has to be worked out anew. SetConnectionCameraMask does this by
    // itself.
    m_surface.UpdateFisheyePresence();
    EXPECT_TRUE(m_surface.IsLayoutAvailable(kWide));
    // Bits 0, 1 and 3: camera 2 drops out, and with it the only fisheye lens among the enabled
    // cameras.
    m_surface.SetConnectionCameraMask(0, 0xB); // the fisheye camera disabled
    EXPECT_FALSE(m_surface.IsLayoutAvailable(kWide));

    // The embedded window's layout is always there.
    m_surface.SetConnectionCameraMask(1, 0);
    EXPECT_FALSE(m_surface.IsLayoutAvailable(kNine));
    // Only three cameras are enabled here, too few for this pattern. Being the embedded window's
    // layout overrides the camera count.
    m_surface.SetEmbeddedWindowLayout(kNine);
    EXPECT_TRUE(m_surface.IsLayoutAvailable(kNine));
}

// A stored layout may name another pattern than the one at its position;
// availability follows the pattern the layout shows, as GetLayoutPattern does.
TEST_F(SurfaceView, LayoutAvailabilityJudgesTheLayoutsOwnPattern)
{
    constexpr int kNinePattern = 4; // 5 cameras and more; four are enabled
    constexpr int kNine = CDisplaySurface::kFirstPatternLayout + kNinePattern;
    CDisplayLayout layout = m_surface.GetLayout(3);
    // Both starting states are asserted, since the test shows them changing places once the
    // patterns are exchanged.
    ASSERT_TRUE(m_surface.IsLayoutAvailable(3));
    ASSERT_FALSE(m_surface.IsLayoutAvailable(kNine));

    layout.SetPatternIndex(kNinePattern);
    m_surface.SetLayout(3, layout);
    EXPECT_FALSE(m_surface.IsLayoutAvailable(3)) << "shows the nine-cell pattern";

    CDisplayLayout nine = m_surface.GetLayout(kNine);
    nine.SetPatternIndex(1); // layout 3's own, available
    m_surface.SetLayout(kNine, nine);
    EXPECT_TRUE(m_surface.IsLayoutAvailable(kNine)) << "shows a pattern for four cameras";

    // An unknown pattern makes the layout unavailable, even though its index in the list is valid.
    nine.SetPatternIndex(999);
    m_surface.SetLayout(kNine, nine);
    EXPECT_FALSE(m_surface.IsLayoutAvailable(kNine)) << "a pattern the file does not have";
}

TEST_F(SurfaceView, CellPictureIsAPackedCopyOfWhatTheCellShows)
{
    // The sum is at most 63 + 47 = 110 and fits a byte. It differs along rows and columns, so a
    // wrong row step or an offset in the copy would show up in the comparison.
    m_pictures[1].SetLuma([](int x, int y) { return static_cast<BYTE>(x + y); });
    m_pictures[1].SetTime(0x0123456789ABCDEFLL);
    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
    std::string caption;
    INT64 time = 0;
    ASSERT_TRUE(m_surface.GetCellPicture(1, 0, header, pixels, caption, time));
    EXPECT_EQ(header.biWidth, 64);
    EXPECT_EQ(header.biHeight, 48);
    // Planar 4:2:0 without padding: 3072 bytes of luma, then two chroma planes of 768 bytes, 4608
    // in all. The luma comes first, and the last byte is chroma, where 128 means no colour.
    ASSERT_EQ(pixels.size(), 64u * 48u * 3u / 2u);
    EXPECT_EQ(header.biSizeImage, pixels.size());
    EXPECT_TRUE(std::equal(m_pictures[1].PlaneY().begin(), m_pictures[1].PlaneY().end(), pixels.begin()));
    EXPECT_EQ(pixels.back(), 128);
    EXPECT_EQ(caption, "Gate");
    EXPECT_EQ(time, 0x0123456789ABCDEFLL);

    // A digital zoom does not crop the photo of a plain camera.
    CCellViewParams params;
    const RECT half{0, 0, 5000, 5000};
    params.SetZoomRect(&half);
    m_surface.SetViewParams(1, 0, &params);
    ASSERT_TRUE(m_surface.GetCellPicture(1, 0, header, pixels, caption, time));
    EXPECT_EQ(header.biWidth, 64);

    // A fisheye camera in a wide cell: the panorama at photo size.
    m_settings[0].fisheye = TRUE;
    m_surface.SetLayout(CDisplaySurface::kFirstPatternLayout + 11, CDisplayLayout(11, 0));
    ASSERT_TRUE(m_surface.GetCellPicture(0, 0, header, pixels, caption, time));
    EXPECT_EQ(header.biWidth, CDisplaySurface::kPhotoPanoramaWidth);
    EXPECT_EQ(header.biHeight, CDisplaySurface::kPhotoPanoramaHeight);
    // 3072 * 768 * 3 / 2 = 3538944 bytes, independent of both the cell size and the 64 x 48 camera
    // picture.
    EXPECT_EQ(pixels.size(), size_t{3072} * 768 * 3 / 2);

    // No picture: disabled camera, saver, no buffer.
    m_surface.SetConnectionCameraMask(0, 0xD);
    EXPECT_FALSE(m_surface.GetCellPicture(1, 0, header, pixels, caption, time));
    m_surface.SetSaverActive(true);
    EXPECT_FALSE(m_surface.GetCellPicture(0, 0, header, pixels, caption, time));
    m_surface.SetSaverActive(false);
    // After the saver has ended, these two fail for reasons of their own: camera 9 was given no
    // buffer, and view 5 is one past the last view.
    EXPECT_FALSE(m_surface.GetCellPicture(9, 0, header, pixels, caption, time));
    EXPECT_FALSE(m_surface.GetCellPicture(0, 5, header, pixels, caption, time));
}

TEST_F(SurfaceView, CellsAreDrawnFromTheMainStreamOnly)
{
    CTestPicture sub(64, 48, kBright);
    // The bright picture goes into the sub stream slot, so the cell has to stay at the fixture's
    // dark luma of 40. The same object in the main slot then makes it bright.
    m_surface.SetCameraBuffer(1, &sub, CDisplaySurface::kStreamSub);
    m_surface.Redraw();
    EXPECT_LT(BlockLuma(480, 200), 60);
    m_surface.SetCameraBuffer(1, &sub, CDisplaySurface::kStreamMain);
    m_surface.Redraw();
    EXPECT_TRUE(IsBright(480, 200));
    // Both slots are cleared because the picture is a local object and the surface would still
    // hold its address after the test.
    m_surface.SetCameraBuffer(1, nullptr, CDisplaySurface::kStreamMain);
    m_surface.SetCameraBuffer(1, nullptr, CDisplaySurface::kStreamSub);
    m_surface.SetCameraBuffer(1, &sub, 2); // no such stream: ignored
}

TEST_F(SurfaceView, SaverBlanksThePicturesUntilItEnds)
{
    m_surface.SetSaverActive(true);
    m_surface.Redraw();
    // The same pixel is read during and after the saver, so it shows both that the logo covers the
    // picture and that the picture comes back.
    EXPECT_EQ(Pixel(160, 200), RGB(0, 255, 0)); // the logo
    m_surface.SetSaverActive(false);
    m_surface.Redraw();
    EXPECT_TRUE(IsBright(160, 200));
}

TEST_F(SurfaceView, CellGeometryQueries)
{
    // Two cells of 201 columns each. The right edge of a cell rectangle is its last pixel, so
    // right - left is 200, an even number that splits into equal bars.
    m_surface.AttachWindow(RECT{0, 0, 402, 300});
    const RECT cell = m_surface.GetCellRect(1, 0);
    ASSERT_EQ(cell.right - cell.left, 200);
    m_settings[1].pictureFormat = 2;
    // Format 2 leaves a tenth of the width free on each side: 200 - 2 * 20 = 160. Format 1 below
    // does the same with the height, at top and bottom.
    const RECT image = m_surface.GetCellImageRect(1, 0);
    EXPECT_EQ(image.right - image.left, 160);
    EXPECT_EQ(image.left - cell.left, cell.right - image.right);
    m_settings[1].pictureFormat = 1;
    const RECT bars = m_surface.GetCellImageRect(1, 0);
    EXPECT_EQ(bars.top - cell.top, (cell.bottom - cell.top) / 10);

    EXPECT_EQ(m_surface.FindCameraPosition(2, 0), 2);
    // Camera 2 is on show, but in view 0. A position belongs to a camera and view together, so
    // view 1 is not found.
    EXPECT_EQ(m_surface.FindCameraPosition(2, 1), -1);
    EXPECT_TRUE(m_surface.IsCellVisible(3, 0));
    EXPECT_FALSE(m_surface.IsCellVisible(4, 0));
    m_surface.PlaceCamera(0, 1, 3); // camera 0 also in cell 3
    const SIZE size = m_surface.GetCameraCellSize(0);
    EXPECT_EQ(size.cx, 200);
    EXPECT_EQ(m_surface.GetLayoutCell(3), (CameraView{0, 1}));
    // A cell number past the end gives the empty pair, with camera -1, and does not fail.
    EXPECT_EQ(m_surface.GetLayoutCell(64), (CameraView{-1, 0}));
    EXPECT_EQ(m_surface.GetCameraCellSize(5).cx, 0);
    m_surface.SelectCamera(0);
    EXPECT_EQ(m_surface.GetSelectedCell(), (CameraView{0, 0}));
    m_surface.SelectCamera(3); // placed out: in no cell now, so view 0
    EXPECT_EQ(m_surface.GetSelectedCell(), (CameraView{3, 0}));
    EXPECT_EQ(m_surface.GetLayoutPattern(3).GetAreas().size(), 4u);
    // An invalid layout index falls back on a default pattern, so callers always get one with
    // areas to draw.
    EXPECT_EQ(m_surface.GetLayoutPattern(-4).GetName(), "L1");
}

TEST_F(SurfaceView, ToggleTwiceReturnsEvenAfterAPlacementInTheMaximisedLayout)
{
    m_surface.SelectLayout(4);
    m_surface.ToggleMaximize();
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 2);
    // This changes the cell of the maximised layout while layout 4 is remembered as the one to
    // return to. The placement must not replace or drop that memory.
    m_surface.PlaceCamera(3, 0, 0);
    m_surface.ToggleMaximize();
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 4);
    EXPECT_FALSE(m_surface.IsMaximized());
}

TEST_F(SurfaceView, HighlightOffRedrawsOnlyTheOldCell)
{
    m_surface.SetHighlightedCell(2, 0);
    const RECT cell2 = m_surface.GetCellRect(2, 0);
    // The highlight is a grey line along the cell's border, hence the probe in its leftmost
    // column.
    EXPECT_EQ(Pixel(cell2.left, cell2.top + 50), CDisplayVideo::kGrey);
    m_surface.TakeDirtyRect();
    // Camera -1 stands for no highlight. The cell to redraw is then the one that had it, so the
    // old value is needed before it is overwritten.
    m_surface.SetHighlightedCell(-1, 0);
    const RECT dirty = m_surface.TakeDirtyRect();
    EXPECT_TRUE(EqualRect(&dirty, &cell2));
    EXPECT_NE(Pixel(cell2.left, cell2.top + 50), CDisplayVideo::kGrey);
    EXPECT_EQ(m_surface.GetHighlightedCell(), (CameraView{-1, 0}));
}

TEST_F(SurfaceView, ShowingAfterEnablingBuildsTheRendererWithoutDrawing)
{
    // A surface of its own, because the fixture's is already showing pictures and this test
    // follows one from the start.
    CDisplaySurface surface("display", &m_factory);
    surface.AttachWindow(RECT{0, 0, 320, 240});
    surface.SetEnabled(true);
    // Enabling alone is not enough: the renderer is created once the surface is both enabled and
    // shown.
    EXPECT_TRUE(surface.GetRendererType().empty());
    surface.SetCameraBuffer(0, &m_pictures[0]);
    // Without its bit in the mask the camera would count as disabled and its picture would not be
    // drawn.
    surface.SetConnectionCameraMask(0, 1);
    surface.SetShown(true);
    EXPECT_FALSE(surface.GetRendererType().empty());
    const QRgb before = surface.GrabBackBuffer().pixel(100, 100);
    // Black although a bright picture is attached: showing the surface creates the renderer, and
    // the first drawing is left to Redraw.
    EXPECT_EQ(qGray(before), 0);
    surface.Redraw();
    EXPECT_GT(qGray(surface.GrabBackBuffer().pixel(100, 100)), 180);
    surface.SetEnabled(false);
    EXPECT_TRUE(surface.GetRendererType().empty());
    surface.OnCameraPicture(0); // no renderer: nothing happens
}

TEST_F(SurfaceView, EmbeddedWindowGoesOverThePanel)
{
    constexpr int kPanelLayout = CDisplaySurface::kFirstPatternLayout + 15;
    std::vector<std::pair<bool, RECT>> placed;
    m_surface.SetEmbeddedWindow([&](bool visible, const RECT& r) { placed.emplace_back(visible, r); });
    EXPECT_TRUE(placed.empty()); // the current layout has no panel
    m_surface.SelectLayout(kPanelLayout);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(placed[0].first);
    EXPECT_EQ(placed[0].second.left, 0);
    EXPECT_GT(placed[0].second.right, 400);
    // Leaving the panel layout calls the function once with false. The next change between two
    // layouts without a panel must not call it again.
    m_surface.SelectLayout(3);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_FALSE(placed[1].first);
    m_surface.SelectLayout(4);
    EXPECT_EQ(placed.size(), 2u); // hidden already
}

// ---- storage ---------------------------------------------------------------

// Counts the groups a store is asked to name.
class CGroupCounter final : public CStorageBuf {
public:
    using CStorageBuf::CStorageBuf;
    void SetName(const std::string& name) override
    {
        // The base call comes first so that the store keeps working as usual; the count is only
        // added on top.
        CStorageBuf::SetName(name);
        // Cuts the trailing number off the name, so "p.display.fisheye2047" is counted under
        // "p.display.fisheye". For a name made of digits alone the search gives npos, and npos + 1
        // is 0, which leaves an empty key.
        ++groups[name.substr(0, name.find_last_not_of("0123456789") + 1)];
    }
    std::map<std::string, int> groups;
};

class SurfaceStorage : public SettingsTest {
protected:
    void SetUp() override
    {
        TestApp();
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        m_patterns.Load("zemx_display_4x3.ini");
        // Without patterns a surface has just its two working layouts, and the indexes used below,
        // up to 9, would be refused. Stopping here points to the pattern file as the cause.
        ASSERT_GT(m_patterns.GetCount(), 10);
    }

    CDisplayPatternSet m_patterns;
    CDisplayFactory m_factory;
    CCameraCaption m_fisheye{"Lobby"};
};

TEST_F(SurfaceStorage, LayoutsAndFisheyeViewsSurviveARoundTripThroughTheRegistry)
{
    m_fisheye.fisheye = TRUE;
    CCellViewParams fisheyeView;
    // The point is a temporary that lives until the end of this statement, so the pointer is good
    // for this call only.
    fisheyeView.SetPosition(std::data({POINT{1200, 3400}}));
    fisheyeView.SetZoom(4500);
    const RECT zoom{1000, 2000, 6000, 7000};
    fisheyeView.SetZoomRect(&zoom);
    CDisplayLayout custom(4, 100);
    custom.SetName("Entrance");
    custom.SetTime(17);
    custom.SetSelected(101, 2);
    custom.SetCell(3, 7, 4);
    {
        // The block destroys the writing surface before the reading one is made, so what is
        // checked afterwards can only have come from the registry.
        CDisplaySurface surface("display", &m_factory, &m_patterns);
        surface.SetCameraSettings(70, &m_fisheye);
        surface.SetViewParams(70, 3, &fisheyeView);
        surface.SetViewParams(71, 0, &fisheyeView); // no fisheye: not kept
        surface.SetLayout(6, custom);
        // Has to follow SetLayout, which puts the changed layout on show; in the other order 6
        // would be stored as the current layout and not 9.
        surface.SelectLayout(9);
        CStorageReg out(CStorage::kModeWrite);
        // Exchange works in both directions, and the mode of the storage decides which. Below, the
        // same two calls with a read storage fill the second surface.
        surface.Exchange(out);
        surface.ExchangeCurrentLayout(out, "main");
    }
    CDisplaySurface surface("display", &m_factory, &m_patterns);
    CStorageReg in(CStorage::kModeRead);
    surface.Exchange(in);
    surface.ExchangeCurrentLayout(in, "main");
    EXPECT_EQ(surface.GetCurrentLayoutIndex(), 9);
    const CDisplayLayout loaded = surface.GetLayout(6);
    EXPECT_EQ(loaded.GetName(), "Entrance");
    EXPECT_EQ(loaded.GetTime(), 17);
    EXPECT_EQ(loaded.GetSelected(), (CameraView{101, 2}));
    EXPECT_EQ(loaded.GetCell(3), (CameraView{7, 4}));
    EXPECT_EQ(loaded.GetCell(0), (CameraView{100, 0}));
    // The layout keeps the pattern of its place in the list.
    EXPECT_EQ(loaded.GetPatternIndex(), 4);
    // The reading surface has no settings for camera 70, so loading a view does not depend on a
    // known fisheye lens; only writing does.
    EXPECT_EQ(surface.GetViewParams(70, 3), fisheyeView);
    EXPECT_EQ(surface.GetViewParams(71, 0), CCellViewParams());

    // Where they lie: the groups become keys, "." a key separator.
    CRegStorage key("display\\layout6");
    std::string name;
    EXPECT_TRUE(key.ReadString("name", name));
    EXPECT_EQ(name, "Entrance");
    CRegStorage current("main\\display");
    int value = 0;
    EXPECT_TRUE(current.ReadInt("current", &value));
    EXPECT_EQ(value, 9);
}

TEST_F(SurfaceStorage, ViewsAreWrittenForFisheyeCamerasButReadForAll)
{
    CDisplaySurface surface("display", &m_factory, &m_patterns);
    m_fisheye.fisheye = TRUE;
    surface.SetCameraSettings(2047, &m_fisheye);
    CGroupCounter out(CStorage::kModeWrite);
    surface.ExchangeLayouts(out, "p");
    // One fisheye camera, so one group for each of its five views, including those still at their
    // defaults.
    EXPECT_EQ(out.groups["p.display.fisheye"], 5);
    EXPECT_EQ(out.groups["p.display.layout"], surface.GetLayoutCount());
    CGroupCounter in(CStorage::kModeRead);
    surface.ExchangeLayouts(in, "p");
    // This store is asked for every camera and view, whether or not it holds the group.
    EXPECT_EQ(in.groups["p.display.fisheye"], kCameraCount * kViewCount);
    EXPECT_EQ(surface.GetName(), "display64");
    EXPECT_EQ(surface.GetDescription(), "Display surface.");
}

// A read through the registry names only the view groups a settings set
// holds (a key spelt in another letter case included); what it loads, and
// what views without a group keep, is what reading every group gave.
TEST_F(SurfaceStorage, ARegistryReadNamesOnlyTheStoredViewGroups)
{
    class CCountingReg final : public CStorageReg {
    public:
        using CStorageReg::CStorageReg;
        void SetName(const std::string& name) override
        {
            CStorageReg::SetName(name);
            // Layout groups go through SetName too and must not be counted as views.
            if (name.find(".fisheye") != std::string::npos)
                ++views;
        }
        int views = 0;
    };
    m_fisheye.fisheye = TRUE;
    CCellViewParams stored;
    stored.SetPosition(std::data({POINT{1200, 3400}}));
    stored.SetZoom(4500);
    {
        CDisplaySurface surface("display", &m_factory, &m_patterns);
        surface.SetCameraSettings(70, &m_fisheye);
        surface.SetViewParams(70, 3, &stored);
        CStorageReg out(CStorage::kModeWrite);
        surface.ExchangeLayouts(out, "p");
    }
    {
        // Written by hand in other letters: the registry finds it all the same.
        CRegStorage key("p\\display\\FishEye2047");
        ASSERT_TRUE(key.WriteInt("zoom", 2500));
    }
    CDisplaySurface surface("display", &m_factory, &m_patterns);
    CCellViewParams kept;
    kept.SetZoom(7000);
    surface.SetViewParams(12, 1, &kept); // no group stored: left as it is
    CCountingReg in(CStorage::kModeRead);
    surface.ExchangeLayouts(in, "p");
    // All five views of camera 70 were written though only view 3 was set, which with the key made
    // by hand gives six.
    EXPECT_EQ(in.views, kViewCount + 1); // camera 70's views and the one by hand
    EXPECT_EQ(surface.GetViewParams(70, 3), stored);
    EXPECT_EQ(surface.GetViewParams(409, 2).GetZoom(), 2500);
    EXPECT_EQ(surface.GetViewParams(12, 1), kept);
    EXPECT_EQ(surface.GetViewParams(70, 2), CCellViewParams());

    // Nothing stored below the prefix: no view is asked for.
    CCountingReg empty(CStorage::kModeRead);
    surface.ExchangeLayouts(empty, "other");
    EXPECT_EQ(empty.views, 0);
    EXPECT_EQ(surface.GetViewParams(70, 3), stored);
}

TEST_F(SurfaceStorage, RefusedCurrentLayoutKeepsTheLayout)
{
    CDisplaySurface surface("display", &m_factory, &m_patterns);
    surface.SelectLayout(5);
    {
        // Puts an index beyond the layout list under the key that ExchangeCurrentLayout reads. The
        // value is found but refused, so layout 5 has to stay.
        CRegStorage key("main\\display");
        ASSERT_TRUE(key.WriteInt("current", 500));
    }
    CStorageReg in(CStorage::kModeRead);
    surface.ExchangeCurrentLayout(in, "main");
    EXPECT_EQ(surface.GetCurrentLayoutIndex(), 5);
}

} // namespace

namespace {

TEST_F(SurfaceView, IndexesOutOfRangeChangeNothing)
{
    const CCellViewParams params;
    const RECT zoom{0, 0, 5000, 5000};
    const CameraView none{-1, 0};
    // Each pair breaks one limit: camera too high, camera negative, view too high, view negative.
    // {-1, 0} is left out because it is the regular value for no highlighted cell.
    for (const CameraView bad : {CameraView{kCameraCount, 0}, CameraView{-1, 1}, CameraView{0, kViewCount},
                                 CameraView{3, -1}}) {
        m_surface.SetSelectedCell(bad.camera, bad.view);
        m_surface.SetHighlightedCell(bad.camera, bad.view);
        m_surface.SetViewParams(bad.camera, bad.view, &params);
        m_surface.SetZoomRect(bad.camera, bad.view, &zoom);
        m_surface.SetCameraIndicator(bad.camera, bad.view, 1);
        m_surface.RedrawCell(bad.camera, bad.view, true);
        m_surface.PlaceCamera(bad.camera, bad.view, 0);
        EXPECT_EQ(m_surface.FindCameraPosition(bad.camera, bad.view), -1);
        const RECT r = m_surface.GetCellRect(bad.camera, bad.view);
        EXPECT_TRUE(IsRectEmpty(&r));
        EXPECT_FALSE(m_surface.IsFisheyePerspective(bad.camera, bad.view));
        BITMAPINFOHEADER header{};
        std::vector<BYTE> pixels;
        std::string caption;
        INT64 time = 0;
        EXPECT_FALSE(m_surface.GetCellPicture(bad.camera, bad.view, header, pixels, caption, time));
    }
    // After all those calls the surface must still be in its starting state; a partly accepted
    // pair would show in one of these three.
    EXPECT_EQ(m_surface.GetSelectedCell(), (CameraView{0, 0}));
    EXPECT_EQ(m_surface.GetHighlightedCell(), none);
    EXPECT_EQ(m_surface.GetLayoutCell(0), (CameraView{0, 0}));
    m_surface.PlaceCamera(1, 0, kMaxCells);
    EXPECT_EQ(m_surface.GetLayoutCell(1), (CameraView{1, 0}));
    m_surface.SetCameraSettings(kCameraCount, &m_settings[0]);
    m_surface.SetCameraBuffer(-1, &m_pictures[0]);
    m_surface.SetConnectionCameraMask(kConnectionCount, 1);
    m_surface.SetConnectionCameraCount(-1, 9);
    EXPECT_EQ(m_surface.GetConnectionCameraMask(kConnectionCount), 0u);
    // -1 marks an invalid camera, to be told apart from 0 for a valid one with no rate measured
    // yet.
    EXPECT_EQ(m_surface.GetMeasuredFrameRate(kCameraCount), -1);
    const int current = m_surface.GetCurrentLayoutIndex();
    m_surface.SelectLayout(m_surface.GetLayoutCount());
    m_surface.SetLayout(-1, CDisplayLayout(0, 9));
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), current);
    EXPECT_EQ(m_surface.GetEnabledCameraCount(), 4);
}

TEST(SurfaceWithoutPatterns, HasOnlyTheWorkingLayoutsAndDoesNotMaximise)
{
    TestApp();
    CDisplayPatternSet empty;
    // Loading a missing file leaves the set empty rather than failing, and the surface has to cope
    // with that.
    empty.Load("no-such-folder/zemx_display_4x3.ini");
    ASSERT_EQ(empty.GetCount(), 0);
    CDisplayFactory factory;
    CDisplaySurface surface("display", &factory, &empty);
    EXPECT_EQ(surface.GetLayoutCount(), 2);
    surface.AttachWindow(RECT{0, 0, 320, 240});
    surface.SetShown(true);
    surface.SetEnabled(true);
    surface.Redraw();
    // Maximising switches to the first pattern layout, index 2, which does not exist here. The
    // call must leave layout 0 in place.
    surface.MaximizeSelected();
    EXPECT_FALSE(surface.IsMaximized());
    EXPECT_EQ(surface.GetCurrentLayoutIndex(), 0);
    EXPECT_FALSE(surface.IsLayoutAvailable(2));
    // Layout 0 falls back on the default pattern: one cell over the window.
    EXPECT_EQ(surface.GetCellRect(0, 0).right, 319);
}

} // namespace

namespace {

// Writes each character low byte first, the UTF-16 order the unscrambling expects, and scrambles
// the bytes in place.
std::vector<BYTE> ScrambledText(const std::u16string& text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    CDisplayVideo::ScrambleOverlayText(bytes.data(), bytes.size());
    return bytes;
}

TEST(OverlayText, UnscramblesToUtf16AndStopsAt2048Bytes)
{
    // The euro sign has a high byte that is not zero, so the text also checks the second byte of a
    // character.
    const std::u16string text = u"Kasse 3|Bon 4711 \u00e4\u20ac";
    std::vector<BYTE> bytes = ScrambledText(text);
    EXPECT_NE(bytes[0], 'K'); // not sent in the clear
    EXPECT_EQ(CDisplayVideo::UnscrambleOverlayText(bytes.data(), static_cast<int>(bytes.size())), text);
    EXPECT_EQ(CDisplayVideo::UnscrambleOverlayText(bytes.data(), 3), u"K"); // an odd byte is dropped
    EXPECT_TRUE(CDisplayVideo::UnscrambleOverlayText(nullptr, 8).empty());
    EXPECT_TRUE(CDisplayVideo::UnscrambleOverlayText(bytes.data(), 0).empty());
    const std::vector<BYTE> longText = ScrambledText(std::u16string(2049, u'x'));
    // 2049 characters are 4098 bytes. The length passed is both odd and over the limit, and the
    // result is cut to 2048 bytes, which is 1024 characters.
    const std::u16string cut = CDisplayVideo::UnscrambleOverlayText(longText.data(), 4097);
    EXPECT_EQ(cut, std::u16string(1024, u'x'));

    using Lines = std::vector<std::u16string>;
    // Empty pieces are kept, so n separators give n + 1 lines, and an empty text still gives one
    // empty line. Dropping them would move later lines up.
    EXPECT_EQ(CDisplayVideo::SplitOverlayLines(u"a|bc||d"), (Lines{u"a", u"bc", u"", u"d"}));
    EXPECT_EQ(CDisplayVideo::SplitOverlayLines(u""), (Lines{u""}));
    EXPECT_EQ(CDisplayVideo::SplitOverlayLines(u"|"), (Lines{u"", u""}));
}

TEST_F(SurfaceView, OverlayTextLinesAreDrawnOverThePicture)
{
    m_pictures[1].SetLuma(kDark);
    const RECT cell = m_surface.GetCellRect(1, 0);
    // The area where the first line starts, 50 pixels in from the cell's corner. It is checked
    // without text first, so that white pixels later can only come from the overlay.
    const RECT line1{cell.left + 50, cell.top + 50, cell.left + 200, cell.top + 60};
    m_surface.Redraw();
    EXPECT_FALSE(AnyPixelOf(line1, 0xFFFFFF));
    m_pictures[1].SetExtra(ScrambledText(u"EXIT|GATE"));
    m_surface.OnCameraPicture(1);
    EXPECT_TRUE(AnyPixelOf(line1, 0xFFFFFF));
    // Two cells across the window: font 2, a line step of 15 * 15 / 15 + 5.
    bool secondLine = false;
    // The step is 20 pixels, which puts the second line at about top + 70. The search starts at
    // 66, below the first line with its height of 15, and goes row by row so that a small shift in
    // the font does not matter.
    for (int y = cell.top + 66; y < cell.top + 100 && !secondLine; ++y)
        secondLine = AnyPixelOf(RECT{cell.left + 50, y, cell.left + 200, y + 1}, 0xFFFFFF);
    EXPECT_TRUE(secondLine);
}

} // namespace
