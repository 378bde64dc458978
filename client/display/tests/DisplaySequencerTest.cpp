// The saved-layout list and its storage, the sequencer that cycles layout 1
// of a surface through the saved layouts or the enabled cameras, and the
// display saver; time comes from a clock the test steps.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySaver.h"
#include "client/display/DisplaySequencer.h"
#include "client/display/DisplaySurface.h"
#include "client/display/LayoutList.h"
#include "client/display/tests/DisplaySurfaceFixture.h"

#include "framework/StorageReg.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// What a layout shows: its pattern and the cameras of its cells up to the
// first empty one; every cell after that must be empty too.
struct Shown {
    int pattern = -1;
    std::vector<int> cameras;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so a failed comparison prints
// readable text, such as "pattern 1 cameras { 1 32 35 162 }", instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    os << "pattern " << s.pattern << " cameras {";
    for (int c : s.cameras)
        os << ' ' << c;
    return os << " }";
}

// One index runs through both loops: the first collects cameras up to the first empty cell, the
// second goes on from there and reports each filled cell it still meets. ADD_FAILURE is non-fatal,
// so the caller still gets a value to compare.
Shown ShownBy(const CDisplayLayout& layout)
{
    Shown shown{layout.GetPatternIndex(), {}};
    int cell = 0;
    for (; cell < kMaxCells && layout.GetCell(cell) != kEmptyCell; ++cell)
        shown.cameras.push_back(layout.GetCell(cell).camera);
    for (; cell < kMaxCells; ++cell)
        if (layout.GetCell(cell) != kEmptyCell)
            ADD_FAILURE() << "cell " << cell << " shows camera " << layout.GetCell(cell).camera
                          << " after an empty cell";
    return shown;
}

Shown Single(int camera)
{
    return Shown{0, {camera}};
}

// The seconds become the layout's dwell time in the sequencer; the name is what most checks tell
// the layouts apart by.
CDisplayLayout Saved(int pattern, int firstCamera, int seconds, const char* name)
{
    CDisplayLayout layout(pattern, firstCamera);
    layout.SetTime(seconds);
    layout.SetName(name);
    return layout;
}

// Time stands still until a test adds to m_now and then calls OnTimer, directly or through Run.
// The sequencer gets the surface and the list as plain pointers, so both must outlive its use of
// them.
class DisplayTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        m_patterns.Load("zemx_display_4x3.ini");
        // A fatal failure here leaves SetUp before Reset, and GoogleTest then skips the test body,
        // which would otherwise use a null surface and sequencer.
        ASSERT_GT(m_patterns.GetCount(), 10);
        Reset();
    }
    // A new surface, list and sequencer (for each case of a table).
    void Reset()
    {
        // The old sequencer was given a pointer to the old surface, so it has to go before the
        // surface is replaced.
        m_sequencer.reset();
        m_surface = std::make_unique<CDisplaySurface>("display", &m_factory, &m_patterns);
        // The list object is kept from case to case and must be emptied: when it holds layouts,
        // the sequencer plays those instead of the enabled cameras.
        m_list.SetLayouts({});
        // The lambda reads m_now at each call, so a test moves the sequencer's time just by
        // changing the member.
        m_sequencer = std::make_unique<CDisplaySequencer>([this] { return m_now; });
        m_sequencer->SetSurface(m_surface.get());
        m_sequencer->SetLayoutList(&m_list);
    }
    // Enables the cameras: connection -> mask (each connection 32 cameras).
    void EnableCameras(const std::map<int, DWORD>& masks)
    {
        // A camera's number is connection * 32 + bit. Mask 0x21 on connection 2 has bits 0 and 5
        // and gives cameras 64 and 69; 0x80000000 on connection 7 gives 7 * 32 + 31 = 255.
        // Connections left out of the map keep their state.
        for (const auto& [connection, mask] : masks) {
            m_surface->SetConnectionCameraCount(connection, kCamerasPerConnection);
            m_surface->SetConnectionCameraMask(connection, mask);
        }
    }
    Shown SequenceLayout() const { return ShownBy(m_surface->GetLayout(1)); }
    // Moves the clock on by ms in steps of at most 1000 (the owner's timer),
    // calling OnTimer at each; the layouts shown on the way, in order.
    std::vector<Shown> Run(DWORD ms)
    {
        std::vector<Shown> seen;
        for (DWORD done = 0; done < ms;) {
            // The last step is cut to what is left, so the clock moves by exactly ms: Run(2500)
            // steps 1000, 1000 and 500.
            const DWORD step = std::min<DWORD>(1000, ms - done);
            m_now += step;
            done += step;
            // This has to be a copy taken before OnTimer, since the surface's layout 1 is what the
            // timer changes. A switch to an equal layout is not recorded.
            const CDisplayLayout before = m_surface->GetLayout(1);
            m_sequencer->OnTimer();
            if (!(m_surface->GetLayout(1) == before))
                seen.push_back(SequenceLayout());
        }
        return seen;
    }

    DWORD m_now = 1'000'000;
    CDisplayPatternSet m_patterns;
    CDisplayFactory m_factory;
    std::unique_ptr<CDisplaySurface> m_surface;
    CLayoutList m_list;
    std::unique_ptr<CDisplaySequencer> m_sequencer;
};

