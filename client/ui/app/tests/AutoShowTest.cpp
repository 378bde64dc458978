/*
 * Drives CAutoShow through scripted alarms, timer ticks and resets, and checks when its window is
 * shown and hidden. A fake window records the calls in order, and the clock is a local variable
 * that the tests move by hand, so five-second delays cost no real time. The tests expect an alarm
 * to show the window at once, while a hide is first armed by one OnTimer call and carried out by a
 * later one. Most sequences are rows of a table run by one parameterized body; two separate tests
 * look at the pending hide itself and at the wrap of the tick count.
 */
#include "client/ui/app/AutoShow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FakeWindow final : public CAutoShow::IWindow {
public:
    bool IsVisible() override { return visible; }
    void Show() override
    {
        visible = true;
        events.push_back("show");
    }
    void Hide() override
    {
        visible = false;
        events.push_back("hide");
    }
    // Public, so that a test can set the starting state or act as the operator without an entry in
    // events.
    bool visible = false;
    std::vector<std::string> events;
};

// One step of a scenario: advance the clock to t (ms), then act.
struct Step {
    // Relative to the start of the scenario; the test body adds 1000 to it, so t = 6500 is read by
    // the clock as 7500.
    DWORD t;
    enum Kind { Camera, Input, Tick, Click, OperatorShows } kind;
    // Used with on by the Camera and Input steps alone; the other kinds leave both at their
    // defaults.
    int id = 0;
    BOOL on = FALSE;
};

struct Scenario {
    const char* name;
    bool startVisible;
    std::vector<Step> steps;
    std::vector<std::string> events; // what the window saw, in order
    bool visibleAtEnd;
};

class AutoShowTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(AutoShowTest, Scenario)
{
    const Scenario& s = GetParam();
    FakeWindow window;
    window.visible = s.startVisible;
    // The clock lambda captures now by reference, so each assignment in the loop is what CAutoShow
    // reads next. Both now and window are declared before show and therefore outlive it.
    DWORD now = 1000;
    CAutoShow show;
    show.SetWindow(&window);
    show.SetClock([&] { return now; });
    for (const Step& step : s.steps) {
        now = 1000 + step.t;
        switch (step.kind) {
        case Step::Camera: show.SetCameraAlarm(step.id, step.on); break;
        case Step::Input: show.SetInputAlarm(step.id, step.on); break;
        case Step::Tick: show.OnTimer(); break;
        case Step::Click: show.Reset(); break;
        case Step::OperatorShows: window.visible = true; break;
        }
    }
    // Comparing the whole list also catches a second show or hide that would leave the final state
    // unchanged.
    EXPECT_EQ(window.events, s.events) << s.name;
    EXPECT_EQ(window.visible, s.visibleAtEnd) << s.name;
}

