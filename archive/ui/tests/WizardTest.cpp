// The archive wizards offscreen over fakes of the module objects: which
// pages show for which flags, which runs start, the 250 ms run timer (fired
// by hand here), Prev running a page again, cancelling a run, and the
// start-up and new-path choices.

#include "../../core/tests/TestEnv.h"
#include "FakeTool.h"
#include "archive/core/ArchiveResources.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/CustomProgress.h"
#include "archive/ui/WizardPanels.h"
#include "platform/msg/Message.h"
#include "platform/msg/MessageQueue.h"
#include "platform/base/Time.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/testing/HeldEnter.h"
#include "archive/ui/ArchTypeDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace archtest;

namespace {

// Fixture for the wizards. Tests of the build flow call Configure and then Open; start-up tests
// open at once on the empty workspace. The wizard is a local of the test, so it is gone before the
// workspace and the tool it works on.
class WizardTest : public ::testing::Test {
protected:
    WizardTest()
    {
        RegisterArchiveResources();
        m_ui = m_fakes.Install();
    }

    // The build flow's configuration: index and one location in a
    // temporary folder; the archive as the fake module has it.
    void Configure(int preallocate)
    {
        CArchiveConfig& c = ws.Config();
        c.SetIndexFolder(folder.Path("idx"));
        c.SetPreallocate(preallocate);
        // The journal repeats this size, as in "builder.CheckResize" followed by the path and 64.
        c.AddLocation(folder.Path("loc"), 64);
        // The workspace may carry flags of an earlier run, as in tests that go through several
        // cases with the same one.
        ws.ResetRunFlags();
        ws.SetProceed(1);
    }
    std::unique_ptr<CWizardDlg> Open(ArchiveWizardFlow flow)
    {
        auto wizard = MakeArchiveWizard(flow, ws, tool, nullptr);
        wizard->OnInitDialog();
        wizard->show();
        return wizard;
    }
    // The run page's timer, as if 250 ms had passed.
    static void FireRunTimer(CWizardDlg& wizard)
    {
        // The cast is unchecked, so the current page must be a run page: 0, 1 or 3 in the build
        // flow. SendMessage returns only after the page has handled the tick, so the run is over
        // when this function returns and the test need not wait.
        auto* page = static_cast<CWizardPanel6*>(wizard.GetPage(wizard.GetCurrentPage()));
        SendMessage(page->GetSafeHwnd(), WM_TIMER, CWizardPanel6::kRunTimer, 0);
    }
    // Compares whole lines, so arguments count too: the same call with another size is not
    // included.
    int Count(const std::string& line) const
    {
        const auto& l = factory.journal.lines;
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }

    CQtMessagePump pump;
    ScopedRegistry registry;
    TempFolder folder;
    FakeFactory factory;
    TestTool tool{&factory};
    CArchiveWorkspace ws{&factory, nullptr, 2, CArchiveSettings("/nonexistent/zure.ini")};
    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_ui;
};

} // namespace

