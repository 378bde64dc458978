#pragma once
// What the photo viewer, the photo name dialog and the photos panel take
// from the program's resources: their user texts (English; a language
// library replaces them like every other text), their icons and the tile
// picture of the photo list, and the program's photo mark value.

#include "platform/base/Types.h"
#include "platform/ui/ResourceModule.h"

namespace photo_text {
inline constexpr UINT kSaveFrameTitle = 491;       // "Save frame to a file"
inline constexpr UINT kPanelTitle = 800;           // "PHOTOS"
inline constexpr UINT kPrintError = 901;           // "Print error !"
inline constexpr UINT kPrinting = 902;             // "Printing on %s. Please wait ..."
inline constexpr UINT kBadFormat = 802;            // "Bad file format !"
inline constexpr UINT kFileNotFound = 803;         // "File not found !"
inline constexpr UINT kCannotCreate = 1000;        // "Can't create file !"
inline constexpr UINT kMarkOk = 1001;              // "Watermark detection ok."
inline constexpr UINT kNoMark = 1002;              // "NO WATERMARK DETECTED !"
inline constexpr UINT kBadName = 1003;             // the name dialog refusing a text
inline constexpr UINT kSelectCameras = 1005;
inline constexpr UINT kNextMonth = 1006;
inline constexpr UINT kPreviousMonth = 1007;
inline constexpr UINT kOneMonth = 1008;
inline constexpr UINT kRemoveSelected = 5101;      // "Remove selected element?"
inline constexpr UINT kTooManyPhotos = 5202;       // "More than 1000 photos found, ..."
}  // namespace photo_text

// Icons by number.
inline constexpr UINT IDI_PHOTO_CAPTION = 145;
inline constexpr UINT IDI_PHOTO_SAVE = 350;
inline constexpr UINT IDI_PHOTO_PRINT = 681;
inline constexpr UINT IDI_PHOTO_SEARCH = 12255;
inline constexpr UINT IDI_PHOTO_CAMERAS = 133;
inline constexpr UINT IDI_PHOTO_NEXT_MONTH = 396;
inline constexpr UINT IDI_PHOTO_PREVIOUS_MONTH = 394;
inline constexpr UINT IDI_PHOTO_MONTH = 573;
inline constexpr UINT IDI_CAMERA_OFF = 244;
inline constexpr UINT IDI_CAMERA_ON = 245;
// The photo list's tile background, 185 x 96.
inline constexpr UINT IDB_PHOTO_TILE = 792;

// Adds the photo windows' English texts, icons and tile picture to a
// program's resource table (existing entries of the same number are
// replaced; icon 133 is left to the table when it has one).
void AddPhotoResources(CResourceModule& module);

// The program's photo mark value: "photo_mark_value" of section ZEMC in
// zure.ini, read on each call, the JPEG code's default when it is absent or
// unreadable. Marking and checking both take it from here.
DWORD GetProgramPhotoMarkValue();