// ---- automatic sequence ------------------------------------------------------

TEST_F(DisplayTimers, AutomaticSequenceStepsThroughTheEnabledCamerasOfEveryConnection)
{
    // The table is not const because the sixteen-camera cycle is filled in below by index; a case
    // put in front of it would shift cases[2].
    struct Case {
        const char* what;
        std::map<int, DWORD> masks;
        std::vector<Shown> cycle; // one full cycle, 5 s per step
    } cases[] = {
        // Nothing on connection 0: the steps show the cameras that are there,
        // and there is no fourth step with a camera that is not enabled.
        {"3 cameras on two connections", {{2, 0x21}, {7, 0x80000000}}, {Single(64), Single(69), Single(255)}},
        {"4 cameras end with all four together",
         {{0, 0x2}, {1, 0x9}, {5, 0x4}},
         {Single(1), Single(32), Single(35), Single(162), Shown{1, {1, 32, 35, 162}}}},
        {"16 cameras on two connections", {{0, 0xFF}, {3, 0xFF00}}, {}},
    };
    // Mask 0xFF on connection 0 gives cameras 0 to 7, and 0xFF00 on connection 3 gives 96 + 8 to
    // 96 + 15, that is 104 to 111.
    std::vector<int> sixteen;
    for (int k = 0; k < 8; ++k)
        sixteen.push_back(k);
    for (int k = 8; k < 16; ++k)
        sixteen.push_back(3 * 32 + k);
    for (int camera : sixteen)
        cases[2].cycle.push_back(Single(camera));
    // As with four cameras, the cycle closes with one layout of all of them, here in pattern 7, so
    // it has 17 steps.
    cases[2].cycle.push_back(Shown{7, sixteen});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        EnableCameras(c.masks);
        m_sequencer->SetRunning(true);
        // Starting shows the first step at once, in layout 1.
        EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 1);
        // The first step is already on show before the clock moves, so Run cannot see it as a
        // change and it is recorded by hand.
        std::vector<Shown> seen{SequenceLayout()};
        // Two cycles: the second starts again with the first camera.
        const DWORD cycles = static_cast<DWORD>(c.cycle.size()) * 2 * 5000;
        // One dwell time less than two full cycles, because the first step needed no switch. For
        // three cameras that is 30000 - 5000 = 25000 ms: five switches, and with the first step
        // six entries, twice the cycle.
        const std::vector<Shown> later = Run(cycles - 5000);
        seen.insert(seen.end(), later.begin(), later.end());
        std::vector<Shown> expected = c.cycle;
        expected.insert(expected.end(), c.cycle.begin(), c.cycle.end());
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(DisplayTimers, EachStepDwellsFiveSeconds)
{
    EnableCameras({{0, 0x7}});
    m_sequencer->SetRunning(true);
    EXPECT_EQ(SequenceLayout(), Single(0));
    // One millisecond short of the dwell time must not switch; the next millisecond makes it
    // exactly 5000 and must.
    m_now += 4999;
    m_sequencer->OnTimer();
    EXPECT_EQ(SequenceLayout(), Single(0));
    m_now += 1;
    m_sequencer->OnTimer();
    EXPECT_EQ(SequenceLayout(), Single(1));
}