TEST_F(WizardTest, BuildFlowPagesAndRunsByTheFlags)
{
    struct Case {
        const char* name;
        int preallocate;
        LONG buildResult;     // of builder.AddLocation
        LONGLONG lostBytes;   // recordings the check finds
        int answer;           // to the data-loss question
        // Page 0 builds, 1 checks, 2 offers fast allocation, 3 preallocates and 4 ends. A missing
        // number is a skipped page: when data loss is refused, 1 leads straight to 4.
        std::vector<int> pages; // visited, page index by Next
        int builds, checks, preallocations;
    } cases[] = {
        {"everything", 1, 0, 0, 6, {0, 1, 2, 3, 4}, 1, 1, 1},
        {"no preallocation", 0, 0, 0, 6, {0, 4}, 1, 0, 0},
        {"build failed", 1, kArchiveErrIo, 0, 6, {0, 4}, 1, 0, 0},
        {"data loss refused", 1, 0, 5 * kMb, 7, {0, 1, 4}, 1, 1, 0},
        {"data loss accepted", 1, 0, 5 * kMb, 6, {0, 1, 2, 3, 4}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The factory and the workspace serve all cases, so what the previous case left must go
        // first, or its calls and results would count again.
        factory.journal.lines.clear();
        factory.builder.results.byName.clear();
        factory.builder.archive.locations.clear();
        factory.builder.results.byName["AddLocation"] = c.buildResult;
        // With 0 lost bytes no question comes up and the queued answer stays unused; the next case
        // replaces it.
        factory.builder.lostBytes[folder.Path("loc")] = c.lostBytes;
        tool.box.answers = {c.answer};
        ws.Config().Clear();
        ws.Config().ClearLocations();
        Configure(c.preallocate);
        auto wizard = Open(ArchiveWizardFlow::Build);
        std::vector<int> visited;
        // The guard ends the loop after ten pages, so a wizard that stops moving fails the test
        // instead of hanging it.
        for (int guard = 0; guard < 10 && wizard->isVisible(); ++guard) {
            const int page = wizard->GetCurrentPage();
            visited.push_back(page);
            // The cast gives null for pages without a run. An armed page must be fired before
            // Next, since Next alone would skip its run.
            if (auto* run = dynamic_cast<CWizardPanel6*>(wizard->GetPage(page)); run && run->IsArmed())
                FireRunTimer(*wizard);
            wizard->OnNext();
        }
        EXPECT_FALSE(wizard->isVisible()) << c.name;
        EXPECT_EQ(wizard->result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(visited, c.pages) << c.name;
        // This line stands for one build. It is expected in the failed case too, because the
        // failure comes from AddLocation and not from this call.
        EXPECT_EQ(Count("builder.SetPreallocate " + std::to_string(c.preallocate)), c.builds) << c.name;
        EXPECT_EQ(ws.GetFailed(), c.buildResult != 0 ? 1 : 0) << c.name;
        EXPECT_EQ(Count("builder.CheckResize " + folder.Path("loc") + " 64"), c.checks) << c.name;
        // The last number is the fast-allocation choice, which stays off here.
        EXPECT_EQ(Count("builder.Preallocate " + folder.Path("loc") + " 64 0"), c.preallocations) << c.name;
    }
}

// The run page reports as the progress window does: a percentage shows the
// bar (also at 0 %), an open count hides it and shows the files counted.
TEST_F(WizardTest, RunPageBarShowsForPercentagesAndHidesForCounts)
{
    Configure(1);
    auto wizard = Open(ArchiveWizardFlow::Build);
    // The timer is not fired, so no run is under way and the reports below come from the test
    // alone.
    auto* run = static_cast<CWizardPanel6*>(wizard->GetPage(0));
    auto* bar = run->findChild<CCustomProgress*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Puts the last report a second back, so that this one is handled whatever the speed of the
    // test.
    CWizardPanel6::KindTick() = GetTickCount() - 1000;
    EXPECT_EQ(run->Report(1, 0, 0, 100), 1);
    EXPECT_TRUE(bar->isVisible()) << "0 % is shown too";
    EXPECT_EQ(bar->GetPos(), 0);
    CWizardPanel6::KindTick() = GetTickCount() - 1000;
    EXPECT_EQ(run->GetCallback()->Report(1, 3, 0, 0), 1);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(ArchiveControl<QLabel>(run, wizard_id::kRunEstimate)->text(), "3 files processed.");
}

TEST_F(WizardTest, NextBeforeTheTimerSkipsTheRun)
{
    Configure(1);
    auto wizard = Open(ArchiveWizardFlow::Build);
    auto* build = static_cast<CWizardPanel6*>(wizard->GetPage(0));
    ASSERT_EQ(wizard->GetCurrentPage(), 0);
    EXPECT_TRUE(build->IsArmed());
    wizard->OnNext();                       // within the 250 ms
    EXPECT_FALSE(build->IsArmed());
    EXPECT_EQ(wizard->GetCurrentPage(), 1); // the check page, armed in its turn
    // This tick stands for one already on its way when the page was left. If the page obeyed it,
    // the build would start behind the check page.
    SendMessage(build->GetSafeHwnd(), WM_TIMER, CWizardPanel6::kRunTimer, 0); // late tick: nothing
    EXPECT_EQ(build->GetRunCount(), 0);
    EXPECT_EQ(Count("builder.Open " + folder.Path("idx") + " 1"), 0);
    // Skipping one run does not disarm the next: the check page was armed on entry and runs once.
    FireRunTimer(*wizard);
    EXPECT_EQ(static_cast<CWizardPanel6*>(wizard->GetPage(1))->GetRunCount(), 1);
}

TEST_F(WizardTest, PrevFromTheFastAllocationPageRunsTheCheckAgain)
{
    Configure(1);
    auto wizard = Open(ArchiveWizardFlow::Build);
    // Runs pages 0 and 1 to reach page 2. No bytes are lost in this set-up, so no question gets in
    // the way.
    FireRunTimer(*wizard);
    wizard->OnNext();
    FireRunTimer(*wizard);
    wizard->OnNext();
    ASSERT_EQ(wizard->GetCurrentPage(), 2);
    auto* check = static_cast<CWizardPanel6*>(wizard->GetPage(1));
    EXPECT_EQ(check->GetRunCount(), 1);
    wizard->OnPrev();
    ASSERT_EQ(wizard->GetCurrentPage(), 1);
    FireRunTimer(*wizard);
    // The count adds up over visits; going back armed the page again, and the second run reached
    // the module too.
    EXPECT_EQ(check->GetRunCount(), 2);
    EXPECT_EQ(Count("builder.CheckResize " + folder.Path("loc") + " 64"), 2);
    // The fast-allocation box is what the preallocation run uses.
    wizard->OnNext();
    ArchiveControl<QCheckBox>(wizard->GetPage(2), wizard_id::kFastAllocation)->setChecked(true);
    wizard->OnNext();
    FireRunTimer(*wizard);
    // The 1 at the end is the ticked box, carried from page 2 into the run on page 3.
    EXPECT_EQ(Count("builder.Preallocate " + folder.Path("loc") + " 64 1"), 1);
}

TEST_F(WizardTest, EnterOnTheRunPageAfterAFocusedBoxGoesOnNotBack)
{
    // The fast-allocation box has the focus when its page is left; the run
    // page after it takes no focus, so the focus must not fall to Prev,
    // where the next Enter would go back instead of on.
    Configure(1);
    auto wizard = Open(ArchiveWizardFlow::Build);
    // Qt reports a focus widget only in an active window, and the activation arrives as an event,
    // so it has to be processed first.
    wizard->activateWindow();
    QApplication::processEvents();
    FireRunTimer(*wizard);
    wizard->OnNext();
    FireRunTimer(*wizard);
    wizard->OnNext();
    ASSERT_EQ(wizard->GetCurrentPage(), 2);
    auto* fast = ArchiveControl<QCheckBox>(wizard->GetPage(2), wizard_id::kFastAllocation);
    fast->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), fast);
    wizard->OnNext();
    ASSERT_EQ(wizard->GetCurrentPage(), 3);
    // Ends the run before the key is sent, because during a run Next would only ask about
    // cancelling.
    FireRunTimer(*wizard);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Press and release both go to the widget, as with a real key stroke, since a widget may act
    // on either.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &enter);
    }
    // 4 means the key went on from page 3; going back would give 2.
    EXPECT_EQ(wizard->GetCurrentPage(), 4);
}

