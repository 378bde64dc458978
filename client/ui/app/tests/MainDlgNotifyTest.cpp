// The main dialog's notices on a real object tree: the tree's notifiers
// post to the window, the window's handlers act on its pop-up queue, status
// line, tray, wait dialog and display surface; the display program's message
// comes over the window bus.

#include "client/ui/app/MainDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/CameraSettings.h"
#include "client/core/CameraState.h"
#include "client/core/CameraStateView.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplaySurface.h"
#include "client/dome/ui/DomeControlPanel.h"
#include "client/ui/main/WatchCamera.h"
#include "client/ui/main/PanelManager1.h"
#include "client/ui/app/MainDlgOwnedPanels.h"
#include "controls/CustomButton.h"
#include "platform/ui/ResourceModule.h"
#include "client/net/NetworkEventList.h"
#include "client/ui/resources/ClientResources.h"
#include "controls/PanelManagerModel.h"
#include "controls/Theme.h"
#include "framework/InterfaceIds.h"
#include "framework/Language.h"
#include "framework/ResourceText.h"
#include "client/core/EventReceiverSettings.h"
#include "framework/ModuleManager.h"
#include "framework/ThemeColors.h"
#include "client/ui/app/tests/MainDlgTestTree.h"
#include "client/ui/app/tests/PrivateWindowBus.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/sys/WindowBus.h"
#include "platform/ui/FakeUiServices.h"

#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class MainDlgNotifyTest : public MainDlgTreeTest {
protected:
    void SetUp() override
    {
        MainDlgTreeTest::SetUp();
        ASSERT_TRUE(m_holder->Init());
        m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        m_dialog->SetAskFunction([](UINT, UINT) { return IDNO; });
        CZemora_CDlg::NotifyHooks hooks;
        hooks.balloon = [this](const std::string& title, const std::string& text) {
            m_balloons.push_back(title + "|" + text);
        };
        m_dialog->SetNotifyHooks(hooks);
        m_dialog->OnInitDialog();
    }
    CAppcCoreNetwork* Network() { return m_holder->GetAppc()->GetCore()->GetNetwork(); }
    CAppcCoreVideoCamera* Camera(int connection, int camera)
    {
        return m_holder->GetAppc()->GetCore()->GetCamera(connection, camera);
    }
    CPanelManagerModel& Popups() { return m_dialog->GetPanelManagerModel(); }
    // Waits until the window has handled everything posted to it so far:
    // the status notice of an idle slot, posted behind the rest, comes
    // through last.
    void Drain()
    {
        const std::string kept = Popups().GetStatus();
        Popups().SetStatus("");
        ASSERT_TRUE(PostMessage(m_dialog->GetSafeHwnd(), CZemora_CDlg::kMsgConnectionState, 2, 63));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Popups().GetStatus().empty(); }, 10000));
        Popups().SetStatus(kept.c_str());
    }
    void Post(UINT message, WPARAM wParam, LPARAM lParam)
    {
        ASSERT_TRUE(PostMessage(m_dialog->GetSafeHwnd(), message, wParam, lParam));
        Drain();
    }
    std::vector<std::string> TakePopups()
    {
        std::vector<std::string> out;
        for (; Popups().HasMessages(); Popups().RemoveFirst())
            out.push_back(Popups().GetFirstTitle() + "|" + Popups().GetFirstText() + "|" +
                          std::to_string(Popups().GetFirstDisplaySeconds()));
        return out;
    }

    CPrivateWindowBus m_bus;
    std::vector<std::string> m_balloons;
};

} // namespace

