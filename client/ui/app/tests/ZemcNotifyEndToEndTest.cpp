// ZEM-C's notices end to end: the program with its own libraries connects
// the demo group to a simulated server, the reactions are switched on, and
// the simulator's console commands, an outside event and the display
// program's message over the window bus drive the main window: motion raises
// the hidden window and lets it go 5 s after the motion ends, an outside
// event shows it, the time limit, an analytics event and the expiry of a
// refused login pop up, a user-state message opens the prompt whose answer
// reaches the server as video message 50, and the display program taking
// the monitor blanks the video and tells the server.
//
// Runs on Qt's offscreen platform and, when xvfb-run is installed, once more
// on a virtual X display. With ZEM_NOTIFY_SCREENSHOT set, the screen with
// the open user prompt over the main window is saved there as PNG.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/CameraSettings.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/EventReceiverSettings.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/ZemoraApp.h"
#include "client/ui/app/tests/PrivateWindowBus.h"
#include "client/ui/app/tests/ZemcRunHelpers.h"
#include "controls/PanelManagerModel.h"
#include "framework/interfaces/GuiModule.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/sys/WindowBus.h"
#include "platform/ui/UiServices.h"
#include "tools/demoseed/DemoSettings.h"
#include "tools/simulator/EventSender.h"
#include "tools/simulator/Messages.h"
#include "tools/simulator/SimCommands.h"
#include "tools/simulator/Simulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using zem::sim::Channel;
using zem::sim::Match;

class ZemcNotifyEndToEndTest : public ZemcLiveTest {
protected:
    void SetUp() override
    {
        ZemcLiveTest::SetUp();
        zem::sim::ServerConfig server;
        server.name = "main";
        server.SetCameraCount(4);
        StartSimulator(server);
    }
    // Whether the server received a message of that type on the channel,
    // with the first word, since the sequence number.
    bool Received(Channel channel, std::int32_t type, std::uint32_t first, std::uint64_t after)
    {
        Match m = Match::Msg(channel, type);
        m.where = [first](const zem::sim::Record& r) { return r.body.size() >= 4 && r.U32(0) == first; };
        return !sim->Server(0).Log().Find(m, after).empty();
    }

    CPrivateWindowBus bus;
};

// Waits in the window's own loop; a step that does not come fails the run.
#define STEP(what, condition, ms)                                                                                   \
    do {                                                                                                            \
        if (!QTest::qWaitFor([&] { return (condition); }, (ms))) {                                                 \
            failure = what;                                                                                         \
            dialog.Exit();                                                                                          \
            return;                                                                                                 \
        }                                                                                                           \
    } while (0)

