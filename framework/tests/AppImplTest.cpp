// The application services: the log sink they install, the start and stop of
// the task services, and the error path of the task machinery.

#include "framework/AppImpl.h"
#include "framework/InterfaceIds.h"
#include "framework/ZureIni.h"
#include "framework/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zem::test;

namespace {

// A log sink that keeps the text of each line for the tests to inspect. The mutex lets a test copy
// the lines while another thread is logging.
class CLineSink : public TComImpl<IAppLog> {
public:
    // With toStderr set, the lines are also printed, which is how a forked child can show them to
    // its parent.
    explicit CLineSink(bool toStderr = false) : m_bToStderr(toStderr) {}
    BOOL Log(LONG, const char* text, const char*, const char*) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(text ? text : "");
        if (m_bToStderr)
            std::fprintf(stderr, "%s\n", text ? text : "");
        return TRUE;
    }
    BOOL LogEvent(LONG, const WCHAR*, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return TRUE; }
    // The conversion to IAppLog* comes first so that the pointer handed out is that of the
    // interface, not of the whole object.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        IAppLog* itf = this;
        return AnswerQuery(iid, out, {{IID_IAppLog, itf}});
    }
    std::vector<std::string> Lines()
    {
        // Returns a copy taken under the lock, so the caller can walk it while logging goes on.
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    bool m_bToStderr;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The process's log outlives every test: give it back without a sink.
class AppImplTest : public ::testing::Test {
protected:
    // Google Test runs this before it destroys the fixture, so the log drops its pointer while
    // m_sink still exists.
    void TearDown() override { GetAppLog().SetSink(nullptr); }
    CLineSink m_sink;
};

} // namespace

TEST_F(AppImplTest, ConstructorInstallsTheSinkWhichReceivesTheHeldLines)
{
    // No sink is set at this point, so the log has to hold the line until the constructor of
    // CAppImpl installs one.
    GetAppLog().LogAlwaysF("before the tree");
    CAppImpl app(&m_sink);
    ASSERT_FALSE(m_sink.Lines().empty());
    EXPECT_NE(m_sink.Lines().back().find("before the tree\r\n"), std::string::npos);
    EXPECT_FALSE(app.GetThreadPool()->IsRunning()) << "built, not started";
    EXPECT_FALSE(app.GetTaskScheduler()->IsRunning());
}

TEST_F(AppImplTest, InitStartsBothServicesAndExitStopsThem)
{
    CAppImpl app(&m_sink);
    app.Init();
    EXPECT_TRUE(app.IsInitialised());
    EXPECT_GE(app.GetThreadPool()->GetLiveThreadCount(), 1u);

    auto handler = ComNew<CRecordingHandler>();
    ASSERT_TRUE(app.GetThreadPool()->Post(nullptr, 1, handler.Get(), FALSE));
    ASSERT_TRUE(app.GetTaskScheduler()->PostDelayed(0, nullptr, 2, handler.Get(), FALSE));
    // One call comes through the pool and one through the scheduler, so reaching two proves that
    // both services deliver.
    ASSERT_TRUE(handler->WaitCalls(2));

    app.Exit();
    EXPECT_FALSE(app.IsInitialised());
    EXPECT_FALSE(app.GetTaskScheduler()->IsRunning());
    EXPECT_FALSE(app.GetThreadPool()->IsRunning());
    // Exit waits for the pool's threads: none is left alive when it returns.
    EXPECT_EQ(app.GetThreadPool()->GetLiveThreadCount(), 0u);
}

TEST_F(AppImplTest, VerboseLinesStayOutButAFailedPoolStartIsLogged)
{
    CAppImpl app(&m_sink);
    // Counted after construction, because installing the sink may already have delivered held
    // lines.
    const size_t before = m_sink.Lines().size();
    app.Init();
    EXPECT_EQ(m_sink.Lines().size(), before) << "\"CAppImpl init\" is a verbose line";
    // A second Init finds the pool running: its start fails.
    app.Init();
    app.Exit();
    const std::vector<std::string> lines = m_sink.Lines();
    // One failed call gives three lines: the headline, the failed expression and its place in the
    // source. The place is compared as a whole, line number included.
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(lines[before], "Function call failed !");
    EXPECT_EQ(lines[before + 1], "m_pCpuThreads->Init()");
    EXPECT_EQ(lines[before + 2], "file: AppImpl, func: CAppImpl::Init, line:48");
}

TEST_F(AppImplTest, ANonFatalTaskErrorIsLoggedAndReturns)
{
    CAppImpl app(&m_sink);
    const size_t before = m_sink.Lines().size();
    app.OnTaskError("bGetQueuedCompletionStatus", 6, FALSE);
    const std::vector<std::string> lines = m_sink.Lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "task scheduler error !");
    EXPECT_EQ(lines[before + 1], "bGetQueuedCompletionStatus") << "the error number is not written";
}

TEST_F(AppImplTest, AFatalTaskErrorEndsTheProcessWithTheCrashReport)
{
    // Forked without a new start: the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The folder and the override are set before the fork so that the child inherits both; the
    // process id keeps parallel runs apart.
    const std::string folder = std::filesystem::temp_directory_path() / ("zem-appimpl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SetProgramFolderOverride(folder);
    // The child's memory is lost to the parent, so only its exit code, its stderr and the report
    // file can be checked.
    EXPECT_EXIT(
        {
            CLineSink stderrSink(true);
            CAppImpl app(&stderrSink);
            app.OnTaskError("::PostQueuedCompletionStatus( m_cIoPort.Handle(), 0, COMPLETION_KEY_QUEUE_1, NULL )", 6,
                            TRUE);
        },
        ::testing::ExitedWithCode(3), "task scheduler error !\n.*COMPLETION_KEY_QUEUE_1.*\ncrashing application !");
    SetProgramFolderOverride(std::string());
    std::ifstream report(folder + "/zemc_dump.txt");
    std::string first;
    std::getline(report, first);
    // getline removes the newline but keeps the carriage return, so this also checks the CRLF line
    // ending.
    EXPECT_EQ(first, "EXCEPTION_NONCONTINUABLE_EXCEPTION\r");
    std::filesystem::remove_all(folder);
}
