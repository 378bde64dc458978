/*
 * Starts child processes and wraps them, and other programs' processes, in waitable kernel
 * objects. StartProcess enters the new object in the child table and gives it to a detached
 * watcher thread, which records the exit code and wakes the waiters; the handle functions use that
 * state under the wait lock. OpenProcess returns a running child's own object, or makes a new one
 * with its own watcher for a foreign pid. A secret travels to the child through a pipe whose
 * descriptor number stands in an environment variable. The rest lists processes from /proc and
 * returns free heap memory to the system.
 */
#include "platform/sys/Process.h"

#include "platform/base/Errors.h"
#include "platform/sync/KernelObject.h"
#include "platform/sync/Wait.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace zem::sync;

namespace {

constexpr const char* kSecretVariable = "ZEM_SECRET_FD";
constexpr int kSecretFd = kChildSecretFd;
constexpr size_t kMaxSecret = 4096; // far below a pipe's buffer: the write never blocks
constexpr DWORD kCodeUserEnded = 0xC000013Au;

// One process, shared by its handles and its watcher thread. It goes from running to ended once
// and never back.
class ProcessObject final : public KernelObject {
public:
    explicit ProcessObject(pid_t pid) : m_pid(pid) {}

    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return m_ended; }

    pid_t Pid() const { return m_pid; }

    // Wait lock held.
    void MarkEnded(DWORD code)
    {
        m_ended = true;
        // A code noted by TerminateProcess beats the one from the wait status: after
        // TerminateProcess(h, 7) the child dies of SIGKILL, which alone would give 0xC000013A, and
        // 7 is reported.
        m_exitCode = m_terminated ? m_terminateCode : code;
        WakeWaiters(*this);
    }
    bool Ended() const { return m_ended; }
    DWORD ExitCode() const { return m_ended ? m_exitCode : STILL_ACTIVE; }
    void NoteTerminate(UINT code)
    {
        m_terminated = true;
        m_terminateCode = code;
    }

private:
    const pid_t m_pid;
    // guarded by WaitLock():
    bool m_ended = false;
    DWORD m_exitCode = 0;
    bool m_terminated = false;
    UINT m_terminateCode = 0;
};

// Children started here, so that OpenProcess of one gives the same object.
struct ChildTable {
    std::mutex lock;
    // Weak, so the table keeps no object alive; the watcher's own reference does that while the
    // child runs.
    std::map<pid_t, std::weak_ptr<ProcessObject>> byPid; // guarded by lock
};

ChildTable& Children()
{
    // Never destroyed: detached watchers may still reach the table while statics are torn down at
    // exit.
    static ChildTable* t = new ChildTable;
    return *t;
}

DWORD ExitCodeFromStatus(int status)
{
    // Only the low 8 bits of the exit value survive: a child's exit(256) arrives as 0, exit(-1) as
    // 255.
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (!WIFSIGNALED(status))
        return 0;
    switch (WTERMSIG(status)) {
    case SIGSEGV:
    case SIGBUS: return 0xC0000005u;
    case SIGILL: return 0xC000001Du;
    case SIGFPE: return 0xC0000094u;
    case SIGABRT: return 3;
    default: return kCodeUserEnded;
    }
}

// Takes the two locks one after the other, never nested. The table entry goes because the system
// may later give the same pid to another process.
void Finish(const std::shared_ptr<ProcessObject>& process, DWORD code)
{
    {
        std::lock_guard wait(WaitLock());
        process->MarkEnded(code);
    }
    std::lock_guard lock(Children().lock);
    Children().byPid.erase(process->Pid());
}

// One thread per child waits for it, so that it never stays a zombie, also
// when every handle to it was closed long before it ended.
void WatchChild(std::shared_ptr<ProcessObject> process)
{
    std::thread([process] {
        int status = 0;
        pid_t r;
        while ((r = waitpid(process->Pid(), &status, 0)) < 0 && errno == EINTR) {
        }
        // A failed wait still ends the object, with code 0, so that waiters do not hang.
        Finish(process, r == process->Pid() ? ExitCodeFromStatus(status) : 0);
    }).detach();
}

