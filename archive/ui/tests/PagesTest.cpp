// The settings window's pages and the progress window offscreen over fakes:
// the in-place editors' rules, the size column, the retention days, OK with
// and without a change, the repair page's boxes and state line, the tab
// strip's page messages.

#include "../../core/tests/TestEnv.h"
#include "FakeTool.h"
#include "archive/core/ArchiveResources.h"
#include "archive/ui/ArchPanel1.h"
#include "archive/ui/ArchPanel2.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/CustomProgress.h"
#include "archive/ui/ProgressDlg.h"
#include "archive/ui/ArchLogDlg.h"
#include "archive/ui/ArchTypeDlg.h"
#include "archive/ui/WizardPanels.h"
#include "archive/ui/ZEMX_ARCHIVEDlg.h"
#include "framework/DateTimeText.h"
#include "platform/base/Time.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace archtest;

namespace {

// Fixture for the settings window and the progress window. Tests of the settings pages call
// OpenWindow first, since window and page are null until then. Each test gets a fresh fixture, so
// rows, journal and queued answers do not carry over.
class PagesTest : public ::testing::Test {
protected:
    PagesTest()
    {
        RegisterArchiveResources();
        // Installed before any window exists; tests then script the folder picker through
        // m_fakes.dialogs.folder.
        m_ui = m_fakes.Install();
        tool.type = 0; // no start-up wizard
    }
    // The settings window with an archive registered at folder/idx.
    void OpenWindow(std::initializer_list<ArchiveLocation> archive = {}, int retention = 0)
    {
        existing.index = folder.Path("idx");
        existing.locations = archive;
        // The fake module finds an archive by its index path and stores only the address of
        // existing, which the fixture owns.
        factory.info.archives[existing.index] = &existing;
        factory.info.retention = retention;
        tool.type = 2;
        // A temporary workspace registers the index path before the window is built. The window
        // then finds the archive by itself; with nothing registered and type 2 the start-up wizard
        // would open instead.
        CArchiveWorkspace(&factory, nullptr, 2, CArchiveSettings("/nonexistent/zure.ini")).SetArchivesPath(existing.index);
        // The process id keeps the name distinct between test processes that run at the same time.
        window = std::make_unique<CZEMX_ARCHIVEDlg>(tool, "ARCHIVE ZM-S pages " + std::to_string(::getpid()));
        window->OnInitDialog();
        window->show();
        // A plain pointer into the window, valid only as long as window holds it.
        page = window->GetBuildPage();
    }
    QTreeWidget* List() { return ArchiveControl<QTreeWidget>(page, panel1_id::kList); }
    QLineEdit* PathField() { return ArchiveControl<QLineEdit>(page, panel1_id::kPathField); }
    // Reads the configuration and not the list widget, so a comparison covers the stored rows
    // rather than what is drawn.
    std::vector<std::string> Paths()
    {
        std::vector<std::string> out;
        for (const ArchiveLocation& l : page->GetWorkspace().Config().Locations())
            out.push_back(l.path);
        return out;
    }
    // Goes the operator's way: opens the editor on the row, counted from 0, replaces the text and
    // commits it with Return, so the editor's own rules decide what happens to the row.
    void EditPath(int row, const std::string& text)
    {
        page->OpenPathEditor(row);
        PathField()->setText(QString::fromStdString(text));
        QTest::keyClick(PathField(), Qt::Key_Return);
    }

    // The order of these members matters. They are destroyed from the bottom up, so the window
    // goes first, while the tool, the factory, the fake archive and the message pump it works with
    // still exist.
    CQtMessagePump pump;
    ScopedRegistry registry;
    TempFolder folder;
    FakeFactory factory;
    FakeLocationList existing;
    TestTool tool{&factory};
    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_ui;
    std::unique_ptr<CZEMX_ARCHIVEDlg> window;
    CArchPanel1* page = nullptr;
};

} // namespace

