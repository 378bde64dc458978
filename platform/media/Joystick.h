#pragma once
// The multimedia joystick functions the dome input reads its joystick with,
// on SDL2's joystick subsystem. Joystick ids 0 and 1 are the first two
// joysticks SDL lists. Every axis reads as 0..65535 (SDL's value + 32768);
// the capabilities say Z, R, U and V by the joystick's number of axes; at
// most six axes and 32 buttons are reported.
//
// Results are the Windows ones: JOYERR_NOERROR, MMSYSERR_NODRIVER (the
// joystick subsystem will not start), MMSYSERR_INVALPARAM (an id other than
// 0 or 1, a null or short record) and JOYERR_UNPLUGGED (no joystick at that
// place, or it went away).
//
// GUI thread only: SDL's joystick state is refreshed by the read itself
// (SDL_JoystickUpdate on every joyGetPosEx), which also notices joysticks
// that come and go.

#include "platform/base/Types.h"

inline constexpr UINT JOYERR_NOERROR = 0;
inline constexpr UINT MMSYSERR_NODRIVER = 6;
inline constexpr UINT MMSYSERR_INVALPARAM = 11;
inline constexpr UINT JOYERR_UNPLUGGED = 167;

// The capability bits of JOYCAPSA::wCaps that say which further axes exist.
inline constexpr UINT JOYCAPS_HASZ = 0x0001;
inline constexpr UINT JOYCAPS_HASR = 0x0002;
inline constexpr UINT JOYCAPS_HASU = 0x0004;
inline constexpr UINT JOYCAPS_HASV = 0x0008;

// joyGetPosEx: return every field.
inline constexpr DWORD JOY_RETURNALL = 0x000000FF;
inline constexpr DWORD JOY_POVCENTERED = 0xFFFF;

inline constexpr int kJoystickCount = 2;
inline constexpr int kJoystickMaxAxes = 6;
inline constexpr int kJoystickMaxButtons = 32;

// What a joystick has: its name, the limits of each axis, its axes and buttons.
struct JOYCAPSA {
    WORD wMid = 0; // USB vendor id
    WORD wPid = 0; // USB product id
    char szPname[32] = {};
    UINT wXmin = 0, wXmax = 0;
    UINT wYmin = 0, wYmax = 0;
    UINT wZmin = 0, wZmax = 0;
    UINT wNumButtons = 0;
    UINT wRmin = 0, wRmax = 0;
    UINT wUmin = 0, wUmax = 0;
    UINT wVmin = 0, wVmax = 0;
    UINT wCaps = 0;
    UINT wMaxAxes = 0;
    UINT wNumAxes = 0;
    UINT wMaxButtons = 0;
};

// One sample; dwSize must be sizeof(JOYINFOEX), 52.
struct JOYINFOEX {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwXpos = 0;
    DWORD dwYpos = 0;
    DWORD dwZpos = 0;
    DWORD dwRpos = 0;
    DWORD dwUpos = 0;
    DWORD dwVpos = 0;
    DWORD dwButtons = 0;      // bit i: button i + 1 is down
    DWORD dwButtonNumber = 0; // buttons down
    DWORD dwPOV = 0;
    DWORD dwReserved1 = 0;
    DWORD dwReserved2 = 0;
};
static_assert(sizeof(JOYINFOEX) == 52);

UINT joyGetDevCapsA(UINT joystickId, JOYCAPSA* caps, UINT size);
UINT joyGetPosEx(UINT joystickId, JOYINFOEX* info);