namespace {

TEST_F(MainDlgNotifyTest, MotionPopsUpWhileShownAndGoesToTheTrayOtherwise)
{
    CCameraSettings* settings = Camera(1, 2)->GetSettings();
    settings->SetMinMotionNotify(TRUE);
    CCameraState* state = Camera(1, 2)->GetState();
    state->SetName("Gate", FALSE);
    // The handler reads the camera's state when it runs: each change is
    // handled before the next.
    auto motion = [&](BOOL on) {
        state->SetAlarmState(TRUE, on, FALSE, FALSE);
        Drain();
    };

    m_dialog->show();
    motion(TRUE);
    const auto popups = TakePopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].rfind("Zemora-C|", 0), 0u) << popups[0];
    EXPECT_NE(popups[0].find(" : Motion detected on camera C3 \r\n 'Gate' "), std::string::npos) << popups[0];
    EXPECT_EQ(popups[0].substr(popups[0].size() - 2), "|0") << "shown until dismissed";
    EXPECT_TRUE(m_balloons.empty());

    // Hidden, or in the small Preview window: the tray balloon.
    motion(FALSE);
    m_dialog->hide();
    motion(TRUE);
    motion(FALSE);
    m_dialog->show();
    m_dialog->GetLayout().SetMode(CMainWindowLayout::kPreview);
    motion(TRUE);
    EXPECT_TRUE(TakePopups().empty());
    ASSERT_EQ(m_balloons.size(), 2u) << ::testing::PrintToString(m_balloons);
    for (const std::string& balloon : m_balloons)
        EXPECT_EQ(balloon.rfind("Zemora-C|", 0), 0u) << balloon;
}

TEST_F(MainDlgNotifyTest, TheEventsOfABurstReachTheWindowOnceEachInOrder)
{
    std::vector<std::string> shown;
    CZemora_CDlg::NotifyHooks hooks;
    hooks.showPopup = [&](const std::string& text) { shown.push_back(text); };
    m_dialog->SetNotifyHooks(hooks);
    CAppcCoreNetworkEvents* events = Network()->GetNetworkEvents();
    CEventReceiverSettings* receiver = events->GetReceiverSettings();
    receiver->SetShow(FALSE);
    receiver->SetSound(FALSE);
    receiver->SetConnect(FALSE);
    receiver->SetNotify(TRUE);
    // All 22 are in the list before the window handles the first notice.
    for (int i = 0; i < 22; ++i) {
        CNetworkEventRecord record;
        record.source = "Door";
        record.eventText = std::to_string(i);
        events->GetEventList()->Add(record);
    }
    Drain();
    std::vector<std::string> expected;
    for (int i = 0; i < 22; ++i)
        expected.push_back("Door : " + std::to_string(i));
    EXPECT_EQ(shown, expected);
}

TEST_F(MainDlgNotifyTest, TimeLimitAndBlankingGoToThePopupQueue)
{
    CConnectionStatus* status = Network()->GetConnection(5)->GetStatus();
    status->SetRemoteText("North");
    status->SetTimeLimit(3725);
    Drain();
    Post(CZemora_CDlg::kMsgBlanking, 1, 0);
    EXPECT_EQ(TakePopups(), (std::vector<std::string>{
                                "North|This server has a connection time limit set. Connection will expire in "
                                ":\r\n1h 02m 05s|15",
                                "|Display was turned off. Double click to restore.|9999"}));
    Post(CZemora_CDlg::kMsgBlanking, 1, 0);
    Post(CZemora_CDlg::kMsgBlanking, 0, 0);
    EXPECT_EQ(TakePopups(), (std::vector<std::string>{"|Display restored.|9999"}));
    EXPECT_EQ(m_fakes.beep.beeps, (std::vector<UINT>{0, 0, 0}));
}

