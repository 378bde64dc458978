// The input and output button boxes of the main window on a client tree
// without servers (the states are set as the socket threads set them): the
// mapping of buttons to inputs and outputs, the coalesced refresh, the
// pictures, acknowledging, the output check, and the reaction to an input
// going off.

#include "client/ui/main/ZEMCInputs.h"
#include "client/ui/main/ZEMCOutputs.h"

#include "client/core/AppcCoreInout.h"
#include "client/core/IoButtonSettings.h"
#include "client/ui/main/tests/BoxTestSupport.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomButton.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Target = CZEMCInputs::Target;

// MapButton turns a button into a connection and input, FindButton goes the other way, and both
// are called here with plain settings and no window. Under the first-only option the settings are
// not consulted: button i stands for input 0 of connection i, so the rebound button 3 gives {3, 0}
// and the switched-off button 4 still gives {4, 0}.
TEST(IoButtonMapping, InputButtonsFollowTheSettingsOrTheFirstOnlyOption)
{
    CIoButtonSettings settings;
    // Button i defaults to input i of connection 0; button 3 is rebound,
    // button 4 is switched off.
    settings.SetInputButtonConnection(3, 2);
    settings.SetInputButtonNumber(3, 5);
    settings.SetInputButtonEnabled(4, 0);
    const struct {
        bool firstOnly;
        int button;
        // An empty Target means that the button has no input. It is expected for a switched-off
        // button and for an index outside 0 to 15.
        Target expected;
    } map[] = {
        {false, 0, {0, 0}}, {false, 3, {2, 5}}, {false, 4, {}},    {false, 16, {}},
        {true, 3, {3, 0}},  {true, 4, {4, 0}},  {true, 15, {15, 0}}, {true, -1, {}},
    };
    for (const auto& c : map)
        EXPECT_EQ(CZEMCInputs::MapButton(settings, c.firstOnly, c.button), c.expected)
            << c.firstOnly << " button " << c.button;
    // The answer -1 means that no button shows the input. Under the first-only option the
    // connection alone decides: input 5 of connection 1 still finds button 1, although that button
    // shows input 0.
    const struct {
        bool firstOnly;
        int connection;
        int input;
        int button;
    } find[] = {
        {false, 2, 5, 3},   {false, 0, 4, -1}, // disabled
        {false, 0, 9, 9},   {false, 9, 9, -1}, // absent
        {true, 1, 5, 1},    {true, 15, 0, 15},
        // Connections past the 16 buttons have none.
        {true, 16, 0, -1},  {true, 20, 0, -1}, {true, 63, 3, -1},
    };
    for (const auto& c : find)
        EXPECT_EQ(CZEMCInputs::FindButton(settings, c.firstOnly, c.connection, c.input), c.button)
            << c.firstOnly << " connection " << c.connection << " input " << c.input;
}

// Outputs follow the same rules as inputs: the binding applies unless first-only is on, a
// switched-off button has an empty target, and first-only ignores both the binding and the switch.
TEST(IoButtonMapping, OutputButtonsFollowTheSettingsOrTheFirstOnlyOption)
{
    CIoButtonSettings settings;
    settings.SetOutputButtonConnection(2, 7);
    settings.SetOutputButtonNumber(2, 9);
    settings.SetOutputButtonEnabled(6, 0);
    EXPECT_EQ(CZEMCOutputs::MapButton(settings, false, 2), (CZEMCOutputs::Target{7, 9}));
    EXPECT_EQ(CZEMCOutputs::MapButton(settings, false, 6), CZEMCOutputs::Target{});
    EXPECT_EQ(CZEMCOutputs::MapButton(settings, true, 6), (CZEMCOutputs::Target{6, 0}));
    EXPECT_EQ(CZEMCOutputs::MapButton(settings, true, 16), CZEMCOutputs::Target{});
}

