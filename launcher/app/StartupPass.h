#pragma once
// CStartupPass: the one pass of ORBIQ_Client_Start. It prepares the user's
// settings in the registry (the first-run import of a saved hive, the
// options of a known user, the first language set-up), asks for the start-up
// password when the options call for it, starts the tools the options name,
// refuses a second client, copies the machine's address book to the user
// when an administrator asked for it, and starts the client, waiting for it
// when the network meter must be closed after it or the hotkey held.
//
// Everything it does to the machine beyond the registry goes through
// ILauncherHost (files, processes, other programs' windows, the clock, the
// launcher's own windows), so the pass runs in tests over stub programs and
// fake windows. The registry is the real one (tests point ZEM_REGISTRY_DIR
// at a folder of their own).
//
// GUI thread only.

#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace zem::launcher {

class ILauncherHost {
public:
    virtual ~ILauncherHost() = default;

    virtual bool FileExists(const std::string& path) = 0;
    virtual bool FolderExists(const std::string& path) = 0;
    // The file version text, "" when the file has none.
    virtual std::string FileVersion(const std::string& path) = 0;
    virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
    virtual bool DeleteFile(const std::string& path) = 0;

    // Programs by whole base name, the user's own.
    virtual bool IsProcessRunning(const std::string& name) = 0;
    virtual bool KillApplication(const std::string& name) = 0;
    virtual bool Start(const std::string& program, const std::vector<std::string>& arguments, int windowStyle) = 0;
    virtual void StartAndWait(const std::string& program, const std::vector<std::string>& arguments,
                              int windowStyle) = 0;

    // Other programs' windows by title.
    virtual bool FindWindow(const std::string& title) = 0;
    virtual void ShowWindow(const std::string& title) = 0;
    virtual void CloseWindow(const std::string& title) = 0;

    // The clock and the event loop.
    virtual void Wait(DWORD milliseconds) = 0;
    virtual void DoEvents() = 0;

    virtual bool HasAdminRights() = 0;
    virtual bool IsUserAdmin() = 0;
    // The name of the system's default language ("Italian(Standard)").
    virtual std::string SystemLanguageName() = 0;

    // The launcher's own windows.
    // The password dialog, modal: whether the password was accepted.
    virtual bool AskPassword() = 0;
    virtual void LoadHotkeyForm() = 0;
    virtual void UnloadHotkeyForm() = 0;
    virtual void ShowWaitWindow() = 0;
    virtual void HideWaitWindow() = 0;
    // The DirectX notice, modal.
    virtual void ShowDirectXNotice() = 0;
    virtual void HideMainWindow() = 0;
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
};

// The folders the pass builds its paths from.
struct LauncherPaths {
    std::string app;          // the launcher's own folder
    std::string programFiles; // special folder 38
    std::string system;       // special folder 37
    std::string regAsm;       // the .NET assembly registration tool
    // The folders of this machine: the program's folder and the special
    // folders; ZEM_LAUNCHER_APP_DIR, ZEM_LAUNCHER_PF_DIR, ZEM_LAUNCHER_SYS_DIR
    // and ZEM_LAUNCHER_REGASM override them.
    static LauncherPaths FromSystem();
};

// Where a run ended.
enum class LauncherExit {
    OlderLayout,      // the client of the older layout was started
    PasswordRefused,  // the password dialog closed without the password
    SecondInstance,   // the client runs already: its window came to the front
    AddressBookTimer, // the address-book copy waits for the form's timer
    SetupStarted,     // the .NET set-up was started instead of the client
    RegistrationError,
    DotNetError,
    RegistryError,    // the user's settings could not be written: told, and nothing started
    Finished,         // the client start routine ran to its end
};

// Registry places the launcher uses.
inline constexpr char16_t kOptionsKey[] = u"Software\\Vuzadi_Zavevi_Zideduz";
inline constexpr char16_t kClientKey[] = u"SOFTWARE\\KESTRO\\Zemora-C\\1.0";
inline constexpr char16_t kRegionalKey[] = u"SOFTWARE\\KESTRO\\Zemora-C\\1.0\\regional";
inline constexpr char16_t kCommonKey[] = u"SOFTWARE\\KESTRO\\Common\\1.0";
inline constexpr char16_t kPasswordKey[] = u"Software\\XKQ\\options\\directory";
inline constexpr char kClientWindowTitle[] = "ZUVIZ-IRUDUD-A";

class CStartupPass {
public:
    CStartupPass(ILauncherHost& host, LauncherPaths paths);

    // The start-up pass. AddressBookTimer: the form stays up and OnTimer
    // runs the copy 1500 ms later. A user's hive found damaged was moved
    // aside by the registry: the user is told once where it was kept. A
    // registry write that fails ends the pass with a message
    // (RegistryError), never with an exception.
    LauncherExit Run();
    // The timer's one tick: the address-book copy, then the client start.
    LauncherExit OnTimer();

    // State of the run.
    bool NetMeterAutoStart() const { return m_netMeterAutoStart; }
    bool TerminateNetMeterOnExit() const { return m_terminateNetMeterOnExit; }
    bool DisableCtrlSActive() const { return m_disableCtrlSActive; }
    bool ClearNetMeterHistory() const { return m_clearNetMeterHistory; }
    bool ShowDirectXNotice() const { return m_showDirectXNotice; }

    static constexpr DWORD kAddressBookDelayMs = 1500;

private:
    std::string App(const char* name) const { return m_paths.app + "/" + name; }
    LauncherExit End(LauncherExit how);
    LauncherExit RunSteps();
    void ReportDamagedHives();
    template <class Steps>
    LauncherExit Guarded(Steps steps);
    bool FirstRunImport();
    bool KnownUserOptions(const std::u16string languages[3]); // false: the password was refused
    void StartScreenSaverTool();
    LauncherExit StartClient();
    void CopyAddressBook();

    ILauncherHost& m_host;
    LauncherPaths m_paths;
    bool m_netMeterAutoStart = false;
    bool m_terminateNetMeterOnExit = false;
    bool m_disableCtrlSActive = false;
    bool m_clearNetMeterHistory = false;
    bool m_showDirectXNotice = false;
    bool m_timerFired = false;
};

// Whether an option value is on: "vbChecked" exactly.
bool OptionChecked(const std::u16string& value);

} // namespace zem::launcher