TEST_F(PagesTest, WindowTitleTabsAndThePagesOfTheRegisteredArchive)
{
    OpenWindow({{"/a", 10}, {"/b", 20}}, 7);
    EXPECT_EQ(window->GetTabStrip().GetPageCount(), 2);
    EXPECT_EQ(window->GetTabStrip().GetSelected(), 0);
    EXPECT_EQ(window->GetTitle(), "Archive settings");
    EXPECT_EQ(tool.path, existing.index);
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    // Column 2 is the size column, which shows the location's 20 with its unit.
    EXPECT_EQ(List()->topLevelItem(1)->text(2), "20 MB");
    // The 7 days come from the fake module's info; a number other than zero also ticks the box.
    EXPECT_TRUE(ArchiveControl<QCheckBox>(page, panel1_id::kDaysBox)->isChecked());
    EXPECT_EQ(ArchiveControl<QSpinBox>(page, panel1_id::kDays)->value(), 7);
}

// While the module examines a new path, the page shows the reported count in
// its information label and never stops the examination.
TEST_F(PagesTest, ExaminationReportsShowTheCountAndGoOn)
{
    OpenWindow({{"/a", 10}});
    auto* info = ArchiveControl<QLabel>(page, panel1_id::kInfo);
    ASSERT_NE(info, nullptr);
    // Puts the time of the last report a second back, so the next one is due at once and the
    // result does not depend on how fast the test runs.
    CArchPanel1::ExamineTick() = GetTickCount() - 1000;
    // The result 1 means go on. The label takes the second argument, 42, even though a total of
    // 100 comes with it.
    EXPECT_EQ(page->Report(7, 42, 0, 100), 1);
    EXPECT_EQ(info->text(), "42");
    CArchPanel1::ExamineTick() = GetTickCount() - 1000;
    // The same report through the callback interface, the way the module sends it; it must reach
    // the same label.
    EXPECT_EQ(page->GetCallback()->Report(7, 43, 0, 0), 1);
    EXPECT_EQ(info->text(), "43");
}

// The steps build on each other: three rows become two, then one, and the later steps start from
// the single row "/a".
TEST_F(PagesTest, PathEditorRules)
{
    OpenWindow({{"/a", 10}, {"/b", 20}, {"/c", 30}});
    // Editing a path to one another row holds removes the edited row.
    EditPath(2, "/a");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a", "/b"}));
    // An empty text removes it too.
    EditPath(1, "  ");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a"}));
    // The same path again keeps the row.
    EditPath(0, "/a");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a"}));
    // "Add a new path" twice adds one empty row; the editor opens on it.

    ArchiveControl<QAbstractButton>(page, panel1_id::kAdd)->click();
    EXPECT_TRUE(PathField()->isVisible());
    // "/a" is row 0, so the new empty row is row 1.
    EXPECT_EQ(page->GetEditingRow(), 1);
    page->ClosePathEditor(); // left empty: removed
    ArchiveControl<QAbstractButton>(page, panel1_id::kAdd)->click();
    // An empty row is already there from the click, so adding another empty path straight to the
    // configuration changes nothing and the count stays 2.
    page->GetWorkspace().Config().AddLocation("", 0);
    EXPECT_EQ(page->GetWorkspace().Config().GetLocationCount(), 2);
    // A new path is examined by the module and sized from what is there.
    EditPath(1, folder.Path("new"));
    // The new path took the place of the empty row 1 instead of becoming a third row.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a", folder.Path("new")}));
}

TEST_F(PagesTest, BrowseButtonOfThePathEditorPicksTheFolder)
{
    OpenWindow({{"/a", 10}});
    page->OpenPathEditor(0);
    // The scripted folder picker answers with this folder as soon as the browse button opens it.
    m_fakes.dialogs.folder = folder.Path("picked");
    auto* browse = ArchiveControl<QWidget>(page, panel1_id::kPathBrowse);
    QTest::mouseClick(browse, Qt::LeftButton);
    // The pick may finish after the click has returned, so events are processed until the editor
    // closes. The 30 seconds are only an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !PathField()->isVisible(); }, 30000));
    EXPECT_EQ(Paths(), (std::vector<std::string>{folder.Path("picked")}));
}