TEST_F(DisplayTimers, CamerasThatConnectWhileRunningJoinTheSequence)
{
    // The sequence is restored running before any server has connected.
    m_sequencer->SetRunning(true);
    // With no camera there is nothing to show, so layout 1 stays as it was although the sequence
    // counts as running.
    EXPECT_TRUE(Run(3000).empty());
    EnableCameras({{4, 0x3}});
    // The first camera appears at the next timer, 4 s after the start: the fruitless tries did not
    // begin a dwell time of 5 s. Connection 4 starts at camera 4 * 32 = 128.
    EXPECT_EQ(Run(1000), (std::vector<Shown>{Single(128)}));
    EXPECT_EQ(Run(5000), (std::vector<Shown>{Single(129)}));
}

TEST_F(DisplayTimers, TheSequenceRunsOnAcrossTheTickWrap)
{
    // The first switch is due at 0xFFFFFFFF - 3000 + 5000, which wraps to 1999. A plain "now >=
    // due" would already hold at the first timer and switch four seconds early.
    m_now = 0xFFFFFFFFu - 3000; // the counter wraps 3 s after the start
    EnableCameras({{0, 0x7}});
    m_sequencer->SetRunning(true);
    // Exactly one switch per 5 s, the one across the wrap included.
    EXPECT_EQ(Run(5000), (std::vector<Shown>{Single(1)}));
    EXPECT_EQ(Run(5000), (std::vector<Shown>{Single(2)}));
    EXPECT_EQ(Run(10000), (std::vector<Shown>{Single(0), Single(1)}));
}

TEST_F(DisplayTimers, ADueTimeFarAheadIsPulledInToNow)
{
    // The next switch is set for 200,005,000 ms. Once the clock stands at 1000 it would take some
    // 55 hours to come, and the sequence would seem frozen.
    EnableCameras({{0, 0x7}});
    m_now = 200'000'000;
    m_sequencer->SetRunning(true);
    // The clock goes back (the next switch now lies 55 hours ahead): the
    // first timer pulls it in, the next switches.
    m_now = 1000;
    m_sequencer->OnTimer();
    EXPECT_EQ(SequenceLayout(), Single(0));
    // The clock has not moved since the last call; the switch happens because the due time now
    // equals the current time.
    m_sequencer->OnTimer();
    EXPECT_EQ(SequenceLayout(), Single(1));
}

// ---- saved layouts -----------------------------------------------------------

TEST_F(DisplayTimers, SavedLayoutsPlayInListOrderFromTheCursorWithTheirDwellTimes)
{
    // Cameras are enabled on purpose, to show that the saved layouts take precedence over the
    // automatic sequence.
    EnableCameras({{0, 0xF}});
    m_list.SetLayouts({Saved(1, 0, 1, "one"), Saved(4, 10, 3, "two"), Saved(7, 20, 2, "three")});
    CDisplayLayout skipped;
    ASSERT_TRUE(m_list.NextLayout(skipped)); // the cursor now stands on "two"
    m_sequencer->SetRunning(true);
    EXPECT_EQ(m_surface->GetLayout(1).GetName(), "two");
    // Each pair of rows stops 1 ms before the end of a dwell time and then reaches it: "two" lasts
    // 3000 ms, "three" 2000 and "one" 1000, after which the list wraps to "two".
    struct Step {
        DWORD after;
        const char* name;
    } steps[] = {{2999, "two"}, {1, "three"}, {1999, "three"}, {1, "one"}, {999, "one"}, {1, "two"}};
    for (const Step& s : steps) {
        m_now += s.after;
        m_sequencer->OnTimer();
        EXPECT_EQ(m_surface->GetLayout(1).GetName(), s.name) << "after " << s.after;
    }
    EXPECT_EQ(m_surface->GetLayout(1), m_list.GetLayout(1));
    // New layouts from the dialog start again at the first.
    m_list.SetLayouts({Saved(0, 5, 4, "new one"), Saved(0, 6, 4, "new two")});
    // This uses up the 3 s of "two", which is still on show. The cursor stood on "three" before
    // the list was replaced, so "new one" shows that it was reset.
    m_now += 3000;
    m_sequencer->OnTimer();
    EXPECT_EQ(m_surface->GetLayout(1).GetName(), "new one");
}

// ---- running flag ------------------------------------------------------------

class CPostedMessages final : public IMessageHandler {
public:
    // Only messages from WM_APP up are kept, so the window's own system messages do not disturb
    // the counts in the test.
    LRESULT OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_APP)
            posted.push_back({message, wParam, lParam});
        return 0;
    }
    // Dispatches what is queued for this thread.
    void Pump()
    {
        // Posted messages wait in the thread's queue, so a test must call Pump before it looks at
        // posted. The loop ends as soon as the queue is empty.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        friend bool operator==(const Posted&, const Posted&) = default;
    };
    std::vector<Posted> posted;
};