// Puts both boxes on the client tree of CamDlgFixture and replaces their timers, sound, pop-ups
// and dialogs by recorders. A change to an input travels as a posted message, so a test calls
// Pump() to deliver it, and then advances the fake timer by 2000 if it needs the refreshed set of
// buttons.
class IoButtonBoxesTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        Build();
        parent.resize(1200, 900);
        // QWidget::isVisible() is true only when the ancestors are shown too, so without this the
        // visibility checks on the buttons would fail.
        parent.show();
        inputBox = std::make_unique<CZEMCInputs>();
        outputBox = std::make_unique<CZEMCOutputs>();
        // Each box has its own fake clock; advancing inputTimers does not bring the output box's
        // refresh forward.
        inputTimers.SetTarget(inputBox.get());
        outputTimers.SetTarget(outputBox.get());
        inputBox->SetTimerFunction(inputTimers.Function());
        outputBox->SetTimerFunction(outputTimers.Function());
        inputBox->SetSoundFunctions([this](const std::string& file, BOOL loop) { played.push_back({file, loop != FALSE}); },
                                    [this] { ++stops; });
        inputBox->SetPopupFunction([this](const std::string& text) { popups.push_back(text); });
        inputBox->SetAutoShowFunction([this](int id, BOOL active) { autoShown.push_back({id, active != FALSE}); });
        inputBox->SetInputDialogFunction([this](int c, int j) { dialogs.push_back({c, j}); });
        // Init comes last, when the timers and recorders are already in place for whatever it
        // starts.
        inputBox->Init(&parent, m_holder.get(), &pictures);
        outputBox->Init(&parent, m_holder.get(), &pictures);
    }
    void TearDown() override
    {
        // The boxes hold the raw m_holder pointer from Init, so they go before the base class
        // tears down. Resetting them here also matters because the timers and recorders are
        // declared after them and would otherwise be destroyed first.
        inputBox.reset();
        outputBox.reset();
        CamDlgFixture::TearDown();
    }
    CZEMCInputs& inputs() { return *inputBox; }
    CZEMCOutputs& outputs() { return *outputBox; }
    CAppcCoreInput* Input(int c, int j) { return Slot(c)->GetState()->GetInout()->GetInput(j); }
    CAppcCoreOutput* Output(int c, int j) { return Slot(c)->GetState()->GetInout()->GetOutput(j); }
    // Availability is what lets a button appear, while the name only feeds its tooltip. The box
    // learns of both through messages, so the effect is not visible until Pump() and, for
    // visibility, the refresh timer have run.
    void Offer(int c, int j, const std::string& name)
    {
        Input(c, j)->GetState()->SetName(name);
        Input(c, j)->GetState()->SetAvailable(TRUE);
    }
    CIoButtonSettings& Buttons() { return gui->GetButtonSettings(); }
    // Drains the queue of this thread, including messages posted while others are being
    // dispatched, and returns as soon as it is empty instead of waiting.
    void Pump()
    {
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    std::vector<int> VisibleInputButtons() const
    {
        std::vector<int> out;
        for (int i = 0; i < CZEMCInputs::kButtonCount; ++i)
            if (inputBox->GetButton(i)->isVisible())
                out.push_back(i);
        return out;
    }
    // Rewrites the ini file only and tells the boxes nothing; the next mapping lookup picks the
    // new value up. Switching off leaves the key out, so the default applies.
    void ShowFirstOnly(bool on) { WriteZureIni(on ? "[ZEMC]\nmultiserver.io.show_first_only=1\n" : "[ZEMC]\n"); }

    QWidget parent;
    FakeBoxPictures pictures;
    std::unique_ptr<CZEMCInputs> inputBox;
    std::unique_ptr<CZEMCOutputs> outputBox;
    FakeBoxTimers inputTimers;
    FakeBoxTimers outputTimers;
    // The flag is the loop argument: true for a sound that repeats, false for one played once.
    std::vector<std::pair<std::string, bool>> played;
    int stops = 0;
    std::vector<std::string> popups;
    // The id is connection * 32 + input, so input 2 of connection 1 is recorded as 34.
    std::vector<std::pair<int, bool>> autoShown;
    std::vector<std::pair<int, int>> dialogs;
};