TEST_F(PagesTest, SizeColumnOnlyWithPreallocation)
{
    OpenWindow({{"/a", 10}});
    page->GetWorkspace().Config().SetPreallocate(0);
    // The line above changes only the configuration; the list shows it after a refresh.
    page->RefreshList();
    EXPECT_EQ(List()->topLevelItem(0)->text(2), "");
    SelectListItem(List(), 0);
    // A click on the size column opens the size editor, but only when sizes count, so nothing may
    // appear here.
    page->OnListClicked(0, 2);
    EXPECT_FALSE(ArchiveControl<QSpinBox>(page, panel1_id::kSize)->isVisible());
    page->GetWorkspace().Config().SetPreallocate(1);
    // No refresh in between: the click looks at the configuration as it is now.
    page->OnListClicked(0, 2);
    auto* size = ArchiveControl<QSpinBox>(page, panel1_id::kSize);
    EXPECT_TRUE(size->isVisible());
    EXPECT_EQ(size->value(), 10);
    // Close below the signed 32-bit limit of 2,147,483,647, so this also shows that the spin box's
    // range does not cut off large sizes.
    size->setValue(2'000'000'000);
    page->CloseSizeEditor();
    EXPECT_EQ(page->GetWorkspace().Config().GetLocationSize(0), 2'000'000'000);
}

TEST_F(PagesTest, DeleteAsksFirst)
{
    OpenWindow({{"/a", 10}, {"/b", 20}});
    auto* del = ArchiveControl<QAbstractButton>(page, panel1_id::kDelete);
    SelectListItem(List(), 1);
    EXPECT_TRUE(del->isEnabled());
    // 7 is No, so the row stays; the second click gets 6, Yes, and removes it.
    tool.box.answers = {7};
    del->click();
    EXPECT_EQ(Paths().size(), 2u);
    tool.box.answers = {6};
    del->click();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a"}));
    EXPECT_EQ(tool.calls.lines.front(), "ask Are you sure you want to remove selected path ? 4");
    // Selects no row. There is then nothing to delete, so the button must be disabled again.
    SelectListItem(List(), -1);
    EXPECT_FALSE(del->isEnabled());
}

TEST_F(PagesTest, OkWithoutAChangeClosesAtOnceAndRetentionSurvives)
{
    // 70000 does not fit into 16 bits, where it would turn into 70000 - 65536 = 4464, and it is
    // far above a spin box's default maximum of 99.
    OpenWindow({{"/a", 10}}, 70000);
    EXPECT_EQ(ArchiveControl<QSpinBox>(page, panel1_id::kDays)->value(), 70000);
    // Drops the calls made while the window opened, so that only those caused by OK are examined.
    factory.journal.lines.clear();
    // Control id 1 is the dialog's OK button.
    ArchiveControl<QAbstractButton>(window.get(), 1)->click();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    // rfind with start position 0 can match only at the beginning of the line, which makes it a
    // test for the prefix.
    for (const std::string& line : factory.journal.lines)
        EXPECT_EQ(line.rfind("builder.", 0), std::string::npos) << line; // no build wizard
    EXPECT_EQ(page->GetWorkspace().Config().GetRetentionDays(), 70000);
}

TEST_F(PagesTest, UntickingTheDaysBoxZeroesTheDays)
{
    OpenWindow({{"/a", 10}}, 5);
    auto* box = ArchiveControl<QCheckBox>(page, panel1_id::kDaysBox);
    auto* days = ArchiveControl<QSpinBox>(page, panel1_id::kDays);
    // Five days opened the box ticked, so this click unticks it.
    box->click();
    EXPECT_FALSE(days->isEnabled());
    EXPECT_EQ(days->value(), 0);
    box->click();
    EXPECT_TRUE(days->isEnabled());
}

// A page sits inside the window, so a key that closed it as it closes a plain dialog would leave
// its tab blank.
TEST_F(PagesTest, EnterAndEscapeNeverCloseAPage)
{
    OpenWindow({{"/a", 10}});
    QTest::keyClick(page, Qt::Key_Escape);
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_TRUE(page->isVisible());
    window->SelectPage(1);
    QTest::keyClick(window->GetRepairPage(), Qt::Key_Escape);
    EXPECT_TRUE(window->GetRepairPage()->isVisible());
}

TEST_F(PagesTest, RepairPageStateLineIsReadAtEachSwitch)
{
    OpenWindow({{"/a", 10}});
    auto count = [&] {
        return std::count(factory.journal.lines.begin(), factory.journal.lines.end(), "repair.IsCorrupted");
    };
    // Opening the window may already have read the state, so the later counts are compared with
    // this one instead of with zero.
    const auto before = count();
    window->SelectPage(1);
    EXPECT_EQ(count(), before + 1);
    window->SelectPage(0);  // hidden: read again
    EXPECT_EQ(count(), before + 2);
    // Set after the last read, so only a fresh read at the next switch can bring it to the label.
    // A corrupted archive also ticks the index repair in advance.
    factory.repair.corrupted = 1;
    window->SelectPage(1);
    CArchPanel2* repair = window->GetRepairPage();
    EXPECT_EQ(ArchiveControl<QLabel>(repair, panel2_id::kStatus)->text(), "Archive database may be corrupted.");
    EXPECT_TRUE(ArchiveControl<QCheckBox>(repair, panel2_id::kRepairIndex)->isChecked());
}

TEST_F(PagesTest, RepairPageBoxes)
{
    OpenWindow({{"/a", 10}});
    window->SelectPage(1);
    CArchPanel2* repair = window->GetRepairPage();
    auto box = [&](UINT id) { return ArchiveControl<QCheckBox>(repair, id); };
    auto* from = ArchiveControl<QDateTimeEdit>(repair, panel2_id::kFrom);
    EXPECT_FALSE(box(panel2_id::kOnlyRange)->isVisible());
    // Two boxes control the pickers: the map repair shows the range box, and the range box shows
    // the pickers. Unticking the map repair further down must hide the pickers too, though the
    // range box itself is not clicked again.
    box(panel2_id::kRepairMap)->click();
    EXPECT_TRUE(box(panel2_id::kOnlyRange)->isVisible());
    EXPECT_FALSE(from->isVisible());
    box(panel2_id::kOnlyRange)->click();
    EXPECT_TRUE(from->isVisible());
    box(panel2_id::kRepairMap)->click();
    EXPECT_FALSE(from->isVisible());

    // setChecked prepares the starting state and, unlike click, emits no clicked signal. The click
    // that follows shows that moving files requires the index repair and ticks its box.
    box(panel2_id::kRepairIndex)->setChecked(false);
    box(panel2_id::kMoveToSubfolders)->click();
    EXPECT_TRUE(box(panel2_id::kRepairIndex)->isChecked());
    // The two moves exclude each other, so ticking this one unticks the other.
    box(panel2_id::kMoveToMainFolder)->click();
    EXPECT_FALSE(box(panel2_id::kMoveToSubfolders)->isChecked());
    box(panel2_id::kRepairIndex)->setChecked(false);
    box(panel2_id::kMoveToMainFolder)->click(); // unticking changes nothing else
    EXPECT_FALSE(box(panel2_id::kRepairIndex)->isChecked());

    // The range goes to the repair as the pickers' wall-clock times.
    from->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(6, 0)));
    ArchiveControl<QDateTimeEdit>(repair, panel2_id::kTo)->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(7, 0)));
    const RepairChoices choices = repair->GetChoices();
    // The times count steps of 100 ns, so the hour between 6:00 and 7:00 is 3600 * 10,000,000 =
    // 36,000,000,000.
    EXPECT_EQ(choices.to - choices.from, 36'000'000'000LL);
    // Taking off the offset between 1601 and 1970 and dividing by 10,000,000 gives Unix seconds;
    // the remainder by 86400 is the time of day. It must be 6 * 3600 = 21600, which a conversion
    // from local time to UTC would shift in most time zones.
    EXPECT_EQ((choices.from - 116444736000000000LL) / 10'000'000 % 86400, 6 * 3600);

    // The dots are quoted so that they are taken literally. Code 3 lies beyond the three known
    // orders and gives an empty format.
    struct Format {
        int code;
        const char* format;
    } formats[] = {{0, "MM'.'dd'.'yyyy"}, {1, "dd'.'MM'.'yyyy"}, {2, "yyyy'.'MM'.'dd"}, {3, ""}};
    for (const Format& f : formats)
        EXPECT_EQ(CArchPanel2::PickerFormat(f.code), f.format);
}

