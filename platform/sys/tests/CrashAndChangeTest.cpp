// Crash signals reach the handler with Windows codes; folder changes signal.
#include "SysTestSupport.h"

#include "platform/base/Errors.h"
#include "platform/sys/ChangeNotification.h"
#include "platform/sys/CrashSignals.h"

#include <csignal>
#include <sstream>

namespace {

// What the test parses from the helper's output file, in this order. The zero defaults make an
// empty or unreadable report fail the comparisons.
struct CrashReport {
    unsigned long code = 0;
    unsigned long long address = 0;
    int signal = 0;
};

} // namespace

TEST_F(SysTest, CrashHandlerGetsWindowsCodeAndFaultingInstruction)
{
    // A bad access and a stack overflow both arrive as SIGSEGV, so the handler has to tell them
    // apart by more than the signal number.
    const struct {
        const char* kind;
        DWORD code;
        int signal;
    } cases[] = {{"segv", 0xC0000005u, SIGSEGV}, {"stack", 0xC00000FDu, SIGSEGV}, {"divide", 0xC0000094u, SIGFPE}};
    for (const auto& c : cases) {
        // Removes the previous case's report, which would otherwise be read again if this helper
        // wrote none.
        std::filesystem::remove(Out());
        ProcessStartInfo info;
        info.program = Helper();
        info.arguments = {"crash", Out(), c.kind};
        // Keeps the sanitizer runtimes from taking over these signals and the alternate stack, so
        // that the program's own handler runs.
        info.environment = {"ASAN_OPTIONS=handle_segv=0:handle_sigfpe=0:use_sigaltstack=0:detect_stack_use_after_return=0",
                            "TSAN_OPTIONS=handle_segv=0:handle_sigfpe=0"};
        PROCESS_INFORMATION pi{};
        ASSERT_EQ(StartProcess(info, &pi), ERROR_SUCCESS);
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
        // The exit code reflects the signal alone: the stack case reports 0xC00000FD but still
        // exits with 0xC0000005.
        DWORD exitCode = 0;
        GetExitCodeProcess(pi.hProcess, &exitCode);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        // The process still ends by the signal, as without a handler.
        EXPECT_EQ(exitCode, c.signal == SIGSEGV ? 0xC0000005u : 0xC0000094u) << c.kind;
        // All three numbers are read as hex, so SIGSEGV (11) has to be written as b.
        std::istringstream in(ReadOut());
        CrashReport r;
        in >> std::hex >> r.code >> r.address >> r.signal;
        EXPECT_EQ(r.code, c.code) << c.kind;
        EXPECT_EQ(r.signal, c.signal) << c.kind;
        EXPECT_NE(r.address, 0u) << c.kind;
    }
    // Maps signals directly, without a crash. The second argument refines the code: a
    // floating-point division gives 0xC000008E, the integer one above 0xC0000094.
    EXPECT_EQ(ExceptionCodeForSignal(SIGILL, 0), 0xC000001Du);
    EXPECT_EQ(ExceptionCodeForSignal(SIGFPE, FPE_FLTDIV), 0xC000008Eu);
}

TEST_F(SysTest, ChangeNotificationSignalsOnChangesAndRearms)
{
    // Made before the watch starts, so the first change lies in a subfolder that only a recursive
    // watch (TRUE) covers.
    std::filesystem::create_directory(m_dir + "/sub");
    HANDLE h = FindFirstChangeNotificationA(m_dir.c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    std::ofstream(m_dir + "/sub/new.txt") << "x";
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0); // stays signalled until re-armed
    // Re-arming clears the signal; without it the next wait would succeed on the old change.
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    std::filesystem::create_directory(m_dir + "/sub/deeper");
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextChangeNotification(h));
    WaitForSingleObject(h, 0); // let the watch take the new folder in
    // Clears whatever the zero wait may have picked up, so that the last wait answers to late.txt
    // in the folder added while watching.
    ASSERT_TRUE(FindNextChangeNotification(h));
    std::ofstream(m_dir + "/sub/deeper/late.txt") << "x";
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(FindCloseChangeNotification(h));
    // A missing folder is reported as INVALID_HANDLE_VALUE, not null, with the reason in the last
    // error.
    EXPECT_EQ(FindFirstChangeNotificationA((m_dir + "/none").c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}
