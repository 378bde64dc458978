// The layout picture, the layout manager and the select-camera entry.
#include "client/core/SystemSettings.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplaySequencer.h"
#include "client/display/LayoutList.h"
#include "client/ui/dialogs/settings/LayoutListDlg.h"
#include "client/ui/dialogs/settings/SelectCameraDlg.h"
#include "client/ui/dialogs/settings/SettingsResources.h"
#include "client/ui/main/LayoutIcon.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "framework/interfaces/GuiModule.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each picture request and draws a plain picture of 20 x 15.
class FakeLayoutPictures final : public ILayoutPictures {
public:
    // One logged request. The pattern is reduced to its number of areas, so the log holds no
    // pointer that could outlive the pattern.
    struct Call {
        LONG index;
        int areas;  // -1: no pattern
        LONG style;
        BOOL selected;
    };
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant because the fake lives on the test's stack and must not delete
    // itself.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    LONG GetPictureCount() override { return 0; }
    BOOL GetPicture(LONG index, IDisplayPattern* pattern, LONG style, BOOL selected, CModuleImage* out) override
    {
        // Logged before the buffer is looked at, so a request that only asks for the size counts
        // as well. The tests therefore check every entry or the last one, not how many there are.
        calls.push_back(Call{index, pattern ? pattern->GetAreaCount() : -1, style, selected});
        out->width = 20;
        out->height = 15;
        // The size is already filled in at this point, so a caller without a buffer, or with one
        // under 20 x 15 x 4 = 1200 bytes, gets FALSE but learns what to allocate.
        if (!out->pixels || out->capacity < 20 * 15 * 4)
            return FALSE;
        // One opaque colour everywhere, so a test can recognise the picture from a single pixel.
        for (int i = 0; i < 20 * 15; ++i)
            reinterpret_cast<DWORD*>(out->pixels)[i] = 0xFF112233u;
        return TRUE;
    }
    BOOL GetButtonPicture(LONG, LONG, LONG, LONG, CModuleImage*) override { return FALSE; }

    std::vector<Call> calls;
};

// Adds a known list of saved layouts to the camera dialog fixture, and a short way to write a
// list's order down as a string.
class LayoutDialogsTest : public CamDlgFixture {
protected:
    // Three saved layouts A (pattern 0, 3 s), B (pattern 1, 7 s), C (pattern 4, 9 s).
    void SaveThree()
    {
        std::vector<CDisplayLayout> list;
        const struct {
            const char* name;
            int pattern;
            int time;
        } rows[] = {{"A", 0, 3}, {"B", 1, 7}, {"C", 4, 9}};
        for (const auto& r : rows) {
            CDisplayLayout layout(r.pattern, 0);
            layout.SetName(r.name);
            layout.SetTime(r.time);
            list.push_back(layout);
        }
        // Replaces the whole saved list, so a test can call this again to undo what an earlier
        // pass has stored.
        display->GetLayoutList()->SetLayouts(list);
    }
    // Joins the names in list order, with "-" for an unnamed layout so that it still shows: A,
    // unnamed, C gives "A-C".
    static std::string Names(const std::vector<CDisplayLayout>& list)
    {
        std::string out;
        for (const CDisplayLayout& l : list)
            out += l.GetName().empty() ? std::string("-") : l.GetName();
        return out;
    }
};

}  // namespace

TEST_F(LayoutDialogsTest, LayoutIconAsksThePictureSourceForTheLayoutsPattern)
{
    Build();
    FakeLayoutPictures source;
    const int areasOfLayout3 = surface->GetLayoutPattern(3).GetAreaCount();
    // The number of areas serves as the pattern's fingerprint below. More than one keeps it apart
    // from the -1 logged for no pattern and from a plain single cell.
    ASSERT_GT(areasOfLayout3, 1) << "the shipped pattern file gives layout 3 several cells";

    QImage icon = MakeLayoutIcon(3, surface, &source, 1, TRUE);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(20, 15));
    EXPECT_EQ(icon.pixel(5, 5), 0xFF112233u);
    ASSERT_FALSE(source.calls.empty());
    for (const auto& call : source.calls) {
        // The pattern itself is handed over, and index -1 goes with it in place of a picture
        // number.
        EXPECT_EQ(call.index, -1);
        EXPECT_EQ(call.areas, areasOfLayout3);
        EXPECT_EQ(call.style, 1);
        EXPECT_EQ(call.selected, TRUE);
    }

    source.calls.clear();
    EXPECT_FALSE(MakeLayoutIcon(1, surface, &source, 0, FALSE).isNull());
    ASSERT_FALSE(source.calls.empty());
    // Only the final request matters here: it carries no pattern, yet the icon still comes out
    // non-null.
    EXPECT_EQ(source.calls.back().areas, -1) << "layout 1 has no pattern of its own";
    EXPECT_EQ(source.calls.back().style, 0);

    source.calls.clear();
    // Without a surface or a picture source the result is a null image, and the source is not
    // asked at all.
    EXPECT_TRUE(MakeLayoutIcon(0, nullptr, &source, 0, FALSE).isNull());
    EXPECT_TRUE(MakeLayoutIcon(0, surface, nullptr, 0, FALSE).isNull());
    EXPECT_TRUE(source.calls.empty());
}

