// The main dialog's furniture on a real object tree (no servers): the boxes
// and the main panel are made with the window, placed by the layout in
// Normal mode only, run the dialog's commands, and go with the window.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainFurniture.h"
#include "client/ui/app/tests/MainDlgTestTree.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/AppcGui.h"
#include "client/core/IoButtonSettings.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/main/QtMenu.h"
#include "client/ui/main/ZEMCDivision.h"
#include "client/ui/main/ZEMCInputs.h"
#include "client/ui/main/ZEMCOutputs.h"
#include "client/ui/main/ZEMCPanel.h"
#include "client/ui/main/ZEMCTools.h"
#include "controls/CustomButton.h"
#include "controls/Theme.h"
#include "framework/ModuleManager.h"
#include "framework/ThemeColors.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Each test gets the initialised dialog shown in Normal mode at a fixed size, with no server
// behind it. The tests act through the dialog's commands, timer handler and button clicks, or
// write connection state straight into the core. They then either drain the queue with Pump or
// wait on a box's refresh count before looking at the widgets.
class MainDlgFurnitureTest : public MainDlgTreeTest {
protected:
    void SetUp() override
    {
        m_unloadModules = false;
        MainDlgTreeTest::SetUp();
        ASSERT_TRUE(m_holder->Init());
        m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        // Questions asked through this function are answered No whatever their two ids, so a test
        // does not wait for an operator.
        m_dialog->SetAskFunction([](UINT, UINT) { return IDNO; });
        m_dialog->OnInitDialog();
        // Mode and size are set before UpdateNow lays the window out, because the positions
        // expected in the tests are worked out from a width of 1024.
        m_dialog->GetLayout().SetMode(CMainWindowLayout::kNormal);
        m_dialog->show();
        m_dialog->resize(1024, 768);
        m_dialog->GetLayout().UpdateNow();
    }
    CMainFurniture& Furniture() { return *m_dialog->GetFurniture(); }
    // Both indexes count from 0: Input(3, 4) is the input that a notice calls "Input 5".
    CAppcCoreInput* Input(int c, int j)
    {
        return m_holder->GetAppc()->GetCore()->GetNetwork()->GetConnection(c)->GetState()->GetInout()->GetInput(j);
    }
    // Delivers what is already waiting and returns without blocking: first the message queue until
    // it is empty, then one round of Qt events. Use it after a state change whose effect arrives
    // as a posted message.
    static void Pump()
    {
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        QCoreApplication::processEvents();
    }
};