// Another program's process: watched through a pidfd, or by asking now and
// then whether it is still there when pidfds are not available.
void WatchOther(std::shared_ptr<ProcessObject> process)
{
    std::thread([process] {
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, process->Pid(), 0));
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
            ::close(fd);
        } else {
            while (kill(process->Pid(), 0) == 0 || errno == EPERM)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::lock_guard wait(WaitLock());
        // Only a parent gets the exit status, so the code is 0 unless TerminateProcess noted one.
        process->MarkEnded(0);
    }).detach();
}

// An entry of extra replaces the inherited one of the same name: with PATH=/a in extra, the
// inherited PATH is left out and PATH=/a comes at the end.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        const std::string name = nameOf(entry);
        if (name == kSecretVariable)
            continue;
        bool replaced = false;
        for (const auto& x : extra)
            replaced = replaced || nameOf(x) == name;
        if (!replaced)
            env.push_back(std::move(entry));
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

DWORD SpawnError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    default: return Win32ErrorFromErrno(err);
    }
}

// Owns the file descriptors and spawn objects of one start.
struct SpawnParts {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int secretRead = -1;
    SpawnParts()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnParts()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (secretRead >= 0)
            ::close(secretRead);
    }
    SpawnParts(const SpawnParts&) = delete;
    SpawnParts& operator=(const SpawnParts&) = delete;
};

DWORD PrepareSecret(const std::string& secret, SpawnParts* parts)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return Win32ErrorFromErrno(errno);
    parts->secretRead = fds[0];
    // The whole secret goes into the pipe before the child exists, and closing the write end
    // afterwards lets the child read up to an end of file.
    const ssize_t n = ::write(fds[1], secret.data(), secret.size());
    ::close(fds[1]);
    if (n != static_cast<ssize_t>(secret.size()))
        return ERROR_WRITE_FAULT;
    // dup2 onto itself would keep close-on-exec: move it out of the way first.
    if (parts->secretRead == kSecretFd) {
        const int moved = fcntl(parts->secretRead, F_DUPFD_CLOEXEC, 10);
        if (moved < 0)
            return Win32ErrorFromErrno(errno);
        ::close(parts->secretRead);
        parts->secretRead = moved;
    }
    posix_spawn_file_actions_adddup2(&parts->actions, parts->secretRead, kSecretFd);
    return ERROR_SUCCESS;
}

} // namespace

