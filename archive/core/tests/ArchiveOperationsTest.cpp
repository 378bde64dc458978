// The runs of the build wizard and of the repair page, call by call against
// recording fakes of the module objects, and a build, check and
// preallocation of a real archive on disk.

#include "FakeArchive.h"
#include "RealEngineRun.h"
#include "TestEnv.h"
#include "archive/core/ArchiveOperations.h"
#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "framework/ResourceText.h"
#include "modules/arch/ArchiveObjects.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace archtest;

namespace {

using Lines = std::vector<std::string>;

// The common ground of the run tests: a temporary folder, a factory of fakes, and a workspace, log
// and callback for the run. Builder calls, repair calls and progress reports all go into the
// factory's one journal, so a test can compare their order across objects. The order of the
// members matters: callback and workspace take addresses inside factory and must be declared after
// it. Tests that compare the whole journal clear it after their setup, so that it holds the run
// alone.
struct RunFixture {
    TempFolder folder;
    FakeFactory factory;
    RecordingCallback callback{&factory.journal};
    CAppLog log;
    // The ini file does not exist, so the run sees the default settings whatever the machine has
    // installed.
    CArchiveWorkspace workspace{&factory, nullptr, kArchiveTypeNone, CArchiveSettings("/nonexistent/zure.ini")};
    std::string title, hint;
    std::vector<std::string> questions;
    int answer = kArchiveAnswerYes;

    RunFixture() { RegisterArchiveResources(); }
    std::string Index() const { return folder.Path("idx"); }
    std::string Loc(const char* name) const { return folder.Path(name); }

