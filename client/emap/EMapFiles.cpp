/*
 * Turns a settings set's number and a picture's GUID into paths, and does all reading, writing,
 * listing and deleting of e-map files through those paths. The folder number is the only state:
 * the data paths are built afresh on each call, so changing the number redirects the next
 * operation at once. Methods that write into the data folder create the folders first, while
 * reading methods take a missing folder as a missing file. Incoming and outgoing pictures share
 * one copy helper, and icons come from the separate program folder through one loader, which
 * leaves a null image on failure.
 */
#include "client/emap/EMapFiles.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapItem.h"
#include "framework/FileHandle.h"
#include "framework/LogWrapper.h"
#include "framework/Uuid.h"
#include "framework/ZureIni.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/SpecialFolder.h"

#include <QImageReader>
#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace EMAP {
namespace {

// Indexed by icon type, and each entry is itself the format string IconFileName prints with, so it
// must hold exactly one %d, which receives the state. Type 3 with state 1 gives B_CAMERA_1_DL.png.
constexpr const char* kIconNames[14] = {"B_CAMERA_%d_U.png",  "B_CAMERA_%d_UL.png", "B_CAMERA_%d_L.png",
                                        "B_CAMERA_%d_DL.png", "B_CAMERA_%d_D.png",  "B_CAMERA_%d_DR.png",
                                        "B_CAMERA_%d_R.png",  "B_CAMERA_%d_UR.png", "B_DOME_%d.png",
                                        "B_SOUND_%d.png",     "B_INPUT_%d.png",     "B_OUTPUT_%d_L.png",
                                        "B_OUTPUT_%d_R.png",  "B_EMAP_%d.png"};
constexpr const char* kLabelPicture = "B_LABEL.png";
constexpr const char* kErrorPicture = "B_ERROR.png";
// The panels' colour, behind the small icons.
const QColor kPanelColour(72, 77, 83);

// A private folder when it is missing; an existing one is left as it is.
void MakeFolder(const std::string& path)
{
    if (!PathExists(path.c_str()))
        ::mkdir(path.c_str(), 0700);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

// A picture copied in or out goes through a new file beside the target, so a
// crash or a full disk never leaves a cut picture under a plan's name, nor
// costs the picture that was there.
BOOL CopyPictureReplacing(const std::string& from, const std::string& to)
{
    // Following links is intended to end at a regular file: a folder or a pipe is refused here,
    // before anything is opened.
    struct stat st{};
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FALSE;
    CFileHandle in;
    if (!in.OpenRead(from.c_str()))
        return FALSE;
    const INT64 size = in.GetSize();
    if (size < 0)
        return FALSE;
    // The whole source is in memory before the target is touched, so a failed read costs nothing
    // there. An empty source skips the read and is written as an empty file.
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.Read(bytes.data(), bytes.size()))
        return FALSE;
    return WriteFileReplacing(to, bytes.data(), bytes.size()) ? TRUE : FALSE;
}

} // namespace

QImage ReadPicture(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    // Stored pictures are named by GUID text without an extension, so only their bytes can tell
    // the format.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

void CEMapFiles::GetEMapFolder(std::string& out) const
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("ZEM_EMAP_DIR"); dir && *dir) {
        out = dir;
        return;
    }
    out = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA) + "/zemora/eMap";
}

void CEMapFiles::GetFolderSuffix(std::string& out) const
{
    out.clear();
    if (m_nFolder == 0)
        return;
    char text[32];
    // Four digits is a minimum width: set 7 gives /CONNECTION0007, set 12345 gives
    // /CONNECTION12345. The buffer holds the longest int with its sign.
    std::snprintf(text, sizeof text, "/CONNECTION%04d", m_nFolder);
    out = text;
}

void CEMapFiles::GetDataFolder(std::string& out) const
{
    std::string suffix;
    GetEMapFolder(out);
    GetFolderSuffix(suffix);
    // Set 0 uses DATA itself, which is also the parent of the other sets' folders, so code that
    // walks set 0's folder meets their CONNECTION entries too.
    out += "/DATA" + suffix;
}

void CEMapFiles::GetIconsFolder(std::string& out) const
{
    GetProgramFolder(out);
    out += "/eMap/ICONS";
}

void CEMapFiles::MapFileName(std::string& out)
{
    out = kEMapFileName;
}

void CEMapFiles::ImageFileName(std::string& out, const GUID& guid)
{
    UuidToText(&out, &guid);
}

void CEMapFiles::IconFileName(std::string& out, int type, int state)
{
    // Any state other than 0 counts as 1, so callers may pass a flag of any value.
    const int s = state ? 1 : 0;
    char text[64];
    if (type == -1)
        std::snprintf(text, sizeof text, "S_ICONS_%d.png", s);
    else if (type >= 0 && type < 14)
        std::snprintf(text, sizeof text, kIconNames[type], s);
    else
        std::snprintf(text, sizeof text, "UNKNOWN.png");
    out = text;
}