TEST_F(PagesTest, ProgressWindowDisablesItsOwnerAndCancelAsks)
{
    QWidget owner;
    owner.show();
    CProgressDlg progress(tool, &owner);
    // Begin and End belong together: Begin shows the window and disables the owner, End hides it,
    // enables the owner again and empties the title line.
    progress.Begin("Archive repairing. Please wait ...");
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(ArchiveControl<QLabel>(&progress, CProgressDlg::kTitleLine)->text(), "Archive repairing. Please wait ...");
    auto* bar = progress.findChild<CCustomProgress*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Makes the next report due. This is repeated before each report of kind 1 below, since two of
    // them in quick succession would not both be handled.
    CProgressDlg::KindTick() = GetTickCount() - 1000;
    EXPECT_EQ(progress.Report(1, 0, 0, 100), 1);
    EXPECT_TRUE(bar->isVisible()) << "a percentage shows the bar, also 0 %";
    CProgressDlg::KindTick() = GetTickCount() - 1000;
    EXPECT_EQ(progress.Report(1, 4, 0, 0), 1);
    EXPECT_FALSE(bar->isVisible()) << "an open count hides it";
    // A step report directly after another report, without moving the tick: it is handled all the
    // same. Step 1 of 2 gives the prefix "1/2.".
    EXPECT_EQ(progress.Report(101, 1, 0, 2), 1);
    EXPECT_EQ(ArchiveControl<QLabel>(&progress, CProgressDlg::kStepLine)->text(), "1/2. Adding location\r\n\r\n");
    tool.box.answers = {6};
    progress.close(); // a window-manager close is the Cancel button
    EXPECT_TRUE(progress.GetReport().IsCancelRequested());
    // Closing only asks for a stop. The window has to stay until End, because the run goes on
    // until its next report is answered with 0.
    EXPECT_TRUE(progress.isVisible());
    CProgressDlg::KindTick() = GetTickCount() - 1000;
    EXPECT_EQ(progress.Report(1, 5, 0, 0), 0) << "the next handled report stops the run";
    EXPECT_EQ(progress.GetCallback()->Report(101, 2, 0, 2), 1) << "step reports always go on";
    progress.End();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(ArchiveControl<QLabel>(&progress, CProgressDlg::kTitleLine)->text(), "");
}

