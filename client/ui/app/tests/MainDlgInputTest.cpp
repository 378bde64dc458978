// The client actions of the dome input: the pure rules behind them, and the
// observer's table against a fake host and a real display surface.

#include "client/ui/app/MainDlgInput.h"

#include "client/display/CellMap.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

namespace {

// ---- pure rules -----------------------------------------------------------

TEST(MainInputRules, StepLayoutSkipsUnavailableAndWraps)
{
    const std::set<int> available = {1, 4, 7};
    auto isAvailable = [&available](int i) { return available.count(i) > 0; };
    struct Case {
        int current, direction, expected;
    };
    // Layout indexes run from 0 to 9 here. Forward from 1 the search tries 2, 3 and stops at 4;
    // backward from 1 it tries 0, wraps to 9, then 8, and stops at 7.
    const Case cases[] = {
        {1, 1, 4},  // 2 and 3 are skipped
        {4, 1, 7},  //
        {7, 1, 1},  // past the last layout (9) back to the start
        {1, -1, 7}, // below 0 from the top
        {4, -1, 1}, //
        {5, -1, 4}, // from an unavailable current layout
    };
    for (const Case& c : cases)
        EXPECT_EQ(maininput::StepLayout(c.current, 10, c.direction, isAvailable), c.expected)
            << "from " << c.current << " by " << c.direction;
    // Only the current one available: it stays chosen; none at all: nothing.
    EXPECT_EQ(maininput::StepLayout(4, 10, 1, [](int i) { return i == 4; }), 4);
    EXPECT_EQ(maininput::StepLayout(4, 10, 1, [](int) { return false; }), -1);
    // With a layout count of 0 there is no index to try, so the answer is -1 although the set
    // itself has entries.
    EXPECT_EQ(maininput::StepLayout(0, 0, 1, isAvailable), -1);
}

TEST(MainInputRules, StepCellHorizontalWrapsOverTheLeadingCells)
{
    // Value-initialised, so a cell that is not filled in below is an empty rectangle, which ends
    // the run of leading cells. Cells 4 and 5 stay empty; cell 6 is therefore not reached, and
    // stepping right from 3 gives 0.
    std::array<RECT, kMaxCells> rects{};
    for (int i = 0; i < 4; ++i)
        rects[static_cast<size_t>(i)] = RECT{i * 10, 0, i * 10 + 9, 9};
    // A cell after an empty one does not count: only the leading cells do.
    rects[6] = RECT{0, 20, 9, 29};
    struct Case {
        int selected, direction, expected;
    };
    const Case cases[] = {
        {3, 1, 0},  // right from the last of 4 cells: the first
        {0, -1, 3}, // left from the first: the last
        {1, 1, 2},  //
        {-1, 1, 0}, // selection not on screen: right gives the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(maininput::StepCellHorizontal(rects, c.selected, c.direction), c.expected)
            << "from " << c.selected << " by " << c.direction;
    EXPECT_EQ(maininput::StepCellHorizontal(std::array<RECT, kMaxCells>{}, 0, 1), -1) << "no cells on screen";
}

TEST(MainInputRules, StepCellVerticalFindsTheFirstOverlappingArea)
{
    // A 2 x 2 lattice with a wide cell below: 0 1 / 2 2.
    const std::vector<RECT> areas = {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 2, 2}};
    // The areas are in lattice units, not pixels. Cell 2 spans both columns, so it lies below cell
    // 0 as well as cell 1; upwards from 2 both overlap and the lower index wins.
    EXPECT_EQ(maininput::StepCellVertical(areas, 0, 1), 2);
    EXPECT_EQ(maininput::StepCellVertical(areas, 1, 1), 2);
    EXPECT_EQ(maininput::StepCellVertical(areas, 2, -1), 0) << "the first cell above, in cell order";
    EXPECT_EQ(maininput::StepCellVertical(areas, 0, -1), -1) << "nothing above: no change";
    // Up from a cell without an area (beyond the pattern, or none selected).
    EXPECT_EQ(maininput::StepCellVertical(areas, 5, -1), 0);
    // No selection is treated like a cell without an area: stepping up lands on cell 0 instead of
    // giving -1.
    EXPECT_EQ(maininput::StepCellVertical(areas, -1, -1), 0);
}

TEST(MainInputRules, StepCameraWrapsModulo2048)
{
    // The inner lambda copies the set, because it is used after the call that received the set has
    // returned.
    auto only = [](std::set<int> cameras) { return [cameras](int c) { return cameras.count(c) > 0; }; };
    // Camera ids run from 0 to 2047, so 2047 + 1 wraps to 0 and 0 - 1 wraps to 2047. The starting
    // id is tried last, which is why it is found when it is the only one, and -1 is left for an
    // empty set.
    EXPECT_EQ(maininput::StepCamera(2047, 1, only({0, 5})), 0);
    EXPECT_EQ(maininput::StepCamera(0, -1, only({5, 2047})), 2047);
    EXPECT_EQ(maininput::StepCamera(5, 1, only({5})), 5) << "after a full round the start itself";
    EXPECT_EQ(maininput::StepCamera(5, 1, only({})), -1);
}

TEST(MainInputRules, NumbersBecomeIdsWithinTheirBounds)
{
    struct Case {
        double parameter;
        int camera;
    };
    // Typed numbers count from 1 and ids from 0. Zero and negative numbers fall back to the first
    // camera, while a number past 2048 gives -1 and is not clamped. 1e300 does not fit an int, so
    // the bound has to be tested on the double before any conversion.
    const Case cases[] = {{0, 0}, {-3, 0}, {1, 0}, {2, 1}, {2048, 2047}, {2049, -1}, {5000, -1}, {1e300, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(maininput::CameraFromNumber(c.parameter), c.camera) << c.parameter;
    EXPECT_EQ(maininput::MonitorFromNumber(0), 0);
    EXPECT_EQ(maininput::MonitorFromNumber(3), 2);
    // A server number and a camera number combine as (server - 1) * 32 + (camera - 1): 64 and 32
    // give 63 * 32 + 31 = 2047, the last id. Server 0 counts as server 1, but camera 0 is refused,
    // as are server 65 and camera 33.
    EXPECT_EQ(maininput::CameraFromEntry(1, 1), 0);
    EXPECT_EQ(maininput::CameraFromEntry(0, 3), 2) << "no server typed: the first";
    EXPECT_EQ(maininput::CameraFromEntry(64, 32), 2047);
    EXPECT_EQ(maininput::CameraFromEntry(65, 1), -1);
    EXPECT_EQ(maininput::CameraFromEntry(1, 33), -1);
    EXPECT_EQ(maininput::CameraFromEntry(1, 0), -1);
}

// ---- the observer ---------------------------------------------------------

class CFakeHost final : public IMainInputHost {
public:
    // The surface is borrowed, not owned, and must outlive the host.
    explicit CFakeHost(CDisplaySurface* surface) : m_surface(surface) {}

    // The plain queries (enabled window, active surface, camera availability, automatic selection)
    // leave nothing in the log. The expected strings therefore hold only what the observer does or
    // asks the operator.
    bool IsMainWindowEnabled() override { return !modalOpen; }
    void SendKey(UINT virtualKey) override { log += "key " + std::to_string(virtualKey) + ";"; }
    void RemoveFirstPopup() override { log += "popup-remove;"; }
    void ClosePopup() override { log += "popup-close;"; }
    void ActivateWindows() override { log += "activate;"; }
    void TakeFocus() override { log += "focus;"; }
    CDisplaySurface* GetActiveSurface() override { return m_surface; }
    void SetActiveMonitor(int monitor) override { log += "monitor " + std::to_string(monitor) + ";"; }
    void SetDomeMode(DWORD mode) override { log += "mode " + std::to_string(mode) + ";"; }
    void ApplyPendingMode() override { log += "apply;"; }
    bool IsCameraAvailable(int camera) override { return available.count(camera) > 0; }
    bool IsAutoCameraSelect() override { return autoSelect; }
    // The task is kept instead of run, so a test can look at the state between the observer's
    // return and the task itself.
    void PostTask(std::function<void()> task) override
    {
        log += "post;";
        tasks.push_back(std::move(task));
    }
    // Takes the next scripted answer and uses only its second number. An empty queue plays the
    // operator cancelling: the result is false and the layout is left as it was.
    bool AskLayoutNumber(int& layout) override
    {
        log += "ask-layout;";
        if (answers.empty())
            return false;
        layout = answers.front().second;
        answers.pop_front();
        return true;
    }
    // Logs the kind of prompt and the character it starts with, then answers from the same queue
    // as AskLayoutNumber, so mixed prompts consume the answers in the order they are asked.
    bool AskNumbers(int kind, int firstChar, int& first, int& second) override
    {
        log += "ask " + std::to_string(kind) + " " + std::to_string(firstChar) + ";";
        if (answers.empty())
            return false;
        first = answers.front().first;
        second = answers.front().second;
        answers.pop_front();
        return true;
    }
    void RunTasks()
    {
        // Each task is moved out and removed before it runs, so a task may post another one; the
        // loop goes on until the queue is empty.
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    bool modalOpen = false;
    bool autoSelect = true;
    std::set<int> available;
    std::deque<std::pair<int, int>> answers;
    std::deque<std::function<void()>> tasks;
    // Each logged call adds its text and a closing semicolon, so comparing the whole string checks
    // the calls, their arguments and their order at once.
    std::string log;

private:
    CDisplaySurface* m_surface;
};

// A 640 x 480 surface in layout 3 (2 x 2) with cameras 0..3, camera 1
// selected.
class MainInputObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The low four bits make cameras 0 to 3 of connection 0 available. PromptOutcomes also
        // calls SetUp again to bring the surface back to this state.
        m_surface.SetConnectionCameraMask(0, 0xF);
        m_surface.SetLayout(3, CDisplayLayout(1, 0));
        m_surface.SelectLayout(3);
        m_surface.AttachWindow(RECT{0, 0, 640, 480});
        // The cells are laid out in pixels once the surface draws.
        m_surface.SetShown(true);
        m_surface.SetEnabled(true);
        m_surface.SetSelectedCell(1, 0);
    }
    // The last two arguments are the control's new and previous value: 1.0 after 0.0 is a press.
    // The return value tells whether the observer took the action.
    BOOL Press(int action, double param = 1.0) { return m_observer.OnAction(action, param, 1.0, 0.0); }
    CameraView Selected() const { return m_surface.GetSelectedCell(); }

    // The order of these members matters: the surface points to the factory, the host to the
    // surface, and the observer works on the host. Each is built after what it uses and destroyed
    // before it.
    CDisplayFactory m_factory;
    CDisplaySurface m_surface{"display", &m_factory};
    CFakeHost m_host{&m_surface};
    CMainInputObserver m_observer{m_host};
};

TEST_F(MainInputObserverTest, ShowCameraNumberIsBoundedToTheCameraIds)
{
    // Number 0 falls back to camera 0, which is both shown alone and selected.
    ASSERT_TRUE(Press(kActionCameraNumber, 0.0));
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), kSingleCameraLayout);
    EXPECT_EQ(m_surface.GetLayoutCell(0), (CameraView{0, 0}));
    EXPECT_EQ(Selected(), (CameraView{0, 0}));