BOOL CEMapFiles::EnsureFolders() const
{
    // The search starts at index 1 to skip the leading slash: /a/b/eMap makes /a, then /a/b, and
    // the folder itself follows after the loop. For set 0 the last two calls name the same folder
    // and the second does nothing.
    std::string emap, data;
    GetEMapFolder(emap);
    GetDataFolder(data);
    // The e-map folder's parents (zemora under the data home) as well.
    for (size_t at = emap.find('/', 1); at != std::string::npos; at = emap.find('/', at + 1))
        MakeFolder(emap.substr(0, at));
    MakeFolder(emap);
    MakeFolder(emap + "/DATA");
    MakeFolder(data);
    return TRUE;
}

std::string CEMapFiles::ImagePath(const GUID& guid) const
{
    std::string folder, name;
    GetDataFolder(folder);
    ImageFileName(name, guid);
    return Join(folder, name);
}

std::string CEMapFiles::MapFilePath() const
{
    std::string folder;
    GetDataFolder(folder);
    return Join(folder, kEMapFileName);
}

BOOL CEMapFiles::LoadDocument(CEMapDoc& doc) const
{
    return doc.LoadFile(MapFilePath());
}

CEMapFiles::LoadResult CEMapFiles::LoadDocumentKeepingDamaged(CEMapDoc& doc) const
{
    const std::string path = MapFilePath();
    struct stat st{};
    // Only a name that does not exist counts as missing. lstat does not follow links, so a link
    // whose target is gone is still a file that is there, and it goes on to the load and the
    // damaged path.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return {LoadOutcome::Missing, {}};
    if (doc.LoadFile(path))
        return {LoadOutcome::Loaded, {}};
    // A file that breaks off half-way must not leave half a map that the
    // next save would keep as the whole one.
    doc.Clear();
    // The next save would replace it: it goes aside first, under a name no
    // save ever writes. Moving fails only where saving fails too (the rename
    // and the save's new file need the same folder), so the file stays
    // untouched either way.
    LoadResult result{LoadOutcome::Damaged, MoveDamagedFileAside(path)};
    // Taken at once, because the calls that follow may change errno before the log line uses it.
    const int moveError = errno;
    if (!result.keptAs.empty())
        GetAppLog().LogAlwaysF("E-map: %s could not be read; kept as %s, the e-map starts empty", path.c_str(),
                               result.keptAs.c_str());
    else
        GetAppLog().LogAlwaysF("E-map: %s could not be read and could not be moved aside (%s); the e-map starts empty",
                               path.c_str(), std::strerror(moveError));
    return result;
}

BOOL CEMapFiles::SaveDocument(const CEMapDoc& doc) const
{
    EnsureFolders();
    return doc.SaveFile(MapFilePath());
}

void CEMapFiles::ImportImage(GUID* out, const std::string& sourcePath) const
{
    EnsureFolders();
    GUID guid;
    UuidNew(&guid);
    // The caller's GUID is set on both paths, so it never keeps an earlier value after a failed
    // import.
    if (CopyPictureReplacing(sourcePath, ImagePath(guid)))
        *out = guid;
    else
        UuidSetNil(out);
}

BOOL CEMapFiles::CopyImageFrom(const GUID& guid, const std::string& folder) const
{
    EnsureFolders();
    std::string name;
    ImageFileName(name, guid);
    // The picture keeps its GUID, so plans that refer to it find it in this set without being
    // changed.
    return CopyPictureReplacing(Join(folder, name), ImagePath(guid));
}

BOOL CEMapFiles::ExportImage(const GUID& guid, const std::string& folder) const
{
    std::string name;
    ImageFileName(name, guid);
    // The target folder is not created here; it must exist, or the copy fails.
    return CopyPictureReplacing(ImagePath(guid), Join(folder, name));
}

BOOL CEMapFiles::WriteImage(const GUID& guid, const void* bytes, size_t length) const
{
    EnsureFolders();
    return WriteFileReplacing(ImagePath(guid), bytes, length) ? TRUE : FALSE;
}

BOOL CEMapFiles::ImageExists(const GUID& guid) const
{
    return PathExists(ImagePath(guid).c_str()) ? TRUE : FALSE;
}

BOOL CEMapFiles::ImageReadable(const GUID& guid) const
{
    // This decodes the whole picture, so it costs far more than ImageExists, which runs first to
    // spare the attempt for an absent file.
    return ImageExists(guid) && !ReadPicture(ImagePath(guid)).isNull() ? TRUE : FALSE;
}

BOOL CEMapFiles::IsNilImageId(const GUID* guid)
{
    return UuidIsNilValue(guid) ? TRUE : FALSE;
}

BOOL CEMapFiles::DeleteImage(const GUID& guid) const
{
    return DeleteFileA(ImagePath(guid).c_str());
}

