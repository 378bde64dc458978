// The crash report: its lines, a real fault in a child program, and the
// orderly end of a fatal framework error.
#include "ChildProgramFixture.h"

#include "framework/CrashReport.h"
#include "framework/FileHandle.h"
#include "framework/LinearMap.h"
#include "platform/sys/Process.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Splits the report at CR LF and drops the separators. Text after the last separator becomes an
// extra marked line, so a report without its final line end fails the line counts. A file that
// can't be opened gives no lines.
std::vector<std::string> ReportLines(const std::string& path)
{
    // Binary mode keeps the CR LF pairs exactly as they were written.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size())
        lines.push_back("<unterminated>" + text.substr(start));
    return lines;
}

TEST(CrashReportFormat, LinesOfTheReport)
{
    EXPECT_STREQ(ExceptionName(0xC0000005), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_STREQ(ExceptionName(0xC00000FD), "EXCEPTION_STACK_OVERFLOW");
    // A code without a name gives null, not an empty string, so callers must check before printing
    // it.
    EXPECT_EQ(ExceptionName(0xE06D7363), nullptr);
    // The formatted text separates its lines with a bare LF: a CR left at the end of a line would
    // fail the exact comparisons below. The file on disk has CR LF, as ReportLines expects.
    std::istringstream report(FormatCrashReport(0xC0000005, 0x00401a2f));
    std::string line;
    std::getline(report, line);
    EXPECT_EQ(line, "EXCEPTION_ACCESS_VIOLATION");
    std::getline(report, line);
    EXPECT_EQ(line, "401a2f") << "lower case, no leading zeros";
    std::getline(report, line);
    // The day may start with a blank because the compiler's date text pads single digits, as in
    // "Mar  5 2016".
    EXPECT_TRUE(std::regex_match(line, std::regex("Release [A-Z][a-z]{2} [ 0-9]\\d \\d{4}/\\d{2}:\\d{2}:\\d{2}"))) << line;
    std::getline(report, line);
    EXPECT_TRUE(std::regex_match(line, std::regex("\\\\framework_tests \\d+\\.\\d+\\.\\d+\\.\\d+"))) << line;
    EXPECT_EQ(FormatCrashReport(0x12345678, 0).substr(0, 3), "\n0\n") << "an unnamed code gives an empty line";
}

class CrashReportTest : public ChildProgramTest {};

TEST_F(CrashReportTest, AFaultingChildLeavesTheReportWithTheFaultingAddress)
{
    // The installed name matters: the last line of the report must begin with it.
    InstallChild("ZEM-C");
    ProcessStartInfo info;
    info.program = m_folder + "/ZEM-C";
    info.arguments = {"-crash"};
    // Sanitizer builds: the fault goes to the program's own handler.
    info.environment = {"ASAN_OPTIONS=handle_segv=0:use_sigaltstack=0:detect_stack_use_after_return=0",
                        "TSAN_OPTIONS=handle_segv=0"};
    PROCESS_INFORMATION pi{};
    ASSERT_EQ(StartProcess(info, &pi), 0u);
    // Read before waiting for the exit, because the child names its function first and faults
    // afterwards. The FIFO keeps what was written even after the child has gone.
    const std::string reported = ReadReport();
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    // The exit code has to be fetched while the process handle is still open.
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_NE(code, 0u) << "a crash never ends as success";

    const std::vector<std::string> lines = ReportLines(m_folder + "/zemc_dump.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "EXCEPTION_ACCESS_VIOLATION");
    // The faulting instruction lies inside the function that the child
    // named before it faulted.
    const unsigned long function = std::stoul(reported, nullptr, 16);
    // Checked before the conversion, since stoul throws on text that is not a number. The pattern
    // also rules out leading zeros and upper case.
    ASSERT_TRUE(std::regex_match(lines[1], std::regex("[1-9a-f][0-9a-f]*"))) << lines[1];
    const unsigned long address = std::stoul(lines[1], nullptr, 16);
    EXPECT_GE(address, function);
    // Allows 64 bytes from the start of the function: with a function at 0x401000 the address must
    // lie in 0x401000 to 0x40103f.
    EXPECT_LT(address, function + 64);
    EXPECT_EQ(lines[2].rfind("Release ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("\\ZEM-C ", 0), 0u) << lines[3];
}

TEST_F(CrashReportTest, AbortWithCrashReportWritesTheReportAndExitsNonZero)
{
    // Forked without a new start: the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The call ends its process, so it runs in a forked child and the parent goes on to read the
    // file. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(AbortWithCrashReport(0xC0000025, 0xabc), ::testing::ExitedWithCode(3), "");
    const std::vector<std::string> lines = ReportLines(m_folder + "/zemc_dump.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "EXCEPTION_NONCONTINUABLE_EXCEPTION");
    EXPECT_EQ(lines[1], "abc");
}

TEST(ProcessEnvironment, PathGetsTheProgramFoldersInFront)
{
    const char* old = std::getenv("PATH");
    // Copied at once, because the setenv calls below may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    SetProgramFolderOverride("/opt/zem");
    setenv("PATH", "/usr/bin", 1);
    EXPECT_TRUE(InitProcessEnvironment());
    EXPECT_STREQ(std::getenv("PATH"), "/opt/zem:/opt/zem/libs:/usr/bin");
    // The value alone is 32767 characters, so putting the two folders in front would make it
    // longer still. The function must then return false and leave PATH untouched.
    setenv("PATH", std::string(32767, 'p').c_str(), 1);
    EXPECT_FALSE(InitProcessEnvironment()) << "too long: left as it is";
    EXPECT_EQ(std::string(std::getenv("PATH")).size(), 32767u);
    unsetenv("PATH");
    // Without a PATH there is nothing to extend, and that counts as failure too.
    EXPECT_FALSE(InitProcessEnvironment());
    SetProgramFolderOverride(std::string());
    // A PATH that was unset at the start comes back as an empty one.
    setenv("PATH", saved.c_str(), 1);
}

TEST(SmallUtilities, MapValueLinear)
{
    struct Case {
        int v, a0, a1, b0, b1, expected;
    };
    // The result is b0 + (v - a0) * (b1 - b0) / (a1 - a0), rounded to nearest: 1 of 3 gives 33 and
    // 2 of 3 gives 67. Either range may run backwards, and values outside the source range are
    // extrapolated, so 15 gives 150. An empty source range such as 3 to 3 would divide by zero; it
    // gives its own bound, 3, instead.
    const Case cases[] = {{5, 0, 10, 0, 100, 50},  {5, 10, 0, 0, 100, 50}, {5, 3, 3, 0, 100, 3},
                          {15, 0, 10, 0, 100, 150}, {1, 0, 3, 0, 100, 33}, {2, 0, 3, 0, 100, 67},
                          {-5, 0, 10, 0, 100, -50}, {5, 0, 10, 100, 0, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(MapValueLinear(c.v, c.a0, c.a1, c.b0, c.b1), c.expected) << c.v << " " << c.a0 << " " << c.a1;
    EXPECT_DOUBLE_EQ(MapValueLinearF(5, 10, 0, 0, 100), 50.0);
    EXPECT_DOUBLE_EQ(MapValueLinearF(2, 0, 4, 10, 0), 5.0);
    EXPECT_DOUBLE_EQ(MapValueLinearF(2, 4, 4, 10, 0), 4.0);
    POINT p;
    // The point lies halfway along both axes, so x = 100 + 200 / 2 = 200 and y = 100 + 100 / 2 =
    // 150.
    MapPointToRect(p, 50, 25, RECT{0, 0, 100, 50}, RECT{100, 100, 300, 200});
    EXPECT_EQ(p, (POINT{200, 150}));
    RECT r;
    MapRectToRect(r, 0, 0, 100, 50, RECT{0, 0, 100, 50}, RECT{10, 20, 30, 40});
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 40);
}

TEST(SmallUtilities, FileHandleAndPaths)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::string folder = std::filesystem::temp_directory_path() / ("zem-files-" + std::to_string(::getpid()));
    // A handle that never opened a file reports -1 as its size and refuses writes.
    CFileHandle closed;
    EXPECT_EQ(closed.GetSize(), -1);
    EXPECT_FALSE(closed.Write("x", 1));
    ASSERT_TRUE(CreateFolder(folder.c_str()));
    EXPECT_FALSE(CreateFolder(folder.c_str())) << "exists already";
    EXPECT_FALSE(CreateFolder((folder + "/a/b").c_str())) << "no parents are made";
    EXPECT_TRUE(PathExists(folder.c_str()));
    const std::string file = folder + "/f.txt";
    {
        // The inner scope closes the file before it is opened again for reading.
        CFileHandle f;
        ASSERT_TRUE(f.Create(file.c_str()));
        EXPECT_TRUE(f.WriteLine("abc"));
        // WriteLine adds CR LF, so three characters become five bytes.
        EXPECT_EQ(f.GetSize(), 5);
    }
    CFileHandle f;
    ASSERT_TRUE(f.OpenRead(file.c_str()));
    char buf[8] = {};
    EXPECT_TRUE(f.Read(buf, 5));
    EXPECT_EQ(std::string(buf, 5), "abc\r\n");
    EXPECT_FALSE(f.Read(buf, 1)) << "nothing left";
    f.Close();
    EXPECT_TRUE(PathExists(file.c_str()));
    EXPECT_TRUE(RemoveFile(file.c_str()));
    EXPECT_FALSE(PathExists(file.c_str()));
    EXPECT_FALSE(RemoveFile(file.c_str()));
    std::filesystem::remove_all(folder);
}

} // namespace