TEST_F(WizardTest, CancellingARunShowsTheCancelTextAndSkipsTheLaterRuns)
{
    Configure(1);
    auto wizard = Open(ArchiveWizardFlow::Build);
    // Makes the report sent from within the run due, so that it is handled and can deliver the
    // stop.
    CWizardPanel6::KindTick() = 0;
    tool.box.answers = {6}; // "Cancel operation ?" yes
    // While the module adds the location, the operator presses Next; the
    // module's next report is answered with a stop.
    factory.builder.duringAdd = [&](IProgressCallback* callback) -> LONG {
        // This call arrives while FireRunTimer is still at work below it, just like a click during
        // a real run. It puts the question, notes the answer and returns without changing the
        // page.
        wizard->OnNext();
        // Report now gives 0, and the fake ends the way a cancelled module call does, with an
        // error code.
        return callback->Report(1, 50, 0, 100) ? 0 : kArchiveErrCancelled;
    };
    FireRunTimer(*wizard);
    EXPECT_EQ(wizard->GetCurrentPage(), 0); // Next during a run only asks
    EXPECT_EQ(tool.calls.lines.front(), "ask Cancel operation ? 4");
    EXPECT_EQ(ArchiveControl<QLabel>(wizard->GetPage(0), wizard_id::kRunTitle)->text(), "Cancelled.");
    EXPECT_EQ(ws.GetFailed(), 1);
    // A cancelled build must not leave its path registered as the archive.
    EXPECT_TRUE(ws.GetArchivesPath().empty());
    wizard->OnNext();
    // The failure takes the wizard from page 0 directly to the end page; the check and the
    // preallocation do not run.
    EXPECT_EQ(wizard->GetCurrentPage(), 4);
}