    m_surface.SelectLayout(3);
    m_surface.SetSelectedCell(2, 0);
    // The number is ignored but the action still counts as taken, so the result is TRUE; only the
    // layout and the selection show that nothing happened.
    EXPECT_TRUE(Press(kActionCameraNumber, 5000.0));
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 3) << "a number past the last camera does nothing";
    EXPECT_EQ(Selected(), (CameraView{2, 0}));
}

TEST_F(MainInputObserverTest, WithAModalOpenOnlyKeysGoToIt)
{
    m_host.modalOpen = true;
    struct Case {
        int action;
        double param;
        std::string log;
    };
    // The keys arrive as virtual key codes; digit 7 becomes 48 + 7 = 55. Space first removes a
    // popup and is then sent on. Changing the dome mode is let through as well, although it is no
    // key.
    const Case cases[] = {
        {kActionKeyDelete, 1, "key 8;"}, // Backspace, not Delete
        {kActionKeyEnter, 1, "key 13;"},
        {kActionKeyEscape, 1, "key 27;"},
        {kActionKeyTab, 1, "key 9;"},
        {kActionKeySpace, 1, "popup-remove;key 32;"},
        {kActionKeyDigit, 7, "key 55;"},
        {kActionModePtz, 1, "mode 2;"},
    };
    for (const Case& c : cases) {
        m_host.log.clear();
        EXPECT_TRUE(Press(c.action, c.param)) << c.action;
        EXPECT_EQ(m_host.log, c.log) << c.action;
    }
    // Everything else waits for the dialog to close.
    m_host.log.clear();
    // These return FALSE and leave the log empty, so not even a prompt is queued for later.
    EXPECT_FALSE(Press(kActionStepLayout));
    EXPECT_FALSE(Press(kActionCameraNumber, 3));
    EXPECT_FALSE(Press(kActionAskCamera));
    EXPECT_EQ(m_host.log, "");
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 3);
}

