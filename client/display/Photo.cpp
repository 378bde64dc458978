#include "client/display/Photo.h"

#include "client/media/DibSurface.h"
#include "client/media/JpegConversion.h"
#include "client/media/PhotoMark.h"
#include "framework/DateTimeText.h"
#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/base/Time.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/SafeFile.h"
#include "platform/sys/SpecialFolder.h"

#include <QChar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxCamera = 2047;
constexpr size_t kMaxParsedText = 4095;
constexpr std::string_view kJpegSuffix = ".jpg";

std::string JoinPath(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool IsKeptNameChar(char32_t c)
{
    if (c == U' ' || c == U'-' || c == U'_')
        return true;
    if (c >= 0xD800 && c <= 0xDFFF)  // a surrogate half on its own is no character
        return false;
    return QChar::isLetterOrNumber(c);
}

// Bytes of c in UTF-8 (the basic plane only: the narrow code pages have nothing beyond).
size_t Utf8Length(char16_t c)
{
    return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
}

// "YYYY_MM_DD_hh_mm_ss_mmm_Cnn_": the time's calendar fields as stored and
// the camera number + 1.
std::string PhotoNamePrefix(int camera, INT64 time)
{
    SYSTEMTIME st{};
    FileTimeToSystemTimeSafe(static_cast<ULONGLONG>(time), st);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%04d_%02d_%02d_%02d_%02d_%02d_%03d_C%02d_", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, camera + 1);
    return prefix;
}

// Bytes left for the text after the prefix in a name of at most 255 bytes
// with ".jpg".
size_t TextRoom(const std::string& prefix)
{
    const size_t room = kPhotoNameMaxBytes - kJpegSuffix.size();
    return room > prefix.size() ? room - prefix.size() : 0;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EnsureFolder(const std::string& path)
{
    return IsFolder(path) || CreateDirectoryA(path.c_str(), nullptr);
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Whether the folder lies below the user's home folder (not the root).
bool IsBelowHome(const std::string& folder)
{
    const std::string home = WithoutTrailingSlashes(GetSpecialFolderPath(CSIDL_PROFILE));
    return home.size() > 1 && home[0] == '/' && folder.size() > home.size() + 1 &&
           folder.compare(0, home.size(), home) == 0 && folder[home.size()] == '/';
}

// The photo folder before a save. The default one lies below the user's
// pictures folder, which a fresh account does not have yet, and a folder
// stored earlier may name a pictures folder that is gone or was never made:
// the default folder and any folder below the user's home are made with
// their parents, as the shell makes a special folder it is asked to create.
// Any other folder gets one missing level at most, so that a folder on a
// disk that is not mounted stays missing instead of appearing on the root
// file system.
bool EnsurePhotoFolder(const std::string& folder)
{
    if (IsFolder(folder))
        return true;
    const std::string wanted = WithoutTrailingSlashes(folder);
    if (!wanted.empty() && (wanted == WithoutTrailingSlashes(DefaultPhotoFolder()) || IsBelowHome(wanted))) {
        const size_t slash = wanted.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            std::error_code ec;
            std::filesystem::create_directories(wanted.substr(0, slash), ec);
        }
    }
    return EnsureFolder(folder);
}

DWORD ItemMarkKey(DWORD markValue, const UPHOTO_ITEM& item)
{
    if (markValue == 0)
        return 0;
    return PhotoMarkKey(markValue, item.camera, U64ToFileTime(static_cast<ULONGLONG>(item.time)));
}

bool ReadPhotoFile(const std::string& path, std::vector<BYTE>& data)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < kPhotoMaxFileSize;
    if (ok) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::string SanitizePhotoText(std::string_view text, size_t maxBytes)
{
    std::string out;
    size_t bytes = 0;
    for (char16_t c : AnsiToWide(text)) {
        if (!IsKeptNameChar(c))
            c = u'_';
        const size_t length = Utf8Length(c);
        if (bytes + length > maxBytes)
            break;
        out += WideToUtf8(std::u16string_view(&c, 1));
        bytes += length;
    }
    return out;
}

std::string PhotoFileName(const UPHOTO_ITEM& item)
{
    std::string name = PhotoNamePrefix(item.camera, item.time);
    name += SanitizePhotoText(item.text, TextRoom(name));
    return name;
}

bool IsValidPhotoText(std::string_view typedText)
{
    // The longest prefix: camera 2048 and a four-digit year.
    const std::string prefix = PhotoNamePrefix(kMaxCamera, 0);
    if (typedText.size() > TextRoom(prefix))
        return false;
    const std::u16string wide = Utf8ToWide(typedText);
    if (WideToUtf8(wide) != typedText)
        return false; // not UTF-8: it could not be typed, and would not come back the same
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (QChar::isHighSurrogate(c) && i + 1 < wide.size() && QChar::isLowSurrogate(wide[i + 1])) {
            c = QChar::surrogateToUcs4(wide[i], wide[i + 1]);
            ++i;
        }
        if (!IsKeptNameChar(c))
            return false;
    }
    return true;
}

bool NewPhotoItem(int camera, INT64 time, std::string_view typedText, UPHOTO_ITEM& item)
{
    const std::string prefix = PhotoNamePrefix(camera, time);
    if (!IsValidPhotoText(typedText) || typedText.size() > TextRoom(prefix))
        return false;
    item.camera = camera;
    item.time = time;
    item.text = Utf8ToAnsi(typedText);
    item.fileName = prefix + std::string(typedText) + std::string(kJpegSuffix);
    return true;
}

UPHOTO_ITEM ParsePhotoFileName(std::string_view name)
{
    UPHOTO_ITEM item;
    // sscanf needs a terminated string.
    const std::string text(name);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0, camera = 0;
    std::string itemText(kMaxParsedText + 1, '\0');
    const int fields = std::sscanf(text.c_str(), "%04d_%02d_%02d_%02d_%02d_%02d_%03d_C%d_%4095[^.]", &year, &month,
                                   &day, &hour, &minute, &second, &millisecond, &camera, itemText.data());
    if (fields < 8 || camera < 1 || camera > kMaxCamera + 1)
        return item;
    item.camera = camera - 1;
    item.time = static_cast<INT64>(MakeFileTime(year, month, day, hour, minute, second, millisecond));
    if (fields >= 9) {
        itemText.resize(std::char_traits<char>::length(itemText.c_str()));
        item.text = Utf8ToAnsi(itemText);
    }
    return item;
}

std::string PhotoFilePath(const std::string& folder, const UPHOTO_ITEM& item)
{
    if (!item.fileName.empty())
        return JoinPath(folder, item.fileName);
    return JoinPath(folder, PhotoFileName(item) + std::string(kJpegSuffix));
}

std::string ThumbnailFilePath(const std::string& folder, const UPHOTO_ITEM& item)
{
    return PhotoFilePath(JoinPath(folder, kThumbnailFolder), item);
}

std::string DefaultPhotoFolder()
{
    if (const char* dir = std::getenv("ZEM_PHOTO_DIR"); dir && *dir)
        return dir;
    return JoinPath(GetSpecialFolderPath(CSIDL_MYPICTURES), kPhotoFolderName);
}

int CPhotoFilter::ListPhotos(std::vector<UPHOTO_ITEM>& list, int skip, int maximum) const
{
    list.clear();
    // The mask only narrows by date; the text is compared here, literally,
    // so that "*", "?" or "." in it mean themselves.
    std::string mask = "*.jpg";
    size_t textFrom = 0;
    if (dateFilter) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%04d_%02d_", m_year, m_month);
        mask = std::string(prefix) + "*.jpg";
        textFrom = std::char_traits<char>::length(prefix);
    }
    const std::u16string wanted = UpperCase(AnsiToWide(text));

    int count = 0;
    WIN32_FIND_DATAA data{};
    const HANDLE find = FindFirstFileA(JoinPath(folder, mask).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string_view name(data.cFileName);
        if (!wanted.empty()) {
            const std::string_view stem = name.substr(0, name.size() - kJpegSuffix.size());
            const std::u16string searched = UpperCase(Utf8ToWide(stem.substr(std::min(textFrom, stem.size()))));
            if (searched.find(wanted) == std::u16string::npos)
                continue;
        }
        UPHOTO_ITEM item = ParsePhotoFileName(name);
        if (item.camera < 0 || (cameraMask & (1u << (item.camera % 32))) == 0)
            continue;
        ++count;
        if (count > skip && static_cast<int>(list.size()) < maximum) {
            // The name as found: the text cannot always give it back.
            item.fileName = std::string(name);
            list.push_back(std::move(item));
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return count;
}

bool SavePhoto(const std::string& folder, const UPHOTO_ITEM& item, const BITMAPINFOHEADER& header,
               const BYTE* bits, DWORD markValue)
{
    if (!EnsurePhotoFolder(folder))
        return false;
    std::vector<BYTE> jpeg;
    int size = 0;
    if (!PictureToJpeg(jpeg, header, bits, size, kPhotoJpegQuality, ItemMarkKey(markValue, item)) || size <= 0)
        return false;
    return WriteFileReplacing(PhotoFilePath(folder, item), jpeg.data(), static_cast<size_t>(size));
}

bool LoadPhoto(const std::string& folder, const UPHOTO_ITEM& item, BITMAPINFOHEADER& header,
               std::vector<BYTE>& bits, DWORD markValue)
{
    std::vector<BYTE> data;
    if (!ReadPhotoFile(PhotoFilePath(folder, item), data))
        return false;
    return JpegFileToDib(&header, bits, data.data(), data.size(), ItemMarkKey(markValue, item));
}

bool LoadThumbnail(const std::string& folder, const UPHOTO_ITEM& item, BITMAPINFOHEADER& header,
                   std::vector<BYTE>& bits)
{
    const std::string thumbnails = JoinPath(folder, kThumbnailFolder);
    EnsureFolder(thumbnails);
    if (LoadPhoto(thumbnails, item, header, bits, 0))
        return true;

    BITMAPINFOHEADER photoHeader{};
    std::vector<BYTE> photo;
    if (!LoadPhoto(folder, item, photoHeader, photo, 0))
        return false;
    CDibSurface surface;
    if (!surface.Create(kThumbnailWidth, kThumbnailHeight) || !surface.GetDC())
        return false;
    CDrawContext& dc = *surface.GetDC();
    const int oldMode = dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDIBits(RECT{0, 0, kThumbnailWidth, kThumbnailHeight},
                     RECT{0, 0, photoHeader.biWidth, photoHeader.biHeight}, &photoHeader, photo.data());
    dc.SetStretchBltMode(oldMode);

    // The surface is top-down; photos are stored bottom-up.
    BITMAPINFOHEADER thumbHeader{};
    MakeDibHeader24(&thumbHeader, kThumbnailWidth, kThumbnailHeight);
    std::vector<BYTE> thumb(thumbHeader.biSizeImage);
    surface.CopyTo(0, 0, &thumbHeader, thumb.data(), kCopyAllPixels);
    if (!SavePhoto(thumbnails, item, thumbHeader, thumb.data(), 0))
        return false;
    return LoadPhoto(thumbnails, item, header, bits, 0);
}

bool PhotoExists(const std::string& folder, const UPHOTO_ITEM& item)
{
    return GetFileAttributesA(PhotoFilePath(folder, item).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DeletePhoto(const std::string& folder, const UPHOTO_ITEM& item)
{
    DeleteFileA(ThumbnailFilePath(folder, item).c_str());
    return DeleteFileA(PhotoFilePath(folder, item).c_str());
}
