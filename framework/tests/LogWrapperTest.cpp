/*
 * Drives CLogWrapper with sinks that record what reaches them. Until a sink is installed the
 * wrapper holds lines, each closed with \r\n, and hands them over as one block with the first
 * SetSink; after that a line goes straight through. Formatted lines, plain texts and events follow
 * different rules for length and holding, which have tests of their own. The wrapper keeps a
 * reference on its sink, so the sinks on the stack are declared before it or taken out before they
 * end. The last test logs from several threads while the sink is being installed.
 */
#include "framework/ComPtr.h"
#include "framework/InterfaceIds.h"
#include "framework/LogWrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <latch>
#include <thread>

#include <string>
#include <vector>

namespace {

struct LoggedLine {
    LONG level;
    std::string text;
    std::string name1; // "(null)" when the sink got a null name
    std::string name2;
};

class CRecordingSink : public TComImpl<IAppLog> {
public:
    BOOL Log(LONG level, const char* text, const char* name1, const char* name2) override
    {
        // The texts are copied, and a null becomes "(null)", so a test can tell a null name from
        // an empty one.
        lines.push_back({level, text ? text : "(null)", name1 ? name1 : "(null)", name2 ? name2 : "(null)"});
        return TRUE;
    }
    // Keeps the code, the value and the last word, enough to see that first and last arguments
    // arrive in their places.
    BOOL LogEvent(LONG code, const WCHAR* text, LONG value, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD w7) override
    {
        exWords.push_back(static_cast<DWORD>(code));
        exWords.push_back(static_cast<DWORD>(value));
        exWords.push_back(w7);
        eventTexts.emplace_back(text ? text : u"");
        return TRUE;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IAppLog, static_cast<IAppLog*>(this)}});
    }
    std::vector<LoggedLine> lines;
    std::vector<DWORD> exWords;
    std::vector<std::u16string> eventTexts;
};

} // namespace

TEST(LogWrapper, HeldLinesArriveAsOneLogCallWhenTheSinkIsInstalled)
{
    CRecordingSink sink;
    CRecordingSink second;
    CLogWrapper log;
    log.LogAlwaysF("one %d", 1);
    log.LogText("two");
    log.Log(7, "three", nullptr, nullptr);
    log.SetSink(&sink);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text, "one 1\r\ntwo\r\nthree\r\n");
    // The third line was logged at level 7, but the joined block goes out at level 0 with no
    // names: held lines lose both.
    EXPECT_EQ(sink.lines[0].level, 0);
    EXPECT_EQ(sink.lines[0].name1, "(null)");

    log.LogAlwaysF("after");
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[1].text, "after");

    // Installing again does not send the held lines a second time.
    log.SetSink(&second);
    EXPECT_TRUE(second.lines.empty());
    log.SetSink(nullptr);
    // Sinks on the stack start with a count of 0. Back at 0 means that the wrapper has given up
    // the reference it took in SetSink.
    EXPECT_EQ(second.GetRefCount(), 0);
}

TEST(LogWrapper, FormattedLineOfMoreThan1023CharactersIsDropped)
{
    CRecordingSink sink;
    CLogWrapper log(&sink);
    const std::string exact(1023, 'x');
    const std::string tooLong(1024, 'y');
    log.LogAlwaysF("%s", exact.c_str());
    log.LogAlwaysF("%s", tooLong.c_str());
    // Counts the finished line and not its parts: 1023 characters plus one make 1024, so this is
    // dropped as well.
    log.LogAlwaysF("%s%s", exact.c_str(), "z");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text, exact);
    // LogText is not formatted and passes long text as it is.
    log.LogText(tooLong.c_str());
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[1].text, tooLong);
}

TEST(LogWrapper, OnlyPlainTextStopsBufferingAt65535Characters)
{
    CRecordingSink sink; // outlives the wrapper, which holds a reference
    CLogWrapper log;
    const std::string chunk(1000, 'a'); // 1002 characters held per line
    for (int i = 0; i < 70; ++i)
        log.LogText(chunk.c_str());
    log.LogAlwaysF("formatted");
    log.Log(0, "plain", nullptr, nullptr);
    log.SetSink(&sink);
    ASSERT_EQ(sink.lines.size(), 1u);
    const std::string& held = sink.lines[0].text;
    // Lines are taken while fewer than 65,535 characters are held: 66 of 70.
    EXPECT_EQ(held.size(), 66u * 1002 + std::string("formatted\r\nplain\r\n").size());
    EXPECT_TRUE(held.ends_with("formatted\r\nplain\r\n"));
}

TEST(LogWrapper, NamesLevelsAndVerboseSwitch)
{
    CRecordingSink sink;
    CLogWrapper log(&sink, "ZEM-C", "");
    // The wrapper's own names fill in for null ones: name1 becomes "ZEM-C" here, while "mine" is
    // kept as given.
    log.Log(0, "a", nullptr, "mine");
    log.Log(3, "b", "other", nullptr);
    // Verbose output is off until SetVerbose is called. These lines are discarded and do not turn
    // up once it is on.
    log.LogVerbose("hidden");
    log.LogVerboseF("hidden %d", 2);
    log.SetVerbose(TRUE);
    log.LogVerbose("shown");
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_EQ(sink.lines[0].level, 0);
    EXPECT_EQ(sink.lines[0].name1, "ZEM-C");
    EXPECT_EQ(sink.lines[0].name2, "mine");
    EXPECT_EQ(sink.lines[1].level, 3);
    EXPECT_EQ(sink.lines[1].name1, "other");
    EXPECT_EQ(sink.lines[1].name2, "(null)"); // an empty own name goes out as null
    EXPECT_EQ(sink.lines[2].text, "shown");
}