TEST_F(MainInputObserverTest, EnabledWindowTable)
{
    struct Case {
        int action;
        double param;
        BOOL result;
        std::string log;
    };
    // Enter and Delete are sent on only while a modal is open; here they are left untaken. Closing
    // and activating windows do their work and still return FALSE, so the result alone does not
    // tell whether something was done. Monitor numbers count from 1: 2 becomes index 1, and 0
    // falls back to index 0.
    const Case cases[] = {
        {kActionNone, 1, TRUE, ""},
        {kActionAnalogFirst, 1, TRUE, ""},
        {kActionAnalogLast, 1, TRUE, ""},
        {kActionKeyEnter, 1, FALSE, ""},
        {kActionKeyDelete, 1, FALSE, ""},
        {kActionLogin, 1, TRUE, "focus;"},
        {kActionModeView, 1, TRUE, "mode 1;"},
        {kActionModeText, 1, TRUE, "mode 3;"},
        {kActionCloseWindow, 1, FALSE, "popup-remove;popup-close;"},
        {kActionActivateWindow, 1, FALSE, "activate;"},
        {kActionMonitor, 2, TRUE, "monitor 1;"},
        {kActionMonitor, 0, TRUE, "monitor 0;"},
        {90, 1, FALSE, ""},
        {54, 1, FALSE, ""},
    };
    for (const Case& c : cases) {
        m_host.log.clear();
        EXPECT_EQ(Press(c.action, c.param), c.result) << c.action;
        EXPECT_EQ(m_host.log, c.log) << c.action;
    }
}

