/*
 * Holds the one shared playback device in a locked slot; callers get a shared reference, so a
 * device taken earlier outlives its removal from the slot.
 */
#include "client/media/SoundDevice.h"

#include <mutex>

namespace {

std::mutex g_deviceLock;
std::shared_ptr<IDirectSound> g_device; // guarded by g_deviceLock

} // namespace

BOOL CreateDirectSound(HWND /*window*/)
{
    std::lock_guard<std::mutex> guard(g_deviceLock);
    if (g_device)
        return TRUE;
    return SUCCEEDED(DirectSoundCreate(&g_device)) ? TRUE : FALSE;
}

void ReleaseDirectSound()
{
    std::shared_ptr<IDirectSound> device;
    {
        std::lock_guard<std::mutex> guard(g_deviceLock);
        device.swap(g_device);
    }
    // Closed outside the lock: closing waits for SDL's audio thread.
}

std::shared_ptr<IDirectSound> GetDirectSound()
{
    std::lock_guard<std::mutex> guard(g_deviceLock);
    return g_device;
}

void SetDirectSound(std::shared_ptr<IDirectSound> device)
{
    // Declared before the guard, so it is destroyed after the unlock and a last reference closes
    // the device outside the lock.
    std::shared_ptr<IDirectSound> old;
    std::lock_guard<std::mutex> guard(g_deviceLock);
    old.swap(g_device);
    g_device = std::move(device);
}