    // The functions handed out hold this, so the services must not outlive the fixture. Title and
    // hint keep only the last text set, which is the one the tests compare.
    ArchiveRunServices Services()
    {
        ArchiveRunServices s;
        s.log = &log;
        s.callback = &callback;
        // The answer is read when the question comes, not when the services are made; the
        // questions are kept so that a test can count them and read their text.
        s.ask = [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
        // Puts the bare number into the text, so that a title such as "error -3" tells which
        // result code the run ended with.
        s.errorText = [](LONG code) { return "error " + std::to_string(code); };
        s.setTitle = [this](const std::string& t) { title = t; };
        s.setHint = [this](const std::string& t) { hint = t; };
        return s;
    }
    // The archive as the module has it, and the configuration the user wants.
    void Archive(std::initializer_list<const char*> paths)
    {
        // Every location gets 100 MB here and in Want, so the two sides differ only in the paths a
        // test names.
        factory.builder.archive.locations.clear();
        for (const char* p : paths)
            factory.builder.archive.locations.push_back({Loc(p), 100});
    }
    void Want(std::initializer_list<const char*> paths)
    {
        CArchiveConfig& c = workspace.Config();
        // Emptied first, so that a test's rows are exactly the paths it names. The 5 and 1 set
        // below come back in the journals as SetRetentionDays 5 and SetPreallocate 1.
        c.Clear();
        c.SetIndexFolder(Index());
        c.SetRetentionDays(5);
        c.SetPreallocate(1);
        for (const char* p : paths)
            c.AddLocation(Loc(p), 100);
    }
    Lines Journal() const { return factory.journal.lines; }
};

} // namespace

// Archive and configuration both hold just "a", so the journal has no AddLocation and no
// RemoveLocation, yet the flags are still written and the index is still checked.
TEST(ArchiveBuildRun, SameConfigurationStillOpensSetsChecksAndRegisters)
{
    ScopedRegistry registry;
    RunFixture f;
    // A workspace of its own, because the fixture's has the type kArchiveTypeNone and this test
    // looks at the archives path a client build leaves behind.
    CArchiveWorkspace client(&f.factory, nullptr, kArchiveTypeClient, CArchiveSettings("/nonexistent/zure.ini"));
    f.factory.journal.lines.clear();
    client.Config().SetIndexFolder(f.Index());
    client.Config().SetRetentionDays(5);
    client.Config().AddLocation(f.Loc("a"), 100);
    f.Archive({"a"});

    EXPECT_EQ(RunBuild(client, f.Services()), kArchiveOk);
    // The builder is closed before the repair object opens the same index. The preallocate value 1
    // was not set by this test; the workspace's configuration starts with it.
    EXPECT_EQ(f.Journal(), (Lines{"builder.SetCallback cb", "report 100 1/0..1", "builder.Open " + f.Index() + " 1",
                                  "builder.SetRetentionDays 5", "builder.SetPreallocate 1", "builder.Close",
                                  "repair.Open " + f.Index() + " 0", "repair.RepairIndex", "repair.Close"}));
    EXPECT_TRUE(std::filesystem::is_directory(f.Index()));
    EXPECT_EQ(client.GetArchivesPath(), f.Index());
    EXPECT_EQ(f.title, "Building finished.");
    EXPECT_EQ(f.hint, "Click 'Next' to continue ...");
    EXPECT_EQ(client.GetFailed(), 0);
}

// A rename is not known as such: the archive has a and b, the configuration a and c, and the
// difference between the two lists gives one addition and one removal, while a is left alone.
TEST(ArchiveBuildRun, RenamedLocationIsAddedAndTheOldOneRemoved)
{
    RunFixture f;
    f.Archive({"a", "b"});
    f.Want({"a", "c"});
    f.factory.journal.lines.clear();
    CArchiveOperations operations(f.workspace.GetBuilder());
    operations.SetCallback(&f.callback);
    // Apply is called directly, so the journal ends with the builder's Close; the index check that
    // RunBuild adds after it does not appear.
    EXPECT_EQ(operations.Apply(f.workspace.Config(), &f.log), kArchiveOk);
    // The new location is added before the old one is removed. Additions and removals are counted
    // apart here, so both report step 1 of 1.
    EXPECT_EQ(f.Journal(), (Lines{"builder.SetCallback cb", "report 100 1/0..1", "builder.Open " + f.Index() + " 1",
                                  "builder.SetRetentionDays 5", "builder.SetPreallocate 1", "report 101 1/0..1",
                                  "builder.AddLocation " + f.Loc("c"), "report 102 1/0..1",
                                  "builder.RemoveLocation " + f.Loc("b"), "builder.Close"}));
    EXPECT_TRUE(std::filesystem::is_directory(f.Loc("c")));
}

// With a and b turned into a and c, the run reports three times: code 100 before the open, 101
// before c is added and 102 before b is removed. cancelAt picks the report that is answered with a
// cancel.
TEST(ArchiveBuildRun, CancelAtEachReportStopsThereAndClosesWhatWasOpened)
{
    struct Case {
        int cancelAt;
        Lines tail; // after the cancelled report
    } cases[] = {
        {1, {}},                      // before the index is opened: nothing to close
        {2, {"builder.Close"}},       // while adding
        {3, {"builder.Close"}},       // while removing
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so that the count of reports starts again at the first
        // one.
        RunFixture f;
        f.Archive({"a", "b"});
        f.Want({"a", "c"});
        f.factory.journal.lines.clear();
        f.callback.cancelAt = c.cancelAt;
        EXPECT_EQ(RunBuild(f.workspace, f.Services()), kArchiveErrCancelled) << c.cancelAt;
        Lines journal = f.Journal();
        // Everything up to the cancelled report, then only the tail.
        int reports = 0;
        size_t at = 0;
        // Stops on the line of the cancelled report itself. For cancelAt 2 that is "report 101
        // 1/0..1", and the one line after it must be builder.Close, which proves that AddLocation
        // was not called.
        for (; at < journal.size(); ++at)
            if (journal[at].rfind("report", 0) == 0 && ++reports == c.cancelAt)
                break;
        // Needed before the slice below: with too few reports the loop ends at journal.size(), and
        // begin plus at plus 1 would lie past the end.
        ASSERT_LT(at, journal.size()) << c.cancelAt;
        EXPECT_EQ(Lines(journal.begin() + static_cast<long>(at) + 1, journal.end()), c.tail) << c.cancelAt;
        EXPECT_EQ(f.title, "error -3");
        // A cancel counts as a failed build for the workspace, just as a refusal by the module
        // does.
        EXPECT_EQ(f.workspace.GetFailed(), 1);
    }
}

// Each case breaks the run at another step and expects four things: the code of that step as the
// result, the failed flag, an empty archives path and no index check.
TEST(ArchiveBuildRun, FailedStepsAreTheResultAndNothingIsRegistered)
{
    ScopedRegistry registry;
    struct Case {
        const char* name;
        std::string failing; // "" for the folder case
        LONG result;
        LONG expected;
    } cases[] = {
        {"folder that cannot be made", "", 0, kArchiveErrFolder},
        {"add refused", "AddLocation", kArchiveErrForeignLocation, kArchiveErrForeignLocation},
        // A failed removal is not turned into success by the close that follows.
        {"remove refused", "RemoveLocation", kArchiveErrNoLocation, kArchiveErrNoLocation},
        {"open refused", "Open", kArchiveErrInUse, kArchiveErrInUse},
    };
    for (const Case& c : cases) {
        RunFixture f;
        CArchiveWorkspace ws(&f.factory, nullptr, kArchiveTypeServer, CArchiveSettings("/nonexistent/zure.ini"));
        f.Archive({"a", "b"});
        ws.Config().SetIndexFolder(f.Index());
        // Asking for a and c against an archive of a and b makes the run both add and remove, so
        // either call can be the one refused.
        ws.Config().AddLocation(f.Loc("a"), 100);
        ws.Config().AddLocation(f.Loc("c"), 100);
        if (c.failing.empty()) {
            // A regular file stands where a parent folder would be needed, so "file/sub" cannot be
            // created. This failure comes from the file system, not from the module.
            std::ofstream(f.Loc("file")) << "x";
            ws.Config().AddLocation(f.Loc("file") + "/sub", 100);
        } else {
            // The fake answers the call of this name with the given code; calls without an entry
            // succeed.
            f.factory.builder.results.byName[c.failing] = c.result;
        }
        EXPECT_EQ(RunBuild(ws, f.Services()), c.expected) << c.name;
        EXPECT_EQ(f.title, "error " + std::to_string(c.expected)) << c.name;
        EXPECT_EQ(ws.GetFailed(), 1) << c.name;
        EXPECT_EQ(ws.GetArchivesPath(), "") << c.name;
        const Lines journal = f.Journal();
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "repair.RepairIndex"), 0) << c.name;
        // Close must pair with a successful Open: every failure after the open still ends with
        // builder.Close, while a refused open has nothing to close.
        if (c.failing != "Open") {
            EXPECT_EQ(journal.back(), "builder.Close") << c.name;
        } else {
            EXPECT_EQ(std::count(journal.begin(), journal.end(), "builder.Close"), 0) << c.name;
        }
    }
}

