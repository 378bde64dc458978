/*
 * Implements Win32 mutexes as waitable objects, a named one backed by a lock file that other
 * processes lock too. Creating or opening a name looks in this process's table first, then opens
 * the file and joins the holders of its open byte. Ownership is gained in two steps under the wait
 * lock: IsSignaledFor tests the mutex and takes the file's owner byte, then AcquireFor records the
 * thread. Where both locks are needed, the name table's is taken before the wait lock.
 */
#include "platform/sys/Mutex.h"

#include "platform/base/Errors.h"
#include "platform/sync/KernelObject.h"
#include "platform/sync/Thread.h"
#include "platform/sys/RuntimeDir.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace zem::sync;

namespace {

// Locks may cover bytes past the end of a file, so the lock file can stay empty.
constexpr off_t kOwnerByte = 0;
constexpr off_t kOpenByte = 1;

// F_OFD_SETLK / F_OFD_SETLKW on one byte; true when done.
bool LockByte(int fd, off_t byte, short type, bool wait)
{
    // Zeroed because the F_OFD commands require l_pid to be 0.
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Probes with a write lock, which conflicts with shared locks as well; a read-lock probe would
// miss them. Locks held through fd itself do not count.
bool ByteLockedByOthers(int fd, off_t byte)
{
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

class MutexObject final : public KernelObject {
public:
    explicit MutexObject(int fd = -1) : m_fd(fd) {}
    ~MutexObject() override
    {
        if (m_fd >= 0)
            ::close(m_fd); // drops both byte locks
    }

    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return m_owner == 0; }
    // A release in another process wakes nobody here, so a mutex with a file has to be looked at
    // again.
    bool NeedsPolling() const override { return m_fd >= 0; }

    // Wait lock held.
    bool IsSignaledFor(DWORD threadId) override
    {
        if (m_owner == threadId)
            return true;
        // Must come before the file lock: that lock belongs to the open file, which all threads
        // here share, so it would not keep a second thread out.
        if (m_owner != 0)
            return false;
        if (m_fd < 0 || m_fileLocked)
            return true;
        // Does not block, because the caller holds the wait lock. On success the file is already
        // locked before AcquireFor runs.
        m_fileLocked = LockByte(m_fd, kOwnerByte, F_WRLCK, false);
        return m_fileLocked;
    }
    void AcquireFor(DWORD threadId) override
    {
        m_owner = threadId;
        ++m_count;
    }

    // Wait lock held.
    DWORD Release(DWORD threadId)
    {
        if (m_owner != threadId || m_count == 0)
            return ERROR_NOT_OWNER;
        // A thread that acquired three times must release three times; the first two calls only
        // lower the count.
        if (--m_count > 0)
            return ERROR_SUCCESS;
        m_owner = 0;
        if (m_fileLocked) {
            LockByte(m_fd, kOwnerByte, F_UNLCK, false);
            m_fileLocked = false;
        }
        // Comes after the owner and file lock are cleared, so a waiter that looks again finds the
        // mutex free.
        WakeWaiters(*this);
        return ERROR_SUCCESS;
    }

private:
    const int m_fd;
    // guarded by WaitLock():
    DWORD m_owner = 0;
    DWORD m_count = 0;
    bool m_fileLocked = false;
};

// The named mutexes this process has open, so that two handles of one name
// share one object (and one thread's ownership is seen by the other handle).
struct NameTable {
    std::mutex lock;
    // Weak, so the table alone keeps no mutex open; an expired entry is replaced when the name is
    // next created or opened.
    std::map<std::string, std::weak_ptr<MutexObject>> byName; // guarded by lock
};

NameTable& Names()
{
    // Never destroyed, so code that runs during static destruction can still use it.
    static NameTable* t = new NameTable;
    return *t;
}

// Empty when there is no runtime folder; callers must test for that before opening.
std::string LockFilePath(const std::string& name)
{
    const std::string dir = zem::sys::RuntimeSubDir("mutex");
    if (dir.empty())
        return {};
    return dir + "/" + zem::sys::EscapeFileName(name) + ".lock";
}

HANDLE Fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

HANDLE InsertOrFail(std::shared_ptr<KernelObject> object)
{
    HANDLE h = InsertHandle(std::move(object));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

} // namespace

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name)
{
    if (!name || !*name) {
        auto mutex = std::make_shared<MutexObject>();
        if (initialOwner) {
            std::lock_guard wait(WaitLock());
            mutex->AcquireFor(GetCurrentThreadId());
        }
        SetLastError(ERROR_SUCCESS);
        return InsertOrFail(std::move(mutex));
    }
    // Held to the end, so two threads cannot both miss the name and build two objects whose file
    // locks would shut each other out.
    std::lock_guard lock(Names().lock);
    if (auto existing = Names().byName[name].lock()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        HANDLE h = InsertHandle(existing);
        // Set again because inserting the handle may have changed the last error.
        if (h)
            SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    const std::string path = LockFilePath(name);
    if (path.empty())
        return Fail(ERROR_ACCESS_DENIED);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Fail(errno == ENAMETOOLONG ? ERROR_FILENAME_EXCED_RANGE : Win32ErrorFromErrno(errno));
    // Alone when nobody else holds the open-byte; then join the holders.
    const bool existed = !LockByte(fd, kOpenByte, F_WRLCK, false);
    // Turns the write lock into a shared one, or waits for another creator to do so. Of two
    // processes that start together, one gets the write lock and the other sees the mutex as
    // existing.
    if (!LockByte(fd, kOpenByte, F_RDLCK, true)) {
        // Read before close, which may overwrite errno.
        const DWORD e = Win32ErrorFromErrno(errno);
        ::close(fd);
        return Fail(e);
    }
    auto mutex = std::make_shared<MutexObject>(fd);
    if (initialOwner && !existed) {
        std::lock_guard wait(WaitLock());
        if (mutex->IsSignaledFor(GetCurrentThreadId()))
            mutex->AcquireFor(GetCurrentThreadId());
    }
    Names().byName[name] = mutex;
    HANDLE h = InsertOrFail(mutex);
    if (h)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenMutexA(DWORD, BOOL, const char* name)
{
    if (!name || !*name)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(Names().lock);
    if (auto existing = Names().byName[name].lock())
        return InsertOrFail(existing);
    const std::string path = LockFilePath(name);
    if (path.empty())
        return Fail(ERROR_FILE_NOT_FOUND);
    // No O_CREAT: opening a name must not bring its file into being.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Fail(ERROR_FILE_NOT_FOUND);
    // A file left behind by programs that have ended is not a mutex.
    if (!ByteLockedByOthers(fd, kOpenByte) || !LockByte(fd, kOpenByte, F_RDLCK, true)) {
        ::close(fd);
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    auto mutex = std::make_shared<MutexObject>(fd);
    Names().byName[name] = mutex;
    return InsertOrFail(mutex);
}

BOOL ReleaseMutex(HANDLE h)
{
    auto mutex = LookupHandleAs<MutexObject>(h);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard wait(WaitLock());
    // ERROR_SUCCESS is 0, so the branch is entered only on failure.
    if (DWORD e = mutex->Release(GetCurrentThreadId())) {
        SetLastError(e);
        return FALSE;
    }
    return TRUE;
}
