// Monitors, window placement, theme colours and window text, with the
// monitors of platform/ui's fake service and windows on Qt's offscreen
// platform.
#include "framework/MonitorList.h"
#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"
#include "framework/ThemeColors.h"
#include "framework/WndPlacement.h"
#include "platform/reg/Registry.h"
#include "platform/ui/FakeUiServices.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Both rectangles of the record get the same r, so no test here depends on a difference between
// them.
MonitorInfo Monitor(RECT r, bool primary = false)
{
    return MonitorInfo{r, r, primary, "M"};
}

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layout most tests start from: a primary monitor of 1920 by 1080 at the origin and a
        // second one of 1280 by 1024 to its right, tops aligned. The expected coordinates below
        // are worked out from these numbers.
        m_fake.monitors.monitors = {Monitor({0, 0, 1920, 1080}, true), Monitor({1920, 0, 3200, 1024})};
        UiServices services;
        services.monitors = &m_fake.monitors;
        m_scope = std::make_unique<CScopedUiServices>(services);
    }
    void TearDown() override { m_scope.reset(); }

    CFakeUiServices m_fake;
    // Declared after m_fake and so destroyed before it. TearDown already ends the scope while the
    // fake it points to is alive.
    std::unique_ptr<CScopedUiServices> m_scope;
};

TEST_F(MonitorTest, ListNumbersTheMonitorsInEnumerationOrder)
{
    CMonitorList list;
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.IndexOf(RECT{1920, 0, 3200, 1024}), 1);
    // IndexOf wants the exact rectangle. This one lies inside the first monitor and still gives
    // -1.
    EXPECT_EQ(list.IndexOf(RECT{0, 0, 800, 600}), -1);
    // The list works on the monitors it read when it was built, so a change in the service shows
    // only after Refresh.
    m_fake.monitors.monitors.pop_back();
    EXPECT_EQ(list.GetCount(), 2) << "until refreshed";
    list.Refresh();
    EXPECT_EQ(list.GetCount(), 1);
    std::string name;
    // The number is printed as given, with nothing added to it.
    FormatMonitorName(name, 2);
    EXPECT_EQ(name, "MONITOR 2");
}

TEST_F(MonitorTest, MoveWindowToMonitorCentresOrFills)
{
    QWidget window;
    window.setGeometry(10, 10, 400, 300);
    CMonitorList list;
    list.MoveWindowToMonitor(&window, 1, FALSE);
    // The window keeps its size and gets half of the free space on each side: x is 1920 + 440 =
    // 2360 and y is 362.
    EXPECT_EQ(window.geometry(), QRect(1920 + (1280 - 400) / 2, (1024 - 300) / 2, 400, 300))
        << "centred on the second monitor, not the first";
    list.MoveWindowToMonitor(&window, 0, TRUE);
    EXPECT_EQ(window.geometry(), QRect(0, 0, 1920, 1080));
}

TEST_F(MonitorTest, MoveWindowToAVanishedMonitorDoesNothing)
{
    QWidget window;
    window.setGeometry(10, 20, 400, 300);
    CMonitorList list;
    m_fake.monitors.monitors.pop_back();
    list.Refresh();
    // Index 1 was valid before the refresh and is now past the end; -1 is what IndexOf gives for
    // an unknown monitor. Both must leave the window where it is.
    list.MoveWindowToMonitor(&window, 1, FALSE);
    list.MoveWindowToMonitor(&window, -1, TRUE);
    EXPECT_EQ(window.geometry(), QRect(10, 20, 400, 300));
    m_fake.monitors.monitors = {Monitor({0, 0, 0, 0})};
    list.Refresh();
    list.MoveWindowToMonitor(&window, 0, TRUE);
    EXPECT_EQ(window.geometry(), QRect(10, 20, 400, 300)) << "an empty monitor rectangle";
}

