// The tool's runs (build, check, preallocation of a real archive) on the GUI
// thread, each report going through the progress rules, while lines reach
// the report from another thread (the framework's log, which module threads
// write) and the report is read as the report window reads it.
// ThreadSanitizer runs this too.
#include "../FakeArchive.h"
#include "../RealEngineRun.h"
#include "archive/core/ArchiveResources.h"
#include "archive/core/ProgressReport.h"
#include "framework/LogWrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace archtest;

namespace {

struct NullView : IProgressView {
    void SetStepText(const std::string& t) override { step = t; }
    void SetEstimateText(const std::string&) override {}
    void SetBar(int percent, bool) override { last = percent; }
    std::string step;
    int last = -1;
};

// The progress window's callback: every report through the rules.
struct ReportingCallback : TComImpl<IProgressCallback> {
    explicit ReportingCallback(CProgressReport& r) : report(r) {}
    LONG Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd) override
    {
        ++reports;
        return report.Report(code, position, rangeStart, rangeEnd);
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IProgressCallback, static_cast<IProgressCallback*>(this)}});
    }
    CProgressReport& report;
    int reports = 0;
};

TEST(ArchiveRunsWithOtherThreads, RunsReportProgressWhileAnotherThreadLogsIntoTheReport)
{
    ScopedRegistry registry;
    RegisterArchiveResources();
    TempFolder folder;
    CAppLog log;
    CLogWrapper frameworkLog(&log, "archive", "test");
    NullView view;
    DWORD kindTick = 0;
    ProgressClock clock = DefaultProgressClock();
    clock.pump = [] {};
    CProgressReport report(view, kindTick, clock);
    ReportingCallback callback(report);

    CArchiveWorkspace ws(&zarch::GetArchiveFactory(), nullptr, kArchiveTypeClient,
                         CArchiveSettings("/nonexistent/zure.ini"));
    ASSERT_NE(ws.GetBuilder(), nullptr);
    PlanSmallArchive(ws, folder);
    std::string title;
    const ArchiveRunServices services = YesRunServices(&log, &callback, title);

    constexpr int kLines = 400;
    std::atomic<bool> runsDone{false};
    std::thread logger([&] {
        for (int i = 0; i < kLines || !runsDone; ++i) {
            if (i < kLines)
                frameworkLog.Log(1, ("recorder line " + std::to_string(i)).c_str(), nullptr, nullptr);
            else
                std::this_thread::yield();
        }
    });
    report.Begin();
    std::string seen;
    EXPECT_EQ(RunBuild(ws, services), kArchiveOk) << title;
    seen = log.GetText(); // the report window refreshing meanwhile
    EXPECT_EQ(RunCheck(ws, services), kArchiveOk) << title;
    ws.SetFastAllocation(1);
    EXPECT_EQ(RunPreallocation(ws, services), kArchiveOk) << title;
    runsDone = true;
    logger.join();

    EXPECT_GT(callback.reports, 0);
    const std::string text = log.GetText();
    EXPECT_GE(text.size(), seen.size());
    for (int i : {0, kLines / 2, kLines - 1})
        EXPECT_NE(text.find("recorder line " + std::to_string(i)), std::string::npos) << i;
    EXPECT_NE(text.find(" EVENT "), std::string::npos) << "the module's own events are in the report too";
    EXPECT_TRUE(std::filesystem::exists(folder.Path("index/archive.idx")));
}

} // namespace