// A button needs both an available input and an enabled setting. Input 1 fails the first condition
// and button 5 the second, which leaves buttons 0 and 2.
TEST_F(IoButtonBoxesTest, ButtonsShowOnlyInputsTheServerHasTwoPerRowWithoutGaps)
{
    Name(0, "North");
    Offer(0, 0, "Gate");
    Offer(0, 2, "Window");
    Offer(0, 5, "Shed");
    Buttons().SetInputButtonEnabled(5, 0); // the input is there, the button is off
    // Pump() delivers the notices that start the refresh timer. Advancing the timer without it
    // would find nothing to run.
    Pump();
    inputs().SetOrigin(700, 407);
    inputs().Show(TRUE);
    inputTimers.Advance(2000);
    EXPECT_EQ(VisibleInputButtons(), (std::vector<int>{0, 2}));
    // Places are 31 apart for a width of 30, so the second place in the row starts at 700 + 31 =
    // 731. Button 2 takes it because places are counted over the visible buttons, not over the
    // button numbers.
    EXPECT_EQ(inputs().GetButton(0)->geometry(), QRect(700, 407, 30, 25));
    EXPECT_EQ(inputs().GetButton(2)->geometry(), QRect(731, 407, 30, 25)) << "button 1 leaves no gap";
    // Labels count from 1, so input 2 reads IN3, and the second line is the server's name.
    EXPECT_EQ(inputs().GetButton(2)->toolTip().toStdString(), "IN3 Window\r\nNorth");
    EXPECT_EQ(inputs().GetPictureState(0), CZEMCInputs::kIdle);
}

// The second change arrives 1500 after the first and restarts the wait. At 1999 after it nothing
// has run, although 3499 have passed since the first change; one step more brings the single
// refresh.
TEST_F(IoButtonBoxesTest, ABurstOfChangesGivesOneRefreshTwoSecondsAfterTheLast)
{
    // The count is compared with this starting value, so refreshes made during set-up do not
    // matter.
    const int before = inputs().GetRefreshCount();
    Offer(0, 1, "Door");
    Pump();
    inputTimers.Advance(1500);
    Input(0, 1)->GetState()->SetName("Back door");
    Pump();
    inputTimers.Advance(1999);
    EXPECT_EQ(inputs().GetRefreshCount(), before);
    inputTimers.Advance(1);
    EXPECT_EQ(inputs().GetRefreshCount(), before + 1);
    // The refresh reads the state when it runs, so the tooltip has the later name. No server name
    // was set, hence the empty second line.
    EXPECT_EQ(inputs().GetButton(1)->toolTip().toStdString(), "IN2 Back door\r\n");
    inputTimers.Advance(10000);
    EXPECT_EQ(inputs().GetRefreshCount(), before + 1) << "the timer stopped with the refresh";
}

TEST_F(IoButtonBoxesTest, PicturesFollowTheInputAndTheFirstOnlyMappingIsReadAtEveryLookup)
{
    Offer(0, 3, "Fence");
    Pump();
    // Pictures change as soon as the notice is delivered, without the refresh timer. An input that
    // goes off again shows kKept rather than kIdle, because its alarm stays latched until it is
    // acknowledged.
    Input(0, 3)->GetState()->SetActive(TRUE);
    Pump();
    EXPECT_EQ(inputs().GetPictureState(3), CZEMCInputs::kActive);
    Input(0, 3)->GetState()->SetActive(FALSE);
    Pump();
    EXPECT_EQ(inputs().GetPictureState(3), CZEMCInputs::kKept);

    // From now on button i shows input 0 of connection i: input 5 of
    // connection 1 redraws button 1 with input 0's state.
    ShowFirstOnly(true);
    EXPECT_EQ(inputs().GetInputForButton(3), (Target{3, 0}));
    Offer(1, 0, "Main gate");
    // Both changes happen before Pump(), yet the latch remembers the activation, so button 1 still
    // ends up as kKept.
    Input(1, 0)->GetState()->SetActive(TRUE);
    Input(1, 0)->GetState()->SetActive(FALSE);
    Pump();
    EXPECT_EQ(inputs().GetPictureState(1), CZEMCInputs::kKept);
    Input(1, 5)->GetState()->SetActive(TRUE);
    Pump();
    EXPECT_EQ(inputs().GetPictureState(1), CZEMCInputs::kKept) << "input 0 of connection 1 is not active";
    // A connection past the buttons redraws none of them.
    const std::vector<int> before = [&] {
        // The pictures are copied before the change, so the comparison below covers each of the 16
        // buttons whatever state the earlier steps left it in.
        std::vector<int> s;
        for (int i = 0; i < 16; ++i)
            s.push_back(inputs().GetPictureState(i));
        return s;
    }();
    Input(20, 0)->GetState()->SetActive(TRUE);
    Pump();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inputs().GetPictureState(i), before[static_cast<size_t>(i)]) << i;
    ShowFirstOnly(false);
    EXPECT_EQ(inputs().GetInputForButton(3), (Target{0, 3}));
}