TEST_F(DisplayTimers, RunningChangesArePostedOnceAndStoppingKeepsTheLastLayout)
{
    EnableCameras({{0, 0x7}});
    // Declared before the window so that it is destroyed after it: the window holds a pointer to
    // this handler.
    CPostedMessages target;
    CMessageWindow window(&target);
    const UINT message = WM_APP + 7;
    m_sequencer->SetNotifyTarget(window.GetSafeHwnd(), message);

    m_sequencer->SetRunning(true);
    m_sequencer->SetRunning(true);
    target.Pump();
    // Two starts give one message, as only a change of the flag is posted; wParam carries the new
    // state, 1 for running and 0 for stopped.
    EXPECT_EQ(target.posted, (std::vector<CPostedMessages::Posted>{{message, 1, 0}}));
    EXPECT_TRUE(m_sequencer->IsRunning());
    // Starting again does not restart the dwell time.
    m_now += 5000;
    // No OnTimer is called here: on a running sequence SetRunning itself makes the switch that is
    // due, and camera 0 has had its 5000 ms.
    m_sequencer->SetRunning(true);
    EXPECT_EQ(SequenceLayout(), Single(1));

    m_sequencer->SetRunning(false);
    target.Pump();
    // Fatal, because the next check reads the second element.
    ASSERT_EQ(target.posted.size(), 2u);
    EXPECT_EQ(target.posted[1], (CPostedMessages::Posted{message, 0, 0}));
    // Four dwell times pass without a switch once the sequence is stopped.
    EXPECT_TRUE(Run(20000).empty());
    EXPECT_EQ(SequenceLayout(), Single(1));
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 1);

    // Without a message (or a window) nothing is posted.
    m_sequencer->SetNotifyTarget(window.GetSafeHwnd(), 0);
    m_sequencer->SetRunning(true);
    target.Pump();
    EXPECT_EQ(target.posted.size(), 2u);
}

TEST_F(DisplayTimers, WithoutASurfaceNothingHappens)
{
    // A sequencer of its own, since the fixture's already has a surface. The running flag is still
    // kept without one.
    CDisplaySequencer sequencer([this] { return m_now; });
    sequencer.SetLayoutList(&m_list);
    m_list.SetLayouts({Saved(1, 0, 1, "one"), Saved(1, 0, 1, "two")});
    sequencer.SetRunning(true);
    EXPECT_TRUE(sequencer.IsRunning());
    sequencer.OnTimer();
    // The cursor did not move: nothing was taken from the list.
    CDisplayLayout next;
    ASSERT_TRUE(m_list.NextLayout(next));
    EXPECT_EQ(next.GetName(), "one");
}

// The rows fit a position of step % (cameras + 1), whose last place is the layout of all cameras.
// Four cameras at step 9 give 9 % 5 = 4, all four together. Three cameras at step 3 have no such
// layout, so the step moves on to 4, and 4 % 4 = 0 shows the first camera.
TEST(DisplaySequencerLayouts, AutomaticLayoutByStepAndCameraCount)
{
    struct Case {
        int cameras;
        int step;
        Shown shown;
        int stepAfter;
    } cases[] = {
        {1, 0, Single(100), 0},
        {1, 1, Single(100), 2}, // no all-cameras layout for one camera: step 1 moves on
        {3, 2, Single(102), 2},
        {3, 3, Single(100), 4},
        {4, 4, Shown{1, {100, 101, 102, 103}}, 4},
        {8, 8, Shown{4, {100, 101, 102, 103, 104, 105, 106, 107}}, 8},
        {12, 12, Shown{7, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}}, 12},
        {5, 5, Single(100), 6},
        {4, 9, Shown{1, {100, 101, 102, 103}}, 9},
    };
    for (const Case& c : cases) {
        std::vector<int> cameras;
        for (int i = 0; i < c.cameras; ++i)
            cameras.push_back(100 + i);
        // The step is passed by pointer and may be moved on, so a copy is used and checked
        // afterwards.
        int step = c.step;
        CDisplayLayout layout;
        ASSERT_TRUE(CDisplaySequencer::MakeAutomaticLayout(&step, cameras, layout));
        EXPECT_EQ(ShownBy(layout), c.shown) << c.cameras << " cameras, step " << c.step;
        EXPECT_EQ(step, c.stepAfter) << c.cameras << " cameras, step " << c.step;
        EXPECT_EQ(layout.GetTime(), 5);
    }
    int step = 0;
    CDisplayLayout layout;
    // Without cameras no layout can be made, whatever the step; the return value tells the caller
    // so.
    EXPECT_FALSE(CDisplaySequencer::MakeAutomaticLayout(&step, {}, layout));
}