TEST(ArchiveBuildRun, WithoutABuilderTheResultIsMinusTen)
{
    RunFixture f;
    // Set before the second workspace is made, which then gets no builder; the fixture's own
    // workspace was created earlier.
    f.factory.makeBuilder = false;
    CArchiveWorkspace ws(&f.factory, nullptr, kArchiveTypeNone, CArchiveSettings("/nonexistent/zure.ini"));
    EXPECT_EQ(ws.GetBuilder(), nullptr);
    EXPECT_EQ(RunBuild(ws, f.Services()), kArchiveErrNoObject);
    // Starts at 5 to show that CheckResize sets the total to 0 even when it fails, so a caller
    // never reads an old value.
    LONGLONG total = 5;
    CArchiveOperations operations(nullptr);
    EXPECT_EQ(operations.CheckResize(ws.Config(), nullptr, &total), kArchiveErrNoObject);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(operations.Preallocate(ws.Config(), nullptr, 1), kArchiveErrNoObject);
}

// The locations of a build are added and removed one by one, each as one
// numbered step of the same count; the step counter runs on for the caller.
TEST(ArchiveBuildRun, AddAndRemoveLocationsCountTheirSteps)
{
    RunFixture f;
    f.Want({"a", "b"});
    f.factory.journal.lines.clear();
    CArchiveOperations operations(f.workspace.GetBuilder());
    operations.SetCallback(&f.callback);
    // Passed by reference and carried from one call to the next. The count of 3 covers two
    // additions and one removal, so one bar can run across both calls.
    int step = 0;
    EXPECT_EQ(operations.AddLocations(f.workspace.Config(), {f.Loc("a"), f.Loc("b")}, step, 3), kArchiveOk);
    EXPECT_EQ(step, 2);
    // Goes on from step 2 and therefore reports 3/0..3. The path "x" is not in the configuration:
    // what is removed follows from the list passed in.
    EXPECT_EQ(operations.RemoveLocations(f.workspace.Config(), {f.Loc("x")}, step, 3), kArchiveOk);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(f.Journal(), (Lines{"report 101 1/0..3", "builder.AddLocation " + f.Loc("a"), "report 101 2/0..3",
                                  "builder.AddLocation " + f.Loc("b"), "report 102 3/0..3",
                                  "builder.RemoveLocation " + f.Loc("x")}));
    EXPECT_TRUE(std::filesystem::is_directory(f.Loc("a")));
    // The last item stays readable after its step has ended.
    EXPECT_EQ(operations.GetCurrentItem(), f.Loc("x"));

    // A cancel stops before the module is asked; a refusal is the result.
    f.factory.journal.lines.clear();
    // The callback counts reports over the whole test, so the next one is the number already
    // recorded plus one.
    f.callback.cancelAt = static_cast<int>(f.callback.reports.size()) + 1;
    step = 0;
    EXPECT_EQ(operations.AddLocations(f.workspace.Config(), {f.Loc("c")}, step, 1), kArchiveErrCancelled);
    EXPECT_EQ(f.Journal(), (Lines{"report 101 1/0..1"}));
    // Zero switches the cancel off again for the refusal that follows.
    f.callback.cancelAt = 0;
    f.factory.builder.results.byName["RemoveLocation"] = kArchiveErrNoLocation;
    EXPECT_EQ(operations.RemoveLocations(f.workspace.Config(), {f.Loc("a"), f.Loc("b")}, step, 2),
              kArchiveErrNoLocation);
    // Two removals were asked for; the last line naming a shows that b was not tried.
    EXPECT_EQ(f.Journal().back(), "builder.RemoveLocation " + f.Loc("a")) << "the first refusal ends the steps";

    // Without a builder both calls answer with the no-object code, as Apply's callers get it from
    // the other operations, instead of using a null pointer.
    CArchiveOperations without(nullptr);
    step = 0;
    EXPECT_EQ(without.AddLocations(f.workspace.Config(), {f.Loc("a")}, step, 1), kArchiveErrNoObject);
    EXPECT_EQ(without.RemoveLocations(f.workspace.Config(), {f.Loc("a")}, step, 1), kArchiveErrNoObject);
}