TEST_F(PagesTest, InWizardModeLeavingTheStartupWizardWithoutAnArchiveClosesTheTool)
{
    tool.wizardMode = 1;
    tool.type = 2; // nothing registered: the start-up wizard opens
    bool driven = false;
    // DoModal blocks this function, so the wizard is operated from a timer that fires inside the
    // modal loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&driven, timer] {
        auto* wizard = qobject_cast<CWizardDlg*>(QApplication::activeModalWidget());
        // Early ticks can come before the wizard is up or find another modal window; they return
        // and the next tick tries again.
        if (!wizard || !wizard->isVisible())
            return;
        // Stopped before the wizard is operated, so that events processed meanwhile cannot enter
        // this code a second time.
        timer->stop();
        // The timer is still emitting its signal, so it must not be deleted directly here.
        timer->deleteLater();
        // Wizard mode starts on "Create a new media archive."; the operator
        // says no archive now.
        EXPECT_TRUE(ArchiveControl<QRadioButton>(wizard->GetPage(0), wizard_id::kCreate)->isChecked());
        ArchiveControl<QRadioButton>(wizard->GetPage(0), wizard_id::kExit)->setChecked(true);
        // The first Next leads from the choice to the end page, the second finishes the wizard.
        wizard->OnNext();
        wizard->OnNext();
        driven = true;
    });
    timer->start();
    CZEMX_ARCHIVEDlg dialog(tool, "ARCHIVE ZM-S wizard mode " + std::to_string(::getpid()));
    const int result = dialog.DoModal(); // closed by the tool itself
    // Without this check, a dialog rejected before the wizard had appeared would pass as well.
    EXPECT_TRUE(driven);
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(CustomProgress, PositionIsClampedAndShowsTheBar)
{
    QWidget parent;
    // Declared after parent and so destroyed before it; otherwise the parent would try to delete a
    // child that lives on the stack.
    CCustomProgress bar;
    bar.Create(&parent, QRect(0, 0, 100, 16));
    struct Case {
        int set, pos;
        // The position is held within 0 to 100 and the bar shows only above 0: 150 becomes 100, -5
        // becomes 0 and hides it. The last case shows that a hidden bar comes back.
        bool visible;
    } cases[] = {{50, 50, true}, {150, 100, true}, {-5, 0, false}, {0, 0, false}, {1, 1, true}};
    for (const Case& c : cases) {
        bar.SetPos(c.set);
        EXPECT_EQ(bar.GetPos(), c.pos) << c.set;
        // The parent is not shown in this test, so isVisible would be false throughout;
        // isVisibleTo tells whether the bar would appear along with its parent.
        EXPECT_EQ(bar.isVisibleTo(&parent), c.visible) << c.set;
    }
    EXPECT_EQ(GetDlgCtrlID(&bar), CCustomProgress::kControlId);
}