TEST_F(WizardTest, AWindowManagerCloseGoesThroughCanLeave)
{
    Configure(1);
    auto wizard = Open(ArchiveWizardFlow::Build);
    auto* build = static_cast<CWizardPanel6*>(wizard->GetPage(0));
    wizard->close(); // as the window manager closes it
    // If the page stayed armed, its timer could still start a build after the wizard had closed.
    EXPECT_FALSE(build->IsArmed());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
}

TEST_F(WizardTest, StartupChoices)
{
    FakeLocationList existing;
    existing.index = folder.Path("old");
    existing.locations = {{folder.Path("old/l"), 99}};
    // The fake module knows an archive at "old" only; the case that picks "empty" therefore finds
    // none.
    factory.info.archives[folder.Path("old")] = &existing;
    struct Case {
        const char* name;
        UINT radio;
        std::optional<std::string> picked;
        // The pages seen, the first one included. {0, 0} means that Next was refused and the
        // wizard stayed where it was.
        std::vector<int> pages;
        int mode;
        std::vector<std::string> messages;
    } cases[] = {
        {"exit", wizard_id::kExit, std::nullopt, {0, 3}, kPathModeKeep, {}},
        {"picker cancelled: stays silently", wizard_id::kExisting, std::nullopt, {0, 0}, kPathModeKeep, {}},
        {"no archive there", wizard_id::kExisting, folder.Path("empty"), {0, 0}, kPathModeKeep,
         {"message No archive found on the selected path !"}},
        {"existing archive", wizard_id::kExisting, folder.Path("old"), {0, 3}, kPathModeExisting, {}},
        {"create: no drive qualifies", wizard_id::kCreate, std::nullopt, {0, 1, 2, 3}, kPathModeAutomatic, {}},
    };
    for (const Case& c : cases) {
        tool.calls.lines.clear();
        // All cases share the workspace, so a mode chosen by an earlier case must not count for
        // this one.
        ws.Settings().pathMode = kPathModeKeep;
        m_fakes.dialogs.folder = c.picked;
        auto wizard = Open(ArchiveWizardFlow::Startup);
        ASSERT_EQ(wizard->GetCurrentPage(), 0) << c.name;
        // Outside wizard mode the page starts on "exit".
        EXPECT_TRUE(ArchiveControl<QRadioButton>(wizard->GetPage(0), wizard_id::kExit)->isChecked()) << c.name;
        ArchiveControl<QRadioButton>(wizard->GetPage(0), c.radio)->setChecked(true);
        std::vector<int> visited{wizard->GetCurrentPage()};
        wizard->OnNext();
        visited.push_back(wizard->GetCurrentPage());
        // Ends on page 0, where Next was refused, or on page 3, the end. The create case passes 1
        // and 2 on the way.
        while (wizard->isVisible() && visited.back() != 0 && visited.back() != 3) {
            wizard->OnNext();
            visited.push_back(wizard->GetCurrentPage());
        }
        EXPECT_EQ(visited, c.pages) << c.name;
        EXPECT_EQ(ws.Settings().pathMode, c.mode) << c.name;
        EXPECT_EQ(tool.calls.lines, c.messages) << c.name;
        if (c.pages.back() == 3) {
            // The end page's hint shows only when paths were chosen.
            EXPECT_EQ(ArchiveControl<QLabel>(wizard->GetPage(3), wizard_id::kCheckConfiguration)->isVisibleTo(wizard->GetPage(3)),
                      c.mode != kPathModeKeep) << c.name;
        }
    }
    EXPECT_EQ(ws.Config().GetLocationCount(), 0); // no drive: nothing proposed
}

TEST_F(WizardTest, EnterOnTheArchiveTypeChooserEndsThereAndTheStartupWizardStaysOnItsFirstPage)
{
    zemtest::HeldEnter enter;
    auto wizard = MakeArchiveWizard(ArchiveWizardFlow::Startup, ws, tool, nullptr);
    // No page has this number, so the last check fails if the key handler did not run.
    int pageAtEnd = -1;
    bool over = false;
    enter.done = [&] {
        over = true;
        pageAtEnd = wizard->GetCurrentPage();
        // A wizard that is already showing runs in its own modal loop; closing it here lets
        // RunModal return.
        if (wizard->isVisible())
            wizard->done(QDialog::Rejected);
    };
    enter.Start();
    CArchTypeDlg chooser;
    chooser.setWindowTitle("Select media archive");
    EXPECT_EQ(chooser.exec(), QDialog::Accepted); // confirmed by the Enter
    // Once the key sequence is over, nobody is left to close the wizard, and RunModal would block
    // for good.
    if (!over)
        wizard->RunModal();
    // The four recorded receivers must be the chooser; a key that reached the wizard could press
    // Next and leave page 0.
    EXPECT_EQ(enter.receivers, std::vector<std::string>(4, "Select media archive"));
    EXPECT_EQ(pageAtEnd, 0);
}

