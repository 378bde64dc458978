// The launcher's start-up pass against a registry of its own, stub programs
// under the launcher's names, and fake windows and clock.
#include "../../system/tests/StubFixture.h"

#include "launcher/app/StartupPass.h"
#include "launcher/registry/Registry.h"
#include "launcher/system/Utilities.h"

#include "platform/sys/FileVersion.h"
#include "platform/sys/Process.h"

#include "platform/base/CodePage.h"

#include <functional>
#include <strings.h>
#include <set>

using namespace zem::launcher;

namespace {

// Real files and processes; the launcher's windows, other programs'
// windows, the clock and the user's answers are recorded or scripted.
class TestHost : public ILauncherHost {
public:
    // One recorded start. The program is kept relative to the test's root, and the defaulted
    // equality lets a test compare a whole list of starts, order included.
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        bool waited;
        bool operator==(const Launch&) const = default;
    };

    bool FileExists(const std::string& path) override { return zem::launcher::FileExists(path); }
    bool FolderExists(const std::string& path) override { return zem::launcher::FolderExists(path); }
    std::string FileVersion(const std::string& path) override { return GetFileVersionText(path); }
    bool RenameFile(const std::string& from, const std::string& to) override
    {
        std::error_code ec;
        std::filesystem::rename(from, to, ec);
        return !ec;
    }
    // This overload returns false for a missing file but throws on other errors, so a refused
    // deletion is not mistaken for a file that was already gone.
    bool DeleteFile(const std::string& path) override { return std::filesystem::remove(path); }
    // Only the programs under this test's folder count: the user's other
    // processes (stubs of a test running beside this one, a client the
    // developer has open) are not this test's business.
    std::vector<DWORD> Ours(const std::string& name) const
    {
        // The exe link gives the real path of a running program. It cannot be read for a process
        // that has just ended or belongs to another user, and such a process is not counted. The
        // slash after root keeps a sibling folder out: with root /tmp/t1, a program under /tmp/t10
        // does not match. The file name must match as a whole, ignoring case.
        std::vector<DWORD> ids;
        for (const ProcessEntry& p : EnumerateProcesses()) {
            std::error_code ec;
            const std::filesystem::path exe =
                std::filesystem::read_symlink("/proc/" + std::to_string(p.processId) + "/exe", ec);
            if (!ec && exe.string().rfind(root + "/", 0) == 0 &&
                strcasecmp(exe.filename().c_str(), name.c_str()) == 0)
                ids.push_back(p.processId);
        }
        return ids;
    }
    bool IsProcessRunning(const std::string& name) override { return !Ours(name).empty(); }
    bool KillApplication(const std::string& name) override
    {
        // The request is recorded even when no such process runs, so the kills list shows what the
        // pass asked for. Whether anything was found is told by the return value alone.
        kills.push_back(name);
        const std::vector<DWORD> ids = Ours(name);
        for (DWORD pid : ids)
            zem::launcher::KillProcess(pid, 0);
        return !ids.empty();
    }
    bool Start(const std::string& program, const std::vector<std::string>& arguments, int) override
    {
        // Recorded before the program is launched, so a start that fails still appears in the
        // list. The window style is not recorded, and the stub gets kWindowNormal whatever the
        // pass asked for.
        starts.push_back({Short(program), arguments, false});
        return ShellNoWait(program, arguments, kWindowNormal);
    }
    void StartAndWait(const std::string& program, const std::vector<std::string>& arguments, int) override
    {
        starts.push_back({Short(program), arguments, true});
        if (onStartAndWait)
            onStartAndWait();
        ShellAndWait(program, arguments, kWindowNormal);
    }
    // Answers from the scripted set. ShowWindow and CloseWindow below record an event and leave
    // the set alone, so a window counts as open until the test itself removes its title.
    bool FindWindow(const std::string& title) override { return windows.count(title) > 0; }
    void ShowWindow(const std::string& title) override { events.push_back("show " + title); }
    void CloseWindow(const std::string& title) override { events.push_back("close " + title); }
    // Returns at once: the pass's pauses cost no time, and their lengths can be checked in order.
    void Wait(DWORD ms) override { waits.push_back(ms); }
    void DoEvents() override {}
    // One flag answers both administrator questions, so these tests cannot make the two answers
    // differ.
    bool HasAdminRights() override { return admin; }
    bool IsUserAdmin() override { return admin; }
    std::string SystemLanguageName() override { return language; }
    bool AskPassword() override
    {
        events.push_back("password");
        return passwordAccepted;
    }
    void LoadHotkeyForm() override { events.push_back("hotkey on"); }
    void UnloadHotkeyForm() override { events.push_back("hotkey off"); }
    void ShowWaitWindow() override { events.push_back("wait window"); }
    void HideWaitWindow() override { events.push_back("wait window off"); }
    void ShowDirectXNotice() override { events.push_back("directx"); }
    // Left out of the events, so tests that compare the whole list need not expect it.
    void HideMainWindow() override {}
    void ShowMessage(const std::string& text, const std::string& title) override
    {
        // Recorded as "message <title>: <text>", with the title first, so a test can match the
        // title and the start of the text by prefix.
        events.push_back("message " + title + ": " + text);
    }

