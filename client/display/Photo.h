#pragma once
// The photo store: one camera picture per JPEG file in the photo folder,
// named by the picture's time, its camera and a text the operator chose,
// with 96 x 80 thumbnails of the same name in the folder's "thumbnails"
// subfolder; listing with filters, saving, loading, deleting, and printing
// with the list of printers.
//
// Names on disk are UTF-8; the item's text is in the program's narrow code
// page and is for showing only. A listed item keeps the exact name it was
// listed from (fileName, bytes as on disk), and every operation on it uses
// that name: a text that the narrow code page cannot hold (Chinese, an
// emoji, bytes that are not UTF-8) would otherwise name another file. An
// item without a file name (made in code) is named by PhotoFileName, which
// never lets the text reach the name as it stands: every character but
// letters, digits, blank, "-" and "_" becomes "_" and the text is cut so
// that the file name stays within 255 bytes, so a text can neither leave
// the folder nor cut the name's parsing short. A text an operator types
// goes into the name exactly as typed or not at all (NewPhotoItem), so it
// never takes the name of another photo.
//
// Every file operation takes the folder (a POSIX path, the photo settings'
// "folder") as its first argument. Failures are reported only by the
// results; a failed save leaves an existing photo of that name as it was.
//
// Threads: the file functions may run on any thread (the file system is the
// only shared state); GetPrinterNames and PrintPhoto use the UI services and
// run on the GUI thread.

#include "platform/base/Bitmap.h"
#include "platform/base/Types.h"

#include <string>
#include <string_view>
#include <vector>

struct UPHOTO_ITEM {
    int camera = -1;   // 0-based camera number 0..2047; -1 when a name does not parse
    std::string text;  // the operator's text, narrow code page
    INT64 time = 0;    // FILETIME: 100 ns since 1601, local time as the camera stamped it
    // The photo's file name in the folder, ".jpg" included, exactly as it
    // was listed or made; empty: the name PhotoFileName makes from the fields.
    std::string fileName;
};

// Longest file name (with ".jpg") a photo may have, in bytes.
inline constexpr size_t kPhotoNameMaxBytes = 255;
// Photos of this size or larger are not loaded.
inline constexpr INT64 kPhotoMaxFileSize = 50'000'000;
// Quality of every photo and thumbnail.
inline constexpr int kPhotoJpegQuality = 85;
inline constexpr int kThumbnailWidth = 96;
inline constexpr int kThumbnailHeight = 80;
inline constexpr const char* kThumbnailFolder = "thumbnails";
// The name the photo folder has below the user's pictures folder by default.
inline constexpr const char* kPhotoFolderName = "zureSnapshots";

// The item's text as it goes into a file name (narrow code page in, UTF-8
// out): characters other than letters, digits, blank, "-" and "_" become
// "_", cut at maxBytes bytes on a character boundary.
std::string SanitizePhotoText(std::string_view text, size_t maxBytes);
// "YYYY_MM_DD_hh_mm_ss_mmm_Cnn_text" in UTF-8, without ".jpg": the time's
// calendar fields as stored, the camera number + 1 (two digits at least)
// and the sanitised text.
std::string PhotoFileName(const UPHOTO_ITEM& item);
// The reverse, from a name on disk (with or without ".jpg"): the text runs
// up to the first "." (at most 4,095 bytes) and comes back in the narrow
// code page. camera is -1 when the name does not parse up to the camera
// number or the number is outside 1..2048; time is 0 when the fields do not
// form a valid time.
UPHOTO_ITEM ParsePhotoFileName(std::string_view name);

// Whether an operator's text (UTF-8, as typed) can go into a photo's name
// as it stands: valid UTF-8 of letters, digits, blanks, "-" and "_" only,
// short enough for the 255-byte name.
bool IsValidPhotoText(std::string_view typedText);
// The item of a photo about to be saved under that text: its file name holds
// the text as typed, its text is the text in the narrow code page. False
// (the item untouched) when IsValidPhotoText refuses the text.
bool NewPhotoItem(int camera, INT64 time, std::string_view typedText, UPHOTO_ITEM& item);

// folder + "/" + the item's file name (PhotoFileName + ".jpg" when it has
// none), and the same in the "thumbnails" subfolder.
std::string PhotoFilePath(const std::string& folder, const UPHOTO_ITEM& item);
std::string ThumbnailFilePath(const std::string& folder, const UPHOTO_ITEM& item);

// The default photo folder: "zureSnapshots" in the user's pictures folder,
// or the folder that ZEM_PHOTO_DIR names.
std::string DefaultPhotoFolder();

class CPhotoFilter {
public:
    std::string folder;     // set from the photo settings before every listing
    std::string text;       // narrow code page; empty = any; matched literally, ignoring case
    DWORD cameraMask = 0xFFFFFFFFu;  // bit n: cameras with camera mod 32 == n
    bool dateFilter = false;

    // Empties the list and fills it with the matching photos after the first
    // 'skip', at most 'maximum' of them, in the order of the file search
    // (sorted by name, which is by time), each with the name it was found
    // under. Returns the count of all matches.
    int ListPhotos(std::vector<UPHOTO_ITEM>& list, int skip, int maximum) const;

    void GetYearMonth(int& year, int& month) const
    {
        year = m_year;
        month = m_month;
    }
    void SetYearMonth(int year, int month)
    {
        m_year = year;
        m_month = month;
    }

private:
    int m_year = 2000;
    int m_month = 1;
};

// Encodes the 24-bit bottom-up picture at quality 85, with the photo mark
// of the item's camera and time when markValue is not 0, and writes it as
// the item's photo, creating the folder (one level) when it is missing.
// The bytes go to a temporary file that replaces the photo only once it is
// complete.
bool SavePhoto(const std::string& folder, const UPHOTO_ITEM& item, const BITMAPINFOHEADER& header,
               const BYTE* bits, DWORD markValue);
// Reads the item's photo (smaller than 50,000,000 bytes) into a 24-bit
// bottom-up picture; with markValue not 0 the file must carry that mark.
bool LoadPhoto(const std::string& folder, const UPHOTO_ITEM& item, BITMAPINFOHEADER& header,
               std::vector<BYTE>& bits, DWORD markValue);
// The 96 x 80 thumbnail; when it is missing or unreadable it is made again
// from the photo (unmarked), saved, and read back.
bool LoadThumbnail(const std::string& folder, const UPHOTO_ITEM& item, BITMAPINFOHEADER& header,
                   std::vector<BYTE>& bits);
// Whether the photo's file is there (a folder of that name counts).
bool PhotoExists(const std::string& folder, const UPHOTO_ITEM& item);
// Deletes the thumbnail, then the photo; the result is the photo's.
bool DeletePhoto(const std::string& folder, const UPHOTO_ITEM& item);

// Photo print orientations (the printer settings' values).
inline constexpr int kPrintPortrait = 1;
inline constexpr int kPrintLandscape = 2;

// Empties the list and fills it with the printers' names.
void GetPrinterNames(std::vector<std::string>& names);
// Prints the 24-bit picture on one page of the printer, centred, scaled to
// scalePercent of the largest size that fits the page with its proportions,
// pixels picked nearest-neighbour. Without a printer name the print dialog
// chooses one (cancelled: false). False when the picture is empty, the
// printer cannot start the document, or the document fails.
bool PrintPhoto(const std::string& docName, int scalePercent, const BITMAPINFOHEADER& header, const BYTE* bits,
                const std::string& printer, int orientation);
