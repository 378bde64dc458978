// The launcher's process, window, file and wait services against stub
// programs.
#include "StubFixture.h"

#include "launcher/system/Utilities.h"

#include "platform/sys/FileVersion.h"
#include "platform/sys/SpecialFolder.h"
#include "platform/sys/WindowBus.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace zem::launcher;

namespace {

// Each test starts with an empty log and a folder of its own. Stubs started through StartStub get
// their mode in their own environment and are ended by the teardown; programs started by
// ShellAndWait are given no environment there, so those tests set ZEM_STUB_MODE in this process
// instead.
class UtilitiesTest : public StubFixture {};

TEST_F(UtilitiesTest, ProgramsAreFoundAndEndedByTheirWholeName)
{
    // Names no other program of the suite has: the tests beside this one
    // start the real client.
    HANDLE client = StartStub(PlaceStub(m_dir + "/QZT-C2"), "wait");
    // Ends in the same letters as the first program, so a match on part of the name would find
    // both.
    HANDLE lookalike = StartStub(PlaceStub(m_dir + "/my-qzt-c2"), "wait");
    const struct {
        const char* name;
        bool running;
    } cases[] = {{"QZT-C2", true}, {"qzt-c2", true}, {"my-qzt-c2", true}, {"C2", false}, {"QZT-C2.exe", false},
                 {"QZT-C", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsProcessRunning(c.name), c.running) << c.name;

    EXPECT_TRUE(KillApplication("qzt-c2"));
    // KillApplication reports only that a process matched, so the end itself is confirmed on the
    // handle.
    EXPECT_EQ(WaitForSingleObject(client, 10000), WAIT_OBJECT_0);
    // A timeout of 0 asks for the state without waiting; WAIT_TIMEOUT means the process still
    // runs.
    EXPECT_EQ(WaitForSingleObject(lookalike, 0), static_cast<DWORD>(WAIT_TIMEOUT)); // spared
    EXPECT_FALSE(IsProcessRunning("QZT-C2"));
    EXPECT_FALSE(KillApplication("QZT-C2"));
    EXPECT_TRUE(IsProcessRunning("my-qzt-c2"));
}

TEST_F(UtilitiesTest, OtherUsersProgramsAreLeftAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start a program as another user";
    const std::string path = PlaceStub(m_dir + "/NetMeter");
    // mkdtemp makes the folder accessible to its owner only, so the other user could not reach the
    // program without this.
    std::filesystem::permissions(m_dir, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        setenv("ZEM_STUB_MODE", "wait", 1);
        unsetenv("ZEM_STUB_LOG");
        execl(path.c_str(), path.c_str(), nullptr);
        // Reached only when execl fails. _exit leaves the forked copy without running the test
        // program's exit handlers.
        _exit(101);
    }
    ASSERT_GT(pid, 0);
    // The other user's program is there ...
    bool seen = false;
    // Up to 500 rounds of 10 ms, about 5 s. EnumerateProcesses lists the process whoever owns it;
    // the owner is checked later, in the launcher's own matching.
    for (int i = 0; i < 500 && !seen; ++i) {
        for (const auto& p : EnumerateProcesses())
            seen = seen || p.processId == static_cast<DWORD>(pid);
        if (!seen)
            WaitForSingleObject(m_pause, 10);
    }
    EXPECT_TRUE(seen);
    // ... but not the user's own.
    EXPECT_FALSE(IsProcessRunning("NetMeter"));
    EXPECT_FALSE(KillApplication("NetMeter"));
    EXPECT_EQ(kill(pid, 0), 0);
    // This child is not among the handles the teardown ends, so it is killed and reaped here.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST_F(UtilitiesTest, ShellAndWaitPassesTheArgumentsAsTheyAreAndWaits)
{
    const std::string program = PlaceStub(m_dir + "/Tixo2°/vcredist_x86");
    setenv("ZEM_STUB_MODE", "exit", 1);
    ShellAndWait(program, {"/q", "two words", "\"quoted\"", ""}, kWindowNormal);
    // The stub joins its base name and arguments with "|", so the closing "|" is the empty last
    // argument. The log can be read without polling because the program has already ended.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"vcredist_x86|/q|two words|\"quoted\"|"});
    ShellAndWait(m_dir + "/missing", {}, kWindowNormal); // returns at once
    // Still the one line from the first start: the missing program added none.
    EXPECT_EQ(LogLines().size(), 1u);
    unsetenv("ZEM_STUB_MODE");
}

TEST_F(UtilitiesTest, WaitsKeepTheEventLoopRunning)
{
    bool timerRan = false;
    // Due well inside the 100 ms wait, and it can fire only if that wait runs the event loop.
    QTimer::singleShot(10, [&] { timerRan = true; });
    QElapsedTimer clock;
    clock.start();
    WaitMilliseconds(100);
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_TRUE(timerRan);

    // A program that ends only when told to: the event loop tells it, from
    // inside the wait.
    const std::string program = PlaceStub(m_dir + "/ORBIQ LDAP");
    const std::string release = m_dir + "/release";
    setenv("ZEM_STUB_MODE", "file", 1);
    setenv("ZEM_STUB_RELEASE", release.c_str(), 1);
    // The stub waits for this file, and the timer that writes it needs the event loop. If
    // ShellAndWait blocked the thread instead, neither side would ever finish.
    QTimer::singleShot(50, [&] { std::ofstream(release) << "go"; });
    ShellAndWait(program, {}, kWindowNormal);
    EXPECT_TRUE(std::filesystem::exists(release));
    unsetenv("ZEM_STUB_MODE");
}

TEST_F(UtilitiesTest, WindowsAreFoundShownAndClosedByTitle)
{
    HANDLE meter = StartStub(PlaceStub(m_dir + "/NetMeter"), "window", "NetMeter");
    bool published = false;
    // The window appears some time after the process starts, so it is polled for up to 1000 rounds
    // of 10 ms, about 10 s.
    for (int i = 0; i < 1000 && !published; ++i) {
        published = FindWindowByTitleAnywhere("NetMeter");
        if (!published)
            WaitForSingleObject(m_pause, 10);
    }
    ASSERT_TRUE(published);
    EXPECT_FALSE(FindWindowByTitleAnywhere("NetMeter 2"));
    EXPECT_TRUE(ShowWindowByTitle("NetMeter"));
    // Qualified because the window bus declares a global function of the same name, which the
    // using directive would make ambiguous. The request is only posted, hence the wait on the
    // process afterwards.
    zem::launcher::CloseWindowByTitle("NetMeter");
    EXPECT_EQ(WaitForSingleObject(meter, 10000), WAIT_OBJECT_0);
    zem::launcher::CloseWindowByTitle("NetMeter"); // gone: nothing happens
}

TEST_F(UtilitiesTest, FilesFoldersAndSpecialFolders)
{
    const std::string file = PlaceStub(m_dir + "/Tixo2°/ZEM-C");
    EXPECT_TRUE(FileExists(file));
    // A path that exists but is of the other kind counts as absent, in both directions.
    EXPECT_FALSE(FileExists(m_dir + "/Tixo2°"));
    EXPECT_TRUE(FolderExists(m_dir + "/Tixo2°"));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FileExists(m_dir + "/none"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_PROGRAM_FILES), "/opt");
    EXPECT_EQ(GetSpecialFolder(CSIDL_SYSTEM), "/usr/bin");
    EXPECT_EQ(GetSpecialFolder(12345), "");
    EXPECT_EQ(GetFileVersionText(file), "3.0.1.0");
    EXPECT_EQ(GetFileVersionText(PlaceStub(m_dir + "/ZEM-C1", 2)), "2.5.0.0");
}

TEST_F(UtilitiesTest, AdministratorTestsFollowTheMachineHive)
{
    // The positive answers are expected only for root; for another user the outcome is left
    // unchecked.
    if (geteuid() == 0) {
        EXPECT_TRUE(HasAdminRights());
        EXPECT_TRUE(IsUserAdmin());
    }
    setenv("ZEM_ORDINARY_USER", "1", 1);
    // Hives opened by the checks above are closed, so the next calls open them under the new
    // setting. The teardown removes the variable again.
    RegCloseAllHives();
    EXPECT_FALSE(HasAdminRights());
    EXPECT_FALSE(IsUserAdmin());
}

} // namespace
