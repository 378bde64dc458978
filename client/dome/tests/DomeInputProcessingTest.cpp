// The dome input's processing of keys and the mouse: each scenario feeds
// messages to PreTranslateInput (or the mouse handlers) and lists, in order,
// every call the observer and the dome get. The dome is a real device whose
// commands a recording sender writes into the same list, so "dome 1 ..." is
// code 1 with its six parameters.

#include "client/dome/DomeCommandList.h"
#include "client/dome/DomeControlInput.h"
#include "client/dome/DomeInputGlobals.h"
#include "client/dome/tests/DomeInputRig.h"
#include "platform/msg/KeyState.h"

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives one input and one dome held by a Rig, whose log takes the observer's and the dome's calls
// into one list, so the order between the two is checked too. The table test builds a new Rig for
// each scenario, runs its setup, then its steps, and compares the list at the end. The other two
// tests send messages straight to the input, to count activity and to call back into it from
// OnAction. Globals and key state live outside the Rig, so the fixture resets them around each
// test.
constexpr WPARAM kLeft = 0x25, kUp = 0x26, kF1 = 0x70, kF3 = 0x72, kF10 = 0x79, kEnter = 0x0D, kKeyA = 0x41,
                 kKeyZ = 0x5A;

class DomeInputProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDomeInputGlobals(10, 1);
        ClearKeyState();
    }
    void TearDown() override
    {
        ClearKeyState();
        // The re-entry test ends with the second global at 0, so the values are put back here for
        // whatever test runs next in the same process.
        SetDomeInputGlobals(10, 1);
    }
};