TEST_F(ZemcNotifyEndToEndTest, TheServersNoticesReachTheOperator)
{
    CQtMessagePump pump;
    CZemora_CApp app;
    app.SetSplashDuration(50);
    std::string failure = "the script did not run";
    std::vector<std::string> balloons;
    std::vector<std::string> popups;
    QImage promptShot;
    app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
        dialog.SetAskFunction([](UINT, UINT) { return IDYES; });
        CZemora_CDlg::NotifyHooks hooks;
        hooks.balloon = [&](const std::string&, const std::string& text) { balloons.push_back(text); };
        hooks.displayProgramProcess = [] { return static_cast<DWORD>(getpid()); };
        dialog.SetNotifyHooks(hooks);
        CAppc* root = app.GetHolder()->GetAppc();
        CAppcCoreNetwork* network = root->GetCore()->GetNetwork();
        CConnectionStatus* status = network->GetConnection(0)->GetStatus();
        CPanelManagerModel& queue = dialog.GetPanelManagerModel();
        auto takePopups = [&] {
            for (; queue.HasMessages(); queue.RemoveFirst())
                popups.push_back(queue.GetFirstTitle() + "|" + queue.GetFirstText());
        };
        auto popped = [&](const std::string& part) {
            takePopups();
            for (const std::string& p : popups)
                if (p.find(part) != std::string::npos)
                    return true;
            return false;
        };
        auto ballooned = [&](const std::string& part) {
            for (const std::string& b : balloons)
                if (b.find(part) != std::string::npos)
                    return true;
            return false;
        };

        STEP("the demo group did not connect", status->GetState() == CConnectionStatus::kStateConnected, 30000);
        STEP("the video connection did not log in",
             !sim->Server(0).Log().Find(Match::Event(zem::sim::EventKind::LoggedIn, Channel::Video)).empty(), 30000);

        // The reactions: camera 1 notifies and shows its motion; alarms
        // come up through the spot monitor's auto-show.
        CCameraSettings* camera = root->GetCore()->GetCamera(0, 0)->GetSettings();
        camera->SetMinMotionNotify(TRUE);
        camera->SetMinMotionShow(TRUE);
        root->GetGui()->GetDisplay()->GetSpotMonitor()->SetEnabled(true);

        // Motion on the hidden window: a balloon, and the window comes up.
        dialog.hide();
        Command("state main 0 1 1 0");
        STEP("the motion did not raise the hidden window", dialog.isVisible(), 20000);
        STEP("no motion notice", ballooned("Motion detected on camera C1"), 20000);
        // It goes again 5 s after the motion has ended.
        Command("state main 0 1 0 0");
        STEP("the window did not hide after the motion", !dialog.isVisible(), 20000);

        // An outside event of kind 1 shows the window and the server's cameras.
        CAppcCoreNetworkEvents* events = network->GetNetworkEvents();
        CEventReceiverSettings* receiver = events->GetReceiverSettings();
        receiver->SetPort(0);
        receiver->SetPassword("rx-Secret");
        receiver->SetShow(TRUE);
        receiver->SetNotify(TRUE);
        receiver->SetSound(FALSE);
        receiver->SetConnect(FALSE);
        receiver->SetEnabled(TRUE);
        events->SetListening(TRUE);
        STEP("the event receiver did not listen", events->GetListeningPort() != 0, 20000);
        zem::sim::OutsideEvent event;
        event.receiverPassword = "rx-Secret";
        event.source = "Access";
        event.text = "Door 3 opened";
        event.serverPort = sim->Server(0).VideoPort();
        event.actionKind = 1;
        event.actionParameter = 0;
        if (zem::sim::SendOutsideEvents("127.0.0.1", static_cast<std::uint16_t>(events->GetListeningPort()),
                                        {event}) != zem::sim::SendResult::Acknowledged) {
            failure = "the outside event was not taken";
            dialog.Exit();
            return;
        }
        STEP("the outside event did not show the window", dialog.isVisible(), 20000);
        STEP("no notice of the outside event", popped("Zemora-C|Access : Door 3 opened"), 20000);

        // The time limit.
        Command("timelimit main 3725");
        STEP("no time-limit notice", popped("Connection will expire in :\r\n1h 02m 05s"), 20000);

        // An analytics event of camera 1: its second, fourth and first texts,
        // then the camera.
        camera->SetMinAnalyticsNotify(TRUE);
        zem::sim::msg::AnalyticsEvent analytics;
        analytics.camera = 0;
        analytics.textA = u"Line crossed";
        analytics.textB = u"Zone 2";
        analytics.textC = u"unused";
        analytics.textD = u"North gate";
        sim->Server(0).SendAnalytics(analytics);
        STEP("no analytics notice", popped("|Zone 2\r\nNorth gate\r\nLine crossed\r\n'C1 "), 20000);

        // A user-state message opens the prompt; Yes goes back as user
        // command 0.
        const std::uint64_t beforePrompt = sim->Server(0).Log().LastSeq();
        const bool shoot = std::getenv("ZEM_NOTIFY_SCREENSHOT") != nullptr;
        auto* script = static_cast<IGuiModuleScript*>(
            app.GetModuleManager().GetDllManager().FindInterface(&IID_IGuiModuleScript));
        if (!script) {
            failure = "no GUI module script";
            dialog.Exit();
            return;
        }
        if (!shoot) {
            script->QueueAnswer("prompt", "1");
        } else {
            // The prompt is the module's own message box: it is pictured
            // over the main window, then answered Yes.
            auto* watcher = new QTimer(&dialog);
            QObject::connect(watcher, &QTimer::timeout, &dialog, [&, watcher] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box || box == &dialog)
                    return;
                watcher->stop();
                QTimer::singleShot(500, box, [&, box] {
                    if (QScreen* screen = dialog.screen(); screen && QGuiApplication::platformName() == "xcb")
                        promptShot = screen->grabWindow(0).toImage();
                    else
                        promptShot = dialog.grab().toImage();
                    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                        if (button->text().contains("Yes")) {
                            button->click();
                            return;
                        }
                    // No Yes button: the step below reports the missing answer.
                    box->close();
                });
            });
            watcher->start(50);
        }
        Command("userstate main 1");
        STEP("the prompt's answer did not reach the server",
             Received(Channel::Video, zem::sim::msg::kVidUserCommand, 0, beforePrompt), 20000);

        // The display program takes the main window's monitor and gives it
        // back.
        CDisplaySurface* surface = dialog.GetSurface();
        const std::uint64_t beforeBlank = sim->Server(0).Log().LastSeq();
        PostRegisteredMessageToWindow(kMainWindowTitle, "KESTRO ZEM-A DISPLAY", 0, 1 << 16);
        STEP("the display program's message did not blank the surface", !surface->IsEnabled(), 20000);
        STEP("the server was not told the display is in use",
             Received(Channel::Control, zem::sim::msg::kCtlDisplayInUse, 0, beforeBlank) &&
                 Received(Channel::Video, zem::sim::msg::kVidDisplayInUse, 0, beforeBlank),
             20000);
        const std::uint64_t beforeRestore = sim->Server(0).Log().LastSeq();
        PostRegisteredMessageToWindow(kMainWindowTitle, "KESTRO ZEM-A DISPLAY", 0, 0);
        STEP("the surface did not come back", surface->IsEnabled(), 20000);
        STEP("the server was not told the display is free",
             Received(Channel::Control, zem::sim::msg::kCtlDisplayInUse, 1, beforeRestore), 20000);

        // A login refused with status 3: the connection has expired.
        Command("refuse main control 3");
        Command("close main all");
        STEP("no expiry notice", popped("Connection has expired !"), 40000);
        failure.clear();
        dialog.Exit();
    });
    EXPECT_EQ(app.Run({}), 0);
    EXPECT_EQ(failure, "") << "pop-ups: " << ::testing::PrintToString(popups)
                           << " balloons: " << ::testing::PrintToString(balloons);
    if (const char* path = std::getenv("ZEM_NOTIFY_SCREENSHOT")) {
        EXPECT_FALSE(promptShot.isNull());
        EXPECT_TRUE(promptShot.save(QString::fromLocal8Bit(path)));
    }
}

TEST(ZemcNotifyEndToEnd, OnAVirtualXDisplay)
{
    RunTestUnderXvfb("ZEM_ZEMC_UNDER_XVFB",
                     "ZemcNotifyEndToEndTest.TheServersNoticesReachTheOperator", 280000);
}

} // namespace
