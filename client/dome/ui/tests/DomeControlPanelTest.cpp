/*
 * Drives the dome control panel with mouse events, key events and direct calls, and checks the
 * commands it sends, which controls it shows and what its menu offers. The commands end up in the
 * sender of a test dome, from which Take fetches them for comparison. Changes of the selection,
 * the dome state and the status bits reach the panel as posted messages, so a case has to pump
 * between such a change and its check. Cameras 0 and 33 are the two domes of the fixture, and the
 * panel starts on camera 0.
 */
#include "client/dome/ui/DomeControlPanel.h"

#include "client/dome/DomeControlInput.h"
#include "client/dome/ui/DomeUiIds.h"
#include "client/dome/ui/tests/DomeUiFixture.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"
#include "controls/MessageBox.h"
#include "platform/msg/KeyState.h"
#include "platform/ui/VirtualKeys.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One sent command, reduced to its code and first two parameters so that whole lists can be
// compared. The doubles are compared exactly, without any tolerance.
struct Sent {
    DWORD code;
    double a;
    double b;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Lets GoogleTest print a mismatch as {code, a, b} and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.code << ", " << s.a << ", " << s.b << "}";
}

// Empties the dome's sender as it reads. Cases therefore call it once and drop the result before
// the step they measure, and afterwards see only what that step sent.
std::vector<Sent> Take(TestDome& dome)
{
    std::vector<Sent> out;
    for (const DomeCommandRecord& r : dome.sender.Take())
        out.push_back({r.code, r.param[0], r.param[1]});
    return out;
}

// Exactly these codes supported.
void SetSupported(TestDome& dome, const std::vector<DWORD>& codes)
{
    // Goes through every code below kCount, so that codes missing from the list are switched off
    // too, whatever was set before.
    for (DWORD code = 0; code < dome_code::kCount; ++code)
        dome.control.SetCommandSupported(code, std::find(codes.begin(), codes.end(), code) != codes.end());
}

// The support flags alone are not enough for the panel to offer its controls: status bit 0, the
// first argument of SetStatusBits, must be set as well.
void MakeSteerable(TestDome& dome, const std::vector<DWORD>& codes)
{
    SetSupported(dome, codes);
    dome.control.SetStatusBits(1, 0, 0);
}

class DomeControlPanelTest : public DomeUiTest {
protected:
    void SetUp() override
    {
        DomeUiTest::SetUp();
        // The codes are pan and tilt held (1) and stepped (2), zoom held (6) and stepped (45),
        // presets (11) and the slider (28). Camera 33 goes without the two step codes.
        MakeSteerable(site.Add(0), {1, 2, 6, 11, 28, 45});
        MakeSteerable(site.Add(33), {1, 6, 11, 28});
    }

    CTestPanelSite site;
};