BOOL CEMapFiles::DeleteMapFile() const
{
    return DeleteFileA(MapFilePath().c_str());
}

BOOL CEMapFiles::ListImages(std::vector<GUID>& out) const
{
    out.clear();
    std::string folder;
    GetDataFolder(folder);
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &data);
    // A data folder that is not there yet gives an empty list and still counts as success.
    if (find == INVALID_HANDLE_VALUE)
        return TRUE;
    do {
        GUID guid;
        UuidFromText(&guid, data.cFileName);
        // Nil marks a name that is not GUID text. This test keeps the e-map file, its damaged
        // copies and the other sets' folders out of the list, and so out of the deletions built on
        // it.
        if (!UuidIsNilValue(&guid))
            out.push_back(guid);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return TRUE;
}

BOOL CEMapFiles::DeleteAll() const
{
    DeleteMapFile();
    std::vector<GUID> images;
    // The list is complete before the first deletion, so the folder is not changed while it is
    // being walked. The folder itself stays.
    ListImages(images);
    for (const GUID& guid : images)
        DeleteImage(guid);
    return TRUE;
}

BOOL CEMapFiles::DeleteUnreferenced(const CEMapDoc& doc) const
{
    std::vector<GUID> used, images;
    // Save the document before calling this, as the editor does: otherwise the e-map file on disk
    // may still name pictures deleted here. With A, B and C stored and plans using A and C, only B
    // goes.
    CollectBackgroundIds(used, doc);
    ListImages(images);
    for (const GUID& guid : images)
        if (std::find(used.begin(), used.end(), guid) == used.end())
            DeleteImage(guid);
    return TRUE;
}

BOOL CEMapFiles::LoadImage(const GUID& guid, QImage& image) const
{
    image = ReadPicture(ImagePath(guid));
    return image.isNull() ? FALSE : TRUE;
}

BOOL CEMapFiles::LoadIconsPicture(const char* name, QImage& image) const
{
    std::string folder;
    GetIconsFolder(folder);
    image = ReadPicture(Join(folder, name));
    return image.isNull() ? FALSE : TRUE;
}

BOOL CEMapFiles::LoadLabelImage(QImage& image) const
{
    return LoadIconsPicture(kLabelPicture, image);
}

BOOL CEMapFiles::LoadIcon(int type, int state, BOOL errorMark, QImage& image) const
{
    std::string name;
    IconFileName(name, type, state);
    if (!LoadIconsPicture(name.c_str(), image))
        return FALSE;
    // A side of 64 passes, 65 fails. The image is reset so that every FALSE from here leaves it
    // null.
    if (image.width() > kMaxIconSize || image.height() > kMaxIconSize) {
        image = QImage();
        return FALSE;
    }
    if (!errorMark)
        return TRUE;
    QImage mark;
    // Without the mark the load fails as a whole, rather than returning an icon that shows no
    // error.
    if (!LoadIconsPicture(kErrorPicture, mark)) {
        image = QImage();
        return FALSE;
    }
    // QPainter cannot draw on palette images, which a PNG may decode to; this format can be
    // painted and keeps transparency.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Bottom left: a 12-pixel mark on a 32-pixel icon starts at y = 20.
    painter.drawImage(0, image.height() - mark.height(), mark);
    return TRUE;
}

BOOL CEMapFiles::LoadSmallIcon(int cell, int state, BOOL overlay, QImage& image) const
{
    // Cleared first, so each early return below hands back a null image.
    image = QImage();
    std::string name;
    IconFileName(name, -1, state);
    QImage strip;
    if (!LoadIconsPicture(name.c_str(), strip))
        return FALSE;
    // Cell 14 covers x 224 to 239, hence the minimum width of 240. A wider strip is accepted, but
    // the height must be exactly 16.
    if (strip.width() < kStripMinWidth || strip.height() != kSmallIconSize)
        return FALSE;
    QImage icon(kSmallIconSize, kSmallIconSize, QImage::Format_ARGB32_Premultiplied);
    if (icon.isNull())
        return FALSE;
    // A new QImage has undefined pixels, so the fill must come before the drawing; it also shows
    // through the cell's transparent parts.
    icon.fill(kPanelColour);
    QPainter painter(&icon);
    // Cells lie side by side from the left: cell 3 is read from x = 48.
    painter.drawImage(QPoint(0, 0), strip, QRect(kSmallIconSize * cell, 0, kSmallIconSize, kSmallIconSize));
    if (overlay)
        painter.drawImage(QPoint(0, 0), strip,
                          QRect(kSmallIconSize * kOverlayCell, 0, kSmallIconSize, kSmallIconSize));
    // Painting ends before the assignment, because QImage shares its pixels and a copy taken under
    // an active painter would have to be a deep one.
    painter.end();
    image = icon;
    return TRUE;
}

} // namespace EMAP
