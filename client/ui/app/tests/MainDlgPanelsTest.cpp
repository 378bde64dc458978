// The main dialog's panel strip and tray icon on a real object tree (no
// servers): made and laid out at start, the icon gone at the end, the group
// caption, the operator notices (pop-up or balloon) and the tray menu's
// commands reaching the command table.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/tests/MainDlgTestTree.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/CameraSettings.h"
#include "client/core/CameraState.h"
#include "client/dome/DomeControlInput.h"
#include "client/core/NetworkModel.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/main/PanelManager1.h"
#include "controls/Branding.h"
#include "controls/Theme.h"
#include "controls/TrayIcon.h"
#include "controls/WatchBase.h"
#include "framework/ModuleManager.h"
#include "framework/ThemeColors.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainDlgPanelsTest : public MainDlgTreeTest {
protected:
    void SetUp() override
    {
        MainDlgTreeTest::SetUp();
        m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        m_dialog->SetAskFunction([](UINT, UINT) { return IDNO; });
    }
    CNetworkModel* Model() { return m_holder->GetAppc()->GetCore()->GetNetwork()->GetModel(); }
    // Runs what the GUI thread's queue holds (the tray's events, the
    // dialog's posted messages).
    static void Drain()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(MainDlgPanelsTest, TheStripAndTheTrayIconLiveFromInitialisationToDestruction)
{
    CZemora_CDlg& dlg = *m_dialog;
    EXPECT_EQ(dlg.GetPanelManager(), nullptr) << "no window before the initialisation";
    dlg.OnInitDialog();

    CPanelManager1* strip = dlg.GetPanelManager();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->parentWidget(), &dlg);
    EXPECT_EQ(strip->GetApp(), m_holder->GetAppc());
    EXPECT_TRUE(strip->IsCaptionShown());
    ASSERT_NE(strip->GetWatchWindow(), nullptr);
    EXPECT_EQ(strip->GetWatchWindow()->parentWidget(), strip);

    // The icon: id 1000 with the product caption as its tip; the window
    // leaves the taskbar while it is there.
    ASSERT_EQ(m_fakes.tray.icons.count(CZemora_CDlg::kTrayIconId), 1u);
    EXPECT_EQ(m_fakes.tray.icons[CZemora_CDlg::kTrayIconId].tip,
              CTrayIcon::CutText(LoadBrandingText(2), CTrayIcon::kMaxTipBytes));
    EXPECT_EQ(dlg.GetTrayIcon()->GetIconId(), CZemora_CDlg::kTrayIconId);

    // The layout sizes and places the strip in Normal mode, above the video
    // area and as wide as it plus 2 on each side.
    dlg.resize(1000, 700);
    dlg.show();
    dlg.GetLayout().UpdateNow();
    const RECT video = dlg.GetLayout().GetVideoRect();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->geometry(), QRect(video.left - 2, video.bottom, video.right - video.left + 4,
                                       strip->GetPreferredHeight(video.right - video.left)));
    EXPECT_GT(strip->height(), 0);

    dlg.OnDestroy();
    EXPECT_TRUE(m_fakes.tray.icons.empty()) << "the icon goes with the window";
}

TEST_F(MainDlgPanelsTest, TheStripGrowsWhenTheServersOfferMoreCameras)
{
    CZemora_CDlg& dlg = *m_dialog;
    dlg.OnInitDialog();
    dlg.resize(1000, 700);
    dlg.show();
    Drain();
    dlg.GetLayout().UpdateNow();
    CPanelManager1* strip = dlg.GetPanelManager();
    const int before = strip->height();
    ASSERT_GT(before, 0);

    // Servers offer 64 cameras: the watch window needs more rows, and the
    // next tick of timer 102 gives the strip its new height.
    CAppcCore* core = m_holder->GetAppc()->GetCore();
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 32; ++j)
            core->GetCamera(c, j)->GetState()->SetAvailable(TRUE, FALSE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->GetWatchWindow()->GetItemValue4(63) != 0; }, 10000));
    ASSERT_TRUE(dlg.GetLayout().IsLayoutValid()) << "nothing else asked for a layout";
    EXPECT_EQ(strip->height(), before);
    dlg.OnTimer(CZemora_CDlg::kTimerTick);
    EXPECT_GT(strip->height(), before);
    EXPECT_EQ(strip->height(), strip->GetPreferredHeight(strip->width() - 4));
}

TEST_F(MainDlgPanelsTest, TheCaptionIsTheConnectedGroupsName)
{
    CZemora_CDlg& dlg = *m_dialog;
    dlg.OnInitDialog();
    CPanelManager1* strip = dlg.GetPanelManager();
    EXPECT_EQ(strip->GetCaption(), "");

    CAddressGroup group;
    group.SetName("Depot north");
    Model()->SetGroup(group, {});
    dlg.UpdateGroupCaption();
    EXPECT_EQ(strip->GetCaption(), "Depot north");

    Model()->Reset();
    dlg.UpdateGroupCaption();
    EXPECT_EQ(strip->GetCaption(), "") << "no group, no caption";
}