// Each case latches three inputs, acknowledges one button and checks which latch was released. The
// sound must stop in each case, even when the button has no input to acknowledge.
TEST_F(IoButtonBoxesTest, AClickAcknowledgesByTheMappingInUseAndAlwaysStopsTheSound)
{
    struct Case {
        const char* name;
        bool firstOnly;
        int button;
        int connection; // the input the click should reset, -1 none
        int input;
    };
    const Case cases[] = {
        {"bound button", false, 2, 0, 2},
        // The first-only mapping ignores the settings' enabled flag.
        {"first-only, button off in the settings", true, 4, 4, 0},
        {"button off in the settings", false, 4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFirstOnly(c.firstOnly);
        // Button 4 is off in the settings throughout, so the first-only case succeeds only if the
        // click goes through the mapping in use.
        Buttons().SetInputButtonEnabled(4, 0);
        // These are the inputs that a wrong mapping could hit: {0, 2} belongs to button 2 under
        // the settings, {4, 0} to button 4 under first-only, and {0, 4} would be button 4's input
        // if that button were on. Going on and off leaves each one latched but inactive.
        for (auto [conn, in] : {std::pair{0, 2}, std::pair{4, 0}, std::pair{0, 4}}) {
            Offer(conn, in, "X");
            Input(conn, in)->GetState()->SetActive(TRUE);
            Input(conn, in)->GetState()->SetActive(FALSE);
        }
        Pump();
        const int stopsBefore = stops;
        // What the button posts when it is pressed (a button without an
        // input is hidden and cannot be pressed at all).
        PostMessage(inputBox->GetSafeHwnd(), CZEMCInputs::kMsgAcknowledge, static_cast<WPARAM>(c.button), 0);
        Pump();
        EXPECT_EQ(stops, stopsBefore + 1);
        if (c.connection >= 0) {
            EXPECT_FALSE(Input(c.connection, c.input)->GetState()->IsLatched());
            EXPECT_EQ(inputs().GetPictureState(c.button), CZEMCInputs::kIdle);
        }
        // Nothing else was acknowledged.
        for (auto [conn, in] : {std::pair{0, 2}, std::pair{4, 0}, std::pair{0, 4}}) {
            // With connection -1 no pair matches, so the third case requires that all three
            // latches survive.
            if (conn != c.connection || in != c.input) {
                EXPECT_TRUE(Input(conn, in)->GetState()->IsLatched()) << conn << "/" << in;
            }
        }
        // Clears the latches that were left, so that the next case starts from inputs without an
        // alarm.
        for (auto [conn, in] : {std::pair{0, 2}, std::pair{4, 0}, std::pair{0, 4}})
            Input(conn, in)->GetState()->ResetAlarm();
        Pump();
    }
    // A real click on a shown button whose input keeps no alarm still
    // silences the alarm sound.
    ShowFirstOnly(false);
    // The mapping has changed back and the refresh has to run before button 2 is shown; a hidden
    // button could not be clicked.
    inputTimers.Advance(2000);
    ASSERT_TRUE(inputBox->GetButton(2)->isVisible());
    const int stopsBefore = stops;
    QTest::mouseClick(inputBox->GetButton(2), Qt::LeftButton);
    Pump();
    EXPECT_EQ(stops, stopsBefore + 1);
    // A double click opens the pop-up of the button's input.
    QTest::mouseDClick(inputBox->GetButton(2), Qt::LeftButton);
    Pump();
    // The list holds exactly one entry, so the single click before did not open the dialog.
    EXPECT_EQ(dialogs, (std::vector<std::pair<int, int>>{{0, 2}}));
}

// Button 2 reaches output 2 by default and button 5 by its binding, so one output drives two
// buttons and both must follow each report.
TEST_F(IoButtonBoxesTest, OutputButtonsBoundToOneOutputAreCheckedTogether)
{
    Buttons().SetOutputButtonConnection(5, 0);
    Buttons().SetOutputButtonNumber(5, 2);
    Name(0, "North");
    Output(0, 2)->GetState()->SetName("Siren");
    Output(0, 2)->GetState()->SetAvailable(TRUE);
    Pump();
    outputTimers.Advance(2000);
    EXPECT_TRUE(outputBox->GetButton(2)->isVisible());
    EXPECT_TRUE(outputBox->GetButton(5)->isVisible());
    // Output 3 was never made available, so its button stays hidden.
    EXPECT_FALSE(outputBox->GetButton(3)->isVisible());
    EXPECT_EQ(outputBox->GetButton(5)->toolTip().toStdString(), "OUT3 Siren\r\nNorth");
    Output(0, 2)->GetState()->SetState(TRUE);
    Pump();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(outputBox->GetButton(i)->IsChecked() != FALSE, i == 2 || i == 5) << i;
    // Without a server the click switches nothing: the check waits for the
    // server's report.
    QTest::mouseClick(outputBox->GetButton(5), Qt::LeftButton);
    Pump();
    EXPECT_TRUE(Output(0, 2)->GetState()->GetState());
    EXPECT_TRUE(outputBox->GetButton(5)->IsChecked());
    Output(0, 2)->GetState()->SetState(FALSE);
    Pump();
    EXPECT_FALSE(outputBox->GetButton(2)->IsChecked() || outputBox->GetButton(5)->IsChecked());
}

// Calls OnInputAlarm directly to see its return value, which is TRUE only when the alarm layout is
// brought up at once. Each case turns on one reaction and checks that the others stay quiet, then
// follows the same input through going off and being acknowledged.
TEST_F(IoButtonBoxesTest, TheReactionToAnInputGoingOff)
{
    constexpr int kConnection = 1, kInput = 2, kCamera = 33;
    CDisplayLayout alarmLayout(1, 64);
    alarmLayout.SetName("alarm");
    struct Case {
        const char* name;
        BOOL sound, once, notify, show, layout, confirm;
        // Expected.
        std::vector<std::pair<std::string, bool>> played;
        bool popup;
        bool maximised;
        bool switched;
    };
    const std::string wav = "/tmp/alarm.wav";
    const Case cases[] = {
        {"looped sound", TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, {{wav, true}}, false, false, false},
        {"sound once", TRUE, TRUE, FALSE, FALSE, FALSE, FALSE, {{wav, false}}, false, false, false},
        {"pop-up", FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, {}, true, false, false},
        {"camera maximised", FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, {}, false, true, false},
        {"alarm layout", FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, {}, false, false, true},
        {"alarm layout after confirmation", FALSE, FALSE, FALSE, FALSE, TRUE, TRUE, {}, false, false, false},
    };
    Name(kConnection, "North");
    Offer(kConnection, kInput, "Door");
    Pump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInputSettings* s = Input(kConnection, kInput)->GetSettings();
        s->SetSound(c.sound);
        s->SetSoundOnce(c.once);
        s->SetSoundPath(wav);
        s->SetNotify(c.notify);
        s->SetShow(c.show);
        s->SetCamera(kCamera);
        s->SetLayoutShow(c.layout);
        s->SetLayoutShowConfirm(c.confirm);
        s->SetLayout(alarmLayout);
        // RestoreLayout ends a maximised view left by the previous case, and the second
        // SelectLayout makes 3 current whatever layout the restore brought back.
        surface->SelectLayout(3);
        surface->RestoreLayout();
        surface->SelectLayout(3);
        played.clear();
        popups.clear();
        autoShown.clear();

        Input(kConnection, kInput)->GetState()->SetActive(TRUE);
        // No Pump() in between: the reaction is run by this call, not by a delivered notice.
        EXPECT_EQ(inputs().OnInputAlarm(kConnection, kInput), c.switched ? TRUE : FALSE);
        EXPECT_EQ(played, c.played);
        ASSERT_EQ(popups.size(), c.popup ? 1u : 0u);
        if (c.popup) {
            EXPECT_NE(popups[0].find(" : Input 3 activated \r\n 'Door' North"), std::string::npos) << popups[0];
        }
        EXPECT_EQ(surface->IsMaximized(), c.maximised);
        if (c.maximised) {
            EXPECT_EQ(surface->GetSelectedCell(), (CameraView{kCamera, 0}));
            // The id is 1 * 32 + 2 = 34, and the flag says that the input is active.
            EXPECT_EQ(autoShown, (std::vector<std::pair<int, bool>>{{kConnection * 32 + kInput, true}}));
        } else {
            EXPECT_TRUE(autoShown.empty());
        }
        // The alarm layout is written into slot 0 and selected there, a maximised camera uses
        // index 2, and otherwise layout 3 stays current.
        EXPECT_EQ(surface->GetCurrentLayoutIndex(), c.switched ? 0 : (c.maximised ? 2 : 3));
        if (c.switched) {
            EXPECT_EQ(surface->GetLayout(0), alarmLayout);
        }

        // Going off again: only the auto-show hears of it.
        autoShown.clear();
        played.clear();
        Input(kConnection, kInput)->GetState()->SetActive(FALSE);
        EXPECT_FALSE(inputs().OnInputAlarm(kConnection, kInput));
        EXPECT_TRUE(played.empty());
        EXPECT_EQ(autoShown.size(), c.show ? 1u : 0u);

        // The operator's acknowledgement brings the confirmed layout up on
        // the main surface.
        surface->RestoreLayout();
        // Layout 4 differs from each index the reaction could have left, so a switch to 0 can only
        // come from the acknowledgement that follows.
        surface->SelectLayout(4);
        Input(kConnection, kInput)->GetState()->ResetAlarm();
        Pump();
        const bool confirmed = c.layout && c.confirm;
        // Only a layout that waited for confirmation comes up now. One that was shown at once is
        // not brought back by the acknowledgement, so index 4 remains.
        EXPECT_EQ(surface->GetCurrentLayoutIndex(), confirmed ? 0 : 4);
        if (confirmed) {
            EXPECT_EQ(surface->GetLayout(0), alarmLayout);
        }
    }
    // No such input: nothing.
    EXPECT_FALSE(inputs().OnInputAlarm(64, 0));
    // Indices past the last connection or input are refused with FALSE; 32 is the first input
    // index past 31.
    EXPECT_FALSE(inputs().OnInputAlarm(0, 32));
}

