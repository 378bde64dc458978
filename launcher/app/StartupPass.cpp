/*
 * Runs the launcher's start sequence: it reads the user's and the machine's settings, prepares
 * them where needed and starts the right client. Run reports damaged hives and then goes through
 * RunSteps, which ends early for an older layout, a refused password or a second instance.
 * Otherwise it goes on to StartClient, either at once or, when the address book has to be copied
 * first, from OnTimer. Windows, processes and files are reached through the host interface, while
 * settings go through the registry functions. A registry error raised in the steps ends the pass
 * in Guarded, and exits that finish the pass go through End.
 */
#include "launcher/app/StartupPass.h"

#include "launcher/registry/Registry.h"
#include "launcher/system/Utilities.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/reg/Registry.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/SpecialFolder.h"

#include <cstdlib>

namespace zem::launcher {

namespace {

// FirstRunImport looks for the settings file in this folder below the program's own and renames it
// to the "Done" name after a successful import. RunSteps tests for the first name, so the rename
// is what stops a second import.
constexpr char kSettingsFolder[] = "Nuvrel_Client_Settings_1_Time";
constexpr char kSettingsFile[] = "DizaviRudadiVudizuzOdov.vbuc";
constexpr char kSettingsFileDone[] = "DizaviRudadiVudizuzOdovDone.vbuc";
constexpr char kMessageTitle[] = "ORBIQ_Client_Start";

std::u16string W(const std::string& s) { return Utf8ToWide(s); }

// Gives the value as text. Callers take an empty result to mean that the option is not set.
std::u16string Text(DWORD root, const std::u16string& key, const std::u16string& name)
{
    return VbText(GetRegValue(root, key, name, REG_SZ));
}

// Reads the current user's options only. Options that the machine decides are read with Text and
// the local machine root.
std::u16string Option(const std::u16string& name) { return Text(kHKeyCurrentUser, kOptionsKey, name); }

// Removes blanks only, not tabs. A value made up of blanks becomes empty, and so counts as no
// language in RunSteps.
std::u16string Trim(std::u16string s)
{
    while (!s.empty() && s.front() == u' ')
        s.erase(s.begin());
    while (!s.empty() && s.back() == u' ')
        s.pop_back();
    return s;
}

// Both sides are put in upper case first, so the search ignores case.
bool Contains(const std::string& text, const char16_t* part)
{
    return UpperCase(W(text)).find(UpperCase(part)) != std::u16string::npos;
}

// The "on, or empty" options: off only when set to something else.
bool CheckedOrEmpty(const std::u16string& value) { return OptionChecked(value) || value.empty(); }

// A value as stored: type and bytes.
struct RawValue {
    // The type is kept with the bytes because the address-book copy decides by it whether an entry
    // is taken, and writes it back for the second book.
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

bool ReadRaw(HKEY key, const std::u16string& name, RawValue* out)
{
    DWORD size = 0;
    // The first call passes no buffer and asks only for the size; the second fetches the bytes.
    // The buffer is then cut to the size that the second call reports. After false, the content of
    // out must not be used.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &out->type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    out->data.resize(size);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &out->type, out->data.data(), &size) != ERROR_SUCCESS)
        return false;
    out->data.resize(size);
    return true;
}

// The two tests do not cover all types: REG_BINARY, for one, is neither text nor number. The two
// address books depend on that difference.
bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }
bool IsNumberType(DWORD type) { return type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN; }

// A text value whose text (less its terminating zero) is empty.
bool IsEmptyText(const RawValue& v)
{
    if (!IsTextType(v.type))
        return false;
    // Looks at the text as two-byte characters. A lone terminator (00 00) is empty, and so is a
    // text value with no bytes at all; one character other than zero makes it text.
    for (size_t i = 0; i + 1 < v.data.size(); i += 2)
        if (v.data[i] || v.data[i + 1])
            return false;
    return true;
}

// Owns one registry handle and closes it at the end of its scope, so the loops in CopyAddressBook
// can stop anywhere without closing keys by hand. Each object is opened or created once.
class Key {
public:
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    bool Open(HKEY root, const std::u16string& path, REGSAM access)
    {
        return RegOpenKeyExW(root, path.c_str(), 0, access, &m_key) == ERROR_SUCCESS;
    }
    bool Create(HKEY root, const std::u16string& path)
    {
        return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr) ==
               ERROR_SUCCESS;
    }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Runs one step of the address-book copy; a step that fails is skipped.
template <class Step>
void Skipping(Step step)
{
    // Only RaisedError is swallowed; any other exception leaves the step and the pass.
    try {
        step();
    } catch (const RaisedError&) {
    }
}

std::string Env(const char* name, const std::string& fallback)
{
    // A variable that is set but empty counts as not set, so it cannot blank out a path.
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

} // namespace

// The stored text must match exactly, case included. An empty or missing value is therefore not
// checked; options that default to on use CheckedOrEmpty instead.
bool OptionChecked(const std::u16string& value) { return value == u"vbChecked"; }

// Each path can be replaced by an environment variable, independently of the others. RegAsm's
// default is built from the Windows folder.
LauncherPaths LauncherPaths::FromSystem()
{
    LauncherPaths p;
    p.app = Env("ZEM_LAUNCHER_APP_DIR", GetProgramFolderPath());
    p.programFiles = Env("ZEM_LAUNCHER_PF_DIR", GetSpecialFolder(CSIDL_PROGRAM_FILES));
    p.system = Env("ZEM_LAUNCHER_SYS_DIR", GetSpecialFolder(CSIDL_SYSTEM));
    p.regAsm = Env("ZEM_LAUNCHER_REGASM",
                   GetSpecialFolder(CSIDL_WINDOWS) + "/Microsoft.NET/Framework/v2.0.50727/RegAsm");
    return p;
}

// The pass uses the host until its last step, which may run from a later OnTimer call, so the host
// has to live as long as the pass.
CStartupPass::CStartupPass(ILauncherHost& host, LauncherPaths paths) : m_host(host), m_paths(std::move(paths)) {}

// Final exits go through here because the hotkey form, once loaded, has to be unloaded. The exit
// code is passed through unchanged, so that callers can write it as a return statement.
LauncherExit CStartupPass::End(LauncherExit how)
{
    if (m_disableCtrlSActive)
        m_host.UnloadHotkeyForm();
    return how;
}

// The pass writes the user's settings as it goes; a registry that refuses
// (a folder that cannot be made, a disk full) ends it with a message the
// user can act on, and the client is not started on settings half written.
template <class Steps>
LauncherExit CStartupPass::Guarded(Steps steps)
{
    // Used by Run and OnTimer, the two entry points that write settings. The main window is hidden
    // before the message appears, and End also releases a hotkey form that an earlier step loaded.
    try {
        return steps();
    } catch (const RaisedError& error) {
        m_host.HideMainWindow();
        m_host.ShowMessage(std::string("Your settings could not be written, so the client was not started.\n") +
                               error.what(),
                           kMessageTitle);
        return End(LauncherExit::RegistryError);
    }
}

void CStartupPass::ReportDamagedHives()
{
    for (const RegDamagedHive& hive : RegTakeDamagedHives())
        m_host.ShowMessage(DescribeDamagedHive(hive), kMessageTitle);
}

LauncherExit CStartupPass::Run()
{
    // Comes before the steps, so the user sees which settings were damaged before anything is read
    // from them or written.
    ReportDamagedHives();
    return Guarded([this] { return RunSteps(); });
}

LauncherExit CStartupPass::RunSteps()
{
    // The older layout: the client and its runtime in a sub-folder.
    const std::string older = App("Tixo2°");
    // All three conditions are needed: no current client beside the launcher, the older folder,
    // and the older client in it. With a current client present the older folder is ignored.
    if (!m_host.FileExists(App("ZEM-C2")) && m_host.FolderExists(older) && m_host.FileExists(older + "/ZEM-C")) {
        const std::string runtime = older + "/vcredist_x86";
        if (m_host.FileExists(runtime)) {
            const std::string version = m_host.FileVersion(runtime);
            // The runtime's setup runs only when its file version differs from the one noted in
            // the user's options. The version is noted before the setup starts, so each version is
            // run once for a user, whatever the outcome of the setup.
            if (W(version) != Option(u"vcredist_x86")) {
                SetRegValue(kHKeyCurrentUser, kOptionsKey, u"vcredist_x86", W(version), REG_SZ);
                m_host.StartAndWait(runtime, {"/q"}, kWindowNormal);
                m_host.Wait(100);
            }
        }
        m_host.Start(older + "/ZEM-C", {}, kWindowNormal);
        return End(LauncherExit::OlderLayout);
    }

    // The language may be stored in three places. One of them is enough for the user to count as
    // known.
    const std::u16string languages[3] = {Trim(Text(kHKeyLocalMachine, kRegionalKey, u"Language")),
                                         Trim(Text(kHKeyLocalMachine, kCommonKey, u"language")),
                                         Trim(Text(kHKeyCurrentUser, kCommonKey, u"language"))};
    const bool noLanguage = languages[0].empty() && languages[1].empty() && languages[2].empty();
    const std::string settingsFile = App(kSettingsFolder) + "/" + kSettingsFile;
    // The import needs both no language anywhere and a settings file. In that case
    // KnownUserOptions is not called: no password is asked, and the option members keep the values
    // they had. The result of the import is not looked at, so a failed import does not stop the
    // start.
    if (noLanguage && m_host.FileExists(settingsFile)) {
        FirstRunImport();
    } else if (!KnownUserOptions(languages)) {
        return End(LauncherExit::PasswordRefused);
    }

    // Runs only after the password step, so a refused password starts nothing.
    StartScreenSaverTool();

    const std::u16string allow = Option(u"chkAllowMoreThanOneInstanceOfProgram");
    // An option that was never set counts as not allowed, so a single instance is the default. Any
    // text other than "vbUnchecked" allows several and skips the process check.
    if ((allow == u"vbUnchecked" || allow.empty()) && m_host.IsProcessRunning("ZEM-C2")) {
        if (m_host.FindWindow(kClientWindowTitle))
            m_host.ShowWindow(kClientWindowTitle);
        return End(LauncherExit::SecondInstance);
    }

    // Read from the machine's hive, so it applies to each user of the machine. A user with
    // administrator rights skips the copy and goes straight to the client.
    const bool copyBook =
        OptionChecked(Text(kHKeyLocalMachine, kOptionsKey, u"chkStartAutomaticallySyncronizeAddressbookWithAdmin"));
    if (!copyBook || m_host.HasAdminRights())
        return StartClient();
    SetRegValue(kHKeyCurrentUser, kClientKey, u"settings_key", LONG{1}, REG_DWORD);
    // Returned without End because the pass is not over: OnTimer continues it, and a loaded hotkey
    // form has to stay until then.
    return LauncherExit::AddressBookTimer;
}

bool CStartupPass::FirstRunImport()
{
    const std::string folder = App(kSettingsFolder);
    // A running client is ended, with a short wait, before the settings are replaced.
    if (m_host.IsProcessRunning("ZEM-C2")) {
        m_host.KillApplication("ZEM-C2");
        m_host.Wait(200);
    }
    m_host.ShowWaitWindow();
    m_host.Wait(100);
    const bool restored = RestoreKeyFromFile(kHKeyCurrentUser, u"SOFTWARE\\KESTRO", W(folder + "/" + kSettingsFile));
    // Moved aside only once it is in: a failed import is tried again on the
    // next start rather than lost.
    if (restored)
        m_host.RenameFile(folder + "/" + kSettingsFile, folder + "/" + kSettingsFileDone);
    m_host.HideWaitWindow();
    return restored;
}

// Returns false only when the password is refused. That check comes first, before any form is
// loaded or setting written, so a refusal leaves nothing to undo. languages holds the three
// trimmed texts that RunSteps read.
bool CStartupPass::KnownUserOptions(const std::u16string languages[3])
{
    // The machine's setting of the password option wins: the user it
    // guards must not be able to clear it in his own hive.
    std::u16string askPassword = Text(kHKeyLocalMachine, kOptionsKey, u"chkNuvrelClientPassword");
    if (askPassword.empty())
        askPassword = Option(u"chkNuvrelClientPassword");
    // The prompt is the last operand, so it appears only when the option is checked and the
    // machine has a password value stored. An option without a stored value lets the user through.
    if (OptionChecked(askPassword) && !Text(kHKeyLocalMachine, kPasswordKey, u"c").empty() && !m_host.AskPassword())
        return false;

    if (OptionChecked(Option(u"chkDisableCtrlS"))) {
        m_host.LoadHotkeyForm();
        // Remembered for two later places: StartClient then waits for the client to end, and End
        // unloads the form.
        m_disableCtrlSActive = true;
    }
    // The three meter options have different defaults. With nothing stored the meter is not
    // started, but ending it with the client and clearing its history are both on.
    m_netMeterAutoStart = OptionChecked(Option(u"chkNetMeterAutomaticStart"));
    m_terminateNetMeterOnExit = CheckedOrEmpty(Option(u"chkTerminateNetMeterWhenExitClient"));
    m_clearNetMeterHistory = CheckedOrEmpty(Option(u"chkNetmeterClearHistoryOnStart"));

    // The user's choice comes first, then the machine's language number; 11 is the number written
    // for Italian below. In the remaining case the choice is stored as checked, so later starts
    // leave at the first branch.
    if (OptionChecked(Option(u"chkDontShowMessageAgain"))) {
        m_showDirectXNotice = false;
    } else if (Text(kHKeyLocalMachine, kRegionalKey, u"language") == u"11") {
        m_showDirectXNotice = true;
    } else {
        SetRegValue(kHKeyCurrentUser, kOptionsKey, u"chkDontShowMessageAgain", std::u16string(u"vbChecked"), REG_SZ);
        m_showDirectXNotice = false;
    }

    if (languages[0].empty() && languages[1].empty() && languages[2].empty()) {
        const std::string name = m_host.SystemLanguageName();
        // The system's language name is searched for a word: a name containing "Italian" gives 11,
        // one containing "Czech" gives 13, and any other gives 0.
        const LONG number = Contains(name, u"Italian") ? 11 : Contains(name, u"Czech") ? 13 : 0;
        m_host.DoEvents();
        // The machine's two values are written only with administrator rights. The user's own
        // value is written in either case, so the next start finds a language.
        if (m_host.HasAdminRights()) {
            SetRegValue(kHKeyLocalMachine, kRegionalKey, u"Language", number, REG_DWORD);
            SetRegValue(kHKeyLocalMachine, kCommonKey, u"language", number, REG_DWORD);
        }
        SetRegValue(kHKeyCurrentUser, kCommonKey, u"language", number, REG_DWORD);
    }
    // Set only when missing, so an existing value is kept. The address-book path writes 1
    // regardless.
    if (Text(kHKeyCurrentUser, kClientKey, u"settings_key").empty())
        SetRegValue(kHKeyCurrentUser, kClientKey, u"settings_key", LONG{1}, REG_DWORD);
    return true;
}

void CStartupPass::StartScreenSaverTool()
{
    const std::string tool = m_paths.programFiles + "/Nuvrel CLIENT 2°/Nuvrel Client Manager/ORBIQ Disable Screen Saver";
    // The tool is optional: an option that is not set or a missing file is passed over without a
    // message.
    if (!OptionChecked(Option(u"chkDisableScreenSaverWhenSwClientStarts")) || !m_host.FileExists(tool))
        return;
    // A copy that is already running is ended first, so that only the new one is left.
    if (m_host.IsProcessRunning("ORBIQ Disable Screen Saver")) {
        m_host.KillApplication("ORBIQ Disable Screen Saver");
        m_host.DoEvents();
    }
    m_host.Start(tool, {}, kWindowHidden);
}

LauncherExit CStartupPass::OnTimer()
{
    // The copy and the start happen once; later ticks return Finished without doing anything. The
    // flag is set before the work, so a tick that comes in during DoEvents, or after a failure,
    // cannot begin a second pass.
    if (m_timerFired)
        return LauncherExit::Finished;
    m_timerFired = true;
    return Guarded([this] {
        CopyAddressBook();
        return StartClient();
    });
}

// Replaces the user's two address books with the machine's. Each book is handled on its own: one
// that cannot be opened is left out, the user's copy of it stays, and the other is still copied.
void CStartupPass::CopyAddressBook()
{
    Skipping([] { SetRegValue(kHKeyCurrentUser, kClientKey, u"settings_key", LONG{1}, REG_DWORD); });
    const std::u16string client = kClientKey;

    // Entries "Address0", "Address1", ... as bytes, up to the first gap or
    // the first value that is not bytes. The user's book goes only when the
    // machine's can be read.
    Key machineBook;
    if (machineBook.Open(HKEY_LOCAL_MACHINE, client + u"\\AddressBook", KEY_READ)) {
        // The old book is removed whole. Otherwise a user with five entries would keep the last
        // two when the machine's book has only three.
        Skipping([&] { DeleteKeyAndSubKeys(kHKeyCurrentUser, client + u"\\AddressBook"); });
        m_host.DoEvents();
        Key userBook;
        if (userBook.Create(HKEY_CURRENT_USER, client + u"\\AddressBook")) {
            for (int n = 0;; ++n) {
                const std::u16string name = u"Address" + W(std::to_string(n));
                RawValue v;
                // ReadRaw fails at the first missing number, which is what ends the loop. With
                // Address0, Address1 and Address3 stored, only the first two are copied.
                if (!ReadRaw(machineBook.get(), name, &v) || IsTextType(v.type) || IsNumberType(v.type) ||
                    v.data.empty())
                    break;
                RegSetValueExW(userBook.get(), name.c_str(), 0, REG_BINARY, v.data.data(),
                               static_cast<DWORD>(v.data.size()));
            }
        }
    }

    // Entries "item00", "item01", ... "item99", "item100", ..., copied with
    // their type and bytes as stored, up to the first that is missing or
    // empty.
    Key machineBook2;
    if (machineBook2.Open(HKEY_LOCAL_MACHINE, client + u"\\addressbook2", KEY_READ)) {
        Skipping([&] { DeleteKeyAndSubKeys(kHKeyCurrentUser, client + u"\\addressbook2"); });
        m_host.DoEvents();
        Key userBook2;
        if (userBook2.Create(HKEY_CURRENT_USER, client + u"\\addressbook2")) {
            for (int n = 0;; ++n) {
                // Only numbers below ten get a leading zero: item09 is followed by item10, and
                // item99 by item100. The names must match the stored ones exactly, or the copy
                // stops early.
                const std::string digits = n < 10 ? "0" + std::to_string(n) : std::to_string(n);
                const std::u16string name = u"item" + W(digits);
                RawValue v;
                // The type rule is the opposite of the first book's: text and numbers are taken,
                // while bytes end the copy. IsEmptyText is false for numbers, so a stored zero
                // does not count as empty.
                if (!ReadRaw(machineBook2.get(), name, &v) || IsEmptyText(v) || !(IsTextType(v.type) || IsNumberType(v.type)))
                    break;
                RegSetValueExW(userBook2.get(), name.c_str(), 0, v.type, v.data.data(),
                               static_cast<DWORD>(v.data.size()));
            }
        }
    }
}

// First settles which program is the client, then starts the helpers, and the client last. An
// empty name, or one whose file is missing, means that no client is started, yet the pass still
// ends as Finished.
LauncherExit CStartupPass::StartClient()
{
    std::string client = App("ZEM-C1");
    const std::string ldapClient = App("ORBIQ LDAP");
    if (m_host.FileExists(client)) {
        const std::string version = m_host.FileVersion(client);
        // Only the first character of the version counts. "2.5" keeps the old name and may show
        // the notice, "3.1" moves on to ZEM-C2, and any other or no version starts ZEM-C1 as it
        // is.
        if (!version.empty() && version[0] == '2') {
            if (m_showDirectXNotice)
                m_host.ShowDirectXNotice();
        } else if (!version.empty() && version[0] == '3') {
            // A newer client under the old name takes the current name.
            m_host.KillApplication("ZEM-C1");
            m_host.DoEvents();
            // A ZEM-C2 that already exists is kept and the file under the old name is deleted.
            // Without one, the file is renamed.
            if (m_host.FileExists(App("ZEM-C2")))
                m_host.DeleteFile(client);
            else
                m_host.RenameFile(client, App("ZEM-C2"));
            client = App("ZEM-C2");
        }
    } else {
        // Reached when there is no ZEM-C1. With no special client set, the current name is used. A
        // value other than the one tested below leaves the name at the absent ZEM-C1, so nothing
        // is started.
        const std::u16string special = Text(kHKeyLocalMachine, kOptionsKey, u"strSpecialClient");
        if (special.empty()) {
            client = App("ZEM-C2");
        } else if (special == u"QZV") {
            const std::string typeLibrary = m_paths.system + "/ORBIQ_LDAP.tlb";
            // Three things are checked in turn: the .NET registration tool, the type library that
            // registration produces, and the right to register. If the tool is missing but its
            // setup is there, the setup is started and the launcher ends without a client.
            if (!m_host.FileExists(m_paths.regAsm)) {
                const std::string setup = App("dotNetFx35setup");
                if (m_host.FileExists(setup)) {
                    m_host.HideMainWindow();
                    m_host.Start(setup, {}, kWindowNormal);
                    return End(LauncherExit::SetupStarted);
                }
            } else if (m_host.FileExists(typeLibrary)) {
                client = ldapClient;
            } else if (m_host.IsUserAdmin()) {
                m_host.StartAndWait(m_paths.regAsm, {m_paths.system + "/ORBIQ_LDAP.dll", "/codebase", "/tlb:ORBIQ_LDAP.tlb"},
                                    kWindowHidden);
                m_host.Wait(100);
                // Success is judged by the type library now being there, not by the tool's exit.
                // If the LDAP client itself is missing, the name becomes empty and the start below
                // is skipped.
                if (m_host.FileExists(typeLibrary)) {
                    client = m_host.FileExists(ldapClient) ? ldapClient : std::string();
                } else {
                    m_host.HideMainWindow();
                    m_host.ShowMessage("Error register ORBIQ_LDAP.dll !!!", "Error register ORBIQ_LDAP.dll !!!");
                    return End(LauncherExit::RegistrationError);
                }
            } else {
                const bool italian = Option(u"Language") == u"Italiano";
                m_host.HideMainWindow();
                if (italian)
                    m_host.ShowMessage(
                        "Errore inizializzazione del .Net, avvia il programma (solo una volta) con diritti "
                        "amministrativi !!!",
                        "Errore inizializzazione .Net !!!");
                else
                    m_host.ShowMessage(
                        ".Net initialization error, start the program (just 1 time) with administrator privileges !!!",
                        ".Net initialization error !!!");
                return End(LauncherExit::DotNetError);
            }
        }
    }

    if (client == ldapClient) {
        const std::string watchdog = m_paths.programFiles + "/Nuvrel CLIENT 2°/ORBIQ_LDAP_Watchdog";
        // The window title searched for contains the watchdog's full path, so one started from
        // another folder does not count.
        const bool watching = m_host.FindWindow("ORBIQ Monitor Watchdog - " + watchdog);
        m_host.HideMainWindow();
        if (!watching) {
            // A watchdog process without that window is ended before a new one is started.
            m_host.KillApplication("ORBIQ_LDAP_Watchdog");
            if (m_host.FileExists(watchdog))
                m_host.Start(watchdog, {}, kWindowHidden);
        }
    }
    m_host.HideMainWindow();

    bool meterWasRunning = false;
    if (m_netMeterAutoStart) {
        // Asked before the launcher starts a meter of its own; afterwards the two could not be
        // told apart.
        meterWasRunning = m_host.IsProcessRunning("NetMeter");
        const std::string first = m_paths.programFiles + "/NetMeter";
        // The plain NetMeter folder is preferred. The other one is only a fallback, and its file
        // is checked before the start.
        const std::string folder =
            m_host.FileExists(first + "/NetMeter") ? first : m_paths.programFiles + "/Nuvrel CLIENT NetMeter";
        if (meterWasRunning) {
            m_terminateNetMeterOnExit = false; // a meter the launcher did not start is left alone
        } else if (m_host.FileExists(folder + "/NetMeter")) {
            if (m_clearNetMeterHistory) {
                m_host.DoEvents();
                // The history file goes before the meter starts.
                if (m_host.FileExists(folder + "/NetMeter.tlg"))
                    m_host.DeleteFile(folder + "/NetMeter.tlg");
            }
            m_host.Start(folder + "/NetMeter", {}, kWindowNormal);
        }
    }

    if (!client.empty() && m_host.FileExists(client)) {
        // The launcher stays until the client ends only if it has something left to do: close the
        // meter it started, or unload the hotkey form. With automatic start on, ending on exit on
        // and no meter running before, it waits. With automatic start off and no hotkey form, it
        // starts the client and leaves.
        const bool wait = (m_netMeterAutoStart && m_terminateNetMeterOnExit && !meterWasRunning) || m_disableCtrlSActive;
        if (wait) {
            m_host.StartAndWait(client, {}, kWindowNormal);
            if (m_terminateNetMeterOnExit)
                m_host.CloseWindow("NetMeter");
        } else {
            m_host.Start(client, {}, kWindowNormal);
        }
    }
    // After a wait this runs once the client has ended, so the hotkey form stays loaded for as
    // long as the client runs.
    return End(LauncherExit::Finished);
}

} // namespace zem::launcher
