// ZEM-C's button boxes against a simulated recording server: the program
// with its own libraries (the GUI module draws the button pictures) and the
// demo settings connects untouched; the server's contact and alarm commands
// change the first input button's picture and a click acknowledges it; an
// output button's click reaches the server as control message 22 and the
// button comes back checked from the server's event.
//
// Runs on Qt's offscreen platform and, when xvfb-run is installed, once more
// on a virtual X display. With ZEM_FURNITURE_SCREENSHOT set, the main window
// in Normal mode is saved there as PNG once the buttons stand.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/main/ZEMCInputs.h"
#include "client/ui/main/ZEMCOutputs.h"
#include "client/ui/main/ZEMCTools.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainFurniture.h"
#include "client/ui/app/ZemoraApp.h"
#include "client/ui/app/tests/ZemcRunHelpers.h"
#include "controls/CustomButton.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/UiServices.h"
#include "tools/demoseed/DemoSettings.h"
#include "tools/simulator/SimCommands.h"
#include "tools/simulator/Simulator.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Steps run one after another from the GUI thread's timer: each waits for
// its condition (checked every 50 ms), then acts; the run fails when a step
// waits longer than its limit.
class Steps {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Add(std::string what, std::function<bool()> ready, std::function<void()> act = {})
    {
        m_steps.push_back({std::move(what), std::move(ready), std::move(act)});
    }
    // Runs on the dialog's thread; done() when all ran or one timed out.
    void Start(QObject* owner, std::function<void()> done)
    {
        m_done = std::move(done);
        m_timer = new QTimer(owner);
        QObject::connect(m_timer, &QTimer::timeout, owner, [this] { Tick(); });
        m_started = std::chrono::steady_clock::now();
        m_timer->start(50);
    }
    std::string failure;

private:
    void Tick()
    {
        if (m_next >= m_steps.size())
            return;
        Step& step = m_steps[m_next];
        if (!step.ready()) {
            if (std::chrono::steady_clock::now() - m_started > std::chrono::seconds(60)) {
                failure = "timed out: " + step.what;
                Finish();
            }
            return;
        }
        if (step.act)
            step.act();
        ++m_next;
        m_started = std::chrono::steady_clock::now();
        if (m_next == m_steps.size())
            Finish();
    }
    void Finish()
    {
        m_timer->stop();
        m_next = m_steps.size();
        m_done();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer* m_timer = nullptr;
    std::chrono::steady_clock::time_point m_started;
    std::function<void()> m_done;
};

class ZemcFurnitureLiveTest : public ZemcLiveTest {
protected:
    void SetUp() override
    {
        ZemcLiveTest::SetUp();
        zem::sim::ServerConfig server;
        server.name = "North";
        server.SetCameraCount(4);
        server.SetInputCount(4);
        server.SetOutputCount(2);
        server.inputs[0].name = "Gate";
        server.outputs[0].name = "Siren";
        StartSimulator(server);
    }
};

TEST_F(ZemcFurnitureLiveTest, InputAndOutputButtonsFollowTheServer)
{
    CQtMessagePump pump;
    CZemora_CApp app;
    app.SetSplashDuration(50);
    Steps steps;
    bool finished = false;
    std::vector<std::string> notices;
    std::vector<std::string> answers;
    QImage idlePicture, activePicture, shot;
    // What the steps look at (they run while the dialog exists).
    CZemora_CDlg* main = nullptr;
    auto inputs = [&main] { return main->GetFurniture()->GetInputs(); };
    auto outputs = [&main] { return main->GetFurniture()->GetOutputs(); };
    auto input0 = [&app]() -> CInputState* {
        CAppcCoreConnection* c = app.GetHolder()->GetAppc()->GetCore()->GetNetwork()->GetConnection(0);
        return c->GetState()->GetInout()->GetInput(0)->GetState();
    };
    auto grabButton = [](CCustomButton* button) { return button->grab().toImage(); };
    app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
        main = &dialog;
        dialog.SetAskFunction([](UINT, UINT) { return IDYES; });
        dialog.SetFurnitureNoticeFunction([&](const std::string& text) { notices.push_back(text); });
        steps.Add("connected and the first buttons shown", [&] {
            return main->GetFurniture() && inputs()->GetButton(0)->isVisible() &&
                   outputs()->GetButton(0)->isVisible() && !inputs()->GetButton(3)->isHidden() &&
                   inputs()->GetButton(4)->isHidden();
        }, [&] {
            idlePicture = grabButton(inputs()->GetButton(0));
            answers.push_back(Command("contact North 0 on"));
            answers.push_back(Command("input North 0 on"));
        });
        steps.Add("the input active and its alarm reported",
                  [&] { return inputs()->GetPictureState(0) == CZEMCInputs::kActive && !notices.empty(); },
                  [&] {
                      activePicture = grabButton(inputs()->GetButton(0));
                      answers.push_back(Command("contact North 0 off"));
                  });
        steps.Add("the alarm kept", [&] { return inputs()->GetPictureState(0) == CZEMCInputs::kKept; },
                  [&] { QTest::mouseClick(inputs()->GetButton(0), Qt::LeftButton); });
        steps.Add("acknowledged", [&] {
            return inputs()->GetPictureState(0) == CZEMCInputs::kIdle && !input0()->IsLatched();
        }, [&] {
            QTest::mouseClick(outputs()->GetButton(0), Qt::LeftButton);
            answers.push_back(Command("contact North 1 on"));
        });
        steps.Add("the server switched the output",
                  [&] {
                      return !sim->Server(0).Log().Find(zem::sim::Match::Msg(zem::sim::Channel::Control, 22)).empty();
                  });
        steps.Add("the output button checked by the server's event",
                  [&] {
                      return outputs()->GetButton(0)->IsChecked() != FALSE &&
                             inputs()->GetPictureState(1) == CZEMCInputs::kActive;
                  },
                  [&] {
                      // The alarm showed its camera maximised; the picture
                      // of the furniture is taken over the layout before.
                      EXPECT_TRUE(main->GetSurface()->IsMaximized()) << "the alarm showed its camera";
                      main->GetSurface()->RestoreLayout();
                  });
        steps.Add("the layout back", [&] { return !main->GetSurface()->IsMaximized(); }, [&] {
            main->repaint();
            QCoreApplication::processEvents();
            shot = main->grab().toImage();
            if (QGuiApplication::platformName() == "xcb" && main->windowHandle())
                if (QScreen* screen = main->screen()) {
                    const QImage fromDisplay = screen->grabWindow(main->winId()).toImage();
                    if (fromDisplay.size() == shot.size())
                        shot = fromDisplay;
                }
            QTest::mouseClick(outputs()->GetButton(0), Qt::LeftButton);
        });
        steps.Add("switched off again", [&] { return outputs()->GetButton(0)->IsChecked() == FALSE; });
        steps.Start(&dialog, [&] {
            finished = true;
            main->Exit();
        });
    });
    EXPECT_EQ(app.Run({}), 0);
    ASSERT_TRUE(finished);
    ASSERT_EQ(steps.failure, "");
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, "ok");
    EXPECT_NE(notices[0].find("Input 1 activated"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("'Gate' "), std::string::npos) << notices[0];
    EXPECT_NE(idlePicture, activePicture) << "the picture changes with the input";
    const auto logged = sim->Server(0).Log().Find(zem::sim::Match::Msg(zem::sim::Channel::Control, 22));
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].U8(0), 0);
    EXPECT_EQ(logged[0].U8(1), 1);
    EXPECT_EQ(logged[1].U8(1), 0);
    if (const char* path = std::getenv("ZEM_FURNITURE_SCREENSHOT"))
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path)));
}

TEST(ZemcFurnitureLive, OnAVirtualXDisplay)
{
    RunTestUnderXvfb("ZEM_FURNITURE_UNDER_XVFB",
                     "ZemcFurnitureLiveTest.InputAndOutputButtonsFollowTheServer");
}

} // namespace