TEST(ArchiveIndexCheck, ChecksTheIndexFolderThroughTheRepairObject)
{
    RunFixture f;
    f.Want({"a"});
    f.factory.journal.lines.clear();
    EXPECT_EQ(CheckArchiveIndex(f.workspace, &f.callback), kArchiveOk);
    EXPECT_EQ(f.Journal(), (Lines{"repair.Open " + f.Index() + " 0", "repair.RepairIndex", "repair.Close"}));
    // The caller's callback reaches the repair object itself, so progress within the long index
    // check is reported straight to it.
    EXPECT_EQ(f.factory.repair.indexCallback, &f.callback);
    EXPECT_EQ(CheckArchiveIndex(f.workspace, &f.callback, &f.log), kArchiveOk);
    EXPECT_EQ(f.factory.repair.openLog, &f.log) << "the module writes into the report it is given";

    // A refused Open is not followed by a Close, a failed RepairIndex is, and a failure of the
    // Close alone still becomes the result.
    struct Case {
        const char* failing;
        Lines journal;
    } cases[] = {
        {"Open", {"repair.Open " + f.Index() + " 0"}},
        {"RepairIndex", {"repair.Open " + f.Index() + " 0", "repair.RepairIndex", "repair.Close"}},
        {"Close", {"repair.Open " + f.Index() + " 0", "repair.RepairIndex", "repair.Close"}},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so that only the call named by the case fails and not those of
        // earlier cases too.
        f.factory.repair.results.byName.clear();
        f.factory.repair.results.byName[c.failing] = kArchiveErrInUse;
        f.factory.journal.lines.clear();
        EXPECT_EQ(CheckArchiveIndex(f.workspace, &f.callback), kArchiveErrInUse) << c.failing;
        EXPECT_EQ(f.Journal(), c.journal) << c.failing;
    }

    // A workspace without a repair object answers kArchiveOk with an empty journal, so this result
    // alone does not prove that an index was looked at.
    f.factory.makeRepair = false;
    CArchiveWorkspace none(&f.factory, nullptr, kArchiveTypeNone, CArchiveSettings("/nonexistent/zure.ini"));
    f.factory.journal.lines.clear();
    EXPECT_EQ(CheckArchiveIndex(none, &f.callback), kArchiveOk) << "nothing to check";
    EXPECT_TRUE(f.Journal().empty());
}