TEST_F(LayoutDialogsTest, LayoutManagerOperations)
{
    Build();
    // The current layout of the main screen, as "Add current layout" finds it.
    CDisplayLayout current(2, 5);
    // Stored at the surface's current index, because that is the slot the add operation reads.
    // Pattern 2 and camera 5 are the values that the replace check at the end looks for.
    surface->SetLayout(surface->GetCurrentLayoutIndex(), current);

    enum Op { kUp, kDown, kRemove, kAdd };
    // Each row starts from A, B, C. The selection follows a moved row: B moved up from row 1 is
    // then selected at row 0. After a removal it stays on the same row number if one is left there
    // (row 1 is then C), else it steps back to the new last row (2 becomes 1).
    const struct {
        const char* what;
        int select;  // -1: none
        Op op;
        int answer;  // to the question, when one is asked
        const char* names;
        int selected;
        int questions;
    } cases[] = {
        {"up on the first row", 0, kUp, 0, "ABC", 0, 0},
        {"down on the last row", 2, kDown, 0, "ABC", 2, 0},
        {"up", 1, kUp, 0, "BAC", 0, 0},
        {"down", 0, kDown, 0, "BAC", 1, 0},
        {"up without a selection", -1, kUp, 0, "ABC", -1, 0},
        {"remove the last row", 2, kRemove, IDYES, "AB", 1, 1},
        {"remove a middle row", 1, kRemove, IDYES, "AC", 1, 1},
        {"remove answered No", 1, kRemove, IDNO, "ABC", 1, 1},
        {"remove without a selection", -1, kRemove, IDYES, "ABC", -1, 0},
        {"add appends L1", -1, kAdd, 0, "ABCL1", 3, 0},
        {"replace answered No", 1, kAdd, IDNO, "ABC", 1, 1},
        {"replace keeps the name", 1, kAdd, IDYES, "ABC", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comes before the dialog, which takes its working copy when it is built; the saved list
        // must hold A, B, C by then.
        SaveThree();
        CLayoutListDlg dialog(display);
        int questions = 0;
        // Stands in for the message box, so nothing blocks the test. It counts the questions,
        // which shows that an operation without a selection does not ask.
        dialog.SetQuestion([&](UINT) {
            ++questions;
            return c.answer;
        });
        SelectListItem(dialog.List(), c.select);
        switch (c.op) {
        case kUp: dialog.OnMoveUp(); break;
        case kDown: dialog.OnMoveDown(); break;
        case kRemove: dialog.OnRemove(); break;
        // One handler does both jobs: with no row selected it appends the current layout, with a
        // row selected it asks and then replaces that row.
        case kAdd: dialog.OnAdd(); break;
        }
        EXPECT_EQ(Names(dialog.GetWorkingCopy()), c.names);
        EXPECT_EQ(GetSelectedListItem(dialog.List()), c.selected);
        EXPECT_EQ(questions, c.questions);
        // An assertion, because the loop below uses the table's row numbers to index the working
        // copy.
        ASSERT_EQ(dialog.List()->rowCount(), static_cast<int>(dialog.GetWorkingCopy().size()));
        for (int row = 0; row < dialog.List()->rowCount(); ++row) {
            // The numbers are positions, not part of the layout, so they must run 1, 2, 3 again
            // after each move or removal.
            EXPECT_EQ(dialog.List()->item(row, CLayoutListDlg::kColumnNumber)->text(), QString::number(row + 1));
            EXPECT_EQ(dialog.List()->item(row, CLayoutListDlg::kColumnName)->text().toStdString(),
                      dialog.GetWorkingCopy()[row].GetName());
        }
        EXPECT_EQ(Names(display->GetLayoutList()->GetLayouts()), "ABC") << "nothing is saved before OK";
    }

    // Replacing takes the new cells and pattern but keeps name and dwell.
    SaveThree();
    CLayoutListDlg dialog(display);
    dialog.SetQuestion([](UINT) { return IDYES; });
    SelectListItem(dialog.List(), 1);
    dialog.OnAdd();
    // Name and time come from the old row B, pattern 2 and camera 5 from the current layout. The
    // reference stays good because the working copy is not changed again.
    const CDisplayLayout& replaced = dialog.GetWorkingCopy()[1];
    EXPECT_EQ(replaced.GetName(), "B");
    EXPECT_EQ(replaced.GetTime(), 7);
    EXPECT_EQ(replaced.GetPatternIndex(), 2);
    EXPECT_EQ(replaced.GetCell(0).camera, 5);
    // The icon cell keeps the pattern index as user data, so the test can tell which picture is
    // shown without comparing pixels.
    EXPECT_EQ(dialog.List()->item(1, CLayoutListDlg::kColumnIcon)->data(Qt::UserRole).toInt(), 2);
}

TEST_F(LayoutDialogsTest, LayoutManagerRemovesTheOnlyRowAndAddsL1Twice)
{
    Build();
    display->GetLayoutList()->SetLayouts({CDisplayLayout(0, 0)});
    CLayoutListDlg dialog(display);
    dialog.SetQuestion([](UINT) { return IDYES; });
    SelectListItem(dialog.List(), 0);
    dialog.OnRemove();
    EXPECT_TRUE(dialog.GetWorkingCopy().empty());
    // With the last row gone there is nothing to step back to, so the selection becomes none.
    EXPECT_EQ(GetSelectedListItem(dialog.List()), -1);
    dialog.OnAdd();
    // An added row becomes the selected one, so the selection is cleared first; otherwise the
    // second add would replace the first L1 instead of appending another.
    SelectListItem(dialog.List(), -1);
    dialog.OnAdd();
    EXPECT_EQ(Names(dialog.GetWorkingCopy()), "L1L1") << "a name that exists already is no obstacle";
}

TEST_F(LayoutDialogsTest, InPlaceEditsCommitWhenTheFocusLeaves)
{
    Build();
    SaveThree();
    CLayoutListDlg dialog(display);
    dialog.show();
    // Focus moves only in a window that is really shown, and the commit under test hangs on a
    // focus change.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();

    SelectListItem(dialog.List(), 1);
    dialog.OnDoubleClick(1, CLayoutListDlg::kColumnName);
    EXPECT_TRUE(dialog.NameEdit()->isVisible());
    EXPECT_EQ(dialog.NameEdit()->text(), "B");
    EXPECT_EQ(dialog.GetEditedRow(), 1);
    dialog.NameEdit()->setText("Gate");
    // Leaving the edit is what commits the name; no commit method is called here.
    dialog.List()->setFocus();
    // Polls, since the focus change may need a few turns of the event loop before the edit hides.
    QTRY_VERIFY(!dialog.NameEdit()->isVisible());
    EXPECT_EQ(dialog.GetWorkingCopy()[1].GetName(), "Gate");
    EXPECT_EQ(dialog.List()->item(1, CLayoutListDlg::kColumnName)->text(), "Gate");
    // Back to -1: no row counts as edited once the text is stored.
    EXPECT_EQ(dialog.GetEditedRow(), -1);

    // Dwell 0 is stored and shown as 1 s; 250 as 99 s.
    const struct {
        const char* typed;
        int stored;
    } dwells[] = {{"0", 1}, {"250", 99}, {"12", 12}};
    // Every pass edits row 2 again, starting from the value the pass before has stored. The commit
    // is called directly, so this part does not depend on focus.
    for (const auto& d : dwells) {
        SCOPED_TRACE(d.typed);
        dialog.OnDoubleClick(2, CLayoutListDlg::kColumnDwell);
        ASSERT_TRUE(dialog.DwellEdit()->isVisible());
        dialog.DwellEdit()->setText(d.typed);
        dialog.CommitDwell();
        EXPECT_FALSE(dialog.DwellEdit()->isVisible());
        // The limited value goes into the copy as well as the cell: a typed 250 is stored as 99
        // and shown as "99s".
        EXPECT_EQ(dialog.GetWorkingCopy()[2].GetTime(), d.stored);
        EXPECT_EQ(dialog.List()->item(2, CLayoutListDlg::kColumnDwell)->text(), QStringLiteral("%1s").arg(d.stored));
    }

    // A double click on another column opens no edit.
    dialog.OnDoubleClick(0, CLayoutListDlg::kColumnNumber);
    EXPECT_FALSE(dialog.NameEdit()->isVisible());
    EXPECT_FALSE(dialog.DwellEdit()->isVisible());
}

TEST_F(LayoutDialogsTest, OkSavesCancelKeepsAndCyclingRunsAgainAsItDid)
{
    Build();
    // All four combinations are needed: cycling must return to its earlier state after Cancel as
    // well as after OK, and must not start if it was stopped before.
    for (bool running : {true, false}) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(running ? "running" : "stopped") + (ok ? ", OK" : ", Cancel"));
            // Needed in each pass, because an OK in an earlier one has left the saved order as B,
            // A, C.
            SaveThree();
            // Must be set before the dialog is built, since the dialog stops the cycling on
            // opening and has to remember this state.
            display->GetSequencer()->SetRunning(running);
            {
                CLayoutListDlg dialog(display);
                EXPECT_FALSE(display->GetSequencer()->IsRunning()) << "cycling rests while the dialog is open";
                SelectListItem(dialog.List(), 0);
                // Moves A below B in the working copy, so OK and Cancel leave different saved
                // orders, "BAC" and "ABC".
                dialog.OnMoveDown();
                if (ok)
                    dialog.OnOK();
                else
                    dialog.done(IDCANCEL);
                EXPECT_EQ(dialog.result(), ok ? IDOK : IDCANCEL);
            }
            // Checked after the block has destroyed the dialog, so that whatever its closing and
            // its destructor restore has taken effect.
            EXPECT_EQ(Names(display->GetLayoutList()->GetLayouts()), ok ? "BAC" : "ABC");
            EXPECT_EQ(display->GetSequencer()->IsRunning(), running);
        }
    }
}

