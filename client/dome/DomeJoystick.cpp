/*
 * Turns raw samples of the Windows multimedia joystick API into the 38 slot values, and joystick
 * results into user text. ReadJoystick polls the device and passes a good sample to
 * ConvertJoystickSample, which sends each axis through AxisCurve and then ShapeAxis and unpacks
 * the button bits. Nothing is kept between calls; only the rounding step comes from the
 * process-wide setting.
 */
#include "client/dome/DomeJoystick.h"

#include "client/dome/DomeInputGlobals.h"
#include "client/dome/DomeTexts.h"
#include "framework/ResourceText.h"

#include <algorithm>
#include <cmath>

double AxisCurve(double value, double min, double max)
{
    // At least 1.0, so an axis reporting min equal to max causes no division by zero.
    const double range = std::max(1.0, max - min);
    // Both branches hand std::log an argument of 1 or more, so neither meets a zero or negative
    // value.
    if (range * 0.5 > value - min)
        return -1.65 * std::log((range - value + min) / range * 2.0);
    return 1.65 * std::log((value - min) / range * 2.0);
}

namespace {

// Dead zone, then rounding to the resolution: an axis inside the dead zone
// is 0; outside it the rest of the way maps onto 0..1 with the sign kept.
double ShapeAxis(double a, double dz, int resolution)
{
    if (dz > std::fabs(a)) {
        a = 0.0;
    } else if (dz >= 1.0) {
        // The map's input range is empty: it answers its end point.
        a = a > 0 ? 1.0 : -1.0;
    } else {
        // With dz 0.2, -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5.
        const double sign = a > 0 ? 1.0 : -1.0;
        a = sign * (std::fabs(a) - dz) / (1.0 - dz);
    }
    const double r = static_cast<double>(resolution);
    // Halves round upwards: at resolution 10, 0.25 gives 0.3 but -0.25 gives -0.2.
    return std::floor(r * a + 0.5) / r;
}

} // namespace

void ConvertJoystickSample(double out[kJoystickSlots], const JOYINFOEX* sample, const JOYCAPSA* caps,
                           double deadZone)
{
    out[0] = AxisCurve(sample->dwXpos, caps->wXmin, caps->wXmax);
    out[1] = -AxisCurve(sample->dwYpos, caps->wYmin, caps->wYmax);
    // Axes the device does not report stay centred.
    for (int i = 2; i < kJoystickAxisSlots; ++i)
        out[i] = 0.0;
    if (caps->wCaps & JOYCAPS_HASZ)
        out[2] = AxisCurve(sample->dwZpos, caps->wZmin, caps->wZmax);
    if (caps->wCaps & JOYCAPS_HASR)
        out[3] = AxisCurve(sample->dwRpos, caps->wRmin, caps->wRmax);
    if (caps->wCaps & JOYCAPS_HASU)
        out[4] = AxisCurve(sample->dwUpos, caps->wUmin, caps->wUmax);
    if (caps->wCaps & JOYCAPS_HASV)
        out[5] = AxisCurve(sample->dwVpos, caps->wVmin, caps->wVmax);

    const double dz = deadZone <= 0.0 ? 0.0 : std::min(deadZone, 1.0);
    const int resolution = GetJoystickResolution();
    for (int i = 0; i < kJoystickAxisSlots; ++i)
        out[i] = ShapeAxis(out[i], dz, resolution);
    for (int i = 0; i < kJoystickMaxButtons; ++i)
        out[kJoystickFirstButtonSlot + i] = (sample->dwButtons >> i) & 1u ? 1.0 : 0.0;
    // Needed after the curve: a full deflection of 1.144 with dead zone 0.2 shapes to about 1.2.
    for (int i = 0; i < kJoystickSlots; ++i)
        out[i] = std::clamp(out[i], -1.0, 1.0);
}

UINT ReadJoystick(double out[kJoystickSlots], DWORD joystickId, const JOYCAPSA* caps, double deadZone)
{
    std::fill(out, out + kJoystickSlots, 0.0);
    if (joystickId == kNoJoystick)
        return JOYERR_NOERROR;
    JOYINFOEX sample;
    // joyGetPosEx requires the size and flags to be set beforehand.
    sample.dwSize = sizeof(JOYINFOEX);
    sample.dwFlags = JOY_RETURNALL;
    const UINT result = joyGetPosEx(joystickId, &sample);
    if (result != JOYERR_NOERROR)
        return result;
    ConvertJoystickSample(out, &sample, caps, deadZone);
    return JOYERR_NOERROR;
}

void JoystickErrorText(std::string& out, UINT result)
{
    UINT id = dome_text::kJoystickError;
    switch (result) {
    case JOYERR_NOERROR: id = dome_text::kJoystickOk; break;
    case MMSYSERR_NODRIVER: id = dome_text::kJoystickNoDriver; break;
    case MMSYSERR_INVALPARAM: id = dome_text::kJoystickBadParameter; break;
    case JOYERR_UNPLUGGED: id = dome_text::kJoystickUnplugged; break;
    default: break;
    }
    LoadResourceText(out, id);
}