TEST(ArchiveCheckRun, AsksOnlyWhenRecordingsWouldBeLostAndTheAnswerDecides)
{
    // The losses of both locations are added up and then rounded up to whole megabytes: 1 byte
    // gives 1 MB, and 1048576 + 1 = 1048577 bytes give 2 MB. Without a loss no question is asked,
    // and the answer 7 waiting in the first case has no effect.
    struct Case {
        LONGLONG lostA, lostB;
        int answer;
        size_t questions;
        const char* megabytes;
        int proceed;
    } cases[] = {
        {0, 0, 7, 0, "", 1},
        {1, 0, 6, 1, "about 1 MB", 1},                 // a started megabyte counts
        {1048576, 1, 7, 1, "about 2 MB", 0},
    };
    for (const Case& c : cases) {
        RunFixture f;
        f.Want({"a", "b"});
        f.factory.builder.lostBytes[f.Loc("a")] = c.lostA;
        f.factory.builder.lostBytes[f.Loc("b")] = c.lostB;
        f.answer = c.answer;
        f.factory.journal.lines.clear();
        // The result is kArchiveOk even where the user declines; the refusal shows only in
        // GetProceed, which callers must look at as well.
        EXPECT_EQ(RunCheck(f.workspace, f.Services()), kArchiveOk);
        EXPECT_EQ(f.questions.size(), c.questions);
        if (c.questions) {
            EXPECT_NE(f.questions[0].find(c.megabytes), std::string::npos) << f.questions[0];
        }
        EXPECT_EQ(f.workspace.GetProceed(), c.proceed);
        EXPECT_EQ(f.title, "Checking finished");
        // Each location is one step of the count, so two locations give positions 1 and 2 of 0..2,
        // each reported before its check.
        EXPECT_EQ(f.Journal(),
                  (Lines{"builder.SetCallback cb", "builder.Open " + f.Index() + " 1", "report 103 1/0..2",
                         "builder.CheckResize " + f.Loc("a") + " 100", "report 103 2/0..2",
                         "builder.CheckResize " + f.Loc("b") + " 100", "builder.Close"}));
    }
}

TEST(ArchiveCheckRun, FailureStopsTheLoopAndBlocksPreallocation)
{
    RunFixture f;
    f.Want({"a", "b"});
    // The key holds the location as well as the call, so only the check of a fails and a check of
    // b, if it came, would succeed.
    f.factory.builder.results.byName["CheckResize " + f.Loc("a")] = kArchiveErrIo;
    EXPECT_EQ(RunCheck(f.workspace, f.Services()), kArchiveErrIo);
    // A failed check clears the proceed flag, and this is what holds back the preallocation below.
    EXPECT_EQ(f.workspace.GetProceed(), 0);
    EXPECT_EQ(f.workspace.GetFailed(), 1);
    EXPECT_EQ(f.title, "error -26");
    const Lines journal = f.Journal();
    EXPECT_EQ(journal.back(), "builder.Close");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "builder.CheckResize " + f.Loc("b") + " 100"), 0);

    f.factory.journal.lines.clear();
    // With the flag at 0 the run answers kArchiveOk without even opening the index, so success
    // here does not mean that space was allocated.
    EXPECT_EQ(RunPreallocation(f.workspace, f.Services()), kArchiveOk);
    EXPECT_TRUE(f.Journal().empty());
}

TEST(ArchivePreallocationRun, EachLocationWithTheFastFlag)
{
    RunFixture f;
    f.Want({"a", "b"});
    // Takes the place of a RunCheck; without the flag the preallocation would do nothing and the
    // journal would stay empty.
    f.workspace.SetProceed(1);
    f.workspace.SetFastAllocation(1);
    f.factory.journal.lines.clear();
    EXPECT_EQ(RunPreallocation(f.workspace, f.Services()), kArchiveOk);
    EXPECT_EQ(f.title, "Preallocating finished.");
    // The last number of each Preallocate line is the fast flag, after the size of 100 MB.
    EXPECT_EQ(f.Journal(),
              (Lines{"builder.SetCallback cb", "builder.Open " + f.Index() + " 1", "report 103 1/0..2",
                     "builder.Preallocate " + f.Loc("a") + " 100 1", "report 103 2/0..2",
                     "builder.Preallocate " + f.Loc("b") + " 100 1", "builder.Close"}));
}