TEST_F(LayoutDialogsTest, ShowPutsTheEntryOnTheScreenWithoutChangingTheCopy)
{
    Build();
    SaveThree();
    CLayoutListDlg dialog(display);
    dialog.OnShow();  // no selection: nothing
    // Also makes sure that the name C found below was put there by the second call and was not on
    // the screen already.
    EXPECT_NE(surface->GetLayout(0).GetName(), "C");
    SelectListItem(dialog.List(), 2);
    dialog.OnShow();
    EXPECT_EQ(surface->GetLayout(0).GetName(), "C");
    // C was saved with pattern 4, so the pattern goes to the screen along with the name.
    EXPECT_EQ(surface->GetLayout(0).GetPatternIndex(), 4);
    EXPECT_EQ(Names(dialog.GetWorkingCopy()), "ABC");
}

TEST(SelectCameraEntry, ParsesTheTypedNumbers)
{
    // A lone number is the second value with 0 as the first, so "5", ",5" and "2," all count as
    // one number. Comma, stop and blank each separate two numbers, and letters after the last
    // digit are dropped: "12,34abc" gives 12 and 34.
    const struct {
        const char* text;
        int first, second;
    } cases[] = {
        {"2,5", 2, 5},  {"2.5", 2, 5},   {"2 5", 2, 5},   {"5", 0, 5},       {",5", 0, 5},
        {"1,2,3", 0, 0}, {"1 2 3", 0, 1}, {"", 0, 0},      {"2,", 0, 2},      {"  7   9 ", 7, 9},
        {"x,y", 0, 0},  {"12,34abc", 12, 34}, {"1.2,3", 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from -1, so an expected 0 proves that the parser writes both results even when
        // the text holds no number.
        int first = -1, second = -1;
        ParseCameraEntry(c.text, first, second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(LayoutDialogsTest, SelectCameraLabelsAndInitialCharacter)
{
    const struct {
        int mode;
        const char* label;
    } modes[] = {{0, "Camera :"}, {1, "Audio channel :"}, {2, "Layout number:"}, {3, "Select monitor"}};
    for (const auto& m : modes) {
        // Starts from 7 to show that the constructor itself clears both results, before anything
        // is typed or accepted.
        int first = 7, second = 7;
        // The fourth argument is the key that opened the dialog, which becomes the first character
        // of the entry; -1 means none and leaves the edit empty.
        CSelectCameraDlg dialog(&first, &second, m.mode, m.mode == 0 ? '3' : -1, nullptr);
        EXPECT_EQ(dialog.Label()->text().toStdString(), m.label);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
        EXPECT_EQ(dialog.Edit()->text(), m.mode == 0 ? "3" : "");
        EXPECT_FALSE(dialog.IsTimerRunning()) << "no settings: no auto apply";
    }
}

TEST_F(LayoutDialogsTest, SelectCameraAutoApplyWaitsForTheLastKey)
{
    // Written before the dialog is built, which already reports the 2000 ms right after
    // construction.
    WriteZureIni("[ZURE]\nauto_camera_select_timeout_ms=2000\n");
    CSystemSettings settings;
    settings.SetCmdAutoApply(TRUE);
    int first = 0, second = 0;
    // The 2 is in the edit from the start, so typing ",5" below completes the entry to "2,5". Both
    // results belong to the caller, must outlive the dialog and are filled in when it accepts.
    CSelectCameraDlg dialog(&first, &second, 0, '2', &settings);
    EXPECT_EQ(dialog.GetTimeoutMs(), 2000);
    EXPECT_TRUE(dialog.AutoApply()->isChecked());
    // The wait already runs for the opening key, before any further typing.
    EXPECT_TRUE(dialog.IsTimerRunning());
    dialog.show();
    QTest::keyClicks(dialog.Edit(), ",5");
    EXPECT_EQ(dialog.Edit()->text(), "2,5");
    EXPECT_TRUE(dialog.IsTimerRunning());
    EXPECT_TRUE(dialog.isVisible());

    // Calls the timer handler directly, so the test does not have to wait out the two seconds.
    // With the box checked it works like OK: it stores 2 and 5 and closes the dialog.
    dialog.OnTimer(CSelectCameraDlg::kTimerId);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 5);
    EXPECT_FALSE(dialog.IsTimerRunning());
}

TEST_F(LayoutDialogsTest, SelectCameraAutoApplyChoiceIsStoredOnOkOnly)
{
    WriteZureIni("[ZURE]\nauto_camera_select_timeout_ms=2000\n");
    // Cancel and OK go through the same steps with settings of their own, so the only difference
    // is how the dialog ends.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CSystemSettings settings;
        settings.SetCmdAutoApply(TRUE);
        int first = 0, second = 0;
        CSelectCameraDlg dialog(&first, &second, 0, -1, &settings);
        dialog.show();
        QTest::mouseClick(dialog.AutoApply(), Qt::LeftButton);
        EXPECT_FALSE(dialog.AutoApply()->isChecked());
        EXPECT_FALSE(dialog.IsTimerRunning()) << "unchecking stops the wait";
        QTest::keyClicks(dialog.Edit(), "4");
        // Typing starts the wait only while the box is checked.
        EXPECT_FALSE(dialog.IsTimerRunning());
        dialog.OnTimer(CSelectCameraDlg::kTimerId);  // a tick already queued
        EXPECT_TRUE(dialog.isVisible()) << "the box is off: the timer does not accept";
        if (ok)
            dialog.OnOK();
        else
            dialog.done(IDCANCEL);
        // The unchecked box reaches the settings on OK; after Cancel they still hold the TRUE set
        // above.
        EXPECT_EQ(settings.GetCmdAutoApply(), ok ? FALSE : TRUE);
        // The typed "4" is a lone number and so lands in the second result; after Cancel that
        // keeps its 0.
        EXPECT_EQ(second, ok ? 4 : 0);
    }
}

TEST_F(LayoutDialogsTest, SelectCameraWithoutPositiveTimeoutNeverWaits)
{
    // Zero and a negative value both switch the wait off. Auto apply is on in both passes and a
    // key is typed, so nothing but the timeout can be what holds the timer back.
    for (const char* value : {"0", "-5"}) {
        SCOPED_TRACE(value);
        WriteZureIni(std::string("[ZURE]\nauto_camera_select_timeout_ms=") + value + "\n");
        CSystemSettings settings;
        settings.SetCmdAutoApply(TRUE);
        int first = 0, second = 0;
        CSelectCameraDlg dialog(&first, &second, 0, -1, &settings);
        dialog.show();
        QTest::keyClicks(dialog.Edit(), "9");
        EXPECT_FALSE(dialog.IsTimerRunning());
    }
}