TEST_F(DomeInputProcessingTest, Scenarios)
{
    struct Scenario {
        const char* name;
        std::function<void(Rig&)> setup;
        std::vector<Step> steps;
        // Compared as a whole list, so an extra call fails as surely as a missing one, and an
        // empty list demands silence. In the first scenario the repeated key down returns TRUE yet
        // adds no line.
        std::vector<std::string> calls;
    };
    auto none = [](Rig&) {};
    // For the mouse rows, the Rig's picture spans x 100 to 300 and y 50 to 250, with its centre at
    // 200, 150. A press at x 299 gives (299 - 200) / 100 = 0.99, while x 300 is already outside
    // and is refused.
    const Scenario scenarios[] = {
        {"left arrow: down, repeat, up",
         none,
         {Down(kLeft), Down(kLeft), Up(kLeft)},
         {"action 1 -0.5 1 0", "dome 1 -0.5 0 0 0 0 0", "action 1 -0.5 0 1", "dome 1 0 0 0 0 0 0"}},
        {"left held, then up arrow: the untouched pan keeps its speed",
         none,
         {Down(kLeft), Down(kUp)},
         {"action 1 -0.5 1 0", "dome 1 -0.5 0 0 0 0 0", "action 2 0.5 1 0", "dome 1 -0.5 0.5 0 0 0 0"}},
        {"F1 recalls position 0; its release only tells the observer",
         none,
         {Down(kF1), Up(kF1)},
         {"action 10 0 1 0", "dome 11 0 0 0 0 0 0", "action 10 0 0 1"}},
        {"F1 consumed by the observer",
         [](Rig& t) { t.log.consume = {10}; },
         {Down(kF1), Up(kF1)},
         {"action 10 0 1 0", "action 10 0 0 1"}},
        {"Shift+F3 saves position 2; Ctrl+F3 matches nothing",
         none,
         {Down(kF3, TRUE, true), Down(kF3, FALSE, false, true)},
         {"action 11 2 1 0", "dome 12 2 0 0 0 0 0"}},
        {"F10 with Alt comes as a system key: not matched",
         none,
         {{Step::SysKeyDown, kF10, false, false, 0, 0, 0, FALSE}},
         {}},
        {"a param of 2.7 recalls position 2",
         [](Rig& t) { t.input.AddKeyBinding(0, kKeyA, 0, 10, 2.7); },
         {Down(kKeyA)},
         {"action 10 2.7 1 0", "dome 11 2 0 0 0 0 0"}},
        {"start zone consumed by the observer",
         [](Rig& t) {
             t.input.AddKeyBinding(0, kKeyA, 0, 20, 3);
             // OnAction logs the call before it looks in this set, so the action line still
             // appears; the TRUE it returns is what keeps the dome command out.
             t.log.consume = {20};
         },
         {Down(kKeyA)},
         {"action 20 3 1 0"}},
        {"an unconsumed user command runs its server-defined command",
         [](Rig& t) { t.input.AddKeyBinding(0, kKeyA, 0, 40, 1.5); },
         {Down(kKeyA)},
         {"action 40 1.5 1 0", "dome 51 1.5 0 0 0 0 0"}},
        {"an unconsumed client action becomes the server-defined command action + 11 (Key Enter, 70, 89)",
         [](Rig& t) {
             t.input.AddKeyBinding(0, kEnter, 0, 64, 0);
             t.input.AddKeyBinding(0, kKeyA, 0, 70, 2);
             t.input.AddKeyBinding(0, kKeyZ, 0, 89, 0);
         },
         {Down(kEnter), Down(kKeyA), Down(kKeyZ)},
         {"action 64 0 1 0", "dome 75 0 0 0 0 0 0", "action 70 2 1 0", "dome 81 2 0 0 0 0 0", "action 89 0 1 0",
          "dome 100 0 0 0 0 0 0"}},
        {"a client action the observer consumed sends nothing",
         [](Rig& t) {
             t.input.AddKeyBinding(0, kKeyA, 0, 70, 0);
             t.log.consume = {70};
         },
         {Down(kKeyA)},
         {"action 70 0 1 0"}},
        {"the current mode's key comes before set 0's",
         [](Rig& t) {
             // The setup sets no mode, so the input is in mode 1 and finds this binding first. Set
             // 0's recall on F1 (action 10) must then not run as well.
             t.input.AddKeyBinding(1, kF1, 0, 13, 0);
         },
         {Down(kF1)},
         {"action 13 0 1 0", "dome 22 0 0 0 0 0 0"}},
        {"without a dome the observer still hears",
         [](Rig& t) { t.input.SetActiveDome(nullptr, FALSE); },
         {Down(kLeft), Down(kF1), Up(kF1)},
         {"action 1 -0.5 1 0", "action 10 0 1 0", "action 10 0 0 1"}},
        {"an unbound key is the caller's",
         none,
         {Down(kKeyA, FALSE), Up(kKeyA, FALSE)},
         {}},
        {"wheel zooms until the next poll",
         none,
         {{Step::Wheel, 0, false, false, 200, 150, 240, TRUE}, {Step::Poll}},
         {"dome 6 1 0 0 0 0 0", "dome 6 0 0 0 0 0 0"}},
        {"wheel outside the picture",
         none,
         {{Step::Wheel, 0, false, false, 99, 150, 120, FALSE}, {Step::Poll}},
         {}},
        {"click to position: centre, top-left corner, past the right edge",
         [](Rig& t) { t.input.SetActiveDome(&t.dome, TRUE); },
         {{Step::Click, 0, false, false, 200, 150, 0, TRUE},
          {Step::Click, 0, false, false, 100, 50, 0, TRUE},
          {Step::Click, 0, false, false, 300, 150, 0, FALSE},
          {Step::Release, 0, false, false, 200, 150, 0, FALSE}},
         {"dome 25 0 0 0 0 0 0", "dome 25 -1 -1 0 0 0 0"}},
        {"mouse drive: the right end of the centre line, then release",
         none,
         {{Step::Click, 0, false, false, 299, 150, 0, TRUE}, {Step::Release, 0, false, false, 299, 150, 0, FALSE}},
         {"dome 1 0.99 0 0 0 0 0", "dome 1 0 0 0 0 0 0"}},
        {"mouse control off",
         [](Rig& t) { t.input.EnableMouseControl(FALSE); },
         {{Step::Click, 0, false, false, 200, 150, 0, FALSE},
          {Step::Wheel, 0, false, false, 200, 150, 120, FALSE}},
         {}},
        {"a click without a dome is still taken",
         [](Rig& t) { t.input.SetActiveDome(nullptr, FALSE); },
         {{Step::Click, 0, false, false, 200, 150, 0, TRUE}, {Step::Poll, 0, false, false, 0, 0, 0, FALSE}},
         {}},
        {"a new dome ends the drive without a stop",
         [](Rig& t) {
             t.input.OnLButtonDown(0, 299, 150);
             // Drops the press's own 0.99 drive command. It comes before SetActiveDome so that a
             // stop sent by that call would stay in the list and fail the scenario.
             t.log.calls.clear();
             t.input.SetActiveDome(&t.dome, FALSE);
         },
         {{Step::Release, 0, false, false, 299, 150, 0, FALSE}},
         {}},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        Rig rig;
        sc.setup(rig);
        int n = 0;
        for (const Step& s : sc.steps)
            EXPECT_EQ(rig.Run(s), s.result) << "step " << n++;
        EXPECT_EQ(rig.log.calls, sc.calls);
    }
}