// ---- display saver -----------------------------------------------------------

TEST_F(DisplayTimers, SaverBlanksAfterItsTimeoutAndWakesOnActivity)
{
    // The saver's clock counts seconds, not milliseconds, and the lambda reads this variable by
    // reference.
    INT64 seconds = 1'700'000'000;
    CDisplaySaver saver([&seconds] { return seconds; });
    EXPECT_EQ(saver.GetTimeout(), 30);
    // Both calls return 0 while there is no surface to blank or wake. This early activity does not
    // start the idle time either: the 1000 s below do not blank the surface.
    EXPECT_EQ(saver.Activate(), 0);
    EXPECT_EQ(saver.OnActivity(), 0);
    saver.SetSurface(m_surface.get());
    saver.SetEnabled(true);

    // Idle until the first activity.
    seconds += 1000;
    saver.OnTimer();
    EXPECT_FALSE(m_surface->IsSaverActive());

    // There is nothing to wake, but this call starts the idle time that the next steps measure.
    EXPECT_EQ(saver.OnActivity(), 0); // nothing to wake
    seconds += 30;
    saver.OnTimer();
    EXPECT_FALSE(m_surface->IsSaverActive()) << "30 s is not more than the timeout";
    seconds += 1;
    saver.OnTimer();
    EXPECT_TRUE(m_surface->IsSaverActive());

    // Waking returns 1 and starts the idle time anew, so the 31 s that follow would be enough to
    // blank if the saver were enabled.
    EXPECT_EQ(saver.OnActivity(), 1);
    EXPECT_FALSE(m_surface->IsSaverActive());
    seconds += 31;
    saver.SetEnabled(false);
    saver.OnTimer();
    EXPECT_FALSE(m_surface->IsSaverActive()) << "disabled";

    saver.SetEnabled(true);
    saver.SetTimeout(5);
    // The clock has not moved since the saver was disabled: the 31 s since the last activity still
    // count and exceed the new timeout of 5.
    saver.OnTimer();
    EXPECT_TRUE(m_surface->IsSaverActive());
    // A clock set back only delays the blanking.
    EXPECT_EQ(saver.OnActivity(), 1);
    // The idle time is now -3600 s, which is not more than the timeout.
    seconds -= 3600;
    saver.OnTimer();
    EXPECT_FALSE(m_surface->IsSaverActive());
}

TEST_F(DisplayTimers, ActivateBlanksAtOnce)
{
    // The clock is fixed at 100 and SetEnabled is not called: Activate needs only a surface,
    // neither elapsed time nor the enabled flag.
    CDisplaySaver saver([] { return INT64{100}; });
    saver.SetSurface(m_surface.get());
    EXPECT_EQ(saver.Activate(), 1);
    EXPECT_TRUE(m_surface->IsSaverActive());
    EXPECT_EQ(saver.OnActivity(), 1);
    EXPECT_FALSE(m_surface->IsSaverActive());
}

// ---- layout list ---------------------------------------------------------------

TEST(LayoutList, CursorCyclesAndIsResetByNewLayouts)
{
    CLayoutList list;
    CDisplayLayout layout;
    EXPECT_FALSE(list.NextLayout(layout));
    // An index outside the list gives a default layout of pattern 0 from camera 0 instead of
    // failing; the checks on 3 and -1 below cover both ends.
    EXPECT_EQ(list.GetLayout(0), CDisplayLayout(0, 0));
    list.SetLayouts({Saved(1, 0, 2, "a"), Saved(4, 0, 2, "b"), Saved(7, 0, 2, "c")});
    std::string order;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(list.NextLayout(layout));
        order += layout.GetName();
    }
    EXPECT_EQ(order, "abcab");
    // After "abcab" the cursor stands on "c". Setting even the same layouts puts it back, so "a"
    // comes next.
    list.SetLayouts(list.GetLayouts());
    ASSERT_TRUE(list.NextLayout(layout));
    EXPECT_EQ(layout.GetName(), "a");
    EXPECT_EQ(list.GetLayout(2).GetName(), "c");
    EXPECT_EQ(list.GetLayout(3), CDisplayLayout(0, 0));
    EXPECT_EQ(list.GetLayout(-1), CDisplayLayout(0, 0));

    // No more than can be stored.
    list.SetLayouts(std::vector<CDisplayLayout>(120, Saved(1, 0, 2, "x")));
    EXPECT_EQ(list.GetCount(), CLayoutList::kMaxLayouts);
}

