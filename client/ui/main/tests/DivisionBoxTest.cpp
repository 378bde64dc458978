// The screen-division and tools boxes of the main window: which layout
// buttons stand in the column and where, the one-second coalesced
// availability refresh, the check that follows the current layout, and
// the tools' commands.

#include "client/ui/main/ZEMCDivision.h"
#include "client/ui/main/ZEMCTools.h"

#include "client/display/DisplaySequencer.h"
#include "client/display/DisplaySurface.h"
#include "client/display/LayoutList.h"
#include "client/ui/main/tests/BoxTestSupport.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "controls/CustomButton.h"
#include "platform/msg/MessageQueue.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Empties the queue of messages for every window of the thread, including those posted while
// earlier ones are dispatched. Tests call it after a change on the surface, because the box learns
// of such changes through posted messages and would otherwise still show its old state.
void Pump()
{
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// The tests share one order of work: Make builds surface, sequencer and box, EnableCameras changes
// what is available, and timers.Advance then lets the box's delayed refresh run. Time passes only
// through Advance, so nothing here waits on the real clock.
class DivisionBoxTest : public DialogTest {
protected:
    // A surface with n one-cell patterns (n + 2 layouts) and the box on it.
    void Make(int patterns)
    {
        m_program.Write("patterns.ini", OneCellPatterns(patterns));
        surface = std::make_unique<CDisplaySurface>("main", nullptr, &m_noPatterns);
        surface->LoadPatterns(m_program.Path() + "/patterns.ini");
        sequencer = std::make_unique<CDisplaySequencer>([] { return DWORD{1000}; });
        sequencer->SetSurface(surface.get());
        sequencer->SetLayoutList(&list);
        box = std::make_unique<CZEMCDivision>();
        timers.SetTarget(box.get());
        // Must be in place before the box first asks for a timer. A refresh is already pending
        // when Make returns, and with a later call that timer would not be in the fake.
        box->SetTimerFunction(timers.Function());
        box->SetLayoutListFunction([this] { ++layoutListOpened; });
        box->Init(&parent, surface.get(), sequencer.get(), &pictures, nullptr);
        box->Show(TRUE);
        parent.resize(400, 700);
        // Qt reports a child as visible only while its ancestors are shown, so without this
        // Shown() would return an empty list whatever the box does.
        parent.show();
    }
    void TearDown() override
    {
        // The box goes first because it was given plain pointers to the surface and the sequencer,
        // and the sequencer goes before the surface it was set on for the same reason.
        box.reset();
        sequencer.reset();
        surface.reset();
        DialogTest::TearDown();
    }
    void EnableCameras(int count)
    {
        surface->SetConnectionCameraCount(0, 32);
        // Sets the lowest count bits, so 3 cameras give (1 << 3) - 1 = 7. A count of 32 takes its
        // own branch because shifting a 32-bit value by 32 is undefined.
        surface->SetConnectionCameraMask(0, count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1);
        // Delivers the change to the box now, so that its one-second delay starts at the present
        // fake time and not at some later Pump.
        Pump();
    }
    // The shown buttons' layout indexes and positions, in box order.
    struct Placed {
        int layout;
        int x;
        int y;
        friend bool operator==(const Placed&, const Placed&) = default;
    };
    // Maps each visible button back to its layout by comparing pointers. The result keeps the
    // box's order, so comparing it checks sequence and position together.
    std::vector<Placed> Shown() const
    {
        std::vector<Placed> out;
        for (ICustomBoxButton* b : box->GetButtons()) {
            auto* button = dynamic_cast<CCustomButton*>(b);
            if (!button->isVisible())
                continue;
            for (int i = 0; i < box->GetLayoutButtonCount(); ++i)
                if (box->GetLayoutButton(i) == button)
                    out.push_back({i, button->x(), button->y()});
        }
        return out;
    }
    // Returns the checked layout's index, -1 when none is checked and -2 when several are, so a
    // stale second check cannot pass for a correct result.
    int CheckedLayout() const
    {
        int checked = -1;
        for (int i = 0; i < box->GetLayoutButtonCount(); ++i)
            if (box->GetLayoutButton(i)->IsChecked())
                checked = checked == -1 ? i : -2;
        return checked;
    }

    QWidget parent;
    CDisplayPatternSet m_noPatterns;
    CLayoutList list;
    FakeBoxPictures pictures;
    FakeBoxTimers timers;
    std::unique_ptr<CDisplaySurface> surface;
    std::unique_ptr<CDisplaySequencer> sequencer;
    std::unique_ptr<CZEMCDivision> box;
    int layoutListOpened = 0;
};

TEST_F(DivisionBoxTest, PatternLayoutsThenTheSequenceLayoutAndNeverLayoutZero)
{
    Make(5);
    ASSERT_EQ(surface->GetLayoutCount(), 7);
    ASSERT_EQ(box->GetLayoutButtonCount(), 7);
    std::vector<ICustomBoxButton*> expected;
    // Layouts 0 and 1 exist without any pattern, so five patterns take the indexes 2 to 6. Layout
    // 1, the sequence button, closes the column.
    for (int i : {2, 3, 4, 5, 6, 1})
        expected.push_back(box->GetLayoutButton(i));
    EXPECT_EQ(box->GetButtons(), expected);
    EXPECT_FALSE(box->GetLayoutButton(0)->isVisible());
    // Until availability is known only the sequence button is there.
    EXPECT_EQ(Shown(), (std::vector<Placed>{{1, 11, 275}}));
    EXPECT_EQ(box->GetLayoutButton(1)->size(), QSize(24, 24));
    EXPECT_EQ(box->GetLayoutButton(3)->toolTip().toStdString(), "Screen layout");
}

TEST_F(DivisionBoxTest, AvailabilityIsReadOneSecondAfterTheLastChangeAndTheColumnClosesUp)
{
    Make(5);
    // The fake clock stops exactly at 999, as its last step is cut short, so the next single
    // millisecond reaches the due time of 1000.
    timers.Advance(999);
    EXPECT_EQ(box->GetRefreshCount(), 0);
    timers.Advance(1);
    EXPECT_EQ(box->GetRefreshCount(), 1);
    // The fake timer is periodic like SetTimer, so it disappears only if the box stops it; left
    // running, it would refresh again every second.
    EXPECT_FALSE(timers.IsRunning(CZEMCDivision::kTimerRefresh)) << "the refresh stops its timer";

    // A burst of camera changes: one refresh, a second after the last.
    EnableCameras(2);
    // The clock goes from 1000 to 1600 here. The first change set the due time to 2000, and the
    // second moves it to 2600, so 2599 still shows one refresh and 2600 the second.
    timers.Advance(600);
    EnableCameras(3);
    timers.Advance(999);
    EXPECT_EQ(box->GetRefreshCount(), 1);
    timers.Advance(1);
    EXPECT_EQ(box->GetRefreshCount(), 2);
    // Pattern k needs k + 1 cameras, so three cameras admit patterns 0 to 2, which are layouts 2
    // to 4. Each button is 24 high, which puts the sequence button at 275 + 3 * 24 = 347.
    EXPECT_EQ(Shown(), (std::vector<Placed>{{2, 11, 275}, {3, 11, 299}, {4, 11, 323}, {1, 11, 347}}));

    // Cameras go: the buttons of layouts that need them go, leaving no gap.
    EnableCameras(1);
    timers.Advance(1000);
    EXPECT_EQ(Shown(), (std::vector<Placed>{{2, 11, 275}, {1, 11, 299}}));
}

TEST_F(DivisionBoxTest, TwelveLayoutsStartASecondColumn)
{
    Make(14);
    // Eleven of the fourteen patterns become available, layouts 2 to 12, and the sequence button
    // makes twelve. The eleventh stands at 275 + 24 * 10 = 515, and the next column starts one
    // button width to the right, at 11 + 24 = 35.
    EnableCameras(11);
    timers.Advance(1000);
    const std::vector<Placed> shown = Shown();
    ASSERT_EQ(shown.size(), 12u);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(shown[static_cast<size_t>(i)], (Placed{i + 2, 11, 275 + 24 * i})) << i;
    EXPECT_EQ(shown[11], (Placed{1, 35, 275})) << "the twelfth button heads a second column";
}

TEST_F(DivisionBoxTest, CheckFollowsTheCurrentLayoutButNeverShowsLayoutZero)
{
    Make(5);
    EnableCameras(5);
    timers.Advance(1000);
    surface->SelectLayout(3);
    Pump();
    EXPECT_EQ(CheckedLayout(), 3);
    // A click on a button makes its layout current.
    QTest::mousePress(box->GetLayoutButton(5), Qt::LeftButton);
    QTest::mouseRelease(box->GetLayoutButton(5), Qt::LeftButton);
    Pump();
    EXPECT_EQ(surface->GetCurrentLayoutIndex(), 5);
    EXPECT_EQ(CheckedLayout(), 5);
    // The automatic layout has no button: none is checked.
    surface->SelectLayout(0);
    Pump();
    EXPECT_EQ(CheckedLayout(), -1);
    surface->SelectLayout(1);
    Pump();
    EXPECT_EQ(CheckedLayout(), 1);
    // The sequencer's start and stop reach the box as well.
    MSG msg{};
    // Throws away what is already queued for the box without dispatching it, so the message found
    // below can only come from SetRunning.
    while (PeekMessage(&msg, box->GetSafeHwnd(), 0, 0, PM_REMOVE)) {
    }
    sequencer->SetRunning(true);
    // Equal lower and upper bounds let only this one message through, and PM_NOREMOVE looks at it
    // without taking it from the queue.
    EXPECT_TRUE(PeekMessage(&msg, box->GetSafeHwnd(), CZEMCDivision::kMsgCurrentLayout,
                            CZEMCDivision::kMsgCurrentLayout, PM_NOREMOVE));
}

TEST_F(DivisionBoxTest, OnlyTheSequenceButtonOpensTheLayoutList)
{
    Make(3);
    EnableCameras(3);
    timers.Advance(1000);
    for (int layout : {2, 3, 4}) {
        QTest::mouseClick(box->GetLayoutButton(layout), Qt::RightButton);
        Pump();
    }
    EXPECT_EQ(layoutListOpened, 0);
    QTest::mouseClick(box->GetLayoutButton(1), Qt::RightButton);
    Pump();
    EXPECT_EQ(layoutListOpened, 1);
}

TEST_F(DivisionBoxTest, NoPatternsLeaveOnlyTheSequenceButton)
{
    Make(0);
    EnableCameras(4);
    timers.Advance(1000);
    ASSERT_EQ(box->GetLayoutButtonCount(), 2);
    // Layout 0 never enters the box, so of the two remaining layouts only the sequence button is
    // left, however many cameras there are.
    EXPECT_EQ(box->GetButtons(), std::vector<ICustomBoxButton*>{box->GetLayoutButton(1)});
    EXPECT_EQ(Shown(), (std::vector<Placed>{{1, 11, 275}}));
}

TEST_F(DivisionBoxTest, DestructionLeavesNoSubscription)
{
    Make(2);
    // The handle has to be read while the box still exists; it is the key under which the
    // subscriptions are looked up afterwards.
    const HWND window = box->GetSafeHwnd();
    box.reset();
    // Remove returning false means that no such entry was left, so the box's destructor had
    // already taken it out. The surface outlives the box and would otherwise keep posting to a
    // dead window.
    EXPECT_FALSE(surface->GetLayoutNotify().GetNotifyMessage()->Remove(window, CZEMCDivision::kMsgCurrentLayout, 0, 0));
    EXPECT_FALSE(surface->GetConfigurationNotify().Remove(window, CZEMCDivision::kMsgConfiguration, 0, 0));
    EXPECT_TRUE(parent.findChildren<CCustomButton*>().isEmpty()) << "the box's buttons go with it";
}

class ToolsBoxTest : public DialogTest {};

TEST_F(ToolsBoxTest, EightCommandButtonsInAColumnStartingHidden)
{
    QWidget parent;
    std::vector<UINT> commands;
    // Declared after parent and commands and therefore destroyed before them, as it uses the
    // parent and its callback writes into commands.
    CZEMCTools tools;
    tools.Init(&parent, [&](UINT id) { commands.push_back(id); });
    // With the parent shown, an invisible button below is hidden in its own right and not merely
    // because its parent is.
    parent.show();
    const struct {
        UINT id;
        const char* tip;
    } rows[] = {{1000, "Recording"},       {1057, "Connection"},    {1027, "Address book"}, {1002, "Archives"},
                {11000, "Dome control panel"}, {11002, "Browse photos"}, {11001, "E-map"},  {11003, "Input alarm list"}};
    for (int i = 0; i < CZEMCTools::kButtonCount; ++i) {
        CCustomButton* button = tools.GetButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(tools.FindButton(rows[i].id), button);
        // Buttons 24 high at a step of 26 leave a gap of 2, so the last one, i = 7, starts at 10 +
        // 182 = 192.
        EXPECT_EQ(button->geometry(), QRect(6, 10 + 26 * i, 24, 24)) << i;
        EXPECT_EQ(button->toolTip().toStdString(), rows[i].tip);
        EXPECT_FALSE(button->isVisible());
    }
    tools.Show(TRUE);
    for (int i = 0; i < CZEMCTools::kButtonCount; ++i) {
        ASSERT_TRUE(tools.GetButton(i)->isVisible());
        QTest::mouseClick(tools.GetButton(i), Qt::LeftButton);
    }
    std::vector<UINT> expected;
    for (const auto& r : rows)
        expected.push_back(r.id);
    // Equality of the whole list shows that each click sent its command exactly once and in column
    // order.
    EXPECT_EQ(commands, expected);
    // An index one past the last button and an id that no button carries both give null, so
    // callers can test the result.
    EXPECT_EQ(tools.GetButton(8), nullptr);
    EXPECT_EQ(tools.FindButton(1005), nullptr);
}

TEST_F(ToolsBoxTest, RecordingButtonIsCheckedWhileRecording)
{
    QWidget parent;
    CZEMCTools tools;
    tools.Init(&parent, nullptr);
    tools.ShowRecording(TRUE, FALSE);
    EXPECT_TRUE(tools.GetButton(0)->IsChecked());
    // Only the first argument changes the check in these calls: the second goes from FALSE to TRUE
    // here without effect, and stays TRUE below while the check goes away.
    tools.ShowRecording(TRUE, TRUE);
    EXPECT_TRUE(tools.GetButton(0)->IsChecked());
    tools.ShowRecording(FALSE, TRUE);
    EXPECT_FALSE(tools.GetButton(0)->IsChecked());
    QTest::mouseClick(tools.GetButton(0), Qt::LeftButton); // no command target: nothing happens
}

} // namespace