TEST(ArchivePreallocationRun, TheConfigurationTakesTheSizesTheModuleBuilt)
{
    RunFixture f;
    f.Archive({"a", "b"});
    f.Want({"a", "b"});
    f.workspace.Config().SetLocationSize(0, 40);
    f.workspace.Config().SetLocationSize(1, 32);
    // The fake builds in whole units of 16 MB: 40 becomes 48, three units, while 32 is already two
    // units and stays.
    f.factory.builder.wholeMb = 16;
    f.workspace.SetProceed(1);
    EXPECT_EQ(RunPreallocation(f.workspace, f.Services()), kArchiveOk);
    // The run writes the built size back into the configuration. Left at 40, it would differ from
    // the archive, and Equals would see a change the user never made.
    EXPECT_EQ(f.workspace.Config().GetLocationSize(0), 48);
    EXPECT_EQ(f.workspace.Config().GetLocationSize(1), 32);

    // A failed location keeps the size asked, so that a new build asks it again.
    f.workspace.Config().SetLocationSize(0, 100);
    f.factory.builder.results.byName["Preallocate"] = kArchiveErrNoSpace;
    EXPECT_EQ(RunPreallocation(f.workspace, f.Services()), kArchiveErrNoSpace);
    // Still 100 and not 112, the next whole multiple of 16: a size is taken over only from a
    // location that was built.
    EXPECT_EQ(f.workspace.Config().GetLocationSize(0), 100);
}

namespace {

// Writes what the repair page would show as one line per call, in order. Its list is separate from
// the module journal, so the tests check the order within each but not between the two. The error
// text is not recorded when it is fetched; it appears once it is shown, as in "status text -5".
// The null progress callback means the runs here must do without one.
class RecordingRepairHost final : public IRepairHost {
public:
    Lines calls;
    void BeginProgress(const std::string& t) override { calls.push_back("begin " + t); }
    void EndProgress() override { calls.push_back("end"); }
    IProgressCallback* GetProgressCallback() override { return nullptr; }
    void ShowModuleError(LONG code) override { calls.push_back("error " + std::to_string(code)); }
    void ShowReportMessage(const std::string& t) override { calls.push_back("report " + t); }
    std::string GetModuleErrorText(LONG code) override { return "text " + std::to_string(code); }
    void SetStatusText(const std::string& t) override { calls.push_back("status " + t); }
    void SetPathText(const std::string& t) override { calls.push_back("path " + t); }
    void TickRepairIndex() override { calls.push_back("tick index"); }
};

} // namespace