    std::string Short(const std::string& path) const
    {
        // Cuts off the root but keeps the slash after it: with root /tmp/t, /tmp/t/app/ZEM-C2
        // becomes /app/ZEM-C2. A path outside the root is recorded whole.
        return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
    }

    std::string root; // paths are recorded relative to it
    bool admin = true;
    bool passwordAccepted = true;
    std::string language = "English (United States)";
    std::set<std::string> windows;
    std::function<void()> onStartAndWait;
    std::vector<Launch> starts;
    std::vector<std::string> kills;
    // Dialogs, windows, the hotkey and messages share one list, so a test can check their order
    // against each other.
    std::vector<std::string> events;
    std::vector<DWORD> waits;
};

// Gives the pass and the fake host the same folder tree under m_dir. A test sets registry values
// and places stubs, runs a CStartupPass, and then reads what the host recorded and what the
// registry holds.
class StartupPassTest : public StubFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the paths below are built from its m_dir.
        StubFixture::SetUp();
        m_paths.app = m_dir + "/app";
        m_paths.programFiles = m_dir + "/pf";
        m_paths.system = m_dir + "/sys";
        m_paths.regAsm = m_dir + "/win/RegAsm";
        // Only the launcher's own folder is made here. The other folders stay absent until a test
        // fills them, so by default the pass finds no tools there.
        std::filesystem::create_directories(m_paths.app);
        m_host.root = m_dir;
        // Started stubs inherit this and end at once, so a launch that waits does not hang. Tests
        // that need a program to stay up start it themselves with "wait".
        setenv("ZEM_STUB_MODE", "exit", 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole test process, so the setting is removed before it
        // can reach the next test.
        unsetenv("ZEM_STUB_MODE");
        StubFixture::TearDown();
    }
    void Set(DWORD root, const std::u16string& key, const std::u16string& name, const Variant& v, LONG type)
    {
        SetRegValue(root, key, name, v, type);
    }
    void Opt(const std::u16string& name, const char16_t* value)
    {
        Set(kHKeyCurrentUser, kOptionsKey, name, std::u16string(value), REG_SZ);
    }
    // A user the launcher has seen before: a language is set.
    void KnownUser() { Set(kHKeyCurrentUser, kCommonKey, u"language", LONG{0}, REG_DWORD); }
    // A value that does not exist reads as VbEmpty, which is how the tests show that something was
    // not written or was removed.
    Variant Get(DWORD root, const std::u16string& key, const std::u16string& name)
    {
        return GetRegValue(root, key, name, 0);
    }
    std::string Stub(const std::string& relative, int version = 3) { return PlaceStub(m_dir + "/" + relative, version); }

    LauncherPaths m_paths;
    TestHost m_host;
};

using Starts = std::vector<TestHost::Launch>;

