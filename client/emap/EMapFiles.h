#pragma once
// Where the e-map lives on disk, and its pictures.
//
//   icons       <program folder>/eMap/ICONS: installed with the program and
//               only read here
//   data        <e-map folder>/DATA, or DATA/CONNECTION%04d for a settings
//               set other than 0: the e-map file ZURE-EMAP.bin and one file
//               per background picture, named by its GUID's text form
//   e-map folder $ZEM_EMAP_DIR, else $XDG_DATA_HOME/zemora/eMap
//               (~/.local/share when XDG_DATA_HOME is unset)
//
// The folders the store creates are private to the user (0700): site plans
// show where the cameras are. Pictures are read by content (QImageReader),
// whatever their file name says.
//
// A value type: copying it, or making a temporary one with another folder
// number, is how code addresses another settings set's folder. Any thread;
// two stores writing the same file at once are the callers' affair.

#include "platform/base/Guid.h"
#include "platform/base/Types.h"

#include <QImage>

#include <string>
#include <vector>

namespace EMAP {

class CEMapDoc;

class CEMapFiles {
public:
    static constexpr int kMaxIconSize = 64;
    static constexpr int kSmallIconSize = 16;
    // The strip of small icons: at least 15 cells of 16 x 16 in a row.
    static constexpr int kStripMinWidth = 240;
    static constexpr int kOverlayCell = 14;

    void SetFolder(int folder) { m_nFolder = folder; }
    int GetFolder() const { return m_nFolder; }

    void GetEMapFolder(std::string& out) const;
    void GetDataFolder(std::string& out) const;
    void GetIconsFolder(std::string& out) const;
    // Empty for folder 0, else "/CONNECTION%04d".
    void GetFolderSuffix(std::string& out) const;
    static void MapFileName(std::string& out);
    // The data folder's e-map file.
    std::string MapFilePath() const;
    static void ImageFileName(std::string& out, const GUID& guid);
    // state 0 or 1; type -1 the small-icon strip, 0..13 the icon table,
    // anything else "UNKNOWN.png".
    static void IconFileName(std::string& out, int type, int state);

    // Creates what is missing of the e-map folder, DATA and this set's
    // data folder, one level at a time. Failures show in later file
    // operations.
    BOOL EnsureFolders() const;

    // A missing or unreadable file leaves the document as it was.
    BOOL LoadDocument(CEMapDoc& doc) const;
    // The e-map file the program starts from. A file that is there but does
    // not read (cut, overwritten, too large, unreadable) is moved aside as
    // "ZURE-EMAP.bin.damaged-<time>" (keptAs; empty when even that failed),
    // logged, and the document (inactive) emptied: the next save then
    // writes a new file and the damaged one is never overwritten.
    enum class LoadOutcome { Loaded, Missing, Damaged };
    struct LoadResult {
        LoadOutcome outcome;
        std::string keptAs;
    };
    LoadResult LoadDocumentKeepingDamaged(CEMapDoc& doc) const;
    // Through a new file beside the e-map file, renamed over it: a crash at
    // any moment leaves the old map or the new one whole.
    BOOL SaveDocument(const CEMapDoc& doc) const;

    // Copies the picture in under a new GUID; out is nil when the copy failed.
    void ImportImage(GUID* out, const std::string& sourcePath) const;
    BOOL CopyImageFrom(const GUID& guid, const std::string& folder) const;
    BOOL ExportImage(const GUID& guid, const std::string& folder) const;
    // Writes a picture received from a server (replacing an old one) the
    // way the e-map file is saved: never a cut picture under its name. The
    // copies above do the same.
    BOOL WriteImage(const GUID& guid, const void* bytes, size_t length) const;
    BOOL ImageExists(const GUID& guid) const;
    // The picture is there and decodes: one that does not (cut by an older
    // program, damaged on disk) is fetched again.
    BOOL ImageReadable(const GUID& guid) const;
    static BOOL IsNilImageId(const GUID* guid);
    BOOL DeleteImage(const GUID& guid) const;
    BOOL DeleteMapFile() const;
    // The GUIDs of the data folder's entries whose whole name is a GUID text.
    BOOL ListImages(std::vector<GUID>& out) const;
    // The e-map file and every picture of this set's data folder.
    BOOL DeleteAll() const;
    // Every picture that no plan of the document uses.
    BOOL DeleteUnreferenced(const CEMapDoc& doc) const;

    BOOL LoadImage(const GUID& guid, QImage& image) const;
    BOOL LoadLabelImage(QImage& image) const;
    // An icon of at most 64 x 64 pixels; with errorMark, B_ERROR.png is drawn
    // into its lower-left corner.
    BOOL LoadIcon(int type, int state, BOOL errorMark, QImage& image) const;
    // A 16 x 16 cell of the strip S_ICONS_<state>.png over the panel colour;
    // with overlay, the strip's cell 14 over it.
    BOOL LoadSmallIcon(int cell, int state, BOOL overlay, QImage& image) const;

private:
    std::string ImagePath(const GUID& guid) const;
    BOOL LoadIconsPicture(const char* name, QImage& image) const;

    int m_nFolder = 0;
};

// Reads a picture by its content; a null image when it does not read.
QImage ReadPicture(const std::string& path);

} // namespace EMAP