TEST_F(PagesTest, CancelledIndexPickerChangesNothing)
{
    OpenWindow({{"/a", 10}});
    // No folder stands for a picker the operator cancelled.
    m_fakes.dialogs.folder = std::nullopt;
    ArchiveControl<QAbstractButton>(page, panel1_id::kIndexBrowse)->click();
    EXPECT_EQ(page->GetWorkspace().Config().GetIndexFolder(), existing.index);
    EXPECT_EQ(tool.path, existing.index);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/a"}));
}

TEST(ArchTypeDlg, OkKeepsTheTickedChoiceAnyOtherCloseKeepsNone)
{
    RegisterArchiveResources();
    // The second and the last case tick the same button; OK gives 1, a plain close gives 0, so the
    // ticked button alone decides nothing.
    struct Case {
        UINT radio;
        bool ok;
        int value;
    } cases[] = {{CArchTypeDlg::kClientId, true, 2},
                 {CArchTypeDlg::kServerId, true, 1},
                 {CArchTypeDlg::kNoneId, true, 0},
                 {CArchTypeDlg::kServerId, false, 0}};
    for (const Case& c : cases) {
        CArchTypeDlg chooser;
        chooser.show();
        EXPECT_TRUE(ArchiveControl<QRadioButton>(&chooser, CArchTypeDlg::kNoneId)->isChecked());
        ArchiveControl<QRadioButton>(&chooser, c.radio)->setChecked(true);
        if (c.ok)
            ArchiveControl<QAbstractButton>(&chooser, 1)->click();
        else
            chooser.close();
        EXPECT_EQ(chooser.GetValue(), c.value) << c.radio << c.ok;
        EXPECT_EQ(chooser.GetTitle(), "Select media archive");
    }
}

TEST(ArchLogDlg, ShowsTheReportAndFillsTheWindow)
{
    RegisterArchiveResources();
    CAppLog log;
    log.Log(0, "first line", nullptr, nullptr);
    log.LogEvent(5, u"abc", 2, 0, 0, 0, 0, 0, 0, 0, 0);
    CArchLogDlg report(log);
    report.show();
    EXPECT_EQ(report.windowTitle(), "Report");
    EXPECT_EQ(report.GetTitle(), "") << "the caption drawn in the frame stays empty";
    auto* text = ArchiveControl<QPlainTextEdit>(&report, CArchLogDlg::kTextId);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    // The event line begins with LogEvent's third argument, 2, followed by the first, 5, and the
    // text.
    EXPECT_EQ(text->toPlainText(), "first line\n EVENT 2 : 5 : abc \n\n");
    report.resize(700, 500);
    // The text field gets its new size while events are processed, so measuring before this could
    // still see the old one.
    QApplication::processEvents();
    // The limits leave just under 50 pixels in each direction for margins.
    EXPECT_GT(text->width(), 650);
    EXPECT_GT(text->height(), 450);
}
