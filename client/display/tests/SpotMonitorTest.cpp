// The spot monitor over a display surface: which cameras its layout shows
// as events come and go, in both modes, and the layout it goes back to;
// time comes from a clock the test steps, the timer every 500 ms.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/SpotMonitor.h"
#include "client/display/tests/DisplaySurfaceFixture.h"
#include "framework/ThemeColors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Event {
    DWORD at; // ms after the start
    int camera;
    bool active;
};

struct Check {
    DWORD at;
    std::vector<int> listed;
};

class SpotMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        m_patterns.Load("zemx_display_4x3.ini");
        ASSERT_GT(m_patterns.GetCount(), 10);
        Reset(0);
    }
    void Reset(int mode)
    {
        m_spot.reset();
        m_surface = std::make_unique<CDisplaySurface>("display", &m_factory, &m_patterns);
        m_spot = std::make_unique<CSpotMonitor>([this] { return m_now; });
        m_spot->SetSurface(m_surface.get());
        m_spot->SetMode(mode);
        m_spot->SetMinTime(1);
        m_spot->SetMaxTime(5);
        m_start = m_now;
    }
    // From the start to `end` in steps of 500 ms: the events due at each
    // step, then the timer, then the checks due.
    void Play(const std::vector<Event>& events, const std::vector<Check>& checks, DWORD end)
    {
        for (DWORD t = 0; t <= end; t += 500) {
            m_now = m_start + t;
            for (const Event& e : events)
                if (e.at == t)
                    m_spot->OnCameraEvent(e.camera, e.active);
            m_spot->OnTimer();
            for (const Check& c : checks) {
                if (c.at == t) {
                    EXPECT_EQ(m_spot->GetCameras(), c.listed) << "at " << t << " ms";
                }
            }
        }
    }
    // The cameras the surface's layout 0 shows, in cell order, up to the
    // first empty cell; every later cell must be empty too.
    std::vector<int> SpotCells(int* pattern = nullptr) const
    {
        const CDisplayLayout layout = m_surface->GetLayout(0);
        if (pattern)
            *pattern = layout.GetPatternIndex();
        std::vector<int> cameras;
        int cell = 0;
        for (; cell < kMaxCells && layout.GetCell(cell) != kEmptyCell; ++cell)
            cameras.push_back(layout.GetCell(cell).camera);
        for (; cell < kMaxCells; ++cell)
            EXPECT_EQ(layout.GetCell(cell), kEmptyCell) << "cell " << cell;
        return cameras;
    }

    DWORD m_now = 5'000'000;
    DWORD m_start = 0;
    CDisplayPatternSet m_patterns;
    CDisplayFactory m_factory;
    std::unique_ptr<CDisplaySurface> m_surface;
    std::unique_ptr<CSpotMonitor> m_spot;
};

TEST_F(SpotMonitorTest, ModeZeroKeepsEachCameraBetweenItsMinimumAndMaximumEnds)
{
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<Check> checks;
        DWORD end;
    } cases[] = {
        // The first run more than 1 s after the report is at 1500 ms.
        {"an event that ends at once stays the minimum time",
         {{0, 3, true}, {0, 3, false}},
         {{0, {3}}, {1000, {3}}, {1500, {}}},
         1500},
        {"an event that never ends leaves at its maximum end",
         {{0, 7, true}},
         {{4500, {7}}, {6000, {}}},
         6000},
        {"an event reported every second stays",
         {{0, 9, true}, {1000, 9, true}, {2000, 9, true}, {3000, 9, true}, {4000, 9, true}, {5000, 9, true},
          {6000, 9, true}, {7000, 9, true}, {8000, 9, true}},
         {{8000, {9}}, {12000, {9}}, {13500, {}}},
         13500},
        {"an ended event keeps its minimum end from the last report",
         {{0, 4, true}, {2000, 4, true}, {2500, 4, false}},
         {{2500, {4}}, {3000, {4}}, {4500, {}}},
         4500},
        {"two reports of a camera keep one entry, in arrival order",
         {{0, 5, true}, {500, 2, true}, {1000, 5, true}, {1000, 2047, true}},
         {{1000, {5, 2, 2047}}},
         1000},
        {"cameras outside 0..2047 are ignored", {{0, -1, true}, {0, 2048, true}}, {{0, {}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(0);
        Play(c.events, c.checks, c.end);
    }
}

TEST_F(SpotMonitorTest, ModeZeroShowsAllListedCamerasWithEmptyCellsBehindThem)
{
    // Four cameras: the 2 x 2 pattern, cells 4..63 empty (no camera of the
    // last connection slot stands in for the missing ones).
    for (int camera : {65, 3, 2000, 40})
        m_spot->OnCameraEvent(camera, true);
    int pattern = -1;
    EXPECT_EQ(SpotCells(&pattern), (std::vector<int>{65, 3, 2000, 40}));
    EXPECT_EQ(pattern, 1);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 0);
    m_spot->OnCameraEvent(41, true);
    EXPECT_EQ(SpotCells(&pattern), (std::vector<int>{65, 3, 2000, 40, 41}));
    EXPECT_EQ(pattern, 4);
}

TEST(SpotMonitorPatterns, PatternByNumberOfCameras)
{
    const std::pair<int, int> cases[] = {{1, 0},  {2, 1},  {4, 1},  {5, 4},  {9, 4},  {10, 7},
                                         {16, 7}, {17, 8}, {25, 8}, {26, 9}, {40, 9}};
    for (const auto& [count, pattern] : cases)
        EXPECT_EQ(CSpotMonitor::PatternForCount(count), pattern) << count << " cameras";
}

TEST_F(SpotMonitorTest, OtherModesShowOneCameraAfterAnother)
{
    Reset(1);
    std::vector<std::vector<int>> shown;
    for (int camera : {30, 31, 32})
        m_spot->OnCameraEvent(camera, true);
    EXPECT_EQ(SpotCells(), std::vector<int>{30});
    std::vector<DWORD> changes;
    for (DWORD t = 0; t <= 12000; t += 500) {
        m_now = m_start + t;
        m_spot->OnTimer();
        const std::vector<int> cells = m_spot->GetCameras().empty() ? std::vector<int>{} : SpotCells();
        if (shown.empty() || shown.back() != cells) {
            shown.push_back(cells);
            changes.push_back(t);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::vector<int>>{{30}, {31}, {32}, {}}));
    // Each had its turn for at least the minimum time, at the timer's
    // granularity: the turn starts at the first run that finds it first.
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i] - changes[i - 1], 1000u) << "turn " << i;
    // Maximum ends do not count in this mode: the last stayed past 5 s.
    EXPECT_GT(changes.back(), 5000u);
}