TEST_F(MainDlgFurnitureTest, BoxesAndPanelStandInNormalModeOnly)
{
    ASSERT_NE(m_dialog->GetFurniture(), nullptr);
    CZEMCTools* tools = Furniture().GetTools();
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(Furniture().GetInputs(), nullptr);
    ASSERT_NE(Furniture().GetOutputs(), nullptr);
    ASSERT_NE(Furniture().GetDivision(), nullptr);
    ASSERT_NE(Furniture().GetPanel(), nullptr);
    // The button is a direct child of the dialog, so the geometry checked below is in the dialog's
    // own coordinates.
    EXPECT_EQ(tools->GetButton(0)->parentWidget(), m_dialog.get());
    EXPECT_TRUE(tools->GetButton(0)->isVisible());
    // The places are those below the menu bar.
    const int top = m_dialog->GetMenuView() ? m_dialog->GetMenuView()->GetHeight() : 0;
    // Tool buttons stand 26 pixels apart and are 24 high: button 7 starts 10 + 7 * 26 = 192 pixels
    // below the menu bar.
    EXPECT_EQ(tools->GetButton(7)->geometry(), QRect(6, top + 10 + 7 * 26, 24, 24));
    CZEMCPanel* panel = Furniture().GetPanel();
    EXPECT_TRUE(panel->isVisible());
    // The panel starts at x = 1024 - 63 = 961 and is 61 wide, which leaves 2 pixels to the right
    // edge. It ends at top + 166, above the output box at top + 187.
    EXPECT_EQ(panel->geometry(), QRect(1024 - 63, top + 3, 61, 163));
    EXPECT_EQ(Furniture().GetInputs()->GetOrigin().x, 1024 - 63);
    EXPECT_EQ(Furniture().GetInputs()->GetOrigin().y, top + 407);
    EXPECT_EQ(Furniture().GetOutputs()->GetOrigin().y, top + 187);
    EXPECT_EQ(Furniture().GetDivision()->GetOrigin().y, top + 275);
    // The sequence layout's button is the one always there.
    EXPECT_TRUE(Furniture().GetDivision()->GetLayoutButton(1)->isVisible());

    // The parts are hidden by the layout run, not destroyed: the same button pointer is visible
    // again once Normal mode has been laid out.
    m_dialog->GetLayout().SetMode(CMainWindowLayout::kFullscreen);
    m_dialog->GetLayout().UpdateNow();
    EXPECT_FALSE(tools->GetButton(0)->isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(Furniture().GetDivision()->GetLayoutButton(1)->isVisible());
    m_dialog->GetLayout().SetMode(CMainWindowLayout::kNormal);
    m_dialog->GetLayout().UpdateNow();
    EXPECT_TRUE(tools->GetButton(0)->isVisible());
}

TEST_F(MainDlgFurnitureTest, ToolButtonsRunTheDialogsCommands)
{
    int alarmList = 0;
    // The counter takes the place of the window that command 33007 opens. A count of exactly 1
    // shows that tool button 11003 leads to that command and that one click runs it once.
    m_dialog->SetCommandWindow(33007, [&] { ++alarmList; });
    QTest::mouseClick(Furniture().GetTools()->FindButton(11003), Qt::LeftButton);
    EXPECT_EQ(alarmList, 1);

    // Recording: the button follows the core's switch.
    CAppcCore* core = m_holder->GetAppc()->GetCore();
    CCustomButton* record = Furniture().GetTools()->FindButton(1000);
    EXPECT_FALSE(record->IsChecked());
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_TRUE(core->GetCoreSettings().GetRecord());
    EXPECT_TRUE(record->IsChecked());
    // A timer tick while recording is on must leave the check mark alone.
    m_dialog->OnTimer(CZemora_CDlg::kTimerTick);
    EXPECT_TRUE(record->IsChecked());
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_FALSE(core->GetCoreSettings().GetRecord());
    EXPECT_FALSE(record->IsChecked());
}

// Switching recording on shows the "on" icon at once, also on an odd tick
// of timer 102, where the blinking shows the other one.
TEST_F(MainDlgFurnitureTest, SwitchingRecordingOnShowsTheOnIconAtOnce)
{
    CZEMCTools* tools = Furniture().GetTools();
    CCustomButton* record = tools->FindButton(1000);
    record->resize(32, 32);
    // The tick count is read from the class, not from this dialog, so its parity on entry is not
    // assumed. An even count gets one more tick, for example 4 becomes 5; an odd one is left as it
    // is.
    if (CZemora_CDlg::GetTickCountOfTimer() % 2 == 0)
        m_dialog->OnTimer(CZemora_CDlg::kTimerTick);
    ASSERT_EQ(CZemora_CDlg::GetTickCountOfTimer() % 2, 1u);
    ASSERT_TRUE(m_dialog->OnCommand(1000));
    ASSERT_TRUE(m_holder->GetAppc()->GetCore()->GetCoreSettings().GetRecord());
    const QImage toggled = record->grab().toImage();
    // The grab taken right after the command is compared with the two icons drawn on purpose. The
    // second comparison is needed as well: if both icons looked alike, the first would pass
    // whichever one was shown.
    tools->ShowRecording(TRUE, FALSE);
    EXPECT_EQ(record->grab().toImage(), toggled) << "the on icon";
    tools->ShowRecording(TRUE, TRUE);
    EXPECT_NE(record->grab().toImage(), toggled) << "the blink icon differs";
    // The same command toggles recording off again, so the test does not end with it switched on.
    ASSERT_TRUE(m_dialog->OnCommand(1000));
}

TEST_F(MainDlgFurnitureTest, AnInputAlarmReachesTheNoticeAndTheAutoShow)
{
    std::vector<std::string> notices;
    m_dialog->SetFurnitureNoticeFunction([&](const std::string& text) { notices.push_back(text); });
    CInputSettings* settings = Input(3, 4)->GetSettings();
    // The settings are in place before the alarm is raised, since they decide what the alarm sets
    // off: here a notice and the automatic display, but no sound.
    settings->SetSound(FALSE);
    settings->SetNotify(TRUE);
    settings->SetShow(TRUE);
    Input(3, 4)->GetState()->SetName("Door");
    Input(3, 4)->GetState()->SetActive(TRUE);
    Input(3, 4)->GetState()->SetAlarm(TRUE);
    Pump();
    // Setting the name, the active state and the alarm are three changes, yet exactly one notice
    // may come of them.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Input 5 activated"), std::string::npos) << notices[0];
    EXPECT_TRUE(m_dialog->GetAutoShow().IsAnyAlarm());
}

TEST_F(MainDlgFurnitureTest, NewButtonBindingsShowAfterTheButtonDialogs)
{
    // An input of connection 2 the server reports; no button shows it yet.
    Input(2, 6)->GetState()->SetName("Yard");
    Input(2, 6)->GetState()->SetAvailable(TRUE);
    CZEMCInputs* inputs = Furniture().GetInputs();
    // The button's absence means something only after the box has refreshed, so the check waits
    // until at least two refreshes are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inputs->GetRefreshCount() >= 2; }, 10000));
    ASSERT_FALSE(inputs->GetButton(9)->isVisible());
    CIoButtonSettings& buttons = m_holder->GetAppc()->GetGui()->GetButtonSettings();
    // The button dialog binds button 9 to it.
    m_dialog->SetCommandWindow(33003, [&] {
        buttons.SetInputButtonConnection(9, 2);
        buttons.SetInputButtonNumber(9, 6);
    });
    // Read before the command runs, so that a refresh made during OnCommand also counts as a later
    // one.
    const int refreshes = inputs->GetRefreshCount();
    m_dialog->OnCommand(33003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inputs->GetRefreshCount() > refreshes; }, 10000));
    EXPECT_TRUE(inputs->GetButton(9)->isVisible());
    EXPECT_EQ(inputs->GetInputForButton(9), (CZEMCInputs::Target{2, 6}));
}

