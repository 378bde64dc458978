#include "launcher/system/Utilities.h"

#include "launcher/registry/UniRegistry.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/reg/Registry.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/Privileges.h"
#include "platform/sys/Process.h"
#include "platform/sys/SpecialFolder.h"
#include "platform/sys/WindowBus.h"
#include "platform/sys/X11Windows.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zem::launcher {

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return UpperCase(AnsiToWide(a)) == UpperCase(AnsiToWide(b));
}

bool OwnProcess(DWORD pid)
{
    struct stat st{};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

// The user's processes running the program, the caller excluded.
std::vector<DWORD> Matching(const std::string& programName)
{
    std::vector<DWORD> ids;
    const DWORD self = GetCurrentProcessId();
    for (const auto& p : EnumerateProcesses())
        if (p.processId != self && SameName(p.exeFile, programName) && OwnProcess(p.processId))
            ids.push_back(p.processId);
    return ids;
}

// Enables or disables the debug privilege of the process's token.
bool SetDebugPrivilege(HANDLE token, bool enable)
{
    TOKEN_PRIVILEGES tp{};
    if (!LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &tp.Privileges[0].Luid))
        return false;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    return AdjustTokenPrivileges(token, FALSE, &tp, sizeof(tp), nullptr, nullptr) != FALSE;
}

} // namespace

bool IsProcessRunning(const std::string& programName) { return !Matching(programName).empty(); }

bool KillApplication(const std::string& programName)
{
    const auto ids = Matching(programName);
    for (DWORD pid : ids)
        KillProcess(pid, 0);
    return !ids.empty();
}

bool KillProcess(DWORD processId, DWORD exitCode)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    if (!SetDebugPrivilege(token, true)) {
        CloseHandle(token);
        return false;
    }
    bool ended = false;
    if (HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId)) {
        ended = TerminateProcess(process, exitCode) != FALSE;
        CloseHandle(process);
    }
    SetDebugPrivilege(token, false);
    CloseHandle(token);
    return ended;
}

// The suite's programs publish their windows on the window bus; other
// programs (the network meter) are X11 top-level windows.
bool FindWindowByTitleAnywhere(const std::string& title)
{
    return ::FindWindowByTitle(title) || FindX11WindowByTitle(title);
}

void CloseWindowByTitle(const std::string& title)
{
    if (!::CloseWindowByTitle(title))
        CloseX11WindowByTitle(title);
}

bool ShowWindowByTitle(const std::string& title)
{
    return ::BringWindowToFront(title) || BringX11WindowToFront(title);
}

bool FileExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ShellNoWait(const std::string& program, const std::vector<std::string>& arguments, int)
{
    ProcessStartInfo info;
    info.program = program;
    info.arguments = arguments;
    PROCESS_INFORMATION pi{};
    if (StartProcess(info, &pi) != 0)
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

void ShellAndWait(const std::string& program, const std::vector<std::string>& arguments, int)
{
    ProcessStartInfo info;
    info.program = program;
    info.arguments = arguments;
    PROCESS_INFORMATION pi{};
    if (StartProcess(info, &pi) != 0)
        return;
    CloseHandle(pi.hThread);
    // A helper thread waits for the child; the event loop runs until it
    // says so, so the windows stay alive meanwhile. The quit is queued by
    // name: a queued functor would be an object of ours that the helper
    // makes, the GUI thread calls and either frees, ordered only by the
    // reference count inside Qt, where ThreadSanitizer cannot see it.
    QEventLoop loop;
    std::thread waiter([&loop, process = pi.hProcess] {
        WaitForSingleObject(process, INFINITE);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    waiter.join();
    CloseHandle(pi.hProcess);
    DoEvents();
}

void WaitMilliseconds(DWORD ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

void DoEvents() { QCoreApplication::processEvents(); }

bool HasAdminRights()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool IsUserAdmin()
{
    return UniRegistry::Create()->bCheckReadAccess(UniRoot::Users, u"S-1-5-19\\Environment", 0x20019);
}

std::string GetSpecialFolder(int folderId) { return GetSpecialFolderPath(folderId); }

} // namespace zem::launcher
