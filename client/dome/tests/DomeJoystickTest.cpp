// Shaping a joystick sample into the 38 values: the axis curve, the dead
// zone and the rounding to the resolution, the inverted Y, the axes the
// capabilities do not have, the buttons, and the texts of the results.

#include "client/dome/DomeInputGlobals.h"
#include "client/dome/DomeJoystick.h"
#include "client/dome/tests/DomeTestSupport.h"

#include <cmath>

namespace {

// Sends hand-made samples through ConvertJoystickSample and compares the slots it fills: axes in 0
// to 5, buttons from 6 on. Convert is the shared path; it uses the fixture's sample and caps,
// which a test changes first, and the resolution from the input globals. The curve and the result
// texts are checked directly. The base fixture registers the texts, so its SetUp runs first and
// its TearDown last.
class DomeJoystickTest : public DomeTextsFixture {
protected:
    void SetUp() override
    {
        DomeTextsFixture::SetUp();
        SetDomeInputGlobals(10, 1);
        caps.wXmax = caps.wYmax = caps.wZmax = caps.wRmax = caps.wUmax = caps.wVmax = 65535;
        sample.dwXpos = sample.dwYpos = sample.dwZpos = sample.dwRpos = sample.dwUpos = sample.dwVpos = 32768;
    }
    void TearDown() override
    {
        SetDomeInputGlobals(10, 1);
        DomeTextsFixture::TearDown();
    }
    std::array<double, kJoystickSlots> Convert(double deadZone)
    {
        std::array<double, kJoystickSlots> out;
        out.fill(99.0);
        ConvertJoystickSample(out.data(), &sample, &caps, deadZone);
        return out;
    }
    // The position at which the curve gives `value` on 0..65535.
    static DWORD PositionFor(double value)
    {
        // Inverts the upper half of the curve, 1.65 * ln(position / 32767.5): 0.6 gives about
        // 47138, and -0.6 the mirrored 65535 - 47138 = 18397.
        const auto up = static_cast<DWORD>(std::lround(32767.5 * std::exp(std::fabs(value) / 1.65)));
        return value < 0 ? 65535 - up : up;
    }

    JOYCAPSA caps;
    JOYINFOEX sample;
};

TEST_F(DomeJoystickTest, AxisCurve)
{
    // The curve itself is not limited to 1: at the end of the range it gives 1.65 * ln 2 = 1.1437,
    // where Convert gives 1.0.
    struct Case {
        double v, min, max, want;
    } cases[] = {
        {32767.5, 0, 65535, 0.0},
        {49151, 0, 65535, 0.669},
        {16383, 0, 65535, -0.669},
        {0, 0, 65535, -1.1437},
        {65535, 0, 65535, 1.1437},
        {150, 100, 200, 0.0},
        {0.5, 0, 0, 0.0},     // a range below 1 counts as 1
        {1, 0, 0, 1.1437},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AxisCurve(c.v, c.min, c.max), c.want, 0.001) << c.v << " in " << c.min << ".." << c.max;
}

TEST_F(DomeJoystickTest, DeadZoneRoundingAndLimits)
{
    // 49151 has the curve value 0.669: resolution 10 rounds it to 7/10, 3 to 2/3 and 1 to 1.
    // Beyond the dead zone the rest is stretched, so 0.6 with 0.2 gives (0.6 - 0.2) / 0.8 = 0.5. A
    // dead zone of -0.5 acts as 0, and full deflection still gives 1 at 1.0.
    struct Case {
        DWORD x;
        double deadZone;
        int resolution;
        double want;
    } cases[] = {
        {32767, 0.0, 10, 0.0},   {32768, 0.0, 10, 0.0},  {49151, 0.0, 10, 0.7},  {16383, 0.0, 10, -0.7},
        {0, 0.0, 10, -1.0},      {65535, 0.0, 10, 1.0},  {49151, 0.0, 3, 2.0 / 3}, {49151, 0.0, 1, 1.0},
        {PositionFor(0.15), 0.2, 10, 0.0},  {PositionFor(0.6), 0.2, 10, 0.5}, {PositionFor(0.6), 0.2, 1000, 0.5},
        {PositionFor(-0.6), 0.2, 10, -0.5}, {PositionFor(0.6), -0.5, 10, 0.6}, {PositionFor(0.6), 1.0, 10, 0.0},
        {65535, 1.0, 10, 1.0},   {0, 7.0, 10, -1.0},
    };
    for (const Case& c : cases) {
        SetDomeInputGlobals(c.resolution, 1);
        sample.dwXpos = c.x;
        EXPECT_NEAR(Convert(c.deadZone)[0], c.want, 1e-9) << c.x << " dz " << c.deadZone << " r " << c.resolution;
    }
}

TEST_F(DomeJoystickTest, YIsInvertedMissingAxesAreZeroButtonsAreBits)
{
    sample.dwYpos = 0; // stick forward
    // Z and U sit at the end of their range, so a 0 in their slots can only come from the missing
    // capability.
    sample.dwZpos = 0;
    sample.dwRpos = 65535;
    sample.dwUpos = 0;
    sample.dwVpos = 65535;
    // Bits 0 and 31 land in slots 6 and 6 + 31 = 37.
    sample.dwButtons = 0x80000001u;
    caps.wCaps = JOYCAPS_HASR | JOYCAPS_HASV;
    const auto out = Convert(0.0);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 0.0) << "no Z";
    EXPECT_EQ(out[3], 1.0) << "R is not inverted";
    EXPECT_EQ(out[4], 0.0) << "no U";
    EXPECT_EQ(out[5], 1.0);
    for (int slot = 6; slot < kJoystickSlots; ++slot)
        EXPECT_EQ(out[slot], slot == 6 || slot == 37 ? 1.0 : 0.0) << slot;
}

TEST_F(DomeJoystickTest, NoJoystickReadsZerosAndResultTexts)
{
    std::array<double, kJoystickSlots> out;
    // Non-zero beforehand, so the zeros below prove that the call clears the array even without a
    // joystick.
    out.fill(5.0);
    EXPECT_EQ(ReadJoystick(out.data(), kNoJoystick, &caps, 0.2), 0u);
    for (double v : out)
        EXPECT_EQ(v, 0.0);

    struct Case {
        UINT result;
        const char* text;
    } cases[] = {{0, "OK"},
                 {6, "Joystick driver not found"},
                 {11, "Wrong parameter!"},
                 {167, "Joystick not connected !"},
                 {5, "Error initializing joystick !"},
                 {165, "Error initializing joystick !"}};
    for (const Case& c : cases) {
        std::string text;
        JoystickErrorText(text, c.result);
        EXPECT_EQ(text, c.text) << c.result;
    }
}

} // namespace