TEST(ArchiveRepairRun, StepsRunInTheirOrderAndTheOutcomeIsReported)
{
    RegisterArchiveResources();
    const Lines query = {"path /arc", "repair.Open /arc 0", "repair.IsCorrupted", "status Archive database ok.",
                         "repair.Close"};
    // The cases fix the order of the steps: the folder moves come first, then the index, then the
    // map. With the third flag false the range 100..200 is ignored and the map is asked for 0 0;
    // with it true the range is passed on. The failing case also has the map chosen, but the
    // refused index ends the steps before it.
    struct Case {
        const char* name;
        RepairChoices choices;
        std::string failing;
        Lines steps;
        Lines outcome;
    } cases[] = {
        {"no box", {}, "", {}, {"report Database repairing finished."}},
        {"all boxes",
         {true, true, false, true, true, 100, 200},
         "",
         {"repair.MoveToMainFolder", "repair.MoveToSubfolders", "repair.RepairIndex", "repair.RepairMap 0 0"},
         {"report Database repairing finished."}},
        {"map of a range", {false, true, true, false, false, 100, 200}, "", {"repair.RepairMap 100 200"},
         {"report Database repairing finished."}},
        {"failing index", {true, true, false, false, false}, "RepairIndex", {"repair.RepairIndex"}, {"error -26"}},
    };
    for (const Case& c : cases) {
        Journal journal;
        FakeRepair repair(journal);
        if (!c.failing.empty())
            repair.results.byName[c.failing] = kArchiveErrIo;
        CAppLog log;
        // An entry left from before; RunRepair must empty the log, so that a report covers one run
        // only.
        log.Log(0, "earlier run", nullptr, nullptr);
        RecordingRepairHost host;
        RunRepair(&repair, "/arc", log, c.choices, host);
        EXPECT_EQ(log.GetText(), "") << c.name;

        Lines expectedJournal = {"repair.Open /arc 0"};
        expectedJournal.insert(expectedJournal.end(), c.steps.begin(), c.steps.end());
        // The archive is closed after the steps and opened again to query its state, also when a
        // step failed, so the page shows the condition the repair left behind.
        expectedJournal.insert(expectedJournal.end(), {"repair.Close", "repair.Open /arc 0", "repair.IsCorrupted",
                                                       "repair.Close"});
        EXPECT_EQ(journal.lines, expectedJournal) << c.name;
        // The progress display ends before anything else is shown. A failure is then reported
        // ahead of the new state, while the success message comes after it, which is why the
        // outcome is inserted at one of two places.
        Lines expectedHost = {"begin Archive repairing. Please wait ...", "end"};
        const bool failed = !c.failing.empty();
        if (failed)
            expectedHost.insert(expectedHost.end(), c.outcome.begin(), c.outcome.end());
        expectedHost.insert(expectedHost.end(), {"path /arc", "status Archive database ok."});
        if (!failed)
            expectedHost.insert(expectedHost.end(), c.outcome.begin(), c.outcome.end());
        EXPECT_EQ(host.calls, expectedHost) << c.name;
    }
}