// The stored type and bytes of a value.
std::vector<BYTE> Stored(HKEY root, const char16_t* path, const char16_t* name, DWORD* type)
{
    // Reads through the registry functions directly, since a Variant would not show the stored
    // type. The first query passes no buffer and gets the size, the second gets the bytes. A
    // missing key or value gives an empty result and may leave type as it was, so check the bytes
    // before trusting the type.
    HKEY h = nullptr;
    std::vector<BYTE> data;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return data;
    DWORD size = 0;
    if (RegQueryValueExW(h, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExW(h, name, nullptr, type, data.data(), &size);
    }
    RegCloseKey(h);
    return data;
}

// No stub is placed, so there is no client to find. That is not an error for the pass: it ends as
// Finished without a message.
TEST_F(StartupPassTest, NothingToStartEndsSilently)
{
    KnownUser();
    CStartupPass pass(m_host, m_paths);
    EXPECT_EQ(pass.Run(), LauncherExit::Finished);
    EXPECT_TRUE(m_host.starts.empty());
    EXPECT_TRUE(m_host.events.empty());
}

// The client in the older layout's folder decides the exit. The runtime beside it must run once,
// and waited for, before that client is started.
TEST_F(StartupPassTest, OlderLayoutRunsTheNewRuntimeOnceAndStartsItsClient)
{
    Stub("app/Tixo2°/ZEM-C");
    Stub("app/Tixo2°/vcredist_x86");
    CStartupPass first(m_host, m_paths);
    EXPECT_EQ(first.Run(), LauncherExit::OlderLayout);
    EXPECT_EQ(m_host.starts, (Starts{{"/app/Tixo2°/vcredist_x86", {"/q"}, true}, {"/app/Tixo2°/ZEM-C", {}, false}}));
    EXPECT_EQ(m_host.waits, std::vector<DWORD>{100});
    // The version of the runtime that ran is stored for the user, and this mark is what makes the
    // second pass skip it.
    EXPECT_EQ(Get(kHKeyCurrentUser, kOptionsKey, u"vcredist_x86"), Variant(std::u16string(u"3.0.1.0")));
    m_host.starts.clear();
    // A new pass object starts with fresh members, so what the second run knows of the first comes
    // from the registry and the disk.
    CStartupPass second(m_host, m_paths);
    EXPECT_EQ(second.Run(), LauncherExit::OlderLayout);
    EXPECT_EQ(m_host.starts, (Starts{{"/app/Tixo2°/ZEM-C", {}, false}}));
}

TEST_F(StartupPassTest, FirstRunImportsTheSettingsOnceAndKeepsAFileThatFailed)
{
    // A settings file made from a saved key.
    Set(kHKeyCurrentUser, u"Software\\Prepared", u"seeded", LONG{7}, REG_DWORD);
    // The hive is saved from Software\Prepared but restored into SOFTWARE\KESTRO. Finding the
    // seeded 7 there later proves that it came through the file.
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Prepared", 0, KEY_READ, &h), ERROR_SUCCESS);
    const std::string folder = m_paths.app + "/Nuvrel_Client_Settings_1_Time";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/DizaviRudadiVudizuzOdov.vbuc";
    ASSERT_EQ(RegSaveKeyA(h, file.c_str(), nullptr), ERROR_SUCCESS);
    RegCloseKey(h);
    // A client is running when the import begins, and the pass has to end it first. "wait"
    // overrides the fixture's "exit" mode, so the stub stays up until it is killed.
    HANDLE running = StartStub(Stub("app/ZEM-C2"), "wait");

    CStartupPass pass(m_host, m_paths);
    pass.Run();
    // The handle is signalled only when the process has really ended, so this checks the kill
    // itself and not just the request recorded below.
    EXPECT_EQ(WaitForSingleObject(running, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(m_host.kills, std::vector<std::string>{"ZEM-C2"});
    EXPECT_EQ(m_host.waits, (std::vector<DWORD>{200, 100}));
    EXPECT_EQ(Get(kHKeyCurrentUser, u"SOFTWARE\\KESTRO", u"seeded"), Variant(LONG{7}));
    // After a successful import the file takes its Done name, so the next start finds nothing to
    // import.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(folder + "/DizaviRudadiVudizuzOdovDone.vbuc"));

    // A file that cannot be restored stays for the next start.
    std::filesystem::remove_all(m_dir + "/registry");
    // Emptying the folder is not enough, because open hives would keep the old values. Closing
    // them makes the next access read the new, empty folder.
    std::filesystem::create_directories(m_dir + "/registry");
    RegCloseAllHives();
    // The old name exists again, now with content that is no hive. The restore fails, and the file
    // must keep its name so that a later start can try again.
    std::ofstream(file) << "not a hive";
    CStartupPass again(m_host, m_paths);
    again.Run();
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(StartupPassTest, OptionsAndTheirEmptyMeanings)
{
    KnownUser();
    // For terminate and clear an empty text counts as on, while a text other than vbChecked counts
    // as off: in the last row both "vbUnchecked" and "no" give false. The allow column varies
    // without changing the exit, since no client runs here.
    const struct {
        const char16_t* terminate;
        const char16_t* clear;
        const char16_t* allow;
        bool terminateOn, clearOn;
    } cases[] = {
        {u"", u"", u"", true, true},
        {u"vbChecked", u"vbChecked", u"vbUnchecked", true, true},
        {u"vbUnchecked", u"no", u"vbChecked", false, false},
    };
    // Each round writes all three options, so nothing carries over from the round before. The
    // automatic start is not set in any round and stays false.
    for (const auto& c : cases) {
        Opt(u"chkTerminateNetMeterWhenExitClient", c.terminate);
        Opt(u"chkNetmeterClearHistoryOnStart", c.clear);
        Opt(u"chkAllowMoreThanOneInstanceOfProgram", c.allow);
        CStartupPass pass(m_host, m_paths);
        EXPECT_EQ(pass.Run(), LauncherExit::Finished);
        EXPECT_EQ(pass.TerminateNetMeterOnExit(), c.terminateOn);
        EXPECT_EQ(pass.ClearNetMeterHistory(), c.clearOn);
        EXPECT_FALSE(pass.NetMeterAutoStart());
    }
}

TEST_F(StartupPassTest, DirectXNoticeOnlyForItalianInstallations)
{
    KnownUser();
    // Version 2 matters: a version 3 client under this name would be renamed to ZEM-C2, as
    // ClientStartBranches shows, and the expected start would differ.
    Stub("app/ZEM-C1", 2);
    CStartupPass english(m_host, m_paths);
    english.Run();
    EXPECT_FALSE(english.ShowDirectXNotice());
    EXPECT_EQ(Get(kHKeyCurrentUser, kOptionsKey, u"chkDontShowMessageAgain"), Variant(std::u16string(u"vbChecked")));
    EXPECT_TRUE(m_host.events.empty());
    EXPECT_EQ(m_host.starts, (Starts{{"/app/ZEM-C1", {}, false}}));

    // The English run has just ticked this option by itself. Without clearing it the notice would
    // stay suppressed in the Italian run.
    Opt(u"chkDontShowMessageAgain", u"");
    // 11 is the number that the first language set-up stores for Italian. Here it is read from the
    // machine's regional key.
    Set(kHKeyLocalMachine, kRegionalKey, u"Language", LONG{11}, REG_DWORD);
    CStartupPass italian(m_host, m_paths);
    italian.Run();
    EXPECT_TRUE(italian.ShowDirectXNotice());
    EXPECT_EQ(m_host.events, std::vector<std::string>{"directx"});
}

TEST_F(StartupPassTest, FirstLanguageSetUpWritesTheMachineOnlyForAnAdministrator)
{
    // The system's language name is turned into a number: "Italian(Swiss)" gives 11 and "Czech"
    // gives 13. The admin column decides whether the machine hive gets that number too; the user's
    // hive gets it in each case.
    const struct {
        const char* name;
        bool admin;
        LONG number;
    } cases[] = {{"Italian(Swiss)", true, 11}, {"Czech", false, 13}, {"", true, 0}};
    for (const auto& c : cases) {
        // The set-up runs only for a user without a language, so each round needs an empty
        // registry. The hives are closed so that the last round's values are not kept in memory.
        std::filesystem::remove_all(m_dir + "/registry");
        std::filesystem::create_directories(m_dir + "/registry");
        RegCloseAllHives();
        m_host.language = c.name;
        m_host.admin = c.admin;
        CStartupPass pass(m_host, m_paths);
        pass.Run();
        EXPECT_EQ(Get(kHKeyCurrentUser, kCommonKey, u"language"), Variant(c.number)) << c.name;
        EXPECT_EQ(Get(kHKeyLocalMachine, kCommonKey, u"language"), c.admin ? Variant(c.number) : Variant(VbEmpty{}));
        EXPECT_EQ(Get(kHKeyLocalMachine, kRegionalKey, u"Language"), c.admin ? Variant(c.number) : Variant(VbEmpty{}));
        EXPECT_EQ(Get(kHKeyCurrentUser, kClientKey, u"settings_key"), Variant(LONG{1}));
    }
}

TEST_F(StartupPassTest, PasswordIsAskedWhenTheMachineSaysSo)
{
    KnownUser();
    Stub("app/ZEM-C2");
    Opt(u"chkAllowMoreThanOneInstanceOfProgram", u"vbChecked"); // the clients of earlier rounds may still run
    Set(kHKeyLocalMachine, kPasswordKey, u"c", std::u16string(u"78"), REG_SZ);
    // Either side can turn the question on, and an empty text leaves the decision to the other
    // side. The machine's vbUnchecked overrules the user's tick. The last two rows would refuse
    // the password if asked, so their Finished exit also proves that the dialog did not open.
    const struct {
        const char16_t* user;
        const char16_t* machine;
        bool accepted;
        bool asked;
        LauncherExit exit;
    } cases[] = {
        {u"vbChecked", u"", true, true, LauncherExit::Finished},
        {u"vbChecked", u"", false, true, LauncherExit::PasswordRefused},
        {u"", u"vbChecked", false, true, LauncherExit::PasswordRefused}, // the user cannot clear it
        {u"vbChecked", u"vbUnchecked", false, false, LauncherExit::Finished},
        {u"", u"", false, false, LauncherExit::Finished},
    };
    for (const auto& c : cases) {
        Opt(u"chkNuvrelClientPassword", c.user);
        Set(kHKeyLocalMachine, kOptionsKey, u"chkNuvrelClientPassword", std::u16string(c.machine), REG_SZ);
        m_host.passwordAccepted = c.accepted;
        // The host is shared by all rounds, so its records are emptied before each pass.
        m_host.events.clear();
        m_host.starts.clear();
        CStartupPass pass(m_host, m_paths);
        EXPECT_EQ(pass.Run(), c.exit);
        // The question must be the first event, ahead of any other window. The next check adds
        // that a refusal leaves nothing started.
        EXPECT_EQ(!m_host.events.empty() && m_host.events[0] == "password", c.asked);
        EXPECT_EQ(m_host.starts.empty(), c.exit == LauncherExit::PasswordRefused);
    }
}

// A user hive that cannot be read is kept aside by the registry: the user is
// told once where, and the pass goes on with fresh settings and starts the
// client.
TEST_F(StartupPassTest, DamagedUserSettingsAreKeptAsideReportedOnceAndTheClientStarts)
{
    Stub("app/ZEM-C2");
    // The hives are closed before the file is overwritten, so the pass opens the damaged bytes
    // instead of using a hive already in memory.
    RegCloseAllHives();
    const std::string db = m_dir + "/registry/current_user.db";
    std::ofstream(db, std::ios::binary) << std::string(3000, '\x5A');
    CStartupPass pass(m_host, m_paths);
    EXPECT_EQ(pass.Run(), LauncherExit::Finished);
    ASSERT_EQ(m_host.starts, (Starts{{"/app/ZEM-C2", {}, false}}));
    ASSERT_FALSE(m_host.events.empty());
    // A search with rfind at position 0 tests for a prefix. The end of the kept file's name is not
    // known beforehand, so below only the part up to ".damaged-" is looked for.
    EXPECT_EQ(m_host.events[0].rfind("message ORBIQ_Client_Start: The settings in " + db + " could not be read", 0), 0u)
        << m_host.events[0];
    EXPECT_NE(m_host.events[0].find(db + ".damaged-"), std::string::npos) << m_host.events[0];
    // KnownUser is not called, so the 0 was written by the pass: it is the first language set-up
    // for the host's default English name.
    EXPECT_EQ(Get(kHKeyCurrentUser, kCommonKey, u"language"), Variant(LONG{0})) << "fresh settings were written";
    m_host.events.clear();
    Opt(u"chkAllowMoreThanOneInstanceOfProgram", u"vbChecked"); // the first client may still run
    CStartupPass again(m_host, m_paths);
    EXPECT_EQ(again.Run(), LauncherExit::Finished);
    EXPECT_TRUE(m_host.events.empty()) << "told once";
}

// Settings that cannot be written at all (a folder that cannot be made) end
// the pass with a message; nothing is started and nothing is thrown.
TEST_F(StartupPassTest, SettingsThatCannotBeWrittenEndThePassWithAMessage)
{
    Stub("app/ZEM-C2");
    // /dev/null is not a folder, so nothing can be created below it, not even by root. That makes
    // the write fail whatever rights the test runs with.
    setenv("ZEM_REGISTRY_DIR", "/dev/null/registry", 1);
    RegCloseAllHives();
    CStartupPass pass(m_host, m_paths);
    EXPECT_EQ(pass.Run(), LauncherExit::RegistryError);
    EXPECT_TRUE(m_host.starts.empty());
    ASSERT_EQ(m_host.events.size(), 1u);
    EXPECT_EQ(m_host.events[0].rfind("message ORBIQ_Client_Start: Your settings could not be written", 0), 0u)
        << m_host.events[0];
}

TEST_F(StartupPassTest, SecondInstanceBringsTheClientToTheFront)
{
    KnownUser();
    Stub("app/ZEM-C2");
    // The running client comes from another folder than the one the pass would start. It still
    // counts as a second instance, because programs are matched by base name.
    StartStub(Stub("other/ZEM-C2"), "wait");
    m_host.windows.insert(kClientWindowTitle);
    CStartupPass pass(m_host, m_paths);
    EXPECT_EQ(pass.Run(), LauncherExit::SecondInstance);
    EXPECT_EQ(m_host.events, std::vector<std::string>{"show ZUVIZ-IRUDUD-A"});
    EXPECT_TRUE(m_host.starts.empty());
    // The first client is still running. With this option the pass no longer looks for it and
    // starts another.
    Opt(u"chkAllowMoreThanOneInstanceOfProgram", u"vbChecked");
    CStartupPass allowed(m_host, m_paths);
    EXPECT_EQ(allowed.Run(), LauncherExit::Finished);
    EXPECT_EQ(m_host.starts, (Starts{{"/app/ZEM-C2", {}, false}}));
}

TEST_F(StartupPassTest, HotkeyAndNetMeterMakeTheLauncherWaitForTheClient)
{
    KnownUser();
    Stub("app/ZEM-C2");
    Stub("pf/Nuvrel CLIENT NetMeter/NetMeter");
    std::ofstream(m_dir + "/pf/Nuvrel CLIENT NetMeter/NetMeter.tlg") << "history";
    // The terminate and clear options are left unset, which counts as on. So the history file is
    // deleted, and the meter must be closed after the client has ended.
    Opt(u"chkNetMeterAutomaticStart", u"vbChecked");
    Opt(u"chkDisableCtrlS", u"vbChecked");
    CStartupPass pass(m_host, m_paths);
    EXPECT_EQ(pass.Run(), LauncherExit::Finished);
    // The client is the start that is waited for, since closing the meter and giving back the
    // hotkey have to come after it.
    EXPECT_EQ(m_host.starts,
              (Starts{{"/pf/Nuvrel CLIENT NetMeter/NetMeter", {}, false}, {"/app/ZEM-C2", {}, true}}));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/pf/Nuvrel CLIENT NetMeter/NetMeter.tlg"));
    // The hotkey is taken before the client starts, the meter is closed once it has ended, and the
    // hotkey is given back last.
    EXPECT_EQ(m_host.events, (std::vector<std::string>{"hotkey on", "close NetMeter", "hotkey off"}));
}

TEST_F(StartupPassTest, AMeterAlreadyRunningIsLeftAlone)
{
    KnownUser();
    Stub("app/ZEM-C2");
    Stub("pf/NetMeter/NetMeter");
    // This meter was started by someone else, from another folder. Its name is enough for the pass
    // to start none of its own.
    StartStub(Stub("elsewhere/NetMeter"), "wait");
    Opt(u"chkNetMeterAutomaticStart", u"vbChecked");
    CStartupPass pass(m_host, m_paths);
    pass.Run();
    // The unset option would normally mean on. A meter that the pass did not start must survive,
    // so the flag goes off, and with nothing left to do afterwards the client is not waited for.
    EXPECT_FALSE(pass.TerminateNetMeterOnExit());
    EXPECT_EQ(m_host.starts, (Starts{{"/app/ZEM-C2", {}, false}}));
    EXPECT_TRUE(m_host.events.empty());
}

TEST_F(StartupPassTest, ScreenSaverToolIsRestartedHidden)
{
    KnownUser();
    const std::string tool = Stub("pf/Nuvrel CLIENT 2°/Nuvrel Client Manager/ORBIQ Disable Screen Saver");
    // An old copy from another folder is running. The pass must end it and start the one under the
    // program folder, so both the old process and the new start are checked.
    HANDLE old = StartStub(Stub("old/ORBIQ Disable Screen Saver"), "wait");
    Opt(u"chkDisableScreenSaverWhenSwClientStarts", u"vbChecked");
    CStartupPass pass(m_host, m_paths);
    pass.Run();
    EXPECT_EQ(WaitForSingleObject(old, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(m_host.kills, std::vector<std::string>{"ORBIQ Disable Screen Saver"});
    EXPECT_EQ(m_host.starts, (Starts{{"/pf/Nuvrel CLIENT 2°/Nuvrel Client Manager/ORBIQ Disable Screen Saver", {}, false}}));
}

TEST_F(StartupPassTest, ClientStartBranches)
{
    KnownUser();
    // Clients started by one pass may still be running during the next, and without this option
    // they would end it as a second instance.
    Opt(u"chkAllowMoreThanOneInstanceOfProgram", u"vbChecked");
    // A version-3 client under the old name takes the current name.
    Stub("app/ZEM-C1", 3);
    CStartupPass renamed(m_host, m_paths);
    renamed.Run();
    EXPECT_FALSE(std::filesystem::exists(m_paths.app + "/ZEM-C1"));
    EXPECT_TRUE(std::filesystem::exists(m_paths.app + "/ZEM-C2"));
    EXPECT_EQ(m_host.starts, (Starts{{"/app/ZEM-C2", {}, false}}));
    // The old name is killed before the rename, even though no such client runs here.
    EXPECT_EQ(m_host.kills, std::vector<std::string>{"ZEM-C1"});

    // ... and is deleted when the current name is taken.
    Stub("app/ZEM-C1", 3);
    m_host.starts.clear();
    CStartupPass deleted(m_host, m_paths);
    deleted.Run();
    EXPECT_FALSE(std::filesystem::exists(m_paths.app + "/ZEM-C1"));
    EXPECT_EQ(m_host.starts, (Starts{{"/app/ZEM-C2", {}, false}}));

    // Another special client starts nothing.
    std::filesystem::remove(m_paths.app + "/ZEM-C2");
    // "QZV" selects the directory-service client in the next test, while "XYZ" selects none. The
    // pass starts nothing and still ends as Finished.
    Set(kHKeyLocalMachine, kOptionsKey, u"strSpecialClient", std::u16string(u"XYZ"), REG_SZ);
    m_host.starts.clear();
    CStartupPass other(m_host, m_paths);
    EXPECT_EQ(other.Run(), LauncherExit::Finished);
    EXPECT_TRUE(m_host.starts.empty());
}

TEST_F(StartupPassTest, DirectoryServiceClientBranches)
{
    KnownUser();
    Set(kHKeyLocalMachine, kOptionsKey, u"strSpecialClient", std::u16string(u"QZV"), REG_SZ);
    // The registration tool is missing, so the pass starts the .NET set-up and leaves the client
    // for a later run.
    Stub("app/dotNetFx35setup");
    CStartupPass setup(m_host, m_paths);
    EXPECT_EQ(setup.Run(), LauncherExit::SetupStarted);
    EXPECT_EQ(m_host.starts, (Starts{{"/app/dotNetFx35setup", {}, false}}));

    // With the registration tool: it registers the component (a stub that
    // leaves no type library here, so registration fails).
    Stub("win/RegAsm");
    // The set-up program is still in place but is no longer started now that the tool exists. The
    // registration is waited for, because its result is judged afterwards by the type library.
    m_host.starts.clear();
    CStartupPass failing(m_host, m_paths);
    EXPECT_EQ(failing.Run(), LauncherExit::RegistrationError);
    EXPECT_EQ(m_host.starts,
              (Starts{{"/win/RegAsm", {m_paths.system + "/ORBIQ_LDAP.dll", "/codebase", "/tlb:ORBIQ_LDAP.tlb"}, true}}));
    EXPECT_EQ(m_host.events.back(), "message Error register ORBIQ_LDAP.dll !!!: Error register ORBIQ_LDAP.dll !!!");

    // Not an administrator: the .NET message in the user's language.
    m_host.admin = false;
    // The message follows the language text in the user's options. Only the start of the event,
    // which is the message's title, is compared.
    Opt(u"Language", u"Italiano");
    CStartupPass user(m_host, m_paths);
    EXPECT_EQ(user.Run(), LauncherExit::DotNetError);
    EXPECT_EQ(m_host.events.back().rfind("message Errore inizializzazione .Net !!!", 0), 0u);

    // Registered: the directory-service client starts, and its watchdog.
    std::filesystem::create_directories(m_paths.system);
    // An empty file will do, because the pass looks only for its existence. It also lets a user
    // without administrator rights through: admin is still false here.
    std::ofstream(m_paths.system + "/ORBIQ_LDAP.tlb") << "";
    Stub("app/ORBIQ LDAP");
    Stub("pf/Nuvrel CLIENT 2°/ORBIQ_LDAP_Watchdog");
    m_host.starts.clear();
    CStartupPass ldap(m_host, m_paths);
    EXPECT_EQ(ldap.Run(), LauncherExit::Finished);
    // The watchdog is started before the client it belongs to.
    EXPECT_EQ(m_host.starts, (Starts{{"/pf/Nuvrel CLIENT 2°/ORBIQ_LDAP_Watchdog", {}, false}, {"/app/ORBIQ LDAP", {}, false}}));
    // A watchdog whose window is up is left running.
    m_host.windows.insert("ORBIQ Monitor Watchdog - " + m_dir + "/pf/Nuvrel CLIENT 2°/ORBIQ_LDAP_Watchdog");
    // The window title holds the watchdog's full path and the fake host compares titles exactly,
    // so a different path would not count as already running.
    m_host.starts.clear();
    CStartupPass watched(m_host, m_paths);
    watched.Run();
    EXPECT_EQ(m_host.starts, (Starts{{"/app/ORBIQ LDAP", {}, false}}));
}

// Prepares a machine address book and runs the copy into the user's hive in both of its stages,
// the pass and then the timer's tick.
class AddressBookTest : public StartupPassTest {
protected:
    void Binary(const std::u16string& key, const std::u16string& name, std::vector<BYTE> bytes)
    {
        Set(kHKeyLocalMachine, key, name, VbArray<BYTE>(std::move(bytes)), REG_BINARY);
    }
    // Runs the pass as a non-administrator whose book is to be copied.
    void RunCopy()
    {
        // The copy needs both conditions set here: a user who is not an administrator, and the
        // option ticked in the machine's hive.
        KnownUser();
        m_host.admin = false;
        Set(kHKeyLocalMachine, kOptionsKey, u"chkStartAutomaticallySyncronizeAddressbookWithAdmin",
            std::u16string(u"vbChecked"), REG_SZ);
        CStartupPass pass(m_host, m_paths);
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
        // checks still run.
        ASSERT_EQ(pass.Run(), LauncherExit::AddressBookTimer);
        EXPECT_EQ(Get(kHKeyCurrentUser, kClientKey, u"settings_key"), Variant(LONG{1}));
        // The tick is called directly, so the 1500 ms delay is not waited for. The second tick
        // must do nothing: the client appears only once in the recorded starts.
        EXPECT_EQ(pass.OnTimer(), LauncherExit::Finished);
        EXPECT_EQ(pass.OnTimer(), LauncherExit::Finished); // one tick only
    }
    // Both hives use the same paths for the two books, so the root alone tells the machine's book
    // from the user's.
    const std::u16string m_book = std::u16string(kClientKey) + u"\\AddressBook";
    const std::u16string m_book2 = std::u16string(kClientKey) + u"\\addressbook2";
};

TEST_F(AddressBookTest, CopiesUpToTheFirstGapAndKeepsTypesAndBytes)
{
    Stub("app/ZEM-C2");
    // The copy counts up from Address0 and stops at the first missing number. Here 0 and 1 are
    // copied, 2 is missing, and 3 is not reached.
    Binary(m_book, u"Address0", {1, 2, 3});
    Binary(m_book, u"Address1", std::vector<BYTE>(300, 7));
    Binary(m_book, u"Address3", {9}); // after a gap: not copied
    Set(kHKeyCurrentUser, m_book, u"Address5", VbArray<BYTE>({5}), REG_BINARY); // the user's old entry goes
    // Numbers are padded to two digits, so 5 becomes item05 while 100 becomes item100. The loop
    // fills 0 to 100 inclusive, and item99 and item100 are checked below because the width changes
    // between them.
    for (int n = 0; n <= 100; ++n) {
        const std::string digits = n < 10 ? "0" + std::to_string(n) : std::to_string(n);
        Set(kHKeyLocalMachine, m_book2, u"item" + Utf8ToWide(digits), std::u16string(u"server ") + Utf8ToWide(digits),
            REG_SZ);
    }
    // A group whose text looks like an environment reference keeps its type.
    Set(kHKeyLocalMachine, m_book2, u"item05", std::u16string(u"%group% a%b%"), REG_SZ);
    RunCopy();
    DWORD type = 0;
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, m_book.c_str(), u"Address0", &type), (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, m_book.c_str(), u"Address1", &type).size(), 300u);
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book, u"Address3"), Variant(VbEmpty{}));
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book, u"Address5"), Variant(VbEmpty{}));
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book2, u"item99"), Variant(std::u16string(u"server 99")));
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book2, u"item100"), Variant(std::u16string(u"server 100")));
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_book2.c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
    DWORD machineType = 0;
    RegQueryValueExW(h, u"item05", nullptr, &machineType, nullptr, nullptr);
    RegCloseKey(h);
    // The expected type is read from the machine's hive instead of being taken as REG_SZ. The copy
    // has to match whatever was stored there, byte for byte.
    std::vector<BYTE> machine = Stored(HKEY_LOCAL_MACHINE, m_book2.c_str(), u"item05", &machineType);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, m_book2.c_str(), u"item05", &type), machine);
    EXPECT_EQ(type, machineType);
    EXPECT_EQ(m_host.starts, (Starts{{"/app/ZEM-C2", {}, false}}));
}

