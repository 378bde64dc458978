/*
 * Holds two process-wide input settings, filled from the ini file by whichever getter is called
 * first, unless the setter has already used up the shared once-flag.
 */
#include "client/dome/DomeInputGlobals.h"

#include "framework/ZureIni.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::once_flag g_readOnce;
std::atomic<int> g_resolution{10};
std::atomic<int> g_autoCameraFix{1};

void ReadOnce()
{
    std::call_once(g_readOnce, [] {
        // The floor keeps the resolution positive: a configured 0 or -5 becomes 1.
        g_resolution = std::max(GetZureServerInt("joystick_resolution", 10), 1);
        g_autoCameraFix = GetZureServerInt("auto_camera_fix", 1);
    });
}

} // namespace

int GetJoystickResolution()
{
    ReadOnce();
    return g_resolution;
}

int GetAutoCameraFix()
{
    ReadOnce();
    return g_autoCameraFix;
}

void SetDomeInputGlobals(int joystickResolution, int autoCameraFix)
{
    // Whatever zure.ini says, these win: the file is not read afterwards.
    std::call_once(g_readOnce, [] {});
    // Stored after call_once, which waits for a read in progress, so that read cannot overwrite
    // these values.
    g_resolution = std::max(joystickResolution, 1);
    g_autoCameraFix = autoCameraFix;
}