class LayoutListStorage : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        // This entry carries what a plain layout lacks, a cleared cell, a changed cell and a
        // selection, so the round trip covers them too. The last entry adds an empty name and a
        // long time.
        CDisplayLayout gate = Saved(4, 100, 17, "Gate");
        gate.ClearCell(3);
        gate.SetCell(1, 7, 4);
        gate.SetSelected(7, 4);
        m_saved = {gate, Saved(9, 2000, 1, "All"), Saved(0, 5, 99, "")};
    }
    std::vector<CDisplayLayout> m_saved;
};

TEST_F(LayoutListStorage, LayoutsRoundTripThroughTheRegistry)
{
    // The empty prefix is written through the default argument and read back with an explicit "",
    // which shows that both mean the same place.
    for (const std::string prefix : {"set001", ""}) {
        SCOPED_TRACE("prefix '" + prefix + "'");
        {
            CLayoutList list;
            list.SetLayouts(m_saved);
            CStorageReg out(CStorage::kModeWrite);
            if (prefix.empty())
                list.Exchange(out);
            else
                list.Exchange(out, prefix);
        }
        CLayoutList list;
        // The old entry has to be gone after reading: the stored count resizes the list from one
        // to three.
        list.SetLayouts({Saved(1, 0, 5, "old")});
        CStorageReg in(CStorage::kModeRead);
        list.Exchange(in, prefix);
        EXPECT_EQ(list.GetLayouts(), m_saved);
        CDisplayLayout first;
        ASSERT_TRUE(list.NextLayout(first));
        EXPECT_EQ(first.GetName(), "Gate");

        const std::string key = prefix.empty() ? "layouts" : prefix + "\\layouts";
        int count = 0;
        EXPECT_TRUE(CRegStorage(key).ReadInt("count", &count));
        EXPECT_EQ(count, 3);
        int pattern = 0;
        // The groups are numbered from 00, so layout01 is the second saved layout, the one with
        // pattern 9.
        EXPECT_TRUE(CRegStorage(key + "\\layout01").ReadInt("pattern", &pattern));
        EXPECT_EQ(pattern, 9);
    }
}

TEST_F(LayoutListStorage, AStoredCountAbove99IsRefused)
{
    {
        CLayoutList list;
        list.SetLayouts(m_saved);
        CStorageReg out(CStorage::kModeWrite);
        list.Exchange(out, "set002");
    }
    // Only the count is overwritten; the three layout groups written above stay as they are.
    ASSERT_TRUE(CRegStorage("set002\\layouts").WriteInt("count", 100));
    CLayoutList list;
    // Two entries against three stored ones: the refused count leaves the size at 2, and the
    // contents of "a" and "b" are replaced from the first two groups.
    list.SetLayouts({Saved(1, 0, 5, "a"), Saved(1, 0, 5, "b")});
    CStorageReg in(CStorage::kModeRead);
    list.Exchange(in, "set002");
    // The size stays; the layouts themselves are read from their groups.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetLayout(0), m_saved[0]);
    EXPECT_EQ(list.GetLayout(1), m_saved[1]);

    // A negative count is refused as well, so an empty list stays empty.
    ASSERT_TRUE(CRegStorage("set002\\layouts").WriteInt("count", -1));
    CLayoutList empty;
    CStorageReg again(CStorage::kModeRead);
    empty.Exchange(again, "set002");
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(LayoutList, DescribesItself)
{
    CLayoutList list;
    EXPECT_EQ(list.GetName(), "layouts");
    EXPECT_EQ(list.GetDescription(), "Layouts.");
    list.SetLayouts({Saved(1, 0, 5, "a")});
    std::string text;
    EXPECT_TRUE(list.GetValueText("count", text));
    EXPECT_EQ(text, "1");
}

} // namespace
