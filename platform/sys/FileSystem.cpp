/*
 * Offers Win32 file and folder calls on top of POSIX ones, turning errno into Windows error codes
 * and stat results into Windows attributes, times and sizes. A search reads its whole folder in
 * FindFirstFileA and keeps the matches in a FindObject behind a handle; FindNextFileA steps
 * through that list and FindClose ends it. The attribute calls use the same conversions as the
 * search, so both describe a file alike. The path queries at the end report the temporary folder,
 * the program and loaded libraries.
 */
#include "platform/sys/FileSystem.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"
#include "platform/sync/Handle.h"
#include "platform/sync/KernelObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace zem::sync;

namespace {

// A FILETIME counts steps of 100 ns, so a second is 10000000 of them: 1 s and 500 ns after the
// Unix epoch gives kFileTimeUnixEpoch + 10000005. Seconds before 1970 are negative, but the
// unsigned arithmetic wraps and the sum still comes out right.
FILETIME FileTimeOf(const timespec& ts)
{
    const ULONGLONG t = kFileTimeUnixEpoch + static_cast<ULONGLONG>(ts.tv_sec) * 10000000ull +
                        static_cast<ULONGLONG>(ts.tv_nsec) / 100;
    return U64ToFileTime(t);
}

// The name is the last path component alone, since a leading dot there marks the entry as hidden.
DWORD AttributesOf(const std::string& path, const struct stat& st, std::string_view name)
{
    DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (!name.empty() && name.front() == '.')
        a |= FILE_ATTRIBUTE_HIDDEN;
    // Only EACCES counts as read-only; access can fail for other reasons, which say nothing about
    // the file's permissions.
    if (::access(path.c_str(), W_OK) != 0 && errno == EACCES)
        a |= FILE_ATTRIBUTE_READONLY;
    // ARCHIVE is given only to a file with no other attribute, so the result for a plain file is
    // not 0.
    if (!S_ISDIR(st.st_mode) && a == 0)
        a = FILE_ATTRIBUTE_ARCHIVE;
    return a;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Call it straight after the failing call, before anything else can change errno.
BOOL FailErrno() { return Fail(Win32ErrorFromErrno(errno)); }

struct Match {
    std::string name;
    struct stat st;
    DWORD attributes;
};

// The state of one search. The list is fixed at construction and only the position moves, under
// the lock, so two threads that share a handle get different entries.
class FindObject final : public KernelObject {
public:
    explicit FindObject(std::vector<Match> matches) : m_matches(std::move(matches)) {}
    // Next match into the record; false after the last.
    bool Next(WIN32_FIND_DATAA* data)
    {
        std::lock_guard lock(m_lock);
        if (m_next >= m_matches.size())
            return false;
        const Match& m = m_matches[m_next++];
        // Clearing the record also supplies the zero after the name, which memcpy does not copy.
        // FindFirstFileA leaves out names of MAX_PATH characters or more, so that zero has room.
        std::memset(data, 0, sizeof(*data));
        data->dwFileAttributes = m.attributes;
        // Taken from st_ctim, the time of the last status change.
        data->ftCreationTime = FileTimeOf(m.st.st_ctim);
        data->ftLastAccessTime = FileTimeOf(m.st.st_atim);
        data->ftLastWriteTime = FileTimeOf(m.st.st_mtim);
        const auto size = S_ISDIR(m.st.st_mode) ? 0ull : static_cast<ULONGLONG>(m.st.st_size);
        // A size of 5 GiB is 0x140000000: the high part is 1 and the low part 0x40000000.
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        std::memcpy(data->cFileName, m.name.data(), m.name.size());
        return true;
    }

private:
    std::mutex m_lock;
    const std::vector<Match> m_matches;
    size_t m_next = 0; // guarded by m_lock
};

// Compares name from n with mask from m. At a "*" it tries each possible end of the skipped part
// by recursion: for "a.txt" and "*.txt", i = 0 fails on "a" against "." and i = 1 matches the
// rest.
bool MaskMatch(const std::u16string& name, size_t n, const std::u16string& mask, size_t m)
{
    while (m < mask.size()) {
        const char16_t c = mask[m];
        if (c == u'*') {
            // A run of stars means the same as one; taking it whole saves a level of recursion for
            // each extra star.
            while (m < mask.size() && mask[m] == u'*')
                ++m;
            if (m == mask.size())
                return true;
            for (size_t i = n; i <= name.size(); ++i)
                if (MaskMatch(name, i, mask, m))
                    return true;
            return false;
        }
        // "?" needs a character too, so "a?" does not match "a".
        if (n == name.size())
            return false;
        if (c != u'?' && UpperCaseChar(c) != UpperCaseChar(name[n]))
            return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

} // namespace

bool MatchFileMask(std::string_view name, std::string_view mask)
{
    // "*.*" means every name, with or without a dot, as on Windows.
    if (mask == "*.*")
        return true;
    return MaskMatch(AnsiToWide(name), 0, AnsiToWide(mask), 0);
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string p = pattern;
    const size_t slash = p.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    const std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<Match> matches;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name.size() >= MAX_PATH || !MatchFileMask(name, mask))
            continue;
        const std::string full = (folder == "/" ? "" : folder) + "/" + name;
        Match m{name, {}, 0};
        // stat follows links, so an entry whose link leads nowhere, or that has just been deleted,
        // is left out.
        if (stat(full.c_str(), &m.st) != 0)
            continue;
        m.attributes = AttributesOf(full, m.st, name);
        matches.push_back(std::move(m));
    }
    closedir(dir);
    if (matches.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order. Sorting by bytes makes the result repeatable, with "B" before
    // "a".
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.name < b.name; });
    auto find = std::make_shared<FindObject>(std::move(matches));
    // Cannot fail, as the list is not empty. It also moves the position on, so FindNextFileA
    // starts with the second match.
    find->Next(data);
    HANDLE h = InsertHandle(find);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data)
{
    auto find = LookupHandleAs<FindObject>(h);
    if (!find || !data)
        return Fail(ERROR_INVALID_HANDLE);
    return find->Next(data) ? TRUE : Fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE h)
{
    // Checked first so that a handle of another kind is refused and stays open.
    if (!LookupHandleAs<FindObject>(h))
        return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(h);
}