// Here the reaction starts from the posted alarm notice instead of a direct call. Exactly one
// sound is expected, so the notice of the active state must not start a second one.
TEST_F(IoButtonBoxesTest, TheAlarmStateNoticeRunsTheReaction)
{
    CInputSettings* s = Input(0, 1)->GetSettings();
    s->SetSound(TRUE);
    s->SetSoundOnce(FALSE);
    s->SetNotify(FALSE);
    s->SetShow(FALSE);
    Input(0, 1)->GetState()->SetActive(TRUE);
    Input(0, 1)->GetState()->SetAlarm(TRUE);
    Pump();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].second);
}

// Destroying a box must take its window out of the notify lists. Remove returns false when it
// finds no such entry, so the test tries to remove what the box should already have removed.
TEST_F(IoButtonBoxesTest, DestructionLeavesNoSubscription)
{
    // The handles are saved first, because they are part of the key that Remove looks up and the
    // boxes are gone by then.
    const HWND in = inputBox->GetSafeHwnd(), out = outputBox->GetSafeHwnd();
    inputBox.reset();
    outputBox.reset();
    EXPECT_FALSE(Input(5, 7)->GetState()->GetActiveNotify().GetNotifyMessage()->Remove(in, CZEMCInputs::kMsgActive, 5, 7));
    EXPECT_FALSE(
        Output(63, 31)->GetState()->GetStateNotify().GetNotifyMessage()->Remove(out, CZEMCOutputs::kMsgState, 63, 31));
    // The buttons are children of the parent window, which outlives the boxes, so a box has to
    // delete them itself.
    EXPECT_TRUE(parent.findChildren<CCustomButton*>().isEmpty());
}

} // namespace