TEST_F(MainDlgFurnitureTest, FurnitureGoesWithTheWindow)
{
    // A QPointer turns null when its object is deleted, which tells a destroyed button from one
    // that is merely hidden.
    const QPointer<CCustomButton> buttons[] = {
        Furniture().GetTools()->GetButton(0), Furniture().GetDivision()->GetLayoutButton(1),
        Furniture().GetInputs()->GetButton(0), Furniture().GetOutputs()->GetButton(15)};
    m_dialog->OnDestroy();
    EXPECT_EQ(m_dialog->GetFurniture(), nullptr);
    for (const auto& button : buttons)
        EXPECT_TRUE(button.isNull());
    EXPECT_TRUE(m_dialog->findChildren<CZEMCPanel*>().isEmpty());
    // The layout runs on without the parts.
    m_dialog->GetLayout().UpdateNow();
}

// The program's pattern files (beside the test program), as the program
// has them: with many cameras they offer more layouts than one column holds.
class MainDlgFurniturePatternsTest : public MainDlgFurnitureTest {
protected:
    void BeforeHolder() override { SetProgramFolderOverride(kBinFolder); }
};

// With more than 16 cameras the division box needs a second column of
// layout buttons: the video area starts right of it, so that no button lies
// over a cell (a right click there would reach the cell below).
TEST_F(MainDlgFurniturePatternsTest, TheDivisionBoxsSecondColumnStaysOutOfTheVideoArea)
{
    CZEMCDivision* division = Furniture().GetDivision();
    ASSERT_NE(division, nullptr);
    // Two connections with all 32 mask bits set offer 2 * 32 = 64 cameras. There is no server, so
    // the status is walked by hand from reset through connecting to logged in on both channels,
    // with the camera mask set before the logins.
    for (int slot : {0, 1}) {
        CAppcCoreConnection* connection = m_holder->GetAppc()->GetCore()->GetNetwork()->GetConnection(slot);
        connection->GetStatus()->Reset();
        connection->GetStatus()->BeginConnecting();
        connection->GetState()->GetVideo()->SetAvailableMask(0xFFFFFFFFu);
        connection->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelVideo);
        connection->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelControl);
    }
    Pump();
    // Counts the different x positions among the visible layout buttons; buttons of one column
    // share their x, so the result is the number of columns.
    auto columns = [&] {
        std::set<int> xs;
        for (int i = 0; i < division->GetLayoutButtonCount(); ++i)
            if (CCustomButton* button = division->GetLayoutButton(i); button && button->isVisible())
                xs.insert(button->x());
        return xs.size();
    };
    // The count is taken after Pump, so the wait needs a further refresh as well as the second
    // column.
    const int refreshes = division->GetRefreshCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return division->GetRefreshCount() > refreshes && columns() >= 2; }, 10000))
        << "64 cameras fill more than one column of layouts";
    const RECT video = m_dialog->GetAttachedRect();
    // A RECT's right and bottom lie outside the area while QRect takes a width and a height, hence
    // the subtractions. A button that ends just where the video area starts does not intersect it.
    const QRect videoArea(video.left, video.top, video.right - video.left, video.bottom - video.top);
    for (int i = 0; i < division->GetLayoutButtonCount(); ++i) {
        CCustomButton* button = division->GetLayoutButton(i);
        if (button && button->isVisible()) {
            EXPECT_FALSE(button->geometry().intersects(videoArea)) << "layout " << i;
        }
    }
    // Without this lower bound the loop above would also pass with a video area squeezed to
    // nothing, because an empty rectangle intersects no button.
    EXPECT_GT(video.right - video.left, 600) << "the video area keeps its width otherwise";
}

} // namespace