TEST_F(DomeInputProcessingTest, ObserverHearsActivityOnEveryChangeOnly)
{
    Rig rig;
    CDomeControlInput& input = rig.input;
    CCallLog& log = rig.log;
    MSG down{nullptr, WM_KEYDOWN, kLeft, 0, 0};
    MSG up{nullptr, WM_KEYUP, kLeft, 0, 0};
    input.PreTranslateInput(&down);
    // The same message again: nothing in it marks a repeat, so only state kept since the first
    // call can keep the count from rising.
    input.PreTranslateInput(&down);
    input.PreTranslateInput(&up);
    EXPECT_EQ(log.activity, 2);
}

// The observer re-enters the input from OnAction, as the main window does
// for the mode actions and its synthetic keys: the lock is recursive, and
// with auto_camera_fix on the re-entrant call already sees the key down.
TEST_F(DomeInputProcessingTest, ObserverMayReenterTheInput)
{
    // With 1 the nested key down finds the key already down and passes as a repeat, so action 64
    // is heard once. With 0 it still counts as a new press, and action 64 is heard twice.
    struct Case {
        int autoFix;
        int enterActions; // OnAction(64, value 1) calls
    } cases[] = {{1, 1}, {0, 2}};
    for (const Case& c : cases) {
        SetDomeInputGlobals(10, c.autoFix);
        Rig rig;
        CDomeControlInput& input = rig.input;
        CCallLog& log = rig.log;
        input.AddKeyBinding(0, kKeyA, 0, 72, 0); // set PTZ control mode
        input.AddKeyBinding(2, kKeyA, 0, 64, 0); // in PTZ mode: Key Enter
        // Not lowered again, so only the first action 64 sends the nested message. With
        // auto_camera_fix 0 a nested press raises the action anew, and without this limit the
        // calls would recurse without end.
        int depth = 0;
        int enter = 0;
        log.onAction = [&](int action, double value) {
            if (action == 72 && value == 1.0)
                input.SetMode(2);
            if (action == 64 && value == 1.0) {
                ++enter;
                // A synthetic repeat of the key that is down.
                if (depth++ == 0) {
                    MSG again{nullptr, WM_KEYDOWN, kKeyA, 0, 0};
                    EXPECT_TRUE(input.PreTranslateInput(&again));
                }
            }
        };
        MSG down{nullptr, WM_KEYDOWN, kKeyA, 0, 0};
        MSG up{nullptr, WM_KEYUP, kKeyA, 0, 0};
        EXPECT_TRUE(input.PreTranslateInput(&down)); // mode 1: set 0's 72
        EXPECT_EQ(input.GetMode(), 2u);
        // The key went down in mode 1 and comes up in mode 2, and the release must still be taken.
        // Without it the next key down would pass as a repeat.
        EXPECT_TRUE(input.PreTranslateInput(&up));
        EXPECT_TRUE(input.PreTranslateInput(&down)); // mode 2: set 2's 64
        EXPECT_EQ(enter, c.enterActions) << "auto_camera_fix " << c.autoFix;
        EXPECT_TRUE(input.PreTranslateInput(&up));
        // The lock is free again: another thread gets it at once.
        std::thread other([&] { EXPECT_EQ(input.GetMode(), 2u); });
        // A recursive lock would let this thread in even with a level left over, hence the second
        // thread; a leftover level would show as a hang in join().
        other.join();
    }
}

} // namespace
