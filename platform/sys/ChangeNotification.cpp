/*
 * Makes inotify usable as a waitable kernel object. FindFirstChangeNotificationA opens a
 * descriptor, adds the watches and hands out a handle. From then on the wait code does the work:
 * it polls the object, and each look drains the queued events and may set the signal. The signal
 * stays until FindNextChangeNotification clears it. Watches, the folder map and the signal are
 * touched under the wait lock.
 */
#include "platform/sys/ChangeNotification.h"

#include "platform/base/Errors.h"
#include "platform/sync/Handle.h"
#include "platform/sync/KernelObject.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zem::sync;

namespace {

// Translates the Win32 filter into inotify events. File and directory names share one set of
// events, and so do size and last write. A filter with none of the handled bits gives 0, which the
// caller refuses.
uint32_t MaskFor(DWORD filter)
{
    uint32_t mask = 0;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES)
        mask |= IN_ATTRIB;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return mask;
}

class ChangeObject final : public KernelObject {
public:
    ChangeObject(int fd, bool subtree, uint32_t mask) : m_fd(fd), m_subtree(subtree), m_mask(mask) {}
    // Closing the descriptor drops its watches with it. A blocked wait holds a reference to the
    // object, so this does not run under it.
    ~ChangeObject() override { ::close(m_fd); }

    bool IsWaitable() const override { return true; }
    bool NeedsPolling() const override { return true; }
    // Reports the state as of the last drain; IsSignaledFor is the one that reads new events
    // first.
    bool IsSignaled() const override { return m_signaled; }
    bool IsSignaledFor(DWORD) override
    {
        Drain();
        return m_signaled;
    }
    // A notification stays signalled until FindNextChangeNotification.
    void AcquireFor(DWORD) override {}

    // Wait lock held.
    void Rearm() { m_signaled = false; }

    // Wait lock held.
    bool Watch(const std::string& folder, int depth)
    {
        // With a subtree, IN_CREATE is added whatever the filter says, because new subfolders must
        // be noticed. Drain compares events with m_mask, so with a size-only filter such a
        // creation extends the watch without signalling.
        const int wd = inotify_add_watch(m_fd, folder.c_str(), m_mask | (m_subtree ? IN_CREATE : 0) | IN_ONLYDIR);
        if (wd < 0)
            return false;
        // An event carries just the watch number and a name, so the path is kept here to build the
        // full path of a new subfolder.
        m_folders[wd] = folder;
        // Checked after the watch is added: a folder at depth 33 is still watched itself, but not
        // searched further.
        if (!m_subtree || depth > 32)
            return true;
        // The watch is in place before the folder is listed, so a subfolder created in between is
        // still reported as an event.
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                // A symbolic link has its own type and is not followed, which keeps link cycles
                // out. Without the name checks, "." and ".." would recurse.
                if (e->d_type == DT_DIR && name != "." && name != "..")
                    Watch(folder + "/" + name, depth + 1);
            }
            closedir(d);
        }
        return true;
    }

private:
    // Wait lock held. Reads what inotify has; new subfolders join the watch.
    void Drain()
    {
        // Aligned because the bytes are read in place as inotify_event.
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof(buf));
            // The descriptor does not block, so an empty queue ends the loop with -1. A blocking
            // read would stall here with the wait lock held.
            if (n <= 0)
                return;
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                if (ev->mask & m_mask)
                    m_signaled = true;
                if (m_subtree && (ev->mask & IN_CREATE) && (ev->mask & IN_ISDIR) && ev->len > 0) {
                    auto it = m_folders.find(ev->wd);
                    if (it != m_folders.end())
                        Watch(it->second + "/" + ev->name, 1);
                }
                // Records vary in length: len counts the name with its padding, so a 16-byte
                // header with len 16 advances by 32.
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

    const int m_fd;
    const bool m_subtree;
    const uint32_t m_mask;
    // guarded by WaitLock():
    bool m_signaled = false;
    std::map<int, std::string> m_folders;
};

} // namespace

HANDLE FindFirstChangeNotificationA(const char* folder, BOOL watchSubtree, DWORD filter)
{
    const uint32_t mask = MaskFor(filter);
    if (!folder || mask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st{};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // The object owns fd from here on, so the failure return below closes it through the
    // destructor.
    auto change = std::make_shared<ChangeObject>(fd, watchSubtree != FALSE, mask);
    {
        std::lock_guard wait(WaitLock());
        if (!change->Watch(folder, 0)) {
            SetLastError(Win32ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
    }
    HANDLE h = InsertHandle(change);
    // A null handle is mapped to INVALID_HANDLE_VALUE, the failure value callers of this function
    // test for.
    return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextChangeNotification(HANDLE h)
{
    auto change = LookupHandleAs<ChangeObject>(h);
    if (!change) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard wait(WaitLock());
    // Clears the flag but not the inotify queue: changes that arrived since the last drain are
    // read by the next wait and signal again.
    change->Rearm();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE h)
{
    // CloseHandle takes other kinds of handle too, so the type is checked first.
    if (!LookupHandleAs<ChangeObject>(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(h);
}