TEST_F(DomeControlPanelTest, StartsHiddenOnCameraZeroAtNormalSpeed)
{
    CDomeControlPanel panel(&site, nullptr);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(panel.windowFlags() & Qt::Tool);
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    // A dialog unit is a quarter of the font's base width and an eighth of its base height. With a
    // base of 6 x 13 pixels this gives 50 * 6 / 4 = 75 and 147 * 13 / 8 = 238.875, rounded to 239.
    EXPECT_EQ(panel.size(), QSize(75, 239)); // 50 x 147 dialog units
    EXPECT_EQ(panel.GetDome(), site.GetDome(0));
    EXPECT_EQ(panel.GetSpeed(), 0.4);
    EXPECT_TRUE(panel.SpeedButtonAt(CDomeControlPanel::kNormal)->IsChecked());
    EXPECT_EQ(panel.Slider()->minimum(), -100);
    EXPECT_EQ(panel.Slider()->maximum(), 100);
    EXPECT_EQ(panel.MoveButton(CDomeControlPanel::kRight)->toolTip(), QStringLiteral("Right"));
    EXPECT_EQ(panel.PresetButton(7)->toolTip(), QStringLiteral("Preset position 7 "));
    EXPECT_EQ(panel.PresetButton(7)->text(), QStringLiteral("7"));

    // The close button and closing hide the panel; it stays alive.
    panel.show();
    panel.CloseButton()->click();
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    panel.close();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(DomeControlPanelTest, SubscribesToEveryNotifierWhileItLives)
{
    // Declared outside the block because the handle is needed again after the panel is gone. By
    // then it only serves as a key for looking into the notifiers' sets.
    HWND hwnd = nullptr;
    auto subscribed = [&](INotify* notify, UINT message) {
        // Add answers FALSE for a target already in the set; take it out again.
        const BOOL added = notify->GetNotifyMessage()->Add(hwnd, message, 0, 0);
        if (added)
            notify->GetNotifyMessage()->Remove(hwnd, message, 0, 0);
        return !added;
    };
    {
        CDomeControlPanel panel(&site, nullptr);
        hwnd = panel.GetSafeHwnd();
        EXPECT_TRUE(subscribed(&site.selection, dome_ui::kMsgSelection));
        for (int camera : {0, 33}) {
            EXPECT_TRUE(subscribed(site.Dome(camera).state.GetNotify(), dome_ui::kMsgDomeState));
            EXPECT_TRUE(subscribed(site.Dome(camera).control.GetNotify(), dome_ui::kMsgDomeDevice));
        }
    }
    // The panel must have taken itself out of each set when it was destroyed; otherwise the
    // notifiers would keep a target whose window no longer exists.
    EXPECT_FALSE(subscribed(&site.selection, dome_ui::kMsgSelection));
    for (int camera : {0, 33}) {
        EXPECT_FALSE(subscribed(site.Dome(camera).state.GetNotify(), dome_ui::kMsgDomeState));
        EXPECT_FALSE(subscribed(site.Dome(camera).control.GetNotify(), dome_ui::kMsgDomeDevice));
    }
}

TEST_F(DomeControlPanelTest, TooltipsFollowTheLanguage)
{
    CDomeControlPanel panel(&site, nullptr);
    auto german = std::make_shared<CResourceModule>("de");
    AddDomeTexts(*german);
    german->AddString(234, "Rechts");
    german->AddString(243, "Position %d ");
    // The resources belong to the whole program, so the module found here is put back at the end.
    // Without that, later cases would read the German texts.
    const ResourceModulePtr saved = GetProgramResources();
    SetProgramResources(german);
    // The constructor has already set the tips from the earlier module, so they have to be set
    // again after the exchange.
    panel.SetButtonTips();
    EXPECT_EQ(panel.MoveButton(CDomeControlPanel::kRight)->toolTip(), QStringLiteral("Rechts"));
    EXPECT_EQ(panel.PresetButton(2)->toolTip(), QStringLiteral("Position 2 "));
    // Only texts 234 and 243 were replaced in the German module, so this tip still shows the text
    // from AddDomeTexts.
    EXPECT_EQ(panel.StepButton()->toolTip(), QStringLiteral("Step"));
    SetProgramResources(saved);
}

// A translated preset tip is no printf format: one with a text conversion
// where the program passes the number, or with a conversion too many,
// still reads well.
TEST_F(DomeControlPanelTest, TranslatedPresetTipsWithOtherConversionsStayReadable)
{
    CDomeControlPanel panel(&site, nullptr);
    auto library = std::make_shared<CResourceModule>("de");
    AddDomeTexts(*library);
    const ResourceModulePtr saved = GetProgramResources();
    SetProgramResources(library);
    library->AddString(243, "Position %s");
    panel.SetButtonTips();
    EXPECT_EQ(panel.PresetButton(4)->toolTip(), QStringLiteral("Position 4"));
    // Replaces the text under the same id. The preset number goes into the first conversion; the
    // second has no value to take and stays in the tip as it is written.
    library->AddString(243, "Position %d von %d");
    panel.SetButtonTips();
    EXPECT_EQ(panel.PresetButton(4)->toolTip(), QStringLiteral("Position 4 von %d"));
    SetProgramResources(saved);
}

TEST_F(DomeControlPanelTest, MoveButtonsSendByModeButtonAndSpeed)
{
    using P = CDomeControlPanel;
    // onPress and onRelease are the commands expected from each half of a click. A held button
    // starts the movement on press and sends zero on release, while in step mode the press sends
    // nothing and the release sends one step.
    struct Case {
        const char* name;
        bool step;
        int speed; // -1: the default
        int button;
        std::vector<Sent> onPress;
        std::vector<Sent> onRelease;
    };
    // Pan and tilt run at 0.2, 0.4 or 0.7 for slow, normal and fast, with right and up positive,
    // left and down negative. So left at fast is {1, -0.7, 0}. Zoom does not depend on the speed
    // button and is 1.0 or -1.0. Step mode changes the code from 1 to 2 and from 6 to 45.
    const Case cases[] = {
        {"held right", false, -1, P::kRight, {{1, 0.4, 0}}, {{1, 0, 0}}},
        {"step right", true, -1, P::kRight, {}, {{2, 0.4, 0}}},
        {"held left fast", false, P::kFast, P::kLeft, {{1, -0.7, 0}}, {{1, 0, 0}}},
        {"held up slow", false, P::kSlow, P::kUp, {{1, 0, 0.2}}, {{1, 0, 0}}},
        {"step down fast", true, P::kFast, P::kDown, {}, {{2, 0, -0.7}}},
        {"held zoom in fast", false, P::kFast, P::kZoomIn, {{6, 1.0, 0}}, {{6, 0, 0}}},
        {"held zoom out slow", false, P::kSlow, P::kZoomOut, {{6, -1.0, 0}}, {{6, 0, 0}}},
        {"step zoom in slow", true, P::kSlow, P::kZoomIn, {}, {{45, 1.0, 0}}},
        {"step zoom out", true, -1, P::kZoomOut, {}, {{45, -1.0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel in each round brings speed and step mode back to their defaults. The domes
        // are shared by all rounds, so their senders are emptied before the press.
        CDomeControlPanel panel(&site, nullptr);
        panel.show();
        TestDome& dome = site.Dome(0);
        if (c.speed >= 0)
            panel.SpeedButtonAt(c.speed)->click();
        if (c.step)
            panel.StepButton()->click();
        EXPECT_EQ(panel.StepButton()->IsChecked(), c.step);
        PumpPostedMessages();
        Take(dome);

        CCustomButton* button = panel.MoveButton(c.button);
        QTest::mousePress(button, Qt::LeftButton);
        PumpPostedMessages();
        EXPECT_EQ(Take(dome), c.onPress);
        QTest::mouseRelease(button, Qt::LeftButton);
        PumpPostedMessages();
        EXPECT_EQ(Take(dome), c.onRelease);
        // Only the selected camera may be steered; camera 33 has to stay silent.
        EXPECT_TRUE(Take(site.Dome(33)).empty());
    }
}

TEST_F(DomeControlPanelTest, WithoutADomeNothingIsSent)
{
    CDomeControlPanel panel(&site, nullptr);
    panel.show();
    // Camera 5 does not exist: the dome goes, the buttons stay as they were.
    site.Select(5);
    PumpPostedMessages();
    EXPECT_EQ(panel.GetDome(), nullptr);
    EXPECT_EQ(panel.GetCurrentCamera(), 5);
    EXPECT_TRUE(panel.MoveButton(CDomeControlPanel::kRight)->isVisible());
    QTest::mouseClick(panel.MoveButton(CDomeControlPanel::kRight), Qt::LeftButton);
    QTest::mouseClick(panel.PresetButton(3), Qt::LeftButton);
    panel.Slider()->setValue(50);
    // QSlider does not emit sliderReleased for setValue, so the signal is raised by hand to take
    // the path that sends.
    emit panel.Slider()->sliderReleased();
    panel.OnMenuCommand(dome_ui::kMenuShowMenu);
    QMenu menu;
    panel.BuildCommandMenu(menu);
    // Without a dome the menu stays completely empty. A dome without any menu commands would still
    // get a separator.
    EXPECT_TRUE(menu.actions().isEmpty());
    PumpPostedMessages();
    EXPECT_TRUE(Take(site.Dome(0)).empty());
    EXPECT_TRUE(Take(site.Dome(33)).empty());
}

TEST_F(DomeControlPanelTest, ControlsFollowStatusBitZeroAndTheSupportFlags)
{
    struct Case {
        const char* name;
        DWORD bit0;
        std::vector<DWORD> supported;
        bool move, zoom, slider, presets, menu;
    };
    // The rows named "no ..." each leave out one code and lose just the controls that need it: 1
    // for the move and speed buttons, 6 for zoom, 28 for the slider, 11 for the presets and the
    // sequence button. The last row supports all four codes but has status bit 0 clear, which
    // takes away every group.
    const Case cases[] = {
        {"everything", 1, {1, 6, 11, 28}, true, true, true, true, true},
        {"no pan and tilt", 1, {6, 11, 28}, false, true, true, true, true},
        {"no zoom", 1, {1, 11, 28}, true, false, true, true, true},
        {"no slider", 1, {1, 6, 11}, true, true, false, true, true},
        {"no presets", 1, {1, 6, 28}, true, true, true, false, true},
        {"not steerable", 0, {1, 6, 11, 28}, false, false, false, false, false},
    };
    using P = CDomeControlPanel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate site for each round keeps the changed flags away from the fixture's domes,
        // which the end of this test still needs as SetUp left them.
        CTestPanelSite own;
        TestDome& dome = own.Add(0);
        SetSupported(dome, c.supported);
        // Set before the panel is built, so the loop checks what the panel reads at its start. The
        // notification path is tested after the loop.
        dome.control.SetStatusBits(c.bit0, 0, 0);
        CDomeControlPanel panel(&own, nullptr);
        // Qt reports a child widget as visible only while its window is shown, so without this
        // call even the expected controls would count as hidden.
        panel.show();
        for (int i : {P::kLeft, P::kRight, P::kUp, P::kDown})
            EXPECT_EQ(panel.MoveButton(i)->isVisible(), c.move);
        for (int i = 0; i < P::kSpeedButtonCount; ++i)
            EXPECT_EQ(panel.SpeedButtonAt(i)->isVisible(), c.move);
        // The step button is disabled but not hidden, so both states are checked.
        EXPECT_EQ(panel.StepButton()->isEnabled(), c.move);
        EXPECT_TRUE(panel.StepButton()->isVisible());
        EXPECT_EQ(panel.MoveButton(P::kZoomIn)->isVisible(), c.zoom);
        EXPECT_EQ(panel.MoveButton(P::kZoomOut)->isVisible(), c.zoom);
        EXPECT_EQ(panel.Slider()->isVisible(), c.slider);
        for (int k = 0; k < P::kPresetCount; ++k)
            EXPECT_EQ(panel.PresetButton(k)->isVisible(), c.presets);
        EXPECT_EQ(panel.SequenceButton()->isEnabled(), c.presets);
        EXPECT_EQ(panel.MenuButton()->isEnabled(), c.menu);
    }

    // A change of the status bits reaches the panel through the dome's
    // notification.
    CDomeControlPanel panel(&site, nullptr);
    panel.show();
    EXPECT_TRUE(panel.MenuButton()->isEnabled());
    site.Dome(0).control.SetStatusBits(0, 0, 0);
    PumpPostedMessages();
    EXPECT_FALSE(panel.MenuButton()->isEnabled());
    EXPECT_FALSE(panel.MoveButton(P::kLeft)->isVisible());
}

TEST_F(DomeControlPanelTest, CommandMenuFollowsTheFlagsAndNames)
{
    using Item = std::pair<std::string, UINT>; // text, id (0: separator)
    // Flattens the menu into pairs. A separator becomes an empty text with id 0, so its place
    // among the entries is compared too.
    auto items = [](QMenu& menu) {
        std::vector<Item> out;
        for (QAction* a : menu.actions())
            out.emplace_back(a->isSeparator() ? std::string() : a->text().toStdString(),
                             a->isSeparator() ? 0u : a->data().toUInt());
        return out;
    };
    {
        CTestPanelSite own;
        MakeSteerable(own.Add(0), {1});
        CDomeControlPanel panel(&own, nullptr);
        QMenu menu;
        panel.BuildCommandMenu(menu);
        // With only code 1 supported there is nothing to list before or after the separator, yet
        // the separator itself is still there.
        EXPECT_EQ(items(menu), (std::vector<Item>{{"", 0}}));
    }
    TestDome& dome = site.Dome(0);
    // These four codes have fixed entries in the menu. The fixture leaves them switched off, so
    // they are added here.
    for (DWORD code : {9, 10, 22, 23})
        dome.control.SetCommandSupported(code, TRUE);
    dome.control.SetCommandInfo(46, 1, 0, u"Wiper on");
    dome.control.SetCommandInfo(47, 1, 0, u"");         // no name: left out
    dome.control.SetCommandInfo(60, 0, 0, u"Light");    // not supported
    dome.control.SetCommandInfo(141, 1, 0, u"Heater");
    CDomeControlPanel panel(&site, nullptr);
    QMenu menu;
    panel.BuildCommandMenu(menu);
    // An entry's id is 52000 plus its code, so code 46 becomes 52046. The fixed entries come first
    // in an order of their own, with 23 before 9; the commands named by the dome follow the
    // separator.
    EXPECT_EQ(items(menu), (std::vector<Item>{{"Show a configuration menu", 52023},
                                               {"Auto iris on/off", 52009},
                                               {"Auto focus on/off", 52010},
                                               {"Dome reset", 52022},
                                               {"", 0},
                                               {"Wiper on", 52046},
                                               {"Heater", 52141}}));
    Take(dome);
    // The reset, 52022, is not in this list because it first opens a question box, which would
    // wait for an answer.
    const std::pair<UINT, DWORD> commands[] = {{52046, 46}, {52141, 141}, {52009, 9}, {52010, 10}, {52023, 23}};
    for (auto [id, code] : commands) {
        panel.OnMenuCommand(id);
        const std::vector<Sent> sent = Take(dome);
        ASSERT_EQ(sent.size(), 1u) << id;
        EXPECT_EQ(sent[0].code, code);
    }
    // Ids outside the menu's range do nothing.
    panel.OnMenuCommand(53000);
    // Just below the range. As an unsigned difference, 51999 - 52000 would wrap to a huge code, so
    // the lower limit matters as much as the upper one.
    panel.OnMenuCommand(51999);
    EXPECT_TRUE(Take(dome).empty());
}

TEST_F(DomeControlPanelTest, DomeResetAsksFirst)
{
    CDomeControlPanel panel(&site, nullptr);
    TestDome& dome = site.Dome(0);
    Take(dome);
    // Queued beforehand because OnMenuCommand does not return until the box has been answered.
    AnswerNextModal([](QWidget* modal) {
        auto* box = dynamic_cast<CMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->TextLabel()->text(), QStringLiteral("Dome reset"));
        box->NoButton()->click();
    });
    panel.OnMenuCommand(dome_ui::kMenuDomeReset);
    EXPECT_TRUE(Take(dome).empty());

    AnswerNextModal([](QWidget* modal) {
        auto* box = dynamic_cast<CMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->OkButton()->click();
    });
    panel.OnMenuCommand(dome_ui::kMenuDomeReset);
    // Code 22 is sent although the fixture does not list it as supported: the flag decides whether
    // the menu shows the entry, not whether OnMenuCommand carries it out.
    EXPECT_EQ(Take(dome), (std::vector<Sent>{{22, 0, 0}}));
}

TEST_F(DomeControlPanelTest, SliderSendsOnReleaseAndIsKeptPerCamera)
{
    CDomeControlPanel panel(&site, nullptr);
    panel.show();
    TestDome& dome = site.Dome(0);
    Take(dome);
    panel.Slider()->setValue(-35);
    emit panel.Slider()->sliderReleased();
    // The slider's range of -100 to 100 maps to -1.0 to 1.0, so -35 is sent as -0.35.
    EXPECT_EQ(Take(dome), (std::vector<Sent>{{28, -0.35, 0}}));
    // The dome's state keeps the slider's own number and not the scaled one. The panel reads it
    // back when the camera is selected again.
    EXPECT_EQ(dome.state.GetAuxValue(), -35);

    // Keys move the slider without sending.
    panel.Slider()->setFocus();
    QTest::keyClick(panel.Slider(), Qt::Key_Right);
    EXPECT_NE(panel.Slider()->value(), -35);
    EXPECT_TRUE(Take(dome).empty());

    site.Select(33);
    PumpPostedMessages();
    EXPECT_EQ(panel.GetDome(), site.GetDome(33));
    // Nothing has been stored for camera 33 yet, so its slider stands in the middle.
    EXPECT_EQ(panel.Slider()->value(), 0);
    site.Select(0);
    PumpPostedMessages();
    // Back at -35 and not where the arrow key left it: only a released slider position is stored
    // with the camera.
    EXPECT_EQ(panel.Slider()->value(), -35);
}

TEST_F(DomeControlPanelTest, PresetsAndTheSequenceButton)
{
    CDomeControlPanel panel(&site, nullptr);
    panel.show();
    TestDome& dome = site.Dome(0);
    Take(dome);
    QTest::mouseClick(panel.PresetButton(4), Qt::LeftButton);
    // The first parameter carries the number of the preset.
    EXPECT_EQ(Take(dome), (std::vector<Sent>{{11, 4, 0}}));

    // The button follows the dome state, not the click.
    QTest::mouseClick(panel.SequenceButton(), Qt::LeftButton);
    // Code 14 starts the sequence and 15 ends it. Which one a click sends depends on whether the
    // button is checked at that moment.
    EXPECT_EQ(Take(dome), (std::vector<Sent>{{14, 0, 0}}));
    EXPECT_FALSE(panel.SequenceButton()->IsChecked());
    // The dome's state reports a running sequence with the value 1. The click before it left the
    // button unchecked, so this change alone checks it.
    dome.state.SetValue(1);
    PumpPostedMessages();
    EXPECT_TRUE(panel.SequenceButton()->IsChecked());
    QTest::mouseClick(panel.SequenceButton(), Qt::LeftButton);
    EXPECT_EQ(Take(dome), (std::vector<Sent>{{15, 0, 0}}));
    dome.state.SetValue(0);
    PumpPostedMessages();
    EXPECT_FALSE(panel.SequenceButton()->IsChecked());

    // Another camera's state is read from the selected cell's camera.
    site.Dome(33).state.SetValue(1);
    PumpPostedMessages();
    EXPECT_FALSE(panel.SequenceButton()->IsChecked());
    site.Select(33);
    PumpPostedMessages();
    EXPECT_TRUE(panel.SequenceButton()->IsChecked());
}

TEST_F(DomeControlPanelTest, KeysGoToTheMainWindowShortcutsThenToTheBindings)
{
    CDomeControlInput input;
    // The key bindings work through the input object, so it needs the dome it is to steer.
    input.SetActiveDome(&site.Dome(0).control, FALSE);
    CDomeControlPanel panel(&site, &input);
    std::vector<MSG> seen;
    bool ctrlDown = false;
    BOOL consume = TRUE;
    // The hook notes each message and looks at Ctrl while the key is being delivered, as the key
    // state could be different later. It answers TRUE only for Ctrl+D, which ends the handling
    // there; with FALSE the key goes on to the dome bindings.
    panel.SetAcceleratorHook([&](const MSG& msg) {
        seen.push_back(msg);
        ctrlDown = GetKeyState(VK_CONTROL) < 0;
        return (msg.wParam == 'D' && ctrlDown) ? consume : FALSE;
    });
    panel.show();
    TestDome& dome = site.Dome(0);
    Take(dome);

    // Ctrl+D pressed on a button of the panel runs the main window's command.
    QTest::keyPress(panel.PresetButton(0), Qt::Key_D, Qt::ControlModifier);
    // QTest can deliver Ctrl as a key press of its own before D, so the last message is checked
    // and not the number of messages.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_KEYDOWN);
    EXPECT_EQ(seen.back().wParam, WPARAM('D'));
    EXPECT_TRUE(ctrlDown);
    EXPECT_TRUE(Take(dome).empty());

    // A key the shortcuts leave goes to the dome bindings: the arrows pan.
    seen.clear();
    QTest::keyPress(panel.MoveButton(0), Qt::Key_Right);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, WPARAM(VK_RIGHT));
    std::vector<Sent> sent = Take(dome);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().code, 1u);
    // Only the direction is checked, since the speed comes from the key binding and not from the
    // panel's speed buttons.
    EXPECT_GT(sent.back().a, 0.0);
    QTest::keyRelease(panel.MoveButton(0), Qt::Key_Right);
    sent = Take(dome);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Sent{1, 0, 0}));
    // The Ctrl+D above was pressed but not released. The key state outlives the panel, so it is
    // cleared for the cases that follow.
    ClearKeyState();
}

TEST_F(DomeControlPanelTest, DraggingTheBackgroundMovesThePanel)
{
    CDomeControlPanel panel(&site, nullptr);
    panel.move(100, 100);
    panel.show();
    // Read back after show and not taken to be (100, 100), because the window system may place the
    // window elsewhere.
    const QPoint start = panel.pos();
    // A point of the background, clear of every control.
    const QPoint grip(panel.width() - 3, panel.height() - 2);
    QTest::mousePress(&panel, Qt::LeftButton, {}, grip);
    // Built by hand so that the move carries the left button as still held, together with a
    // matching global position.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)), panel.mapToGlobal(QPointF(grip + QPoint(30, 20))),
                     Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&panel, &move);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, grip + QPoint(30, 20));
    EXPECT_EQ(panel.pos(), start + QPoint(30, 20));
}

} // namespace
