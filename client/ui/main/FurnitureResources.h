#pragma once
// What the main window's furniture takes from the program's resources: the
// tools box's icons and tooltips, the screen-division and I/O button texts,
// the main panel's background and texts (English; a language library
// replaces the texts). The pictures are drawn here in the program's colours.

#include "platform/base/Types.h"
#include "platform/ui/ResourceModule.h"


namespace furniture_text {
inline constexpr UINT kRecording = 108;       // "Recording"
inline constexpr UINT kAddressBook = 109;     // "Address book"
inline constexpr UINT kEMap = 110;            // "E-map"
inline constexpr UINT kBrowsePhotos = 111;    // "Browse photos"
inline constexpr UINT kInputAlarmList = 112;  // "Input alarm list"
inline constexpr UINT kConnection = 113;      // "Connection"
inline constexpr UINT kDomePanel = 118;       // "Dome control panel"
inline constexpr UINT kArchives = 161;        // "Archives"
inline constexpr UINT kScreenLayout = 360;    // "Screen layout"
inline constexpr UINT kInputActivated = 13397; // "%s : Input %d activated \r\n"
inline constexpr UINT kArchiveSpan = 10600;   // "Archive:\r\n%d days\r\n%d hours"
inline constexpr UINT kNoRecordings = 10601;  // "No recordings"
// The dome control input's modes as the panel names them.
inline constexpr UINT kModeNone = 570;        // "[]"
inline constexpr UINT kModeView = 571;        // "[view]"
inline constexpr UINT kModePtz = 573;         // "[ptz]"
inline constexpr UINT kModeText = 574;        // "[text]"
}  // namespace furniture_text

// Icons of the tools box (the recording button shows 141 off, 142 and 144
// alternately while recording).
inline constexpr UINT IDI_TOOL_RECORD = 141;        // a red ring
inline constexpr UINT IDI_TOOL_RECORD_ON = 142;     // a red dot in a white ring
inline constexpr UINT IDI_TOOL_RECORD_OFF = 143;    // a grey ring
inline constexpr UINT IDI_TOOL_RECORD_BLINK = 144;  // a red dot
inline constexpr UINT IDI_TOOL_ADDRESS_BOOK = 359;  // a flat grey card
inline constexpr UINT IDI_TOOL_CONNECTION = 363;    // two computers
inline constexpr UINT IDI_TOOL_DOME = 444;          // four arrows
inline constexpr UINT IDI_TOOL_ARCHIVES = 798;      // a magnifier over a screen
inline constexpr UINT IDI_TOOL_EMAP = 802;          // a grey diamond
inline constexpr UINT IDI_TOOL_PHOTOS = 803;        // two overlapping windows
inline constexpr UINT IDI_TOOL_ALARM_LIST = 12297;  // a window frame with a grey sign
// The main panel's background, 61 x 163.
inline constexpr UINT IDB_MAIN_PANEL = 793;

// Adds the texts and pictures to a program's resource table (existing
// entries of the same number are replaced).
void AddFurnitureResources(CResourceModule& module);