// The display saver's own work reaches the operator: blanking by the idle
// timer and by a direct call each beep and say so, waking says the display
// is back. Nobody posts here by hand.
TEST_F(MainDlgNotifyTest, TheDisplaySaverBlankingAndWakingAreAnnounced)
{
    CAppcGuiDisplay* display = m_holder->GetAppc()->GetGui()->GetDisplay();
    CDisplaySaver* saver = display->GetDisplaySaver();
    CDisplaySurface* surface = display->GetSurface();
    ASSERT_FALSE(surface->IsSaverActive()) << "the display starts awake";
    Drain();
    TakePopups();
    const size_t beeps = m_fakes.beep.beeps.size();
    const std::string off = "|Display was turned off. Double click to restore.|9999";

    // The idle timer: no activity for longer than the timeout.
    saver->OnActivity();
    saver->SetTimeout(0);
    saver->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface->IsSaverActive(); }, 10000)) << "the saver's timer blanks";
    saver->SetEnabled(false);
    Drain();
    EXPECT_EQ(TakePopups(), (std::vector<std::string>{off}));
    EXPECT_EQ(m_fakes.beep.beeps.size(), beeps + 1);

    // Activity wakes it: the queue is emptied and the display is back.
    Popups().AddMessage("", "older notice", 9999);
    ASSERT_EQ(saver->OnActivity(), 1);
    Drain();
    EXPECT_EQ(TakePopups(), (std::vector<std::string>{"|Display restored.|9999"}));
    EXPECT_EQ(m_fakes.beep.beeps.size(), beeps + 2);

    // Blanking an already blank display says nothing new.
    saver->Activate();
    saver->Activate();
    Drain();
    EXPECT_EQ(TakePopups(), (std::vector<std::string>{off}));
    EXPECT_EQ(m_fakes.beep.beeps.size(), beeps + 3);

    // Gone with the window: a blanking after it posts to nobody.
    saver->OnActivity();
    m_dialog.reset();
    saver->Activate();
    EXPECT_TRUE(surface->IsSaverActive());
}

TEST_F(MainDlgNotifyTest, DialUpProgressShowsTheWaitDialogWithItsCancel)
{
    m_dialog->show();
    Post(CZemora_CDlg::kMsgDialup, 3, 0);
    CWaitDlg& wait = m_dialog->GetWaitDlg();
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.TextLabel()->text().toStdString(), "Dial-up dialing...");
    EXPECT_EQ(wait.GetTarget(), m_dialog->GetSafeHwnd());
    EXPECT_EQ(wait.GetMessage(), CZemora_CDlg::kMsgDialupAnswer);
    // Its cancel comes back as WM_APP+113: the dialer is reset, the dialog goes.
    wait.OnNo();
    Drain();
    EXPECT_FALSE(wait.isVisible());
}

TEST_F(MainDlgNotifyTest, AMissingLanguageLibraryKeepsTheLanguage)
{
    const int before = GetLanguageIndex();
    const std::string connected = LoadResourceText(10902);
    // No language library lies in the program's folder.
    m_holder->GetAppc()->GetGui()->GetRegionalSettings().SetLanguage(FindLanguageIndex("de"));
    Drain();
    EXPECT_EQ(GetLanguageIndex(), before);
    EXPECT_EQ(LoadResourceText(10902), connected);
}

// A language that loads renews the dome panel's button tips and the watch
// window's item labels: here they carry another language's texts, and the
// change to English (the program's own texts) brings them back.
TEST_F(MainDlgNotifyTest, ANewLanguageRenewsTheDomePanelsTipsAndTheWatchWindowsLabels)
{
    CDomeControlPanel* dome = m_dialog->GetPanels()->GetDomePanel();
    CWatchCamera* watch = m_dialog->GetPanelManager()->GetWatchCamera();
    ASSERT_NE(dome, nullptr);
    ASSERT_NE(watch, nullptr);
    CRegionalSettings& regional = m_holder->GetAppc()->GetGui()->GetRegionalSettings();
    // A language without a library here: the setting moves away from English
    // and nothing else changes.
    regional.SetLanguage(FindLanguageIndex("de"));
    Drain();

    auto german = std::make_shared<CResourceModule>("de");
    german->AddString(233, "Links");
    german->AddString(11305, "K%02d");
    SetResourceModule(german);
    dome->SetButtonTips();
    watch->FillItemNames();
    const int item = CWatchCamera::CameraItem(1, 2);
    ASSERT_EQ(dome->MoveButton(CDomeControlPanel::kLeft)->toolTip(), QStringLiteral("Links"));
    ASSERT_EQ(watch->GetItem(item).caption, "K03 ");

    regional.SetLanguage(FindLanguageIndex("en"));
    Drain();
    EXPECT_EQ(GetLanguageIndex(), FindLanguageIndex("en"));
    EXPECT_EQ(dome->MoveButton(CDomeControlPanel::kLeft)->toolTip(), QStringLiteral("Left"));
    EXPECT_EQ(watch->GetItem(item).caption, "C03 ");
    EXPECT_EQ(watch->GetItem(CWatchCamera::SoundItem(0, 0)).caption, "S01 ");
}

