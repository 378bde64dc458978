#pragma once
// Reading the dome input's joystick: each sample becomes 38 values between
// -1.0 and 1.0, one per joystick slot of the binding sets: six axes (0 X,
// 1 Y, 2 Z, 3 R, 4 U, 5 V) through a logarithmic curve, a dead zone and a
// rounding to the joystick resolution, and 32 buttons (slots 6..37) as 0.0
// or 1.0. Y is inverted, so that pushing the stick forward gives positive
// values.
//
// These functions touch only their arguments and the resolution, which is
// not written after start-up; the joystick reads themselves belong to the
// GUI thread (platform/media/Joystick.h).

#include "platform/media/Joystick.h"

#include <string>

inline constexpr int kJoystickSlots = 38;
inline constexpr int kJoystickAxisSlots = 6;
inline constexpr int kJoystickFirstButtonSlot = 6;
// The joystick id that selects none (the -1 of the settings).
inline constexpr DWORD kNoJoystick = 0xFFFFFFFFu;

// -1.65 * ln((range - v + min) / range * 2) below the centre, 1.65 * ln((v -
// min) / range * 2) from the centre up, range = max(1, max - min): 0 at the
// centre, about +-1.144 at the ends.
double AxisCurve(double value, double min, double max);
// One sample into the 38 values (see the top of this file).
void ConvertJoystickSample(double out[kJoystickSlots], const JOYINFOEX* sample, const JOYCAPSA* caps,
                           double deadZone);
// All values 0.0, then one sample of the joystick; the read's result. The
// none id reads nothing and answers 0; a failed read leaves the zeros.
UINT ReadJoystick(double out[kJoystickSlots], DWORD joystickId, const JOYCAPSA* caps, double deadZone);
// The user text of a joystick result: "OK", "Joystick driver not found",
// "Wrong parameter!", "Joystick not connected !", else "Error initializing
// joystick !".
void JoystickErrorText(std::string& out, UINT result);
