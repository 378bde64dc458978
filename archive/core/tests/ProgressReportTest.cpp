// The progress-report rules with a scripted tick, clock and pump, and the
// report log.

#include "archive/core/AppLog.h"
#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/core/ProgressReport.h"

#include <gtest/gtest.h>

namespace {

// One minute in units of 100 nanoseconds: 60 times 10,000,000.
constexpr INT64 kMinute = 600'000'000LL;

// Counts its updates, so a test can tell a report that drew something from one that was skipped.
// The starting percent of -1 shows that the bar has not been set yet.
struct View final : IProgressView {
    std::string step, estimate;
    int percent = -1;
    bool visible = false;
    int updates = 0;
    void SetStepText(const std::string& t) override
    {
        step = t;
        ++updates;
    }
    void SetEstimateText(const std::string& t) override
    {
        estimate = t;
        ++updates;
    }
    void SetBar(int p, bool v) override
    {
        percent = p;
        visible = v;
        ++updates;
    }
};

// The report takes references to the view and the tick, and its clock functions read the other
// members through this. The report therefore stays last, after everything it uses. Tests move now
// and time by hand: now, in milliseconds, decides about skipping, and time feeds the estimate.
struct Harness {
    View view;
    DWORD kindTick = 0;
    DWORD now = 10'000;
    INT64 time = 1'000 * kMinute;
    int pumps = 0;
    CProgressReport report{view, kindTick,
                           ProgressClock{[this] { return now; }, [this] { return time; }, [this] { ++pumps; }}};
    Harness() { RegisterArchiveResources(); }
};

} // namespace

// The advances add up from the last handled report: 30, 60, 100, then 101 ms. A skipped report
// does not restart the interval, otherwise the last case would be skipped as well.
TEST(ProgressReport, ReportsWithin101MsAreSkippedEvenAfterACancel)
{
    Harness h;
    // The tick starts at 0 and now at 10000, so the first report is far outside the interval and
    // is handled.
    EXPECT_EQ(h.report.Report(1, 10, 0, 100), 1);
    EXPECT_EQ(h.pumps, 1);
    const int updates = h.view.updates;
    // Code that reports progress learns of the cancel only from a handled report; until then it is
    // told to go on.
    h.report.RequestCancel();
    struct Case {
        DWORD advance;
        LONG answer;
        int pumps;
    } cases[] = {
        {30, 1, 1},  // 30 ms: skipped, answers 1 whatever the cancel flag
        {30, 1, 1},  // 60 ms
        {40, 1, 1},  // 100 ms
        {1, 0, 2},   // 101 ms: handled, the cancel is answered
    };
    for (const Case& c : cases) {
        h.now += c.advance;
        EXPECT_EQ(h.report.Report(1, 20, 0, 100), c.answer) << h.now;
        EXPECT_EQ(h.pumps, c.pumps) << h.now;
    }
    EXPECT_GT(h.view.updates, updates);
}

// Step reports pass by the interval, the pump and the cancel flag. Position 2 with end 3 is shown
// as "2/3", followed by the text of the item source.
TEST(ProgressReport, StepReportsAreNeverSkippedAndShowTheItem)
{
    Harness h;
    const std::string item = "/data/loc1";
    // The report is given a pointer, so the string has to live until the source is replaced or
    // cleared.
    h.report.SetItemSource(&item);
    h.kindTick = h.now; // a report was just handled
    EXPECT_EQ(h.report.Report(kArchiveStepAddLocation, 2, 0, 3), 1);
    EXPECT_EQ(h.view.step, "2/3. Adding location\r\n\r\n/data/loc1");
    h.report.SetItemSource(nullptr);
    // The cancel is pending, and yet the step report that follows answers 1.
    h.report.RequestCancel();
    EXPECT_EQ(h.report.Report(kArchiveStepCreateIndex, 1, 0, 1), 1);
    EXPECT_EQ(h.view.step, "1/1. Creating index \r\n\r\n");
    EXPECT_EQ(h.pumps, 0);
}

TEST(ProgressReport, OpenCountShowsFilesAndHidesTheBar)
{
    Harness h;
    // Set beforehand, so that hiding the bar can be seen as a change.
    h.view.visible = true;
    EXPECT_EQ(h.report.Report(5, 42, 0, 0), 1);
    EXPECT_EQ(h.view.estimate, "42 files processed.");
    EXPECT_FALSE(h.view.visible);
    EXPECT_EQ(h.view.percent, 0);
}

