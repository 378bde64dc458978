#pragma once
// The process-wide playback device on which the players make their streams.
// The sound node creates it when the main window is up and releases it when
// the window goes; a stream made on it keeps the device alive until the
// stream is destroyed. No window is needed: the device plays for the whole
// process.
//
// Threads: any; the slot is locked.

#include "platform/base/Types.h"
#include "platform/media/DirectSound.h"

#include <memory>

// 1 when the default playback device is open (it stays open when it already
// was). The window is not used.
BOOL CreateDirectSound(HWND window);
void ReleaseDirectSound();

// The current device, or null.
std::shared_ptr<IDirectSound> GetDirectSound();
// Puts a device in the slot (tests put a fake one there); null empties it.
void SetDirectSound(std::shared_ptr<IDirectSound> device);