TEST_F(MainInputObserverTest, ReleasesDoNothing)
{
    EXPECT_FALSE(m_observer.OnAction(kActionStepLayout, 1, 0.0, 1.0));
    EXPECT_FALSE(m_observer.OnAction(kActionCameraNumber, 3, 0.0, 1.0));
    // Actions 76 and 77 are reported as taken on a release, when the value falls to 0 from
    // something above it, but still do nothing. With 0 before and after there is no release, so 77
    // gives FALSE; 78 gives FALSE even on a release.
    EXPECT_TRUE(m_observer.OnAction(76, 1, 0.0, 1.0));
    EXPECT_TRUE(m_observer.OnAction(77, 1, 0.0, 2.0));
    EXPECT_FALSE(m_observer.OnAction(77, 1, 0.0, 0.0));
    EXPECT_FALSE(m_observer.OnAction(78, 1, 0.0, 1.0));
    EXPECT_EQ(m_host.log, "");
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 3);
}

TEST_F(MainInputObserverTest, MovesTheSelectionOverTheCells)
{
    // The cells stand as 0 1 over 2 3. Horizontal steps run through them in index order and wrap,
    // while vertical steps stay in their column and stop at the edge: up from 3 gives 1, and up
    // again stays at 1.
    m_surface.SetSelectedCell(3, 0);
    Press(kActionMoveHorizontal, 1.0);
    EXPECT_EQ(Selected(), (CameraView{0, 0})) << "right from the last of 4 cells selects the first";
    Press(kActionMoveHorizontal, -1.0);
    EXPECT_EQ(Selected(), (CameraView{3, 0}));
    Press(kActionMoveVertical, -1.0);
    EXPECT_EQ(Selected(), (CameraView{1, 0}));
    Press(kActionMoveVertical, -1.0);
    EXPECT_EQ(Selected(), (CameraView{1, 0})) << "nothing above the top row";
    Press(kActionMoveVertical, 1.0);
    EXPECT_EQ(Selected(), (CameraView{3, 0}));
}

TEST_F(MainInputObserverTest, StepsAndChoosesLayouts)
{
    // Layout numbers are used as indexes without subtracting 1, unlike camera and monitor numbers.
    // The layout count is therefore already one too many and is ignored, as is -1.
    Press(kActionLayoutNumber, 2.0);
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 2);
    Press(kActionLayoutNumber, static_cast<double>(m_surface.GetLayoutCount()));
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 2) << "beyond the last layout";
    Press(kActionLayoutNumber, -1.0);
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 2);

    // From 2 forward and back again: each step lands on an available layout.
    Press(kActionStepLayout, 1.0);
    // The test does not name the layout that follows 2; it only requires a different, available
    // one from which a step back returns to 2.
    const int next = m_surface.GetCurrentLayoutIndex();
    EXPECT_NE(next, 2);
    EXPECT_TRUE(m_surface.IsLayoutAvailable(next));
    Press(kActionStepLayout, -1.0);
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 2);
}