TEST_F(MainDlgPanelsTest, NoticesPopUpWhileTheWindowShowsItsStripElseGoToABalloon)
{
    struct Case {
        const char* name;
        bool visible;
        int mode;
        bool trayHost;
        bool queued;   // in the pop-up queue
        bool balloon;  // a balloon shown
    };
    const Case cases[] = {
        {"shown, Normal", true, CMainWindowLayout::kNormal, true, true, false},
        {"shown, Fullscreen", true, CMainWindowLayout::kFullscreen, true, true, false},
        {"shown, Preview", true, CMainWindowLayout::kPreview, true, false, true},
        {"hidden", false, CMainWindowLayout::kNormal, true, false, true},
        // Without a notification area no balloon can show: the notice waits
        // for the window instead of going missing.
        {"hidden, no tray host", false, CMainWindowLayout::kNormal, false, true, false},
    };
    for (const Case& c : cases) {
        m_fakes.tray.available = c.trayHost;
        m_fakes.tray.balloons.clear();
        auto dlg = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        dlg->OnInitDialog();
        dlg->GetLayout().SetMode(c.mode);
        dlg->setVisible(c.visible);
        CPanelManagerModel& queue = dlg->GetPanelManager()->GetModel();

        dlg->ShowPopup("12:00 : Motion detected on camera C01");
        EXPECT_EQ(queue.GetCount(), c.queued ? 1 : 0) << c.name;
        if (c.queued) {
            EXPECT_EQ(queue.GetFirstTitle(), "Zemora-C") << c.name;
            EXPECT_EQ(queue.GetFirstText(), "12:00 : Motion detected on camera C01") << c.name;
            EXPECT_EQ(queue.GetFirstDisplaySeconds(), 0u) << c.name << ": stays until dismissed";
        }
        ASSERT_EQ(m_fakes.tray.balloons.size(), c.balloon ? 1u : 0u) << c.name;
        if (c.balloon) {
            EXPECT_EQ(m_fakes.tray.balloons[0].title, "Zemora-C") << c.name;
            EXPECT_EQ(m_fakes.tray.balloons[0].text, "12:00 : Motion detected on camera C01") << c.name;
        }
        dlg->GetLayout().SetMode(CMainWindowLayout::kNormal);
        dlg.reset();
        m_fakes.tray.icons.clear();
    }
}

TEST_F(MainDlgPanelsTest, TheTrayMenusCommandsReachTheCommandTable)
{
    CZemora_CDlg& dlg = *m_dialog;
    dlg.OnInitDialog();
    dlg.show();
    dlg.setResult(-1);

    // "Show/Hide" on a shown window hides it.
    ASSERT_TRUE(m_fakes.tray.Click(CZemora_CDlg::kTrayIconId, WM_RBUTTONDOWN));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetTrayIcon()->GetOpenMenu() != nullptr; }, 10000));
    dlg.GetTrayIcon()->GetOpenMenu()->actions()[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 10000));
    EXPECT_EQ(dlg.result(), -1);

    // "Exit": no group is connected, so the program ends without a question.
    ASSERT_TRUE(m_fakes.tray.Click(CZemora_CDlg::kTrayIconId, WM_RBUTTONDOWN));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetTrayIcon()->GetOpenMenu() != nullptr; }, 10000));
    dlg.GetTrayIcon()->GetOpenMenu()->actions()[2]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.result() == QDialog::Accepted; }, 10000));
}

TEST_F(MainDlgPanelsTest, TheWatchButtonCommandsSetTheWatchWindowsViewMode)
{
    CZemora_CDlg& dlg = *m_dialog;
    dlg.OnInitDialog();
    CWatchBase* watch = dlg.GetPanelManager()->GetWatchWindow();
    for (UINT id : {33096u, 33094u, 33095u}) {
        EXPECT_TRUE(dlg.OnCommand(id)) << id;
        EXPECT_EQ(watch->GetViewMode(), static_cast<int>(id - 33094)) << id;
        EXPECT_EQ(dlg.GetLayout().GetButtonsMode(), static_cast<int>(id - 33094)) << id;
    }
}

}  // namespace

namespace {

// The parts the main dialog makes reach each other: a camera's motion
// notice pops up in the strip's own pop-up queue, a box's notice too, and
// the dome input's pop-up actions work on that queue.
TEST_F(MainDlgPanelsTest, TheTreesNoticesAndTheDomeActionsReachTheStripsPopUpQueue)
{
    CZemora_CDlg& dlg = *m_dialog;
    dlg.OnInitDialog();
    CPanelManager1* strip = dlg.GetPanelManager();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(&dlg.GetPanelManagerModel(), &strip->GetModel());
    dlg.resize(1000, 700);
    dlg.show();

    CAppcCoreVideoCamera* camera = m_holder->GetAppc()->GetCore()->GetCamera(1, 2);
    camera->GetSettings()->SetMinMotionNotify(TRUE);
    camera->GetState()->SetAlarmState(TRUE, TRUE, FALSE, FALSE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->GetModel().GetCount() == 1; }, 10000));
    EXPECT_NE(strip->GetModel().GetFirstText().find("Motion detected on camera C3 "), std::string::npos)
        << strip->GetModel().GetFirstText();

    // A box's notice goes the same way.
    dlg.ShowPopup("Input 3 activated");
    EXPECT_EQ(strip->GetModel().GetCount(), 2);

    // The dome actions' pop-up operations: the first goes, then all.
    ASSERT_NE(dlg.GetInputObserver(), nullptr);
    dlg.GetInputObserver()->OnAction(74, 0, 1, 0); // pressed
    Drain();
    EXPECT_EQ(strip->GetModel().GetCount(), 0) << "removing the first and closing the pop-up window empties the queue";
    dlg.OnDestroy();
}

} // namespace
