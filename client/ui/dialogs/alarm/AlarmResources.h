#pragma once
// What the alarm pop-up, the alarm list, the events panel and the input
// dialogs take from the program's resources: their English user texts and
// their icons (plain pictures of the program; a language library replaces
// the texts).

#include "platform/base/Types.h"
#include "platform/ui/ResourceModule.h"

namespace alarm_text {
inline constexpr UINT kRemoveSelected = 105;   // "Are you sure you want to remove selected elements ?"
inline constexpr UINT kLayoutStored = 172;     // "Current layout was stored as an alarm layout for this input."
inline constexpr UINT kEvents = 820;           // "EVENTS"
inline constexpr UINT kDeleteAllEvents = 821;  // "Delete all events ?"
inline constexpr UINT kTooManyConnections = 822;
// The events panel's connect found no slot a second time, and why.
inline constexpr UINT kNotConnected = 823;     // "The server could not be connected."
inline constexpr UINT kActiveLimit = 824;      // "16 connections are active already."
inline constexpr UINT kNoFreeSlot = 825;       // "Every connection slot serves a server of the address book."
// The input dialog refuses a camera outside server 1..64, camera 1..32.
inline constexpr UINT kBadCamera = 826;        // "Enter a server from 1 to 64 and a camera from 1 to 32."
inline constexpr UINT kAlarmInputs = 11000;    // "Alarm inputs"
inline constexpr UINT kInputButtons = 11001;   // "Input buttons"
inline constexpr UINT kLoading = 11005;        // "Loading alarms. Please wait ..."
inline constexpr UINT kNoAlarms = 11006;       // "No alarms recorded."
inline constexpr UINT kLastAlarms = 11007;     // "Last 10 alarms: "
inline constexpr UINT kOutputButtons = 11050;  // "Output buttons"
inline constexpr UINT kOut = 11300;            // "OUT"
inline constexpr UINT kIn = 11302;             // "IN"
inline constexpr UINT kOff = 11315;            // "OFF"
}  // namespace alarm_text

// Icons by number.
inline constexpr UINT IDI_ALARM_CLOSE = 151;
inline constexpr UINT IDI_ALARM_INPUT = 574;
// The pop-up's status button: the input is active, its alarm is latched
// (not yet acknowledged), or it is idle.
inline constexpr UINT IDI_ALARM_ACTIVE = 3911;
inline constexpr UINT IDI_ALARM_LATCHED = 3912;
inline constexpr UINT IDI_ALARM_IDLE = 3913;

// The input and output button dialogs: captions and numbered buttons.
inline constexpr UINT IDI_INPUT_BUTTON = 439;
inline constexpr UINT IDI_INPUT_BUTTON_ON = 438;
inline constexpr UINT IDI_OUTPUT_BUTTON = 505;
inline constexpr UINT IDI_OUTPUT_BUTTON_ON = 503;

// Adds the texts and icons to a program's resource table (existing entries
// of the same number are replaced).
void AddAlarmResources(CResourceModule& module);