TEST_F(MainInputObserverTest, EnlargesTheNextAvailableCamera)
{
    // The host's list decides which cameras can be reached, not the surface's mask: 7 and 2047 are
    // outside the four cameras set there. From 1 the steps give 7, 2047 and, past the last id, 1
    // again.
    m_host.available = {1, 7, 2047};
    m_surface.SetSelectedCell(1, 0);
    // The parameter is the monitor number, so 2.0 makes monitor index 1 active before the camera
    // is enlarged there.
    Press(kActionEnlargeNext, 2.0);
    EXPECT_EQ(m_host.log, "monitor 1;");
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), kSingleCameraLayout);
    EXPECT_EQ(Selected(), (CameraView{7, 0}));
    Press(kActionEnlargeNext);
    EXPECT_EQ(Selected(), (CameraView{2047, 0}));
    Press(kActionEnlargeNext);
    EXPECT_EQ(Selected(), (CameraView{1, 0})) << "wraps past the last camera id";
    Press(kActionEnlargePrevious);
    EXPECT_EQ(Selected(), (CameraView{2047, 0}));
}

TEST_F(MainInputObserverTest, NumberPromptsRunAfterTheDomeInputHasReturned)
{
    m_host.answers = {{1, 4}};
    EXPECT_TRUE(Press(kActionAskCamera));
    // Inside the dome input's call: focus and text mode only.
    EXPECT_EQ(m_host.log, "focus;mode 3;post;");
    // The selection is still camera 1 here, because the prompt waits in the posted task and has
    // not been asked yet.
    EXPECT_EQ(Selected(), (CameraView{1, 0}));
    m_host.RunTasks();
    // In "ask 0 -1" the -1 means that no typed character opened the prompt. The pending mode is
    // applied last, after the answer has been used.
    EXPECT_EQ(m_host.log, "focus;mode 3;post;ask 0 -1;apply;");
    EXPECT_EQ(Selected(), (CameraView{3, 0})) << "camera 4 of server 1 into the selected cell";
    EXPECT_EQ(m_surface.GetLayoutCell(1), (CameraView{3, 0}));
}

TEST_F(MainInputObserverTest, PromptOutcomes)
{
    struct Case {
        int action;
        double param;
        std::deque<std::pair<int, int>> answers;
        std::string log;
        int layout;       // after the task
        CameraView selected;
    };
    // An empty answer list plays a cancelled prompt. Server 2 with camera 1 gives (2 - 1) * 32 + 0
    // = 32, and digit 5 opens the prompt with character 48 + 5 = 53. Each row ends in "apply;", so
    // the pending mode is applied after a cancelled or refused answer too.
    const Case cases[] = {
        // Cancelled: nothing changes, the pending mode is applied.
        {kActionAskCamera, 1, {}, "focus;mode 3;post;ask 0 -1;apply;", 3, {1, 0}},
        // Out of range: nothing.
        {kActionAskCamera, 1, {{1, 33}}, "focus;mode 3;post;ask 0 -1;apply;", 3, {1, 0}},
        {kActionAskLayout, 1, {{0, 2}}, "focus;mode 3;post;ask-layout;apply;", 2, {1, 0}},
        {kActionAskLayout, 1, {{0, 999}}, "focus;mode 3;post;ask-layout;apply;", 3, {1, 0}},
        {kActionAskMonitor, 1, {{0, 2}}, "focus;mode 3;post;ask 3 -1;monitor 1;apply;", 3, {1, 0}},
        {kActionAskEnlargeCamera, 1, {{2, 1}}, "focus;mode 3;post;ask 0 -1;apply;", kSingleCameraLayout, {32, 0}},
        {kActionEnlargeCameraOn, 3, {{1, 3}}, "monitor 2;focus;mode 3;post;ask 0 -1;apply;", kSingleCameraLayout,
         {2, 0}},
        // The typed camera goes into the selected cell, which is then enlarged.
        {kActionKeyDigit, 5, {{1, 1}}, "focus;mode 3;post;ask 0 53;apply;", kSingleCameraLayout, {0, 0}},
    };
    for (const Case& c : cases) {
        // The surface, host and observer are shared by all rows. SetUp restores layout 3 and the
        // selection, and the log and answers are replaced, so that one row's outcome does not
        // reach the next.
        SetUp();
        m_host.log.clear();
        m_host.answers = c.answers;
        EXPECT_TRUE(Press(c.action, c.param)) << c.action;
        m_host.RunTasks();
        EXPECT_EQ(m_host.log, c.log) << c.action;
        EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), c.layout) << c.action;
        EXPECT_EQ(Selected(), c.selected) << c.action;
    }
}

TEST_F(MainInputObserverTest, DigitWithoutAutoSelectAsksNothing)
{
    m_host.autoSelect = false;
    // The digit still counts as taken, but the focus and the mode stay as they are and no task is
    // queued.
    EXPECT_TRUE(Press(kActionKeyDigit, 5));
    EXPECT_EQ(m_host.log, "");
    EXPECT_TRUE(m_host.tasks.empty());
}

} // namespace
