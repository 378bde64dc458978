#pragma once
// The user texts of the dome control: the names and parameter prompts of the
// action table, the input modes and the joystick's results. Their English
// form is compiled in here; the program adds them to its resource table with
// AddDomeTexts, and a language library replaces them like every other text.

#include "platform/base/Types.h"
#include "platform/ui/ResourceModule.h"

namespace dome_text {
inline constexpr UINT kUserCommand = 5201;
inline constexpr UINT kModeCommon = 570;
inline constexpr UINT kModeView = 571;
inline constexpr UINT kModePtz = 573;
inline constexpr UINT kModeText = 574;
inline constexpr UINT kJoystickOk = 228;
inline constexpr UINT kJoystickNoDriver = 229;
inline constexpr UINT kJoystickBadParameter = 230;
inline constexpr UINT kJoystickUnplugged = 231;
inline constexpr UINT kJoystickError = 232;
} // namespace dome_text

// Adds the dome control's English texts to a program's resource table
// (existing entries of the same number are replaced).
void AddDomeTexts(CResourceModule& module);
