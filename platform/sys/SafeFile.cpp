#include "platform/sys/SafeFile.h"

#include "platform/sys/PrivateProfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A name no other writer picks: the process id and a counter, so two
// programs sharing the folder, or two threads of one, never write into
// each other's temporary file.
std::string TemporaryNameBeside(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string suffix = "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    // A target whose name is near the longest a folder entry may have still
    // gets a temporary file: its name is cut, not the save refused.
    if (1 + name.size() + suffix.size() > NAME_MAX)
        name.resize(NAME_MAX - 1 - suffix.size());
    return prefix + "." + name + suffix;
}

} // namespace

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, mode_t mode)
{
    if (path.empty()) {
        errno = EINVAL;
        return false;
    }
    const std::string temp = TemporaryNameBeside(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        saved = errno ? errno : saved;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    // The new contents are on disk; a failed folder flush only means the
    // rename might not survive a power cut, which leaves the old file whole.
    SyncFolder(FolderOf(path));
    zem::sys::ForgetCachedProfile(path);
    return true;
}

std::string MoveDamagedFileAside(const std::string& path)
{
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        if (path.empty())
            errno = EINVAL;
        return {};
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        // link() + unlink() rather than rename(): rename would replace a
        // file of that name that appeared meanwhile, link never does.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            SyncFolder(FolderOf(path));
            return target;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links: fall back to a rename into a name
        // we just saw free.
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
            if (::lstat(target.c_str(), &st) == 0)
                continue;
            if (::rename(path.c_str(), target.c_str()) == 0) {
                SyncFolder(FolderOf(path));
                return target;
            }
        }
        return {};
    }
    errno = EEXIST;
    return {};
}