DWORD GetFileAttributesA(const char* path)
{
    struct stat st{};
    if (!path || stat(path, &st) != 0) {
        SetLastError(path ? Win32ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string p = path;
    return AttributesOf(p, st, p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1));
}

BOOL GetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS level, void* info)
{
    struct stat st{};
    if (!path || !info || level != GetFileExInfoStandard)
        return Fail(ERROR_INVALID_PARAMETER);
    if (stat(path, &st) != 0)
        return FailErrno();
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    const std::string p = path;
    out->dwFileAttributes = AttributesOf(p, st, p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1));
    out->ftCreationTime = FileTimeOf(st.st_ctim);
    out->ftLastAccessTime = FileTimeOf(st.st_atim);
    out->ftLastWriteTime = FileTimeOf(st.st_mtim);
    const auto size = S_ISDIR(st.st_mode) ? 0ull : static_cast<ULONGLONG>(st.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL CreateDirectoryA(const char* path, void*)
{
    if (!path)
        return Fail(ERROR_INVALID_PARAMETER);
    // ENOENT from mkdir means that a parent folder is missing, which Windows reports as a path
    // error. The mode 0777 is reduced by the umask.
    if (mkdir(path, 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectoryA(const char* path) { return path && rmdir(path) == 0 ? TRUE : FailErrno(); }

BOOL DeleteFileA(const char* path)
{
    struct stat st{};
    // lstat looks at the link itself, so a link to a folder can be deleted like a file while a
    // real folder is refused.
    if (path && lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    return path && unlink(path) == 0 ? TRUE : FailErrno();
}

BOOL MoveFileA(const char* from, const char* to)
{
    struct stat st{};
    if (!from || !to)
        return Fail(ERROR_INVALID_PARAMETER);
    // The check is needed because rename would replace an existing file.
    if (lstat(to, &st) == 0)
        return Fail(ERROR_ALREADY_EXISTS); // MoveFile never replaces
    return rename(from, to) == 0 ? TRUE : FailErrno();
}

BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists)
{
    if (!from || !to)
        return Fail(ERROR_INVALID_PARAMETER);
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailErrno();
    struct stat st{};
    fstat(in, &st);
    // O_EXCL makes open itself fail on an existing target; otherwise the old content is dropped.
    // The source's permission bits apply only when the target is created.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    const int out = ::open(to, flags, st.st_mode & 0777);
    if (out < 0) {
        // Converted before close, which may change errno.
        const DWORD e = errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno);
        ::close(in);
        return Fail(e);
    }
    char buf[65536];
    ssize_t n = 0;
    bool ok = true;
    while (ok && (n = ::read(in, buf, sizeof(buf))) > 0)
        for (ssize_t done = 0; ok && done < n;) {
            // write may take less than it was given: after 4096 of 65536 bytes the next call
            // starts at buf + 4096 with 61440 left.
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    const int savedErrno = errno;
    // The read loop ends with n at 0 at the end of the file and below 0 on a read error.
    ok = ok && n == 0;
    ::close(in);
    // close comes first in the condition so that it runs even after a failure; it can itself
    // report a late write error.
    ok = (::close(out) == 0) && ok;
    if (!ok) {
        ::unlink(to);
        return Fail(Win32ErrorFromErrno(savedErrno ? savedErrno : EIO));
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(const char* path, ULONGLONG* freeToCaller, ULONGLONG* total, ULONGLONG* totalFree)
{
    struct statvfs vfs{};
    if (!path || statvfs(path, &vfs) != 0)
        return path ? FailErrno() : Fail(ERROR_INVALID_PARAMETER);
    // f_bavail leaves out the blocks reserved for privileged users, which f_bfree below includes.
    // Widening before the multiplication keeps large volumes from overflowing.
    if (freeToCaller)
        *freeToCaller = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
    if (total)
        *total = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
    if (totalFree)
        *totalFree = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
    return TRUE;
}

namespace {

// Win32 copy rules of a path result: the length without the zero when it
// fits; otherwise the needed size with the zero (and nothing copied).
DWORD CopyPathOut(const std::string& s, char* buffer, DWORD size)
{
    // "/tmp/" with size 5 returns 6 and copies nothing; with size 6 it returns 5. A result larger
    // than size thus means that the text did not fit.
    if (s.size() + 1 > size)
        return static_cast<DWORD>(s.size() + 1);
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

} // namespace

DWORD GetTempPathA(DWORD size, char* buffer)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && *tmp) ? tmp : "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return CopyPathOut(dir, buffer, size);
}

std::string GetProgramFilePath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf));
    // readlink adds no zero, so the length comes from n. A completely filled buffer may hold a cut
    // path and is treated as a failure.
    return n > 0 && n < static_cast<ssize_t>(sizeof(buf)) ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string GetProgramFolderPath()
{
    const std::string path = GetProgramFilePath();
    const size_t slash = path.rfind('/');
    // The slash is dropped except for the root: "/opt/x/app" gives "/opt/x", "/app" gives "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size)
{
    std::string path;
    if (!module) {
        path = GetProgramFilePath();
    } else {
        // The file of a library: the object that the handle's symbol table belongs to.
        struct link_map* map = nullptr;
        // The module is used as a dlopen handle; its link map holds the path the library was
        // loaded from.
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
            path = map->l_name;
    }
    if (path.empty()) {
        SetLastError(module ? ERROR_MOD_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Unlike CopyPathOut, this cuts the path: "/opt/app" with size 5 stores "/opt" and its zero
    // and returns 5. A complete path returns less than size.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