TEST(ArchiveRepairRun, StateQueryAndOpenFailures)
{
    RegisterArchiveResources();
    Journal journal;
    FakeRepair repair(journal);
    CAppLog log;
    RecordingRepairHost host;

    // A suspect archive also gets the index box ticked for the user, which the case without damage
    // does not.
    repair.corrupted = 1;
    QueryArchiveState(&repair, "/arc", &log, host);
    EXPECT_EQ(host.calls, (Lines{"path /arc", "status Archive database may be corrupted.", "tick index"}));

    host.calls.clear();
    repair.results.byName["Open"] = kArchiveErrInUse;
    // When the open is refused, the query shows the error text as the status and raises no error
    // message; it is not ticked for repair either.
    QueryArchiveState(&repair, "/arc", &log, host);
    EXPECT_EQ(host.calls, (Lines{"path /arc", "status text -5"}));

    host.calls.clear();
    // The same refusal during a repair goes to ShowModuleError instead, with no progress display
    // and no state query after it.
    EXPECT_EQ(RunRepair(&repair, "/arc", log, {}, host), kArchiveErrInUse);
    EXPECT_EQ(host.calls, (Lines{"error -5"}));

    host.calls.clear();
    EXPECT_EQ(RunRepair(nullptr, "/arc", log, {}, host), kArchiveErrNoObject);
    EXPECT_EQ(host.calls, (Lines{"error -10"}));
    QueryArchiveState(nullptr, "/arc", &log, host);
    // The calls were not cleared before this query, so the count of 1 is still the -10 of the
    // repair: a query without a repair object shows nothing.
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST(ArchiveRealEngine, BuildCheckAndFastPreallocationMakeAnArchive)
{
    ScopedRegistry registry;
    RegisterArchiveResources();
    TempFolder folder;
    CAppLog log;
    RecordingCallback callback;
    // The module's real factory takes the place of the fakes, so this run creates files below the
    // temporary folder.
    CArchiveWorkspace ws(&zarch::GetArchiveFactory(), nullptr, kArchiveTypeClient,
                         CArchiveSettings("/nonexistent/zure.ini"));
    ASSERT_NE(ws.GetInfo(), nullptr);
    ASSERT_NE(ws.GetBuilder(), nullptr);
    ASSERT_NE(ws.GetRepair(), nullptr);
    PlanSmallArchive(ws, folder);
    std::string title;
    const ArchiveRunServices services = YesRunServices(&log, &callback, title);

    ASSERT_EQ(RunBuild(ws, services), kArchiveOk) << title << "\n" << log.GetText();
    EXPECT_EQ(ws.GetArchivesPath(), folder.Path("index"));
    // The order of the three runs matters: the check needs the archive the build made, and the
    // preallocation acts only after the check has set the proceed flag.
    ASSERT_EQ(RunCheck(ws, services), kArchiveOk) << title;
    EXPECT_EQ(ws.GetProceed(), 1);
    ws.SetFastAllocation(1);
    ASSERT_EQ(RunPreallocation(ws, services), kArchiveOk) << title;

    // The archive as the module reads it back.
    CArchiveConfig stored;
    // Opening the archive again fills the workspace's configuration from the module, so the values
    // compared below are read back and not the ones planned.
    ASSERT_TRUE(ws.OpenAt(folder.Path("index")));
    stored.CopyFrom(&ws.Config());
    ASSERT_EQ(stored.GetLocationCount(), 2);
    EXPECT_EQ(stored.GetRetentionDays(), 3);
    EXPECT_EQ(stored.GetLocationSize(0), 32);
    EXPECT_EQ(stored.GetLocationSize(1), 16);
    EXPECT_TRUE(std::filesystem::exists(folder.Path("index/archive.idx")));
    // Either number is accepted for the first chunk; the test depends only on a chunk file being
    // there.
    EXPECT_TRUE(std::filesystem::exists(folder.Path("loc/one/chunk_000001.dat")) ||
                std::filesystem::exists(folder.Path("loc/one/chunk_000000.dat")));
    // The module wrote its events into the report.
    EXPECT_NE(log.GetText().find(" EVENT "), std::string::npos) << log.GetText();
}

TEST(ArchiveRealEngine, AfterABuildTheArchiveEqualsTheConfigurationForEverySize)
{
    // Sizes of the wizard's proposals are seldom whole 16 MB chunks; none
    // may build to nothing or leave the archive unequal to what was built.
    ScopedRegistry registry;
    RegisterArchiveResources();
    // The built sizes expected are 112, 48, 16, 16, 16 and 64: the next whole multiple of 16, and
    // the size itself where it is one already.
    for (LONGLONG size : {100LL, 40LL, 8LL, 1LL, 16LL, 64LL}) {
        SCOPED_TRACE(size);
        TempFolder folder;
        CAppLog log;
        CArchiveWorkspace ws(&zarch::GetArchiveFactory(), nullptr, kArchiveTypeClient,
                             CArchiveSettings("/nonexistent/zure.ini"));
        ws.Config().SetIndexFolder(folder.Path("index"));
        ws.Config().AddLocation(folder.Path("loc"), size);
        // Callback, title, hint and error text are left unset, so the runs also have to work with
        // services that are only partly filled.
        ArchiveRunServices services;
        services.log = &log;
        services.ask = [](const std::string&) { return kArchiveAnswerYes; };
        ASSERT_EQ(RunBuild(ws, services), kArchiveOk) << log.GetText();
        ASSERT_EQ(RunCheck(ws, services), kArchiveOk);
        ws.SetFastAllocation(1);
        ASSERT_EQ(RunPreallocation(ws, services), kArchiveOk);

        // What the build page compares on OK.
        CArchiveConfig current;
        // Opened again after the preallocation, so that the comparison uses the sizes now stored
        // and not those from an earlier look.
        ws.GetInfo()->Open(ws.GetArchivesPath().c_str());
        ASSERT_TRUE(current.LoadFrom(ws.GetInfo()));
        EXPECT_TRUE(ws.Config().Equals(current));
        const LONGLONG built = ws.Config().GetLocationSize(0);
        EXPECT_GE(built, size);
        // The three checks together leave exactly one value: for 100 it must be at least 100,
        // below 116 and a multiple of 16, which is 112.
        EXPECT_LT(built, size + 16);
        EXPECT_EQ(built % 16, 0);
        // Building again changes nothing.
        ws.SetProceed(1);
        // The configuration now holds the rounded size, so a second run asks for 112 instead of
        // 100 and must not grow it by another chunk.
        ASSERT_EQ(RunPreallocation(ws, services), kArchiveOk);
        EXPECT_EQ(ws.Config().GetLocationSize(0), built);
    }
}