TEST_F(SpotMonitorTest, TheLayoutShownBeforeComesBack)
{
    m_surface->SelectLayout(5);
    m_spot->OnCameraEvent(12, true);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 0);
    EXPECT_EQ(m_spot->GetSavedLayout(), 5);
    Play({}, {{6000, {}}}, 6000);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 5);
    EXPECT_EQ(m_spot->GetSavedLayout(), -1);
}

TEST_F(SpotMonitorTest, NothingIsRememberedWhenLayoutZeroWasShown)
{
    m_surface->SelectLayout(0);
    ASSERT_EQ(m_surface->GetCurrentLayoutIndex(), 0);
    m_spot->OnCameraEvent(12, true);
    EXPECT_EQ(m_spot->GetSavedLayout(), -1);
    Play({}, {{6000, {}}}, 6000);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 0);
    EXPECT_EQ(SpotCells(), std::vector<int>{12}) << "the last spot layout stays";
}

TEST_F(SpotMonitorTest, DisablingEmptiesTheListAndKeepsTheScreen)
{
    m_surface->SelectLayout(4);
    m_spot->OnCameraEvent(8, true);
    m_spot->OnCameraEvent(9, true);
    m_spot->SetEnabled(false);
    EXPECT_FALSE(m_spot->IsEnabled());
    EXPECT_TRUE(m_spot->GetCameras().empty());
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 0);
    EXPECT_EQ(SpotCells(), (std::vector<int>{8, 9}));
    // A disabled monitor takes no events: it would never expire them.
    m_spot->OnCameraEvent(10, true);
    EXPECT_TRUE(m_spot->GetCameras().empty());
    Play({}, {}, 8000);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 0);

    // On again: the next list that runs empty goes back to layout 4.
    m_spot->SetEnabled(true);
    m_start = m_now;
    Play({{0, 10, true}}, {{0, {10}}, {6000, {}}}, 6000);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 4);
}

TEST_F(SpotMonitorTest, EndsAcrossTheTickWrapAreNotExpiredEarly)
{
    m_now = 0xFFFFFFFFu - 1200; // the counter wraps 1.2 s after the start
    Reset(0);
    // The maximum end (5 s) lies past the wrap: the camera stays to it.
    Play({{0, 6, true}}, {{1500, {6}}, {4500, {6}}, {6000, {}}}, 6000);
}

TEST_F(SpotMonitorTest, TimesAreAtLeastOneSecond)
{
    m_spot->SetMinTime(0);
    m_spot->SetMaxTime(-4);
    EXPECT_EQ(m_spot->GetMinTime(), 1);
    EXPECT_EQ(m_spot->GetMaxTime(), 1);
    m_spot->SetMaxTime(7);
    EXPECT_EQ(m_spot->GetMaxTime(), 7);
}

TEST_F(SpotMonitorTest, WithoutASurfaceEventsAreOnlyListed)
{
    CSpotMonitor spot([this] { return m_now; });
    spot.OnCameraEvent(1, true);
    EXPECT_EQ(spot.GetCameras(), std::vector<int>{1});
    m_now += 20000;
    spot.OnTimer();
    EXPECT_TRUE(spot.GetCameras().empty());
}

class SpotCellsOnScreen : public SurfaceFixture {};

TEST_F(SpotCellsOnScreen, ACellWithoutCameraShowsTheBackgroundNotThePictureBefore)
{
    const RECT cell = m_surface.GetCellRect(3, 0);
    ASSERT_FALSE(IsRectEmpty(&cell));
    const POINT centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    const COLORREF background = GetThemeColors()[2];
    ASSERT_NE(Pixel(centre.x, centre.y), background) << "camera 3's picture";
    CDisplayLayout layout(1, 0);
    layout.ClearCell(3);
    m_surface.SetLayout(3, layout);
    EXPECT_EQ(Pixel(centre.x, centre.y), background);
}

} // namespace
