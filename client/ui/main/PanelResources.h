#pragma once
// What the panel strip and its camera watch window take from the program's
// resources: the strip's band bitmap, the watch tiles' icons and the watch
// window's user texts (English; a language library replaces them).

#include "platform/base/Types.h"
#include "platform/ui/ResourceModule.h"

namespace watch_text {
inline constexpr UINT kMotion = 11100;      // " MOTION "
inline constexpr UINT kNoSignal = 11101;    // " NOSIGNAL "
inline constexpr UINT kRecording = 11102;   // " RECORDING "
inline constexpr UINT kSound = 11103;       // " SOUND "
inline constexpr UINT kNoResponse = 11104;  // " NO RESPONSE FROM SERVER "
inline constexpr UINT kCamera = 11305;      // "C%02d"
inline constexpr UINT kSoundChannel = 11307;  // "S%02d"
}  // namespace watch_text

// The strip's band along its bottom edge; its first 32 columns are drawn
// unstretched.
inline constexpr UINT IDB_PANEL_BAND = 676;
// The watch tiles' icon pairs: a camera, a camera in motion; a sound
// channel, a sounding channel.
inline constexpr UINT IDI_WATCH_CAMERA = 508;
inline constexpr UINT IDI_WATCH_CAMERA_MOTION = 509;
inline constexpr UINT IDI_WATCH_SOUND = 511;
inline constexpr UINT IDI_WATCH_SOUND_ON = 512;

void AddPanelResources(CResourceModule& module);