TEST_F(MonitorTest, FitRectangles)
{
    struct Case {
        RECT in;
        RECT expected;
    };
    const RECT area{0, 0, 1000, 800};
    // A rectangle is moved, not resized. In the first case the right edge is 100 too far, so both
    // edges move left by 100. In the last the width of 1200 exceeds the area's 1000, so the right
    // edge still sticks out.
    const Case cases[] = {
        {{900, 100, 1100, 200}, {800, 100, 1000, 200}},  // over the right edge
        {{-50, -20, 50, 80}, {0, 0, 100, 100}},           // over the left and top edges
        {{10, 10, 20, 20}, {10, 10, 20, 20}},             // inside
        {{500, 0, 1700, 100}, {0, 0, 1200, 100}},         // wider than the area: left edge on the area's
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        FitRectIntoRect(r, area);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // 400 wide and 200 past the right edge at 3200, so it moves left by 200 to start at 2800.
    RECT hanging{3000, 100, 3400, 400};
    FitRectToMonitor(hanging);
    EXPECT_EQ(hanging.right, 3200) << "onto the nearest monitor, the second";
    EXPECT_EQ(hanging.left, 2800);
}

TEST_F(MonitorTest, WindowMonitorAndText)
{
    QWidget window;
    // The window starts at x 2000, inside the second monitor, which has index 1.
    window.setGeometry(2000, 100, 300, 200);
    EXPECT_EQ(MonitorFromWindowNearest(&window), 1);
    RECT r;
    GetWindowMonitorRect(r, &window);
    EXPECT_EQ(r.left, 1920);
    EXPECT_EQ(r.right, 3200);
    window.setWindowTitle(QString::fromUtf8("Kamera \xc3\xbc"));
    std::string text;
    GetWindowTextString(text, &window);
    // The title's two UTF-8 bytes for the umlaut come back as the single byte FC.
    EXPECT_EQ(text, "Kamera \xfc") << "in the process code page";
}

TEST(ThemeColorsTest, ScaleAndTable)
{
    // Results are cut, not rounded: 72 * 0.9 = 64.8 gives 64 and 83 * 0.9 = 74.7 gives 74. Each
    // channel is then held within 0 to 255, as the next two checks show.
    EXPECT_EQ(ScaleColor(RGB(72, 77, 83), 0.9), RGB(64, 69, 74));
    EXPECT_EQ(ScaleColor(RGB(193, 197, 200), 2.0), RGB(255, 255, 255));
    EXPECT_EQ(ScaleColor(RGB(10, 20, 30), -1.0), RGB(0, 0, 0));
    EXPECT_EQ(ScaleColor(0xFF000000u | RGB(10, 20, 30), 1.0), RGB(10, 20, 30)) << "top byte cleared";
    InitThemeColors();
    const ThemeColors& t = GetThemeColors();
    // Several entries are entry 0 scaled as above: entry 4 matches a factor of 0.9, entry 18 a
    // factor of 1.5 (77 * 1.5 = 115.5, cut to 115) and entry 19 a factor of 2.
    const std::map<int, COLORREF> expected = {
        {0, RGB(72, 77, 83)},    {4, RGB(64, 69, 74)},    {6, RGB(70, 75, 81)},    {8, RGB(143, 143, 143)},
        {9, RGB(77, 82, 89)},    {10, RGB(70, 75, 81)},   {11, RGB(255, 255, 255)}, {18, RGB(108, 115, 124)},
        {19, RGB(144, 154, 166)}, {25, RGB(74, 79, 85)}};
    for (const auto& [index, colour] : expected)
        EXPECT_EQ(t[static_cast<size_t>(index)], colour) << "entry " << index;
}

// Placement saved under one monitor layout and restored under another.
class PlacementTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        m_registry = std::filesystem::temp_directory_path() / ("zem-placement-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_registry);
        // Hives opened earlier are closed before the variable points to the new folder, and the
        // settings root is reset after it, so that neither carries over from another test.
        RegCloseAllHives();
        setenv("ZEM_REGISTRY_DIR", m_registry.c_str(), 1);
        ResetSettingsRoot();
    }
    void TearDown() override
    {
        // The hives are closed before their folder is deleted. The base class comes last, the
        // reverse of SetUp.
        RegCloseAllHives();
        unsetenv("ZEM_REGISTRY_DIR");
        ResetSettingsRoot();
        std::filesystem::remove_all(m_registry);
        MonitorTest::TearDown();
    }
    std::filesystem::path m_registry;
};

TEST_F(PlacementTest, SavedAndLoadedOnTheSameLayoutRestoresTheRectangle)
{
    QWidget panel;
    panel.setGeometry(2100, 50, 500, 400);
    CWndPlacement(&panel).SaveToRegistry("panels\\panel_events");
    QWidget restored;
    CWndPlacement placement(&restored);
    // Without this flag LoadFromRegistry places the window but does not show it, as the next test
    // checks.
    placement.SetRestoreShowCommand(TRUE);
    ASSERT_TRUE(placement.LoadFromRegistry("panels\\panel_events"));
    EXPECT_EQ(restored.geometry(), QRect(2100, 50, 500, 400));
    EXPECT_TRUE(restored.isVisible());
}

TEST_F(PlacementTest, RestoredInsideTheMonitorsOfAnotherLayout)
{
    QWidget panel;
    // The panel reaches to x 3400 and y 1100, past the second monitor's edges at 3200 and 1024,
    // and lies wholly outside the layout it is restored to.
    panel.setGeometry(2900, 700, 500, 400); // right part of the second monitor
    ASSERT_TRUE(CWndPlacement(&panel).SaveToRegistry("panels\\panel_photos"));

    // The second monitor is gone; a smaller one stands left of the primary.
    m_fake.monitors.monitors = {Monitor({0, 0, 1280, 1024}, true), Monitor({-1024, 0, 0, 768})};
    QWidget restored;
    ASSERT_TRUE(CWndPlacement(&restored).LoadFromRegistry("panels\\panel_photos"));
    const QRect g = restored.geometry();
    // Only the position may change, so that the whole panel fits on a monitor that exists now.
    EXPECT_EQ(g.size(), QSize(500, 400));
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(g)) << "inside the visible primary monitor";
    EXPECT_FALSE(restored.isVisible()) << "without the flag the window stays hidden";

    // Negative coordinates survive as 32-bit patterns.
    QWidget left;
    // This window spans x -900 to -600, inside the left monitor at -1024 to 0, so it has to come
    // back unmoved.
    left.setGeometry(-900, 100, 300, 200);
    ASSERT_TRUE(CWndPlacement(&left).SaveToRegistry("panels\\left"));
    QWidget back;
    ASSERT_TRUE(CWndPlacement(&back).LoadFromRegistry("panels\\left"));
    EXPECT_EQ(back.geometry(), QRect(-900, 100, 300, 200));
}

TEST_F(PlacementTest, AMissingValueChangesNothing)
{
    {
        // Writes the four edges but no show_cmd. The block closes the store before the placement
        // reads the same key.
        CRegStorage store("panels\\partial");
        for (const char* name : {"pos_l", "pos_r", "pos_t", "pos_b"})
            store.WriteDword(name, 100);
    }
    QWidget window;
    window.setGeometry(5, 6, 70, 80);
    EXPECT_FALSE(CWndPlacement(&window).LoadFromRegistry("panels\\partial")) << "no show_cmd";
    EXPECT_EQ(window.geometry(), QRect(5, 6, 70, 80));
}

} // namespace
