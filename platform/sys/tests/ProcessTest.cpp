// Child programs: argument vectors, exit codes, termination, secrets.
#include "SysTestSupport.h"

#include "platform/base/Errors.h"

#include <algorithm>
#include <csignal>

// The helper reports each argument as its length in bytes, a colon and the text, so an empty
// argument shows as "0:" and one of two blanks as "2:" and the blanks. The list mixes what a shell
// or a Windows command line would split, unquote or expand; all of it must arrive as it was given.
TEST_F(SysTest, ChildReceivesArgumentsUnchanged)
{
    // The last literal is in two parts because the hex escape would otherwise take the "e" as
    // another digit.
    const std::vector<std::string> args = {
        "with blanks", "\"quoted\"", "a\"b c\"d", "trailing\\", "back\\\"slash", "", "'single'", "  ", "-passw",
        "%PATH% $HOME `id` ;|&", "Gr\xC3\xBC\xC3\x9F" "e"};
    ASSERT_EQ(RunHelper("args", args), 0u);
    std::string expected;
    for (const auto& a : args)
        expected += std::to_string(a.size()) + ":" + a + "\n";
    EXPECT_EQ(ReadOut(), expected);
}

TEST_F(SysTest, ExitCodeIsStillActiveUntilTheChildEnds)
{
    EXPECT_EQ(RunHelper("exit", {"7"}), 7u);
    // The helper reports into the FIFO, so reading "ready" from it proves that the child is
    // running before its state is asked for.
    PROCESS_INFORMATION pi = StartHelper("wait-forever", {}, {}, MakeFifo());
    ASSERT_EQ(ReadFifoLine(), "ready\n");
    // Starts at 0 so that STILL_ACTIVE can only come from the call.
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A timeout of 0 only asks for the state and returns at once.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 30000), WAIT_OBJECT_0); // the thread handle ends with it
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 42u);
    // A child that has ended cannot be terminated again, and its exit code of 42 is already fixed.
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(SysTest, StartFailuresGiveWindowsErrors)
{
    PROCESS_INFORMATION pi{};
    ProcessStartInfo info;
    info.program = m_dir + "/zemx_archive";
    EXPECT_EQ(StartProcess(info, &pi), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(pi.hProcess, nullptr);
    // A stream creates the file without execute permission, so it exists but cannot be started,
    // which is a different error from a missing program.
    std::ofstream(info.program) << "not a program";
    EXPECT_EQ(StartProcess(info, &pi), ERROR_ACCESS_DENIED);
    // The program still cannot be started, yet the error is now the one for the parameter: the
    // overlong secret is refused before the program is tried.
    info.secret = std::string(5000, 's');
    EXPECT_EQ(StartProcess(info, &pi), ERROR_INVALID_PARAMETER);
}

TEST_F(SysTest, ClosingHandlesLeavesTheChildRunning)
{
    PROCESS_INFORMATION pi = StartHelper("wait-forever", {}, {}, MakeFifo());
    ASSERT_EQ(ReadFifoLine(), "ready\n");
    ASSERT_TRUE(CloseHandle(pi.hProcess));
    ASSERT_TRUE(CloseHandle(pi.hThread));
    // Signal 0 is not delivered; it only asks whether the process exists. The process id in the
    // structure is thus the system's own pid.
    EXPECT_EQ(kill(static_cast<pid_t>(pi.dwProcessId), 0), 0);
    // Another handle reaches the same child and ends it.
    HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pi.dwProcessId);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(TerminateProcess(h, 3));
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(h);
}

TEST_F(SysTest, SecretReachesTheChildOffTheCommandLine)
{
    // The blank, the quote, the semicolon and the word that looks like an option would all show if
    // the secret were split or interpreted on its way.
    const std::string secret = "pa ss\"word; -lang pl";
    // The child reports the secret and stays until it is killed, so its
    // command line is read while it certainly runs, not after it has gone.
    PROCESS_INFORMATION pi = StartHelper("secret", {"wait"}, secret, MakeFifo());
    ASSERT_EQ(ReadFifoLine(), "secret:" + secret + "\n");
    // In this file each argument ends in a zero, which is why the searches below include one and
    // give their length.
    std::ifstream cmdline("/proc/" + std::to_string(pi.dwProcessId) + "/cmdline", std::ios::binary);
    const std::string visible((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // The helper's own words are there: this is the running child's command
    // line, and the secret is not on it, where any user can read it.
    ASSERT_NE(visible.find(std::string("secret\0", 7)), std::string::npos) << "not the child's command line";
    ASSERT_NE(visible.find(std::string("wait\0", 5)), std::string::npos);
    // Only the part before the quote is searched for, so the secret would be found even if its
    // quote had been escaped.
    EXPECT_EQ(visible.find("pa ss"), std::string::npos);
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 0));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Without a secret the helper must say so, and not wait for one or report an empty text.
    ASSERT_EQ(RunHelper("secret"), 0u);
    EXPECT_EQ(ReadOut(), "none");
}

TEST_F(SysTest, CrashCodesAreTheWindowsOnes)
{
    // A child ended by a signal has no exit code of its own, so one is made from the signal.
    // SIGSEGV and SIGILL give the Windows exception codes, SIGABRT the 3 that abort gives there,
    // and SIGTERM the code of a program ended by Ctrl+C.
    const struct {
        int signal;
        DWORD code;
    } cases[] = {{SIGSEGV, 0xC0000005u}, {SIGILL, 0xC000001Du}, {SIGABRT, 3u}, {SIGTERM, 0xC000013Au}};
    // Made once for all rounds, since MakeFifo uses a fixed name and a second call would fail.
    // Each round reads its own "ready" line before it sends the signal.
    const std::string fifo = MakeFifo();
    for (const auto& c : cases) {
        ProcessStartInfo info;
        info.program = Helper();
        info.arguments = {"wait-forever", fifo};
        // Sanitizer builds: let the signal end the child as it would unchecked.
        info.environment = {"ASAN_OPTIONS=handle_segv=0:handle_sigill=0:handle_abort=0",
                            "TSAN_OPTIONS=handle_segv=0:handle_sigill=0:handle_abort=0"};
        PROCESS_INFORMATION pi{};
        ASSERT_EQ(StartProcess(info, &pi), ERROR_SUCCESS);
        ASSERT_EQ(ReadFifoLine(), "ready\n");
        kill(static_cast<pid_t>(pi.dwProcessId), c.signal);
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, c.code) << c.signal;
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}

TEST_F(SysTest, ProcessListShowsProgramNames)
{
    const auto list = EnumerateProcesses();
    // The test's own process is the one entry that is sure to exist, so it is looked up by its id.
    const auto self = std::find_if(list.begin(), list.end(),
                                   [](const ProcessEntry& e) { return e.processId == GetCurrentProcessId(); });
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->exeFile, std::filesystem::read_symlink("/proc/self/exe").filename().string());
}
