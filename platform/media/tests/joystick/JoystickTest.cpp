// The joystick functions on SDL's virtual joysticks: capabilities by the
// number of axes and buttons, positions as 0..65535, buttons as bits, and
// the Windows results for a bad id, a bad record and a missing or unplugged
// joystick.

#include "platform/media/Joystick.h"
#include "platform/media/tests/joystick/VirtualJoystick.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The subsystem is a member, so it starts before SetUp and ends after the test body. The sticks
// are locals of the body and detach while SDL is still running.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sdl.ok) << SDL_GetError();
        // The tests address their stick as id 0, which holds only when SDL's list starts empty.
        if (!CVirtualJoystick::IsListEmpty())
            GTEST_SKIP() << "a real joystick is plugged in";
    }
    CVirtualJoystick::Subsystem sdl;
};

TEST_F(JoystickTest, CapabilitiesFollowTheAxesAndButtons)
{
    // The last row goes past the limits: 8 axes and 40 buttons are reported as 6 and 32, with the
    // same flags as the row before.
    struct Case {
        int axes, buttons;
        UINT caps, numAxes, numButtons;
    } cases[] = {
        {2, 4, 0, 2, 4},
        {3, 0, JOYCAPS_HASZ, 3, 0},
        {4, 12, JOYCAPS_HASZ | JOYCAPS_HASR, 4, 12},
        {6, 32, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASV, 6, 32},
        {8, 40, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASV, 6, 32},
    };
    for (const Case& c : cases) {
        // Destroyed at the end of each round, so the next case finds the list empty and gets id 0
        // again.
        CVirtualJoystick stick(c.axes, c.buttons);
        ASSERT_TRUE(stick.IsAttached()) << SDL_GetError();
        JOYCAPSA caps;
        ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR) << c.axes;
        EXPECT_EQ(caps.wCaps, c.caps) << c.axes;
        EXPECT_EQ(caps.wNumAxes, c.numAxes) << c.axes;
        EXPECT_EQ(caps.wNumButtons, c.numButtons) << c.axes;
        EXPECT_EQ(caps.wXmin, 0u);
        EXPECT_EQ(caps.wXmax, 65535u);
        EXPECT_EQ(caps.wVmax, 65535u);
        EXPECT_EQ(caps.wMid, 0x1234);
        EXPECT_EQ(caps.wPid, 0x5678);
        EXPECT_EQ(std::string(caps.szPname), "Virtual dome stick");
    }
}

TEST_F(JoystickTest, PositionsAreOffsetAndButtonsAreBits)
{
    CVirtualJoystick stick(6, 34);
    ASSERT_TRUE(stick.IsAttached()) << SDL_GetError();
    // The reported position is the SDL value plus 32768: -32768 gives 0, -1 gives 32767 and 100
    // gives 32868.
    const Sint16 axes[] = {-32768, 32767, 0, -1, 100, -100};
    for (int i = 0; i < 6; ++i)
        stick.SetAxis(i, axes[i]);
    // Indexes 0, 2 and 31 give 1 + 4 + 0x80000000. Index 33 has no bit, and it is left out of
    // dwButtonNumber too, which is 3 although four buttons are down.
    for (int b : {0, 2, 31, 33})
        stick.SetButton(b, true);
    JOYINFOEX info;
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
    EXPECT_EQ(info.dwXpos, 0u);
    EXPECT_EQ(info.dwYpos, 65535u);
    EXPECT_EQ(info.dwZpos, 32768u);
    EXPECT_EQ(info.dwRpos, 32767u);
    EXPECT_EQ(info.dwUpos, 32868u);
    EXPECT_EQ(info.dwVpos, 32668u);
    EXPECT_EQ(info.dwButtons, 0x80000005u) << "button 34 is beyond the 32 reported";
    EXPECT_EQ(info.dwButtonNumber, 3u);
    EXPECT_EQ(info.dwPOV, JOY_POVCENTERED);

    stick.SetButton(2, false);
    // 16383 + 32768 = 49151. The record is reused without being filled in again, so both reads
    // share one dwSize and dwFlags.
    stick.SetAxis(0, 16383);
    ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
    EXPECT_EQ(info.dwXpos, 49151u);
    EXPECT_EQ(info.dwButtons, 0x80000001u) << "each read takes SDL's newest state";
}

TEST_F(JoystickTest, ResultsForBadCallsAndMissingJoysticks)
{
    CVirtualJoystick stick(2, 2);
    ASSERT_TRUE(stick.IsAttached()) << SDL_GetError();
    JOYCAPSA caps;
    JOYINFOEX info;
    info.dwSize = sizeof info;
    // Id 2 is an invalid parameter, while id 1 further down is merely unplugged: the functions
    // know two ids, whether or not a stick is there.
    EXPECT_EQ(joyGetDevCapsA(2, &caps, sizeof caps), MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetDevCapsA(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps - 4), MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetPosEx(0xFFFFFFFFu, &info), MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetPosEx(0, nullptr), MMSYSERR_INVALPARAM);
    JOYINFOEX shortRecord;
    shortRecord.dwSize = 48;
    EXPECT_EQ(joyGetPosEx(0, &shortRecord), MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetPosEx(1, &info), JOYERR_UNPLUGGED) << "only one joystick";
    EXPECT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), JOYERR_UNPLUGGED);

    {
        // Takes id 1 because the first stick still holds id 0. The end of the block detaches it,
        // and id 1 must go back to unplugged.
        CVirtualJoystick second(3, 1, "Second stick");
        ASSERT_TRUE(second.IsAttached());
        ASSERT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), JOYERR_NOERROR);
        EXPECT_EQ(std::string(caps.szPname), "Second stick");
        EXPECT_EQ(joyGetPosEx(1, &info), JOYERR_NOERROR);
    }
    EXPECT_EQ(joyGetPosEx(1, &info), JOYERR_UNPLUGGED) << "the second went away";

    // A good read just before the detach makes sure the loss is noticed on a joystick that was in
    // use.
    ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
    stick.Detach();
    EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED) << "unplugged while open";
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_UNPLUGGED);

    // The new stick lands on id 0 again. Its different name shows that the capabilities come from
    // it and not from the one that left.
    CVirtualJoystick again(4, 1, "Plugged in again");
    ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname), "Plugged in again");
}

} // namespace