DWORD StartProcess(const ProcessStartInfo& info, PROCESS_INFORMATION* result)
{
    if (!result || info.program.empty())
        return ERROR_INVALID_PARAMETER;
    *result = PROCESS_INFORMATION{nullptr, nullptr, 0, 0};
    if (info.secret.size() > kMaxSecret)
        return ERROR_INVALID_PARAMETER;

    SpawnParts parts;
    std::vector<std::string> extraEnv = info.environment;
    // The child runs the file actions in the order they are added. The dup2 of the secret must
    // precede the closefrom below, which could otherwise close the read end before it is copied.
    if (!info.secret.empty()) {
        if (DWORD e = PrepareSecret(info.secret, &parts))
            return e;
        extraEnv.push_back(std::string(kSecretVariable) + "=" + std::to_string(kSecretFd));
    }
    // Only what the child is meant to have crosses: stdio and the secret.
    posix_spawn_file_actions_addclosefrom_np(&parts.actions, info.secret.empty() ? 3 : kSecretFd + 1);
    // The directory changes before the program is executed, so a relative program path counts from
    // the new directory.
    if (!info.currentDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&parts.actions, info.currentDirectory.c_str());
    // Blocked and ignored signals are inherited across exec, so the child gets an empty mask and
    // default actions; without the two flags these attributes would have no effect.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&parts.attr, &none);
    posix_spawnattr_setsigdefault(&parts.attr, &all);
    posix_spawnattr_setflags(&parts.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args;
    args.push_back(info.program);
    args.insert(args.end(), info.arguments.begin(), info.arguments.end());
    // These pointers lead into the strings of args, which must not change or move until
    // posix_spawn returns. The same holds for envp and env.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = BuildEnvironment(extraEnv);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    std::lock_guard lock(Children().lock); // the watcher must not see the child before the table does
    const int rc = posix_spawn(&pid, info.program.c_str(), &parts.actions, &parts.attr, argv.data(), envp.data());
    if (rc != 0)
        return SpawnError(rc);
    auto process = std::make_shared<ProcessObject>(pid);
    Children().byPid[pid] = process;
    WatchChild(process);
    // Two handles to one object: each is closed on its own, and a wait on the thread handle ends
    // with the process.
    result->hProcess = InsertHandle(process);
    result->hThread = InsertHandle(process);
    result->dwProcessId = static_cast<DWORD>(pid);
    result->dwThreadId = static_cast<DWORD>(pid);
    return ERROR_SUCCESS;
}

BOOL GetExitCodeProcess(HANDLE h, DWORD* exitCode)
{
    auto process = LookupHandleAs<ProcessObject>(h);
    if (!process || !exitCode) {
        SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard wait(WaitLock());
    *exitCode = process->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE h, UINT exitCode)
{
    auto process = LookupHandleAs<ProcessObject>(h);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Held across the test, the kill and the note, so that the watcher cannot record the end in
    // between and miss the code.
    std::lock_guard wait(WaitLock());
    if (process->Ended()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (kill(process->Pid(), SIGKILL) != 0) {
        // ESRCH means the process is gone though the watcher has not marked it yet; the answer is
        // the same as for an ended one.
        SetLastError(errno == ESRCH ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    process->NoteTerminate(exitCode);
    return TRUE;
}

DWORD GetProcessId(HANDLE h)
{
    auto process = LookupHandleAs<ProcessObject>(h);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(process->Pid());
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    const auto pid = static_cast<pid_t>(processId);
    // kill takes 0 and negative numbers as process groups or everybody: 0xFFFFFFFF would become
    // -1.
    if (pid <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        std::lock_guard lock(Children().lock);
        // A child must come back as its own object, since only that one receives its exit status.
        if (auto child = Children().byPid[pid].lock())
            return InsertHandle(child);
    }
    if (kill(pid, 0) != 0 && errno == ESRCH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>(pid);
    WatchOther(process);
    return InsertHandle(process);
}

// Checks the handle and answers 0 at once, without waiting; the timeout is ignored.
DWORD WaitForInputIdle(HANDLE h, DWORD)
{
    if (!LookupHandleAs<ProcessObject>(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return 0;
}

// Succeeds at most once: the variable is removed even when its value is then rejected, so a later
// call returns false.
bool ReadSecretFromParent(std::string* secret)
{
    const char* v = std::getenv(kSecretVariable);
    if (!v)
        return false;
    char* end = nullptr;
    const long fd = std::strtol(v, &end, 10);
    unsetenv(kSecretVariable);
    struct stat st{};
    if (*end != '\0' || fd < 0 || fd > 1024 || fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
        return false;
    std::string text;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(fd), buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxSecret)
            break;
    }
    ::close(static_cast<int>(fd));
    if (secret)
        *secret = std::move(text);
    return true;
}

std::vector<ProcessEntry> EnumerateProcesses()
{
    std::vector<ProcessEntry> out;
    DIR* dir = opendir("/proc");
    if (!dir)
        return out;
    while (dirent* d = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(d->d_name, &end, 10);
        // Entries such as "self" stop strtol at the first letter and are passed over.
        if (*end != '\0' || pid <= 0)
            continue;
        const std::string base = std::string("/proc/") + d->d_name;
        char target[4096];
        const ssize_t n = readlink((base + "/exe").c_str(), target, sizeof(target) - 1);
        std::string name;
        if (n > 0) {
            name.assign(target, static_cast<size_t>(n));
            // The kernel adds this to the link when the program file was removed or replaced:
            // "/usr/bin/app (deleted)" gives "app".
            const std::string deleted = " (deleted)";
            if (name.size() > deleted.size() && name.ends_with(deleted))
                name.resize(name.size() - deleted.size());
            name = name.substr(name.rfind('/') + 1);
        } else {
            // Another user's process: the kernel's short name is all there is.
            FILE* f = std::fopen((base + "/comm").c_str(), "r");
            if (!f)
                continue;
            char comm[64] = {};
            if (std::fgets(comm, sizeof(comm), f))
                name = comm;
            std::fclose(f);
            while (!name.empty() && name.back() == '\n')
                name.pop_back();
        }
        if (!name.empty())
            out.push_back(ProcessEntry{static_cast<DWORD>(pid), name});
    }
    closedir(dir);
    return out;
}

// FALSE means that there was nothing to give back, not an error.
BOOL ReleaseFreeHeapMemory()
{
    return malloc_trim(0) != 0 ? TRUE : FALSE;
}
