// The dome input's joystick on SDL's virtual joysticks: a read through the
// platform's joystick functions, the errors OpenJoystick reports, and polls
// of PreTranslateInput: a held button sends its speed once, only inputs that
// changed take part in a poll's speeds, the current mode's binding comes
// before set 0's, and speeds summed beyond 1.0 are sent as 1.0.

#include "client/dome/DomeInputGlobals.h"
#include "client/dome/DomeJoystick.h"
#include "client/dome/tests/DomeInputRig.h"
#include "platform/media/tests/joystick/VirtualJoystick.h"

#include <array>

namespace {

// The virtual joystick subsystem is a member, so it starts with the fixture object and SetUp can
// check sdl.ok before a test attaches a stick.
class DomeJoystickInputTest : public DomeTextsFixture {
protected:
    void SetUp() override
    {
        DomeTextsFixture::SetUp();
        SetDomeInputGlobals(10, 1);
        ASSERT_TRUE(sdl.ok) << SDL_GetError();
        // The tests open joystick 0 and expect it to be their own virtual stick; a real device
        // could hold that number, so the test is skipped.
        if (!CVirtualJoystick::IsListEmpty())
            GTEST_SKIP() << "a real joystick is plugged in";
    }
    CVirtualJoystick::Subsystem sdl;
};

// The dome's commands of a rig, without the observer's calls.
std::vector<std::string> DomeCalls(const Rig& rig)
{
    std::vector<std::string> out;
    // rfind with position 0 compares at the start of the line and nowhere else, so this is a
    // prefix test.
    for (const std::string& line : rig.log.calls)
        if (line.rfind("dome ", 0) == 0)
            out.push_back(line);
    return out;
}

TEST_F(DomeJoystickInputTest, ReadThroughThePlatformAndOpenErrors)
{
    CVirtualJoystick stick(2, 4);
    ASSERT_TRUE(stick.IsAttached()) << SDL_GetError();
    // Half of the deflection (16383 of 32767) has to read as 0.7, so the reading is not
    // proportional to the axis.
    stick.SetAxis(0, 16383);
    // The most negative Y has to read as +1.0: the sign is turned so that forward is positive.
    stick.SetAxis(1, -32768);
    // Button index 2 shows up in slot 8, as the buttons start at slot 6.
    stick.SetButton(2, true);
    JOYCAPSA caps;
    ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    std::array<double, kJoystickSlots> out;
    ASSERT_EQ(ReadJoystick(out.data(), 0, &caps, 0.0), 0u);
    EXPECT_EQ(out[0], 0.7);
    EXPECT_EQ(out[1], 1.0) << "forward";
    EXPECT_EQ(out[2], 0.0) << "no Z axis";
    EXPECT_EQ(out[8], 1.0) << "button 3";
    EXPECT_EQ(out[6] + out[7] + out[9], 0.0);

    CDomeControlInput input;
    // A marker text shows whether OpenJoystick wrote to the string or left it alone.
    std::string text = "untouched";
    EXPECT_TRUE(input.OpenJoystick(kNoJoystick, &text));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(input.OpenJoystick(0, &text));
    EXPECT_EQ(text, "untouched") << "no error";
    EXPECT_TRUE(input.OpenJoystick(1, &text));
    EXPECT_EQ(text, "Joystick not connected !");
    EXPECT_TRUE(input.OpenJoystick(7, &text));
    EXPECT_EQ(text, "Wrong parameter!");
    EXPECT_EQ(input.GetJoystickId(), 7u) << "kept, not read";

    stick.Detach();
    text.clear();
    EXPECT_TRUE(input.OpenJoystick(0, &text));
    EXPECT_EQ(text, "Joystick not connected !");
    // Filled with 3.0 first, so zeros afterwards can only come from the failed read.
    std::fill(out.begin(), out.end(), 3.0);
    EXPECT_EQ(ReadJoystick(out.data(), 0, &caps, 0.0), JOYERR_UNPLUGGED);
    EXPECT_EQ(out[0] + out[8], 0.0) << "a failed read leaves zeros";
}

TEST_F(DomeJoystickInputTest, PollScenarios)
{
    struct Poll {
        std::vector<int> down; // buttons held (0-based), the rest up
        Sint16 x = 0;
    };
    // The polls run in order on a fresh stick and rig; dome is the complete list of expected
    // commands, so an extra command fails as well.
    struct Scenario {
        const char* name;
        std::function<void(Rig&)> setup;
        std::vector<Poll> polls;
        std::vector<std::string> dome;
    };
    // A callable that does nothing, because calling an empty std::function would throw.
    auto none = [](Rig&) {};
    // Button index b is slot 6 + b. With set 0, button 3 gives zoom -1 and button 4 gives +1.
    // Pressed together they sum to 0; pressed one poll apart, the second poll counts button 4
    // alone and sends 1.
    const Scenario scenarios[] = {
        {"button 3 held: one zoom out, then the stop",
         none,
         {{{2}}, {{2}}, {{2}}, {{}}},
         {"dome 6 -1 0 0 0 0 0", "dome 6 0 0 0 0 0 0"}},
        {"buttons 3 and 4 in one poll cancel out: nothing sent",
         none,
         {{{2, 3}}},
         {}},
        {"button 4 one poll after button 3: only the changed input counts",
         none,
         {{{2}}, {{2, 3}}},
         {"dome 6 -1 0 0 0 0 0", "dome 6 1 0 0 0 0 0"}},
        {"the mode's binding before set 0's, an unbound slot falls back",
         [](Rig& t) { t.input.SetJoystickBinding(1, 8, 3, 0.5); },
         {{{2}}, {{}}, {{3}}},
         {"dome 6 0.5 0 0 0 0 0", "dome 6 0 0 0 0 0 0", "dome 6 1 0 0 0 0 0"}},
        {"another mode's binding is not used",
         [](Rig& t) {
             // The fixture's mode uses set 1, so a binding in set 2 leaves slot 8 with set 0's -1.
             t.input.SetJoystickBinding(2, 8, 3, 0.5);
         },
         {{{2}}},
         {"dome 6 -1 0 0 0 0 0"}},
        {"pan summed beyond 1.0 is sent as 1.0",
         [](Rig& t) { t.input.SetJoystickBinding(0, 6, 1, 0.8); },
         {{{0}, 32767}},
         {"dome 1 1 0 0 0 0 0"}},
        {"a one-shot button recalls once while held",
         [](Rig& t) { t.input.SetJoystickBinding(0, 10, 10, 4); },
         {{{4}}, {{4}}, {{}}},
         {"dome 11 4 0 0 0 0 0"}},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        // Declared before the rig, so the stick is attached when OpenJoystick runs and goes away
        // after the rig.
        CVirtualJoystick stick(2, 8);
        ASSERT_TRUE(stick.IsAttached()) << SDL_GetError();
        Rig rig;
        rig.input.SetDeadZone(0.0);
        rig.input.OpenJoystick(0);
        sc.setup(rig);
        for (const Poll& p : sc.polls) {
            // Sets all eight buttons in each poll, so a button missing from down is released.
            for (int b = 0; b < 8; ++b)
                stick.SetButton(b, std::find(p.down.begin(), p.down.end(), b) != p.down.end());
            stick.SetAxis(0, p.x);
            EXPECT_TRUE(rig.input.PreTranslateInput(nullptr));
        }
        EXPECT_EQ(DomeCalls(rig), sc.dome);
    }
}

TEST_F(DomeJoystickInputTest, UnpluggedJoystickLeavesThePollQuiet)
{
    // The rig outlives the stick: the end of the inner block unplugs it while the button is still
    // held.
    Rig rig;
    {
        CVirtualJoystick stick(2, 8);
        rig.input.OpenJoystick(0);
        stick.SetButton(2, true);
        EXPECT_TRUE(rig.input.PreTranslateInput(nullptr));
    }
    EXPECT_TRUE(rig.input.PreTranslateInput(nullptr)) << "a joystick is chosen, whether or not it reads";
    EXPECT_EQ(DomeCalls(rig), std::vector<std::string>{"dome 6 -1 0 0 0 0 0"}) << "no stop from a failed read";
    rig.input.OpenJoystick(kNoJoystick);
    EXPECT_FALSE(rig.input.PreTranslateInput(nullptr));
}

} // namespace
