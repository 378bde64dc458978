/*
 * Forwards each host call to a launcher service, a platform helper or the standard file library.
 * The class keeps no state, so a call depends only on its arguments and the machine. Methods that
 * share their name with the service they call qualify it with the namespace, because the bare name
 * would find the member itself and call it again without end.
 */
#include "launcher/app/SystemHost.h"

#include "launcher/system/Language.h"
#include "launcher/system/Utilities.h"

#include "platform/sys/FileVersion.h"

#include <filesystem>

namespace zem::launcher {

bool CSystemLauncherHost::FileExists(const std::string& path) { return zem::launcher::FileExists(path); }
bool CSystemLauncherHost::FolderExists(const std::string& path) { return zem::launcher::FolderExists(path); }
std::string CSystemLauncherHost::FileVersion(const std::string& path) { return GetFileVersionText(path); }

bool CSystemLauncherHost::RenameFile(const std::string& from, const std::string& to)
{
    // With an error_code the rename reports failure as false instead of throwing into the pass. On
    // POSIX systems an existing file under the new name is replaced.
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

bool CSystemLauncherHost::DeleteFile(const std::string& path)
{
    // False covers both a failed removal and a file that was not there, so it does not prove that
    // the file still exists.
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

bool CSystemLauncherHost::IsProcessRunning(const std::string& name) { return zem::launcher::IsProcessRunning(name); }
bool CSystemLauncherHost::KillApplication(const std::string& name) { return zem::launcher::KillApplication(name); }

bool CSystemLauncherHost::Start(const std::string& program, const std::vector<std::string>& arguments, int style)
{
    return ShellNoWait(program, arguments, style);
}

void CSystemLauncherHost::StartAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                       int style)
{
    ShellAndWait(program, arguments, style);
}

bool CSystemLauncherHost::FindWindow(const std::string& title) { return FindWindowByTitleAnywhere(title); }
void CSystemLauncherHost::ShowWindow(const std::string& title) { ShowWindowByTitle(title); }
void CSystemLauncherHost::CloseWindow(const std::string& title) { CloseWindowByTitle(title); }
void CSystemLauncherHost::Wait(DWORD milliseconds) { WaitMilliseconds(milliseconds); }
void CSystemLauncherHost::DoEvents() { zem::launcher::DoEvents(); }
bool CSystemLauncherHost::HasAdminRights() { return zem::launcher::HasAdminRights(); }
bool CSystemLauncherHost::IsUserAdmin() { return zem::launcher::IsUserAdmin(); }
std::string CSystemLauncherHost::SystemLanguageName() { return GetLanguage(); }

} // namespace zem::launcher
