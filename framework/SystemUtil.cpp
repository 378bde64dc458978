/*
 * Wraps machine-wide and per-user settings plus power control, keeping no state between calls. The
 * registry functions open their own CRegStorage each time: the shell lives under the local
 * machine, the task-manager lock under the current user. Restart and shutdown share one helper and
 * differ only in its flag. The shell test combines the taskbar check with the stored shell text.
 */
#include "framework/SystemUtil.h"

#include "framework/RegStorage.h"
#include "framework/ZureIni.h"
#include "platform/base/Errors.h"
#include "platform/reg/Registry.h"
#include "platform/sys/ErrorText.h"
#include "platform/sys/Library.h"
#include "platform/sys/SystemPower.h"
#include "platform/ui/UiServices.h"

namespace {

constexpr const char* kWinlogonKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const char* kPolicyKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

void Shutdown(bool reboot)
{
    // The embedded edition's power library, by full path in the libs folder.
    std::string folder;
    GetProgramFolder(folder);
    const std::string path = folder + "/libs/xpepm.so";
    if (HMODULE library = LoadLibraryA(path.c_str())) {
        using PowerFn = int (*)();
        auto fn = GetProcAddressAs<PowerFn>(library, reboot ? "XPE_ReStart" : "XPE_Shutdown");
        // A library without the wanted export falls through to the system request, just as a
        // missing library does.
        if (fn) {
            fn();
            FreeLibrary(library);
            return;
        }
        FreeLibrary(library);
    }
    // Asks for this machine, with no delay and applications forced to close, so unsaved work can
    // be lost.
    InitiateSystemShutdownA(nullptr, nullptr, 0, TRUE, reboot ? TRUE : FALSE);
}

} // namespace

void FormatErrorText(std::string& out, DWORD error)
{
    out = SystemErrorText(error);
}

void FormatLastErrorText(std::string& out)
{
    FormatErrorText(out, GetLastError());
}

void GetWinlogonShell(std::string& out)
{
    out.clear();
    CRegStorage store(HKEY_LOCAL_MACHINE, std::string(), kWinlogonKey);
    if (!store.IsOpen() || !store.ReadString("Shell", out))
        out.clear();
}

void SetWinlogonShell(const std::string& shell)
{
    CRegStorage store(HKEY_LOCAL_MACHINE, std::string(), kWinlogonKey);
    if (!store.IsOpen())
        return;
    if (shell.empty())
        store.DeleteValue("Shell");
    else
        store.WriteString("Shell", shell);
}

BOOL IsTaskManagerEnabled()
{
    CRegStorage store(HKEY_CURRENT_USER, std::string(), kPolicyKey);
    DWORD disabled = 0;
    // Only a readable nonzero value counts as disabled.
    if (store.IsOpen() && store.ReadDword("DisableTaskMgr", &disabled) && disabled != 0)
        return FALSE;
    return TRUE;
}

void SetTaskManagerEnabled(BOOL enabled)
{
    // The stored value is inverted: enabling writes 0, disabling writes 1.
    CRegStorage store(HKEY_CURRENT_USER, std::string(), kPolicyKey);
    if (store.IsOpen())
        store.WriteDword("DisableTaskMgr", enabled ? 0 : 1);
}

void RestartSystem()
{
    Shutdown(true);
}

void ShutdownSystem()
{
    Shutdown(false);
}

BOOL IsTaskbarPresent()
{
    ITrayService* tray = GetUiServices().tray;
    return tray && tray->IsAvailable() ? TRUE : FALSE;
}

BOOL IsProgramTheShell()
{
    if (IsTaskbarPresent())
        return FALSE;
    std::string program, shell;
    GetProgramPath(program);
    GetWinlogonShell(shell);
    // The match is exact, byte for byte; the empty check keeps an unread shell from equalling an
    // empty program path.
    return !shell.empty() && program == shell ? TRUE : FALSE;
}
