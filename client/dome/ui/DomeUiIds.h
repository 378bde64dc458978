#pragma once
// Numbers the dome windows share: their templates, the user texts they show
// and the messages their windows receive.

#include "platform/base/Types.h"
#include "platform/msg/Message.h"

namespace dome_ui {
// Templates.
inline constexpr UINT kPanelTemplate = 416;
inline constexpr UINT kChooserTemplate = 712;
inline constexpr UINT kKeyboardTemplate = 715;
inline constexpr UINT kJoystickTemplate = 716;
inline constexpr UINT kMouseTemplate = 717;
inline constexpr UINT kPanelsTemplate = 740;
inline constexpr UINT kSettingsTemplate = 10133;
// The main window's accelerator table, which the panel translates keys with.
inline constexpr UINT kMainAccelerators = 490;

// Caption icon of the settings window and the chooser.
inline constexpr UINT kCaptionIcon = 383;

// User texts.
inline constexpr UINT kTextPresetSequence = 159;
inline constexpr UINT kTextLeft = 233;
inline constexpr UINT kTextRight = 234;
inline constexpr UINT kTextUp = 235;
inline constexpr UINT kTextDown = 236;
inline constexpr UINT kTextZoomOut = 237;
inline constexpr UINT kTextZoomIn = 238;
inline constexpr UINT kTextStep = 239;
inline constexpr UINT kTextSlow = 240;
inline constexpr UINT kTextNormal = 241;
inline constexpr UINT kTextFast = 242;
inline constexpr UINT kTextPresetPosition = 243; // "%d"
inline constexpr UINT kTextShowMenu = 264;
inline constexpr UINT kTextFirstAxis = 271;       // X .. V: 271..276
inline constexpr UINT kTextButton = 277;          // "%d"
inline constexpr UINT kTextCommandList = 286;
inline constexpr UINT kTextCommandColumn = 287;
inline constexpr UINT kTextParameters = 288;
inline constexpr UINT kTextAxisBar = 290;         // "%s %d%%"
inline constexpr UINT kTextDomeSettings = 478;
inline constexpr UINT kTextDomeReset = 1201;
inline constexpr UINT kTextAutoIris = 1202;
inline constexpr UINT kTextAutoFocus = 1203;
inline constexpr UINT kTextMouseX = 2008;
inline constexpr UINT kTextMouseY = 2009;
inline constexpr UINT kTextMouseWheel = 2012;
inline constexpr UINT kTextIdColumn = 2021;
inline constexpr UINT kTextActionColumn = 2024;
inline constexpr UINT kTextKeyboardTab = 2030;
inline constexpr UINT kTextJoystickTab = 2031;
inline constexpr UINT kTextMouseTab = 2032;
inline constexpr UINT kTextSettingsTab = 4610;

// The panel's messages.
inline constexpr UINT kMsgMoveButton = WM_APP + 100;     // wParam pressed, lParam button 0..5
inline constexpr UINT kMsgSelection = WM_APP + 101;      // wParam camera number
inline constexpr UINT kMsgDomeState = WM_APP + 102;      // some camera's dome state
inline constexpr UINT kMsgDomeDevice = WM_APP + 103;     // some dome's status bits

// The command menu's item ids: 52000 + dome command code.
inline constexpr UINT kMenuFirstId = 52000;
inline constexpr UINT kMenuAutoIris = 52009;
inline constexpr UINT kMenuAutoFocus = 52010;
inline constexpr UINT kMenuDomeReset = 52022;
inline constexpr UINT kMenuShowMenu = 52023;
inline constexpr UINT kMenuFirstUserCommand = 52046;
inline constexpr UINT kMenuLastId = 52999;
} // namespace dome_ui
