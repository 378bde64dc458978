#pragma once
// What the layout manager, the select-camera, settings, microphone and
// about dialogs take from the program's resources: their user texts
// (English; a language library replaces them like every other text) and
// their icons.

#include "platform/base/Types.h"
#include "platform/ui/ResourceModule.h"

namespace sett_text {
inline constexpr UINT kRestartQuestion = 461;  // "Do you want to restart your computer now ?"
inline constexpr UINT kMicrophone = 499;
inline constexpr UINT kCameraLabel = 583;
inline constexpr UINT kAudioLabel = 584;
inline constexpr UINT kLayoutLabel = 585;
inline constexpr UINT kAlwaysAsk = 903;
inline constexpr UINT kPortrait = 904;
inline constexpr UINT kLandscape = 905;
inline constexpr UINT kLayoutManager = 4200;
inline constexpr UINT kRemoveSelected = 5101;
inline constexpr UINT kReplaceSelected = 5102;
inline constexpr UINT kAboutProgram = 10003;
inline constexpr UINT kSettings = 10500;
inline constexpr UINT kGeneralPage = 10501;
inline constexpr UINT kPhotosPage = 10502;
inline constexpr UINT kSettingsPage = 10503;
}  // namespace sett_text

// Icons by number.
inline constexpr UINT IDI_SETTINGS_CAPTION = 145;  // shared with the photo viewer
inline constexpr UINT IDI_MOVE_DOWN = 392;
inline constexpr UINT IDI_MOVE_UP = 398;
inline constexpr UINT IDI_LAYOUTS_CAPTION = 720;
inline constexpr UINT IDI_SHOW_LAYOUT = 738;
inline constexpr UINT IDI_MICROPHONE_CAPTION = 12276;

void AddSettingsResources(CResourceModule& module);