TEST(ProgressReport, EstimateStartsAtTheFirstPercentageAndCountsMinutesUp)
{
    Harness h;
    h.report.Report(kArchiveStepResizeLocation, 1, 0, 1);
    // Only fixes the starting point: with no time passed since the first percentage, there is
    // nothing to estimate from.
    h.report.Report(1, 10, 0, 100); // starts the clock, no estimate yet
    EXPECT_EQ(h.view.percent, 10);
    EXPECT_TRUE(h.view.visible);
    EXPECT_EQ(h.view.estimate, "");
    h.now += 200;
    h.time += 2 * kMinute; // 20 % after two minutes: 2 / 20 * 80 = 8 minutes left
    h.report.Report(1, 20, 0, 100);
    // The 8 minutes appear as 9, because the text counts one minute more than the whole minutes
    // left.
    EXPECT_EQ(h.view.estimate, "Estimated time left: 0 hour(s) 9 minute(s)");
    // The same percentage again tells nothing new: the line stays.
    h.now += 200;
    // A fresh calculation would give 3 / 20 * 80 = 12 minutes, so an unchanged line proves that
    // nothing was recalculated.
    h.time += kMinute;
    h.report.Report(1, 20, 0, 100);
    EXPECT_EQ(h.view.estimate, "Estimated time left: 0 hour(s) 9 minute(s)");
    // Out of range percentages are clamped on the bar.
    h.now += 200;
    h.report.Report(1, 150, 0, 100);
    EXPECT_EQ(h.view.percent, 100);
}

// The text takes the whole minutes, adds one and then splits off the hours. 59.5 minutes become 59
// + 1 = 60, shown as 1 hour 0 minutes; 125 become 126, shown as 2 hours 6 minutes.
TEST(ProgressReport, EstimateTextTable)
{
    RegisterArchiveResources();
    struct Case {
        INT64 estimate;
        const char* text;
    } cases[] = {
        {1, "Estimated time left: 0 hour(s) 1 minute(s)"},
        {kMinute, "Estimated time left: 0 hour(s) 2 minute(s)"},
        {59 * kMinute + kMinute / 2, "Estimated time left: 1 hour(s) 0 minute(s)"}, // 59.5 minutes carry
        {60 * kMinute, "Estimated time left: 1 hour(s) 1 minute(s)"},
        {125 * kMinute, "Estimated time left: 2 hour(s) 6 minute(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProgressReport::EstimateText(c.estimate), c.text) << c.estimate;
}

TEST(ProgressReport, BeginForgetsTheCancelAndTheClock)
{
    Harness h;
    h.report.RequestCancel();
    h.report.Report(1, 50, 0, 100);
    h.report.Begin();
    EXPECT_FALSE(h.report.IsCancelRequested());
    // Moves past the interval, so that the next report is handled. A skipped one would answer 1
    // whatever the cancel flag says and would prove nothing.
    h.now += 200;
    EXPECT_EQ(h.report.Report(1, 60, 0, 100), 1);
}

TEST(AppLog, LinesAndEvents)
{
    CAppLog log;
    EXPECT_EQ(log.Log(3, "first", nullptr, nullptr), 1);
    // The event line puts the third argument before the first, here 2 and then 5, and turns the
    // UTF-16 text into plain characters. It ends with an empty line.
    EXPECT_EQ(log.LogEvent(5, u"abc", 2, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(log.GetText(), "first\r\n EVENT 2 : 5 : abc \r\n\r\n");
    // The sink passes the loader's message on to the log, where it appears as a line of its own.
    CAppLogLoadSink sink(log);
    sink.OnProgress(25, "zemx_module_x.so: no GetDllIfBase", "modules", -1);
    EXPECT_NE(log.GetText().find("zemx_module_x.so: no GetDllIfBase\r\n"), std::string::npos);
    log.Clear();
    EXPECT_EQ(log.GetText(), "");

    // Release never deletes the application's log.
    log.AddRef();
    // The count reaches 0 here, yet the log is a local object and stays usable, as the
    // QueryInterface call after it shows.
    EXPECT_EQ(log.Release(), 0u);
    void* itf = nullptr;
    EXPECT_EQ(log.QueryInterface(IID_IAppLog, &itf), S_OK);
    EXPECT_EQ(itf, static_cast<IAppLog*>(&log));
    // Gives back the reference that a successful QueryInterface hands to its caller.
    static_cast<IAppLog*>(itf)->Release();
}