TEST(LogWrapper, LogEventReachesOnlyAnInstalledSink)
{
    CRecordingSink sink;
    CLogWrapper log;
    // Events are not held like lines: this call fails, and the words compared below come from the
    // second call alone.
    EXPECT_FALSE(log.LogEvent(5, u"abc", 2, 3, 4, 5, 6, 7, 8, 9, 10));
    log.SetSink(&sink);
    EXPECT_TRUE(log.LogEvent(5, u"abc", 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(sink.exWords, (std::vector<DWORD>{5, 2, 10}));
    EXPECT_EQ(sink.eventTexts, (std::vector<std::u16string>{u"abc"}));
}

TEST(LogWrapper, FailedCheckLogsExpressionAndLocation)
{
    CRecordingSink sink;
    CLogWrapper log(&sink);
    // The result passed in is also returned, so the check can wrap a call inside an expression.
    // Success logs nothing.
    EXPECT_TRUE(log.VerifyCall(TRUE, "x", "y"));
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_FALSE(log.VerifyCall(FALSE, "m_pCpuThreads->Init()", "file: AppImpl, func: CAppImpl::Init, line:48"));
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_EQ(sink.lines[0].text, "Function call failed !");
    EXPECT_EQ(sink.lines[1].text, "m_pCpuThreads->Init()");
    EXPECT_EQ(sink.lines[2].text, "file: AppImpl, func: CAppImpl::Init, line:48");
}

namespace logcheck {
struct CCheckedThing {
    BOOL Start() { return FALSE; }
    // Has to stay directly above Run: the macro reports the line it stands on, and this constant
    // is that line computed from the one before it.
    static constexpr int kRunLine = __LINE__ + 1;
    BOOL Run() { return ZEM_VERIFY_CALL(Start()); }
};
} // namespace logcheck

TEST(LogWrapper, CheckMacroNamesFileFunctionAndLine)
{
    CRecordingSink sink;
    GetAppLog().SetSink(&sink);
    logcheck::CCheckedThing thing;
    EXPECT_FALSE(thing.Run());
    // Taken out before the checks, because the global wrapper outlives this sink on the stack and
    // an ASSERT could leave the test early.
    GetAppLog().SetSink(nullptr);
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_EQ(sink.lines[1].text, "Start()");
    EXPECT_EQ(sink.lines[2].text,
              "file: LogWrapperTest, func: logcheck::CCheckedThing::Run, line:" +
                  std::to_string(logcheck::CCheckedThing::kRunLine));
}

TEST(LogWrapper, SinkTakesAndDropsItsReference)
{
    TComPtr<CLogTest> sink = ComNew<CLogTest>();
    {
        CLogWrapper log(sink.Get());
        // One reference belongs to the smart pointer and one to the wrapper, which drops its own
        // when its scope ends.
        EXPECT_EQ(sink->GetRefCount(), 2);
        log.LogAlwaysF("discarded");
    }
    EXPECT_EQ(sink->GetRefCount(), 1);
}

namespace {

// Counts the sink's calls under its own lock: the wrapper must never call it
// from two threads at once.
class CConcurrencySink : public TComImpl<IAppLog> {
public:
    BOOL Log(LONG, const char* text, const char*, const char*) override
    {
        // fetch_add returns the count from before, so anything but 0 means that another thread is
        // still inside Log. The vector has no lock of its own and relies on the wrapper letting in
        // one thread at a time.
        EXPECT_EQ(m_inside.fetch_add(1), 0) << "sink entered twice at once";
        lines.emplace_back(text);
        m_inside.fetch_sub(1);
        return TRUE;
    }
    BOOL LogEvent(LONG, const WCHAR*, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return TRUE; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IAppLog, static_cast<IAppLog*>(this)}});
    }
    std::vector<std::string> lines;

private:
    std::atomic<int> m_inside{0};
};

} // namespace

TEST(LogWrapper, LinesFromManyThreadsArriveWholeAndHeldLinesFirst)
{
    CConcurrencySink sink;
    CLogWrapper log;
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    // Each thread counts down after its first line, so at least four lines are held when the sink
    // is installed while the rest are still being logged.
    std::latch started(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                log.LogAlwaysF("thread %d line %d", t, i);
                if (i == 0)
                    started.count_down();
            }
        });
    }
    // Install the sink while the threads log, once each has held a line.
    started.wait();
    log.SetSink(&sink);
    for (std::thread& th : threads)
        th.join();
    // After the join no thread uses the wrapper, and the sink can be taken out before its lines
    // are read.
    log.SetSink(nullptr);

    // The first call is the held block; after it every call is one line. Per
    // thread the numbers run in order across both.
    ASSERT_FALSE(sink.lines.empty());
    std::vector<std::string> all;
    const std::string& held = sink.lines[0];
    // Cuts the held block at each \r\n and steps over its two characters, which gives single lines
    // in the form the later calls have.
    for (size_t start = 0, end; (end = held.find("\r\n", start)) != std::string::npos; start = end + 2)
        all.push_back(held.substr(start, end - start));
    ASSERT_GE(all.size(), static_cast<size_t>(kThreads));
    all.insert(all.end(), sink.lines.begin() + 1, sink.lines.end());
    // 4 threads with 500 lines each make 2000: no line was lost or sent twice in the change from
    // holding to passing on.
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kLines));
    // Holds the line number expected next from each thread. Threads may mix in any way, but within
    // one thread the numbers must run from 0 without a gap.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : all) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_EQ(i, next[t]) << line;
        ++next[t];
    }
}