TEST_F(AddressBookTest, StopsAtATextValueAndKeepsTheUsersBookWithoutAMachineBook)
{
    // A value that is not binary ends the copy just as a gap does, so the valid Address1 after it
    // is not copied either.
    Set(kHKeyLocalMachine, m_book, u"Address0", std::u16string(u"text"), REG_SZ);
    Binary(m_book, u"Address1", {1});
    Set(kHKeyCurrentUser, m_book2, u"item00", std::u16string(u"mine"), REG_SZ);
    RunCopy();
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book, u"Address0"), Variant(VbEmpty{}));
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book, u"Address1"), Variant(VbEmpty{}));
    // The machine has no second book: the user's stays.
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book2, u"item00"), Variant(std::u16string(u"mine")));
}

TEST_F(AddressBookTest, AnAdministratorNeverGetsTheCopy)
{
    // The host's admin flag keeps its default of true. With the same option ticked the pass goes
    // straight on to the client and does not stop for the timer.
    KnownUser();
    Stub("app/ZEM-C2");
    Binary(m_book, u"Address0", {1});
    Set(kHKeyLocalMachine, kOptionsKey, u"chkStartAutomaticallySyncronizeAddressbookWithAdmin",
        std::u16string(u"vbChecked"), REG_SZ);
    CStartupPass pass(m_host, m_paths);
    EXPECT_EQ(pass.Run(), LauncherExit::Finished);
    EXPECT_EQ(Get(kHKeyCurrentUser, m_book, u"Address0"), Variant(VbEmpty{}));
}

} // namespace
