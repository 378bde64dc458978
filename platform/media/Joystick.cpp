/*
 * Answers joystick capability and position queries from SDL's state. Both public functions follow
 * the same order: check the arguments, take the lock, start the subsystem, refresh SDL's state,
 * then get a handle from JoystickAt and read it. The handles stay open in a table that both
 * functions share, so either call may open, replace or close one.
 */
#include "platform/media/Joystick.h"

#include "platform/media/SdlInit.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace {

// SDL's subsystem start and the open handles; callers are on the GUI thread,
// the lock only keeps a stray caller from tearing the table.
std::mutex g_joystickLock;
bool g_started = false;                                   // guarded by g_joystickLock
std::array<SDL_Joystick*, kJoystickCount> g_handles = {}; // guarded by g_joystickLock

// Call with the lock held. A failed start leaves the flag false, so the next query tries again.
bool Start()
{
    if (!g_started)
        g_started = InitSdlSubsystem(SDL_INIT_JOYSTICK);
    return g_started;
}

// The joystick now at the place `id` of SDL's list, opened once and kept
// while it stays there; null when there is none. Lock held, subsystem up.
SDL_Joystick* JoystickAt(UINT id)
{
    // A reference into the table, so that closing and reopening below update the stored handle.
    SDL_Joystick*& handle = g_handles[id];
    // The comparison is signed because SDL_NumJoysticks returns a negative number on error, which
    // then counts as no joystick.
    const bool present = static_cast<int>(id) < SDL_NumJoysticks();
    // A place in SDL's list can pass to another device, while an instance id stays with one
    // connection. If the first of two joysticks is unplugged, the second moves to place 0; the old
    // handle there is closed and the second one is opened for it.
    if (handle) {
        // Gone, or another joystick has moved into this place of the list.
        if (!SDL_JoystickGetAttached(handle) || !present ||
            SDL_JoystickGetDeviceInstanceID(static_cast<int>(id)) != SDL_JoystickInstanceID(handle)) {
            SDL_JoystickClose(handle);
            handle = nullptr;
        }
    }
    if (!handle && present)
        handle = SDL_JoystickOpen(static_cast<int>(id));
    return handle;
}

DWORD AxisPosition(SDL_Joystick* joystick, int axis, int axes)
{
    // An absent axis reads 0, the low end of the range, whereas a centred one reads 32768.
    if (axis >= axes)
        return 0;
    return static_cast<DWORD>(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

} // namespace

UINT joyGetDevCapsA(UINT joystickId, JOYCAPSA* caps, UINT size)
{
    if (!caps || size < sizeof(JOYCAPSA) || joystickId >= kJoystickCount)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(g_joystickLock);
    if (!Start())
        return MMSYSERR_NODRIVER;
    // Refreshing first lets JoystickAt see joysticks that have just come or gone.
    SDL_JoystickUpdate();
    SDL_Joystick* joystick = JoystickAt(joystickId);
    if (!joystick)
        return JOYERR_UNPLUGGED;
    *caps = JOYCAPSA{};
    caps->wMid = SDL_JoystickGetVendor(joystick);
    caps->wPid = SDL_JoystickGetProduct(joystick);
    // Copying at most 31 characters into the zeroed record keeps the name terminated.
    if (const char* name = SDL_JoystickName(joystick))
        std::strncpy(caps->szPname, name, sizeof caps->szPname - 1);
    // A negative count from an SDL error becomes 0, and the upper limit keeps the kFlags index
    // below in range.
    const int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kJoystickMaxAxes);
    caps->wXmax = caps->wYmax = caps->wZmax = caps->wRmax = caps->wUmax = caps->wVmax = 65535;
    caps->wNumAxes = static_cast<UINT>(axes);
    caps->wMaxAxes = kJoystickMaxAxes;
    caps->wNumButtons = static_cast<UINT>(std::clamp(SDL_JoystickNumButtons(joystick), 0, kJoystickMaxButtons));
    caps->wMaxButtons = kJoystickMaxButtons;
    constexpr UINT kFlags[] = {JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    // X and Y have no capability bit, so flags start at the third axis: four axes give HASZ |
    // HASR, 0x0003.
    for (int axis = 2; axis < axes; ++axis)
        caps->wCaps |= kFlags[axis - 2];
    return JOYERR_NOERROR;
}

UINT joyGetPosEx(UINT joystickId, JOYINFOEX* info)
{
    // The size must match exactly here, while joyGetDevCapsA also accepts a larger one. dwFlags is
    // not consulted: the fields are filled whatever it asks for.
    if (!info || info->dwSize != sizeof(JOYINFOEX) || joystickId >= kJoystickCount)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(g_joystickLock);
    if (!Start())
        return MMSYSERR_NODRIVER;
    SDL_JoystickUpdate();
    SDL_Joystick* joystick = JoystickAt(joystickId);
    if (!joystick)
        return JOYERR_UNPLUGGED;
    const int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kJoystickMaxAxes);
    info->dwXpos = AxisPosition(joystick, 0, axes);
    info->dwYpos = AxisPosition(joystick, 1, axes);
    info->dwZpos = AxisPosition(joystick, 2, axes);
    info->dwRpos = AxisPosition(joystick, 3, axes);
    info->dwUpos = AxisPosition(joystick, 4, axes);
    info->dwVpos = AxisPosition(joystick, 5, axes);
    const int buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, kJoystickMaxButtons);
    info->dwButtons = 0;
    info->dwButtonNumber = 0;
    for (int b = 0; b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b)) {
            // Buttons 0 and 3 held give the mask 9 and the count 2. The clamp to 32 buttons keeps
            // the shift within the mask's width.
            info->dwButtons |= 1u << b;
            ++info->dwButtonNumber;
        }
    }
    info->dwPOV = JOY_POVCENTERED;
    return JOYERR_NOERROR;
}
