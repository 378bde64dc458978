// Child programs: the options each start passes, the archive tool's
// password through the pipe, starting, watching and ending a real child.
#include "ChildProgramFixture.h"

#include "framework/IpcProcess.h"
#include "platform/base/Errors.h"
#include "platform/sync/Wait.h"
#include "platform/sys/WindowBus.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using Options = std::vector<std::string>;

// A final line end does not add an empty last line, so a report can be compared with exactly the
// arguments the child received.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The kernel separates the arguments with zero bytes. Reading through iterators keeps them in the
// string, so a search covers the whole command line and not just the first argument. A process
// that has gone gives an empty string.
std::string CommandLineOf(DWORD pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(IpcProcessOptions, CommonOptionsInOrderOnlyWhenSet)
{
    CIpcProcessZema zema;
    EXPECT_EQ(zema.ClientOptions(), Options{"-client"});
    zema.SetLanguage("pl");
    zema.SetMonitor(2);
    // The order is fixed by ClientOptions and not by the setters: the language was set first, yet
    // -monitor comes before -lang.
    EXPECT_EQ(zema.ClientOptions(), (Options{"-client", "-monitor", "2", "-lang", "pl"}));

    // 0 is a real value for the position and for the time format, and both appear in the options
    // below; a position is left out only at -1.
    zema.SetPosition(0);
    zema.SetCamera(5);
    zema.SetDateFormat(1);
    zema.SetTimeFormat(0);
    zema.SetDisplayMode(3);
    zema.SetPlateFolder("/data/plates");
    zema.SetPlateDatabase("plates db");
    EXPECT_EQ(zema.ClientOptions(),
              (Options{"-client", "-monitor", "2", "-display", "3", "-lang", "pl", "-date", "1", "-time", "0",
                       "-camera", "5", "-position", "0", "-qnt_folder", "/data/plates", "-qnt_database",
                       "plates db"}));
    zema.SetPosition(-1);
    const Options unset = zema.ClientOptions();
    EXPECT_EQ(std::find(unset.begin(), unset.end(), "-position"), unset.end()) << "-1 in both halves is unset";
    // Needs more than 32 bits: 0x123456789 is 4886718345, while its lower half alone would be
    // 591751049.
    zema.SetPosition(0x123456789LL);
    const Options wide = zema.ClientOptions();
    EXPECT_NE(std::find(wide.begin(), wide.end(), "4886718345"), wide.end());
}

TEST(IpcProcessOptions, PathAndRemoteOptions)
{
    CIpcProcessZema zema;
    EXPECT_EQ(zema.PathOptions("/archive/cam 1\\"), (Options{"-path", "/archive/cam 1\\"}))
        << "a trailing backslash stays part of the one argument";
    // The password goes through the pipe, never among the options that
    // every local user can read.
    const Options remote = zema.RemoteOptions("op", "pw-secret", "10.0.0.1", 4000, true, 3, 7);
    EXPECT_EQ(remote, (Options{"-remote", "-address", "10.0.0.1", "-port", "4000", "-login", "op", "-fast", "yes",
                               "-s", "3", "-c", "7"}));
    // Searches inside each option, so the password would also be found as part of a longer
    // argument.
    for (const auto& option : remote)
        EXPECT_EQ(option.find("pw-secret"), std::string::npos) << option;
    // Index 8 is the value after -fast: -remote, -address, h, -port, 1, -login, op and -fast take
    // 0 to 7.
    EXPECT_EQ(zema.RemoteOptions("op", "pw", "h", 1, false, 0, 0)[8], "no");
}

TEST(IpcProcessOptions, ArchiveOptionsCarryNoPassword)
{
    EXPECT_EQ(CIpcProcessArchive::BuildOptions("de", false, false), (Options{"-client", "-lang", "de"}));
    EXPECT_EQ(CIpcProcessArchive::BuildOptions("de", true, true),
              (Options{"-client", "-lang", "de", "-wizardmode", "-mutex"}));
}

TEST(IpcProcessOptions, SettersKeepTheirLimits)
{
    CIpcProcessZema zema;
    // 63 characters are the most a language may have. The longer one is refused with FALSE and not
    // shortened.
    EXPECT_FALSE(zema.SetLanguage(std::string(64, 'x')));
    EXPECT_TRUE(zema.SetLanguage(std::string(63, 'x')));
    zema.SetPhotoFolder("/photos/");
    // The closing slash is dropped when the folder is set, so the getter does not return the text
    // exactly as given.
    EXPECT_EQ(zema.GetPhotoFolder(), "/photos");
    EXPECT_EQ(CIpcProcessZema(true).GetProgramFile(), "ZEM-A-QNT");
    EXPECT_EQ(CIpcProcessZema(false).GetMainWindowTitle(), "VIDEO-SERVER-A");
}

class IpcProcessTest : public ChildProgramTest {};

TEST_F(IpcProcessTest, ArchivePasswordTravelsThroughThePipeNotTheCommandLine)
{
    InstallChild("zemx_archive");
    CIpcProcessArchive archive;
    ASSERT_EQ(archive.Start("pa ss \"word\"", "de", false, false), 0u);
    const std::vector<std::string> report = Lines(ReadReport());
    EXPECT_EQ(report, (Options{"secret:pa ss \"word\"", "-client", "-lang", "de"}));
    // The child must still be alive here, as its entry under /proc is read next.
    ASSERT_TRUE(archive.IsRunning());
    const std::string cmdline = CommandLineOf(archive.GetProcessId());
    // An unreadable command line would be empty, and the search for the password would then find
    // nothing for the wrong reason.
    EXPECT_FALSE(cmdline.empty());
    EXPECT_EQ(cmdline.find("pa ss"), std::string::npos) << "the password is not in /proc/PID/cmdline";
    EXPECT_EQ(archive.Kill(), 0);
    EXPECT_FALSE(archive.IsRunning());
}

TEST_F(IpcProcessTest, ValuesWithBlanksAndQuotesStayOneArgument)
{
    InstallChild("ZEM-A");
    CIpcProcessZema zema;
    // The value looks like a second option. It must reach the child as one argument after -lang
    // and not switch on -remote.
    zema.SetLanguage("pl -remote");
    ASSERT_EQ(zema.StartPath("/video/a \"b\\"), 0u);
    // The first line of the report is the secret from the pipe; "none" shows that this program was
    // started without one.
    EXPECT_EQ(Lines(ReadReport()), (Options{"none", "-path", "/video/a \"b\\", "-lang", "pl -remote"}));
    zema.Kill();
}

TEST_F(IpcProcessTest, AnOverlongOptionIsRefusedAndNothingStarts)
{
    // The program file is put in place first, so that the error can come only from the overlong
    // option and not from a missing file.
    InstallChild("ZEM-A");
    CIpcProcessZema zema;
    zema.SetPlateFolder(std::string(800, 'f'));
    EXPECT_EQ(zema.StartClient(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(zema.IsRunning());
    InstallChild("zemx_archive");
    CIpcProcessArchive archive;
    // The length limit holds for the password too, although it travels through the pipe and not
    // among the options.
    EXPECT_EQ(archive.Start(std::string(400, 'p'), "en", false, false), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(archive.IsRunning());
}

TEST_F(IpcProcessTest, StartWhileRunningStartsNothingAndCloseWaitsForTheEnd)
{
    CIpcProcessZema zema;
    EXPECT_TRUE(zema.Close(0)) << "never started";
    EXPECT_EQ(zema.StartClient(), ERROR_FILE_NOT_FOUND) << "no program file yet";
    InstallChild("ZEM-A");
    ASSERT_EQ(zema.StartClient(), 0u);
    ReadReport();
    const DWORD pid = zema.GetProcessId();
    // Returns 0 as a fresh start does. That nothing new was started shows only in the unchanged
    // process id.
    EXPECT_EQ(zema.StartClient(), 0u);
    EXPECT_EQ(zema.GetProcessId(), pid) << "the running child is kept";
    EXPECT_FALSE(zema.FindMainWindow()) << "the test child publishes no window";
    // Close reports whether the child has ended. Running out of time gives false and leaves the
    // child running, so Kill is needed after it.
    EXPECT_FALSE(zema.Close(50)) << "a child that does not end within the timeout";
    zema.Kill();
    EXPECT_TRUE(zema.Close(0));
}

// The tool's single-instance record: the copy that takes the named mutex
// is the only one; a later copy finds it taken and brings the running
// copy's window to the front. The mutex is held by another thread here, as
// by another process (a mutex belongs to the thread that took it).
TEST(IpcProcessArchiveInstance, TheFirstCopyOwnsTheMutexAndALaterOneBringsItToTheFront)
{
    // The process id keeps the mutex and the window title apart from those of another test run on
    // the same machine.
    const std::string mutexName = "zem-ipc-archive-" + std::to_string(::getpid());
    const std::string title = "ARCHIVE ZM-S ipc " + std::to_string(::getpid());
    EXPECT_STREQ(CIpcProcessArchive::kMutexName, "KESTRO Zemora-S ARCHIVE ZM-S 1.0");
    EXPECT_EQ(CIpcProcessArchive().GetMainWindowTitle(), "ARCHIVE ZM-S");

    std::mutex lock;
    std::condition_variable changed;
    int stage = 0; // 1 first copy asked, 2 may end
    bool firstWasOnly = false;
    // The record lives in this thread until stage 2, so the mutex stays taken while the second
    // copy asks. The result is written before the lock is taken, which makes it visible to the
    // main thread once it sees stage 1.
    std::thread first([&] {
        CIpcProcessArchive record(mutexName, title);
        firstWasOnly = record.IsOnlyInstance();
        std::unique_lock guard(lock);
        stage = 1;
        changed.notify_all();
        changed.wait(guard, [&] { return stage == 2; });
    });
    {
        std::unique_lock guard(lock);
        // The condition is tested before waiting, so a notification sent before this point is not
        // missed.
        changed.wait(guard, [&] { return stage == 1; });
    }
    EXPECT_TRUE(firstWasOnly);

    {
        CIpcProcessArchive second(mutexName, title);
        EXPECT_FALSE(second.IsOnlyInstance());
        EXPECT_FALSE(second.BringRunningCopyToFront()) << "no window published yet";
        // (No ASSERT while the other thread waits: it must be let go below.)
        auto window = CWindowEndpoint::Publish(title);
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(second.BringRunningCopyToFront());
            // The request is delivered through the window's queue, so the test waits up to 10
            // seconds for it before Pump hands it to the callback.
            EXPECT_TRUE(window->WaitForRequest(10000));
            std::vector<WindowRequest::Kind> kinds;
            window->Pump([&](const WindowRequest& r) { kinds.push_back(r.kind); });
            EXPECT_EQ(kinds, (std::vector<WindowRequest::Kind>{WindowRequest::Kind::BringToFront}));
        }
    }
    {
        // Has to be reached whatever the checks above found, or the first thread would wait on and
        // join would never return.
        std::lock_guard guard(lock);
        stage = 2;
        changed.notify_all();
    }
    first.join();
    // The first copy ended without giving the mutex back: the next one owns it.
    CIpcProcessArchive third(mutexName, title);
    EXPECT_TRUE(third.IsOnlyInstance());
}

TEST(IpcProcessArchiveInstance, AMutexThatCannotBeMadeChecksNothing)
{
    CIpcProcessArchive broken("no/such/" + std::string(300, 'x'), "ARCHIVE ZM-S broken");
    EXPECT_EQ(broken.GetMutexHandle(), nullptr);
    // Without a mutex nobody can be asked, and the answer is then "only one": the failure lets the
    // program start instead of keeping it out.
    EXPECT_TRUE(broken.IsOnlyInstance());
}

TEST(IpcProcessMessage, TheDisplayProgramMessageIsRegisteredOnce)
{
    const UINT id = RegisterDisplayProgramMessage();
    // Registered window messages get numbers from 0xC000 up, and registering the same name again
    // gives the same number.
    EXPECT_GE(id, 0xC000u);
    EXPECT_EQ(RegisterDisplayProgramMessage(), id);
}

} // namespace
