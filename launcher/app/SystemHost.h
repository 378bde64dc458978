#pragma once
// CSystemLauncherHost: the start-up pass's host on this machine: files,
// processes, the windows of other programs, the clock and the
// administrator tests through the launcher's services. The launcher's own
// windows are left to the program, which derives from it.
//
// GUI thread only.

#include "launcher/app/StartupPass.h"

namespace zem::launcher {

class CSystemLauncherHost : public ILauncherHost {
public:
    bool FileExists(const std::string& path) override;
    bool FolderExists(const std::string& path) override;
    std::string FileVersion(const std::string& path) override;
    bool RenameFile(const std::string& from, const std::string& to) override;
    bool DeleteFile(const std::string& path) override;
    bool IsProcessRunning(const std::string& name) override;
    bool KillApplication(const std::string& name) override;
    bool Start(const std::string& program, const std::vector<std::string>& arguments, int windowStyle) override;
    void StartAndWait(const std::string& program, const std::vector<std::string>& arguments, int windowStyle) override;
    bool FindWindow(const std::string& title) override;
    void ShowWindow(const std::string& title) override;
    void CloseWindow(const std::string& title) override;
    void Wait(DWORD milliseconds) override;
    void DoEvents() override;
    bool HasAdminRights() override;
    bool IsUserAdmin() override;
    std::string SystemLanguageName() override;
};

} // namespace zem::launcher