TEST_F(WizardTest, PathPageListsEveryDriveWhenNoneQualifies)
{
    // Each drive fails for its own reason: the fixed one has 10 GB where 20 GB are required, the
    // other has 900 GB but is removable.
    tool.drives.drives = {{"/", true, 10 * 1024 * kMb}, {"/media/usb/", false, 900 * 1024 * kMb}};
    tool.wizardMode = 1;
    auto wizard = Open(ArchiveWizardFlow::Startup);
    EXPECT_TRUE(ArchiveControl<QRadioButton>(wizard->GetPage(0), wizard_id::kCreate)->isChecked());
    wizard->OnNext();
    wizard->OnNext();
    ASSERT_EQ(wizard->GetCurrentPage(), 2);
    auto* list = ArchiveControl<QTreeWidget>(wizard->GetPage(2), wizard_id::kDriveList);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "10 GB free");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "( removable )");
    EXPECT_EQ(ArchiveControl<QLabel>(wizard->GetPage(2), wizard_id::kFreeSpaceText)->text(),
              "At least 20 GB of free disk space is required to create archive.");
}

TEST_F(WizardTest, AutomaticSelectionWithAUsableDriveSkipsThePathPage)
{
    // Fixed and with 100 GB free, so above the 20 GB limit. The root ends in a slash, to which the
    // index folder's name is appended.
    tool.drives.drives = {{folder.Path() + "/", true, 100 * 1024 * kMb}};
    tool.wizardMode = 1;
    auto wizard = Open(ArchiveWizardFlow::Startup);
    wizard->OnNext(); // create
    wizard->OnNext(); // type page
    // Page 2, the choice of paths, is left out because a drive was found without asking.
    EXPECT_EQ(wizard->GetCurrentPage(), 3);
    EXPECT_EQ(ws.Config().GetIndexFolder(), folder.Path() + "/svrVideoIndex0");
    ASSERT_EQ(ws.Config().GetLocationCount(), 1);
    wizard->OnNext();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    // Afterwards the proposal's index folder is the tool's archive path;
    // the tool stays open.
    EXPECT_FALSE(FinishArchiveWizard(ArchiveWizardFlow::Startup, true, ws, tool));
    // The path reaches the tool in FinishArchiveWizard, after the wizard itself has closed.
    EXPECT_EQ(tool.path, folder.Path() + "/svrVideoIndex0");
}

TEST_F(WizardTest, InWizardModeExitOrCancelClosesTheTool)
{
    tool.wizardMode = 1;
    ws.Settings().pathMode = kPathModeKeep;
    // The result TRUE tells the caller to close the tool. The wizard was finished here, but the
    // mode says that no paths were chosen.
    EXPECT_TRUE(FinishArchiveWizard(ArchiveWizardFlow::Startup, true, ws, tool));
    // Chosen paths alone are not enough: a cancelled wizard closes the tool, while the same mode
    // with a finished wizard leaves it open.
    ws.Settings().pathMode = kPathModeAutomatic;
    EXPECT_TRUE(FinishArchiveWizard(ArchiveWizardFlow::Startup, false, ws, tool));
    EXPECT_FALSE(FinishArchiveWizard(ArchiveWizardFlow::Startup, true, ws, tool));
    // Cancelling the new-path wizard leaves the tool open, even in wizard mode.
    EXPECT_FALSE(FinishArchiveWizard(ArchiveWizardFlow::NewPath, false, ws, tool));
    // Outside wizard mode the tool stays open even with a cancelled wizard and no paths chosen.
    tool.wizardMode = 0;
    ws.Settings().pathMode = kPathModeKeep;
    EXPECT_FALSE(FinishArchiveWizard(ArchiveWizardFlow::Startup, false, ws, tool));
}