// Hiding the main window (Minimize, the tray's Show/Hide) withdraws the
// views of the cameras it shows, so that their servers stop sending; showing
// it again asks for them at their cells' sizes.
TEST_F(MainDlgNotifyTest, HidingTheMainWindowWithdrawsTheViewsOfItsCameras)
{
    CDisplaySurface* surface = m_dialog->GetSurface();
    ASSERT_NE(surface, nullptr);
    m_dialog->resize(800, 600);
    m_dialog->show();
    m_dialog->GetLayout().UpdateNow();
    surface->SetLayout(0, CDisplayLayout::MakeForConnection(2, 4, 0xF));
    CAppcCoreConnection* slot = Network()->GetConnection(2);
    slot->GetStatus()->BeginConnecting();
    slot->GetState()->GetVideo()->SetAvailableMask(0x9);
    slot->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelVideo);
    slot->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelControl);
    CCameraStateView* shown = Camera(2, 0)->GetState()->GetView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->IsActive() != FALSE; }, 10000));

    m_dialog->hide();
    EXPECT_FALSE(shown->IsActive());
    m_dialog->show();
    EXPECT_TRUE(shown->IsActive());
    int width = 0, height = 0;
    shown->GetSize(width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

TEST_F(MainDlgNotifyTest, ProgressReportsWithin300msShowOnlyTheFirst)
{
    IProgressCallback* progress = nullptr;
    ASSERT_EQ(m_dialog->QueryInterface(IID_IProgressCallback, reinterpret_cast<void**>(&progress)), S_OK);
    EXPECT_EQ(progress->Report(0, 5, 0, 0), 1);
    EXPECT_EQ(progress->Report(0, 9, 0, 0), 1);
    progress->Release();
    Drain();
    EXPECT_EQ(m_dialog->GetWaitDlg().TextLabel()->text().toStdString(),
              "Repairing database - loaded 5 items.\r\n Please wait ...");
}

// A language library's text is no printf format: the shipped German
// library's repair text has "%s" where the English one has "%d".
TEST_F(MainDlgNotifyTest, TranslatedTextsWithOtherConversionsStayReadable)
{
    auto library = std::make_shared<CResourceModule>("de");
    library->AddString(5203, "Lade %s");
    SetResourceModule(library);
    IProgressCallback* progress = nullptr;
    ASSERT_EQ(m_dialog->QueryInterface(IID_IProgressCallback, reinterpret_cast<void**>(&progress)), S_OK);
    EXPECT_EQ(progress->Report(0, 5, 0, 0), 1);
    progress->Release();
    Drain();
    EXPECT_EQ(m_dialog->GetWaitDlg().TextLabel()->text().toStdString(), "Lade 5");
    SetResourceModule(nullptr);
}

TEST_F(MainDlgNotifyTest, OnlyTheDisplayProgramBlanksTheMainWindowsMonitor)
{
    CDisplaySurface* surface = m_dialog->GetSurface();
    ASSERT_NE(surface, nullptr);
    DWORD program = static_cast<DWORD>(getpid()) + 1;
    int asked = 0;
    CZemora_CDlg::NotifyHooks hooks;
    hooks.displayProgramProcess = [&] {
        ++asked;
        return program;
    };
    m_dialog->SetNotifyHooks(hooks);
    auto send = [&](LPARAM lParam, int count) {
        ASSERT_TRUE(PostRegisteredMessageToWindow(kMainWindowTitle, "KESTRO ZEM-A DISPLAY", 0, lParam));
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= count; }, 10000));
    };
    const LPARAM take = 1 << 16;
    // Another process than the display program.
    send(take, 1);
    EXPECT_TRUE(surface->IsEnabled());
    // The display program, but on another monitor than the main window's.
    program = static_cast<DWORD>(getpid());
    send(take | 1, 2);
    EXPECT_TRUE(surface->IsEnabled());
    send(take, 3);
    EXPECT_FALSE(surface->IsEnabled());
    EXPECT_TRUE(surface->IsSaverActive());
    send(0, 4);
    EXPECT_TRUE(surface->IsEnabled());
    EXPECT_FALSE(surface->IsSaverActive());
}

} // namespace