using S = Step;
// Ticks every 500 ms, as the main dialog's timer 102.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoShowTest,
    ::testing::Values(
        // The window hides at the first tick after 5 s from the tick that
        // saw the last flag cleared: tick at 1000 arms for 6000; 6000 is not
        // later, 6500 is.
        Scenario{"motion shows, its end hides 5.0 to 5.5 s later",
                 false,
                 {{0, S::Camera, 3, TRUE}, {500, S::Tick}, {900, S::Camera, 3, FALSE}, {1000, S::Tick},
                  {6000, S::Tick}, {6500, S::Tick}},
                 {"show", "hide"},
                 false},
        Scenario{"before the delay the window stays",
                 false,
                 {{0, S::Camera, 3, TRUE}, {100, S::Camera, 3, FALSE}, {500, S::Tick}, {5000, S::Tick}},
                 {"show"},
                 true},
        Scenario{"two cameras: it stays until both ended",
                 false,
                 {{0, S::Camera, 1, TRUE}, {10, S::Camera, 2, TRUE}, {100, S::Camera, 1, FALSE}, {500, S::Tick},
                  {9000, S::Tick}, {9100, S::Camera, 2, FALSE}, {9500, S::Tick}, {14600, S::Tick}},
                 {"show", "hide"},
                 false},
        Scenario{"a click while the alarm runs keeps the window for good",
                 false,
                 {{0, S::Camera, 5, TRUE}, {200, S::Click}, {300, S::Camera, 5, FALSE}, {500, S::Tick},
                  {20000, S::Tick}},
                 {"show"},
                 true},
        Scenario{"an alarm that finds the window up never hides it",
                 true,
                 {{0, S::Camera, 7, TRUE}, {100, S::Camera, 7, FALSE}, {500, S::Tick}, {20000, S::Tick}},
                 {},
                 true},
        Scenario{"input and camera of the same id are separate flags",
                 false,
                 {{0, S::Camera, 40, TRUE}, {0, S::Input, 40, TRUE}, {100, S::Camera, 40, FALSE}, {500, S::Tick},
                  {10000, S::Tick}, {10100, S::Input, 40, FALSE}, {10500, S::Tick}, {15600, S::Tick}},
                 {"show", "hide"},
                 false},
        // A new alarm during the pending hide keeps the window: the hide is
        // dropped and the new alarm's end starts the wait again.
        Scenario{"a new alarm during a pending hide keeps the window",
                 false,
                 {{0, S::Camera, 1, TRUE}, {100, S::Camera, 1, FALSE}, {500, S::Tick}, {3000, S::Camera, 9, TRUE},
                  {6000, S::Tick}, {9000, S::Tick}, {9100, S::Camera, 9, FALSE}, {9500, S::Tick},
                  {14000, S::Tick}, {15000, S::Tick}},
                 {"show", "hide"},
                 false},
        Scenario{"ids outside 0..2047 change nothing",
                 false,
                 {{0, S::Camera, 2048, TRUE}, {0, S::Input, -1, TRUE}, {500, S::Tick}},
                 {},
                 false}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return "Case" + std::to_string(info.index); });

// Checks the state between the steps, which the table cannot see: clearing the flag arms nothing,
// the next tick does.
TEST(AutoShow, PendingHideIsArmedAtTheTickAfterTheLastAlarmEnded)
{
    FakeWindow window;
    DWORD now = 100;
    CAutoShow show;
    show.SetWindow(&window);
    show.SetClock([&] { return now; });
    show.SetCameraAlarm(0, TRUE);
    EXPECT_TRUE(show.IsShownByUs());
    show.SetCameraAlarm(0, FALSE);
    // Zero means that no hide is pending. The last flag is already cleared here, but no tick has
    // seen it yet.
    EXPECT_EQ(show.GetHideAt(), 0u);
    now = 700;
    show.OnTimer();
    // The delay counts from the tick, not from the end of the alarm: 700 + 5000 = 5700.
    EXPECT_EQ(show.GetHideAt(), 5700u);
    EXPECT_FALSE(show.IsShownByUs());
    // A new alarm while the window is up and the hide pending.
    show.SetCameraAlarm(1, TRUE);
    // The new alarm cancels the pending hide and takes the window over again, although it is
    // already visible. Without that it would count as a window found open and would stay up for
    // good.
    EXPECT_EQ(show.GetHideAt(), 0u);
    EXPECT_TRUE(show.IsShownByUs());
}

TEST(AutoShow, TheTickCountWrapsWithoutAnEarlyOrLostHide)
{
    FakeWindow window;
    // This is 4096 ms before the 32-bit count wraps, so the hide falls due at 5000 - 4096 = 904 on
    // the new round. The first later tick reads 404 and must keep the window; the next reads 1404
    // and must hide it. A deadline held in more than 32 bits would never be reached.
    DWORD now = 0xFFFFF000u;
    CAutoShow show;
    show.SetWindow(&window);
    show.SetClock([&] { return now; });
    show.SetCameraAlarm(0, TRUE);
    show.SetCameraAlarm(0, FALSE);
    show.OnTimer(); // hide due at 0xFFFFF000 + 5000, past the wrap
    now += 4500;
    show.OnTimer();
    EXPECT_TRUE(window.visible);
    now += 1000;
    show.OnTimer();
    EXPECT_FALSE(window.visible);
}

} // namespace
