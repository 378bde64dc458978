/*
 * Checks CBaseDialog and its helpers by what can be observed from outside: windows are shown,
 * grabbed as pictures and compared with the theme colours the fixture installs, and simulated
 * mouse events follow a drag. These tests share one top-level dialog, and ShowAndPaint has to run
 * before the picture in look is read. The message tests use CProbeDialog instead, which records
 * what its message window receives. Posted and timer messages need the queue to be pumped there,
 * while a send from the GUI thread is handled at once.
 */
#include "controls/BaseDialog.h"

#include "ControlsFixture.h"
#include "controls/ControlIds.h"
#include "platform/base/Time.h"
#include "platform/ui/Font.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 300, kH = 200;

class BaseDialogTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it installs the colour table and the icon resource
        // that the dialog's look depends on.
        ControlsTest::SetUp();
        dialog = std::make_unique<CBaseDialog>(4711);
        dialog->resize(kW, kH);
        dialog->move(100, 100);
    }
    void TearDown() override
    {
        // The dialog goes before the base class takes the theme, resources and fake services away,
        // so it never outlives what it draws with.
        dialog.reset();
        ControlsTest::TearDown();
    }
    // Leaves the picture in look instead of returning it, because ASSERT_TRUE can only stand in a
    // function that returns void. The picture is a snapshot: after a change to the dialog, call
    // this again before reading pixels.
    void ShowAndPaint()
    {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        look = Grab(*dialog);
    }
    // Measures the text on a 1 x 1 scratch image with the bold caption font, so the expected
    // positions follow the font metrics of the machine instead of being fixed numbers.
    SIZE CaptionExtent(const std::string& text)
    {
        CDibImage scratch(1, 1);
        CDrawContext dc(scratch);
        dc.SelectFont(MakePointFont(100, "Tahoma", FW_BOLD));
        return dc.GetTextExtent(std::string_view(text));
    }
    // Counts exact matches in look. The right and bottom edges are excluded, as is usual for a
    // RECT, so {30, 0, 32, 2} covers four pixels.
    int Count(COLORREF c, const RECT& within)
    {
        int n = 0;
        for (int y = within.top; y < within.bottom; ++y)
            for (int x = within.left; x < within.right; ++x)
                n += PixelAt(look, x, y) == c;
        return n;
    }

    std::unique_ptr<CBaseDialog> dialog;
    QImage look;
};

TEST_F(BaseDialogTest, DrawsCaptionTabFrameAndShadowedCaption)
{
    dialog->SetTitle("Camera settings", 133);
    ShowAndPaint();
    const SIZE e = CaptionExtent("Camera settings");
    // The strip is the text size plus 50 across and 7 down: a text of 110 x 16 gives {0, 0, 160,
    // 23}.
    EXPECT_EQ(dialog->GetDragStrip(), (RECT{0, 0, e.cx + 50, e.cy + 7}));

    const COLORREF tab = RGB(111, 119, 128), background = RGB(72, 77, 83);
    EXPECT_EQ(PixelAt(look, e.cx + 35, 3), tab) << "caption tab right of the text";
    EXPECT_EQ(PixelAt(look, e.cx + 35, e.cy + 10), background) << "below the tab";
    EXPECT_EQ(PixelAt(look, e.cx + 64, e.cy + 6), background) << "the tab's lower right corner is rounded";
    EXPECT_EQ(PixelAt(look, 150, 150), background);
    // Light line left and top, dark line right and bottom.
    EXPECT_EQ(PixelAt(look, 0, 100), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(look, 150, 0), RGB(255, 255, 255));
    // The two corners where a light and a dark line meet show which one wins: bottom left stays
    // light, top right (checked below) is dark. Changing the drawing order of the lines can break
    // this.
    EXPECT_EQ(PixelAt(look, 0, kH - 1), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(look, kW - 1, 100), RGB(111, 119, 128));
    EXPECT_EQ(PixelAt(look, 150, kH - 1), RGB(111, 119, 128));
    EXPECT_EQ(PixelAt(look, kW - 1, 0), RGB(111, 119, 128));
    // Icon at (3, 3), 24 x 24.
    EXPECT_EQ(PixelAt(look, 3, 3), RGB(255, 149, 107));
    // 3 + 24 - 1 = 26 is the icon's last pixel in both directions. The fixture's icon is only 16
    // pixels wide, so finding its colour here also shows that it was scaled up.
    EXPECT_EQ(PixelAt(look, 26, 26), RGB(255, 149, 107));
    // Caption text and its shadow, from x = 30 on.
    const RECT textArea{30, 0, e.cx + 32, e.cy + 9};
    EXPECT_GT(Count(RGB(193, 197, 200), textArea), 5);
    // The shadow colour is just 2 per channel away from the background (74, 79, 85 against 72, 77,
    // 83), so a comparison with a tolerance would count the background too.
    EXPECT_GT(Count(RGB(74, 79, 85), textArea), 5);
}

TEST_F(BaseDialogTest, FrameLinesCanBeSwitchedOff)
{
    dialog->SetFrameLines(FALSE);
    ShowAndPaint();
    // Row 150 lies well below the caption, so these edge pixels show the background unless a frame
    // line is drawn.
    EXPECT_EQ(PixelAt(look, 0, 150), RGB(72, 77, 83));
    EXPECT_EQ(PixelAt(look, kW - 1, 150), RGB(72, 77, 83));
}

TEST_F(BaseDialogTest, EmptyCaptionDrawsNoTabButStillDrags)
{
    dialog->SetTitle("", 0);
    ShowAndPaint();
    EXPECT_EQ(PixelAt(look, 10, 5), RGB(72, 77, 83));
    const RECT strip = dialog->GetDragStrip();
    // With no text the width part is 0, which leaves 0 + 50. The height must still exceed the
    // fixed 7, so an empty caption keeps a strip that the mouse can hit.
    EXPECT_EQ(strip.right, 50);
    EXPECT_GT(strip.bottom, 7);
    const QPoint before = dialog->pos();
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(dialog.get(), QPoint(25, 15));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(25, 15));
    EXPECT_EQ(dialog->pos(), before + QPoint(20, 10));
}

TEST_F(BaseDialogTest, DraggingTheCaptionTabMovesTheWindow)
{
    dialog->SetTitle("Alarms", 0);
    ShowAndPaint();
    const QPoint start = dialog->pos();
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(dialog->IsDragging());
    QTest::mouseMove(dialog.get(), QPoint(60, 45));
    EXPECT_EQ(dialog->pos(), start + QPoint(50, 40));
    // With the window at (100, 100), the press is at screen (110, 105) and the first move at (160,
    // 145), which puts the window at (150, 140). Point (10, 5) of the moved window is again screen
    // (160, 145), so the pointer has not moved and the window must stay.
    QTest::mouseMove(dialog.get(), QPoint(10, 5));  // relative to the moved window
    EXPECT_EQ(dialog->pos(), start + QPoint(50, 40));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FALSE(dialog->IsDragging());
    // A grab left behind after the release would keep sending mouse events to this dialog instead
    // of to the widget under the pointer.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // A click outside the tab does not move the window and releases any capture.
    const QPoint placed = dialog->pos();
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(dialog->IsDragging());
    QTest::mouseMove(dialog.get(), QPoint(250, 180));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(250, 180));
    EXPECT_EQ(dialog->pos(), placed);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(BaseDialogTest, ChildDialogsDrawNoFrameAndNeverDrag)
{
    QWidget host;
    host.resize(400, 300);
    auto* page = new CBaseDialog();
    // Qt::Widget turns the dialog from a window of its own into an embedded child. The host now
    // owns it and deletes it at the end of the test.
    page->setParent(&host, Qt::Widget);
    page->setGeometry(10, 10, 200, 100);
    page->SetTitle("Page", 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage pageLook = Grab(*page);
    EXPECT_EQ(PixelAt(pageLook, 0, 50), RGB(72, 77, 83)) << "no frame line";
    EXPECT_EQ(PixelAt(pageLook, 5, 5), RGB(72, 77, 83)) << "no caption tab";
    const RECT strip = page->GetDragStrip();
    // An empty strip contains no point, so the press at (5, 5) below cannot start a drag.
    EXPECT_TRUE(IsRectEmpty(&strip));
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(page->IsDragging());
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(BaseDialogTest, SetTitleIconAndTextRules)
{
    EXPECT_EQ(dialog->GetTitle(), "Untitled");
    // The text equals the default on purpose: a shortcut that returns early when the title is
    // unchanged would lose the new icon.
    dialog->SetTitle("Untitled", 133);
    EXPECT_TRUE(dialog->HasCaptionIcon()) << "an icon change with the same text";
    dialog->SetTitle("Other", 0);
    EXPECT_TRUE(dialog->HasCaptionIcon()) << "icon id 0 keeps the icon";
    // Unlike 0, an id that names no resource counts as a change: the old icon is dropped, and the
    // title stays as it was.
    dialog->SetTitle("Other", 9999);
    EXPECT_FALSE(dialog->HasCaptionIcon()) << "a missing icon resource leaves none";
    EXPECT_EQ(dialog->GetTitle(), "Other");
}

TEST_F(BaseDialogTest, ControlsGetTheThemeColours)
{
    auto* edit = new QLineEdit(dialog.get());
    EXPECT_EQ(FromQColor(dialog->palette().color(QPalette::Window)), RGB(72, 77, 83));
    // The edit is given no colours here; it gets them as a child of the dialog. Its field colour
    // differs from the dialog's own background checked above.
    EXPECT_EQ(FromQColor(edit->palette().color(QPalette::Base)), RGB(64, 69, 74));
    EXPECT_EQ(FromQColor(edit->palette().color(QPalette::Text)), RGB(193, 197, 200));
    SetEditTextMargins(edit);
    EXPECT_EQ(edit->textMargins(), QMargins(3, 3, 3, 3));
}

TEST_F(BaseDialogTest, ListHelpersSelectClearAndTheme)
{
    // As a local, the list is destroyed before TearDown deletes the dialog, and it leaves its
    // parent's child list then, so it is not deleted twice.
    QTreeWidget list(dialog.get());
    list.setColumnCount(2);
    list.setHeaderLabels({"Name", "State"});
    for (int i = 0; i < 5; ++i)
        list.addTopLevelItem(new QTreeWidgetItem({QString("Server %1").arg(i), "Active"}));
    EXPECT_EQ(GetSelectedListItem(&list), -1);
    SelectListItem(&list, 2);
    EXPECT_EQ(GetSelectedListItem(&list), 2);
    // Five rows have the indices 0 to 4, so 5 is the first one out of range.
    SelectListItem(&list, 5);
    EXPECT_EQ(GetSelectedListItem(&list), -1) << "an index at the count clears";
    // Selects a row again first; otherwise the -1 call would have nothing to clear and would pass
    // without doing anything.
    SelectListItem(&list, 4);
    SelectListItem(&list, -1);
    EXPECT_EQ(GetSelectedListItem(&list), -1);

    ApplyListCtrlTheme(&list, TRUE);
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(FromQColor(list.palette().color(QPalette::Base)), RGB(64, 69, 74));
    EXPECT_GE(list.columnWidth(0), list.header()->sectionSizeHint(0) - 1) << "sized to the header at least";
}

// One selected row in a single-selection list, whichever kind of view it is;
// a multi-selection list adds the row, as the list control does.
TEST_F(BaseDialogTest, SelectListItemReplacesTheRowOfASingleSelectionList)
{
    QTreeWidget tree(dialog.get());
    tree.setColumnCount(1);
    QTableWidget table(5, 2, dialog.get());
    for (int i = 0; i < 5; ++i)
        tree.addTopLevelItem(new QTreeWidgetItem({QString("Server %1").arg(i)}));
    struct {
        QAbstractItemView* list;
        QAbstractItemView::SelectionMode mode;
        std::vector<int> selected; // after selecting 1, then 3
    } cases[] = {
        {&tree, QAbstractItemView::SingleSelection, {3}},
        {&table, QAbstractItemView::SingleSelection, {3}},
        {&tree, QAbstractItemView::ExtendedSelection, {1, 3}},
        {&table, QAbstractItemView::MultiSelection, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list->metaObject()->className());
        SCOPED_TRACE(c.mode);
        c.list->setSelectionMode(c.mode);
        // The same two lists serve several cases, so the rows selected by an earlier case have to
        // go first.
        c.list->clearSelection();
        ApplyListCtrlTheme(c.list, FALSE);
        SelectListItem(c.list, 1);
        SelectListItem(c.list, 3);
        std::vector<int> rows;
        // selectedRows reports a row only if all its columns are selected. The two-column table
        // therefore passes only when SelectListItem and the theme select whole rows.
        for (const QModelIndex& index : c.list->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // Qt promises no order for the selected rows, so they are sorted before the comparison.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.selected);
        // With several rows selected, the lowest is reported: {1, 3} gives 1.
        EXPECT_EQ(GetSelectedListItem(c.list), c.selected.front());
    }
}

// With column sizing, the last column reaches the list's right edge in a
// table as in a tree.
TEST_F(BaseDialogTest, ApplyListCtrlThemeStretchesTheLastColumnToTheListsWidth)
{
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTreeWidget tree(dialog.get());
    tree.setColumnCount(2);
    tree.setHeaderLabels({"Name", "State"});
    tree.addTopLevelItem(new QTreeWidgetItem({"Gate", "Active"}));
    QTableWidget table(1, 2, dialog.get());
    table.setHorizontalHeaderLabels({"Name", "State"});
    table.setItem(0, 0, new QTableWidgetItem("Gate"));
    table.setItem(0, 1, new QTableWidgetItem("Active"));
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(&tree), static_cast<QAbstractItemView*>(&table)}) {
        SCOPED_TRACE(list->metaObject()->className());
        list->setGeometry(0, 0, 280, 120);
        list->show();
        ApplyListCtrlTheme(list, TRUE);
        // The tree and the table have no common way to reach their header, so the kind of view
        // decides which accessor is used.
        QHeaderView* header = qobject_cast<QTreeView*>(list) ? static_cast<QTreeView*>(list)->header()
                                                             : static_cast<QTableView*>(list)->horizontalHeader();
        // Lets pending layout and resize events run, so the widths below are the final ones.
        QApplication::processEvents();
        EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0) - 1) << "sized to the header at least";
        // Start plus width of the last column is its right edge: in a viewport 278 wide, a first
        // column of 80 needs a second of 198.
        EXPECT_EQ(header->sectionPosition(1) + header->sectionSize(1), list->viewport()->width());
    }
}

TEST_F(BaseDialogTest, ControlRectAndFolderPicker)
{
    QWidget group(dialog.get());
    group.setGeometry(20, 30, 200, 100);
    QLineEdit field(&group);
    field.setGeometry(5, 6, 70, 20);
    SetDlgCtrlID(&field, 1050);
    // Starts with non-zero values, so a call that leaves the rectangle untouched is noticed.
    RECT r{1, 1, 1, 1};
    GetControlRect(dialog.get(), &r, 1050);
    // The result is in the dialog's coordinates although the field sits in a group: 20 + 5 = 25
    // and 30 + 6 = 36, then 25 + 70 = 95 and 36 + 20 = 56.
    EXPECT_EQ(r, (RECT{25, 36, 95, 56}));
    GetControlRect(dialog.get(), &r, 1051);
    EXPECT_EQ(r, (RECT{0, 0, 0, 0}));

    m_fakes.dialogs.folder.reset();
    EXPECT_EQ(BrowseForFolder(), "");
    m_fakes.dialogs.folder = "/srv/archive";
    EXPECT_EQ(BrowseForFolder(), "/srv/archive");
}

}  // namespace

// ---------------------------------------------------------------- message window

namespace {

// Handles what arrives on the GUI thread's queue until done() holds or ten
// seconds pass; sent messages are handled inside PeekMessage.
bool PumpUntil(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms.
        const DWORD spent = GetTickCount() - start;
        if (spent >= 10000)
            return false;
        // Sleeps until a message arrives, but no longer than what is left of the ten seconds, so
        // many small messages cannot extend the limit.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000 - spent, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    return true;
}

class DialogMessageTest : public ControlsTest {};

TEST_F(DialogMessageTest, SentPostedAndTimerMessagesReachOnMessage)
{
    CProbeDialog dialog(578);
    const HWND hwnd = dialog.GetSafeHwnd();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(dialog.received.empty()) << "the window's own creation is not passed on";

    dialog.answer = 42;
    EXPECT_EQ(SendMessage(hwnd, WM_APP + 101, 1, 7), 42) << "a send answers what OnMessage answers";
    ASSERT_EQ(dialog.received.size(), 1u);
    EXPECT_EQ(dialog.received[0].message, WM_APP + 101);
    EXPECT_EQ(dialog.received[0].wParam, 1u);
    EXPECT_EQ(dialog.received[0].lParam, 7);

    ASSERT_TRUE(PostMessage(hwnd, WM_APP + 5, 3, 4));
    ASSERT_TRUE(PumpUntil([&] { return dialog.Of(WM_APP + 5).size() == 1; }));
    ASSERT_EQ(SetTimer(hwnd, 111, 10, nullptr), 111u);
    // Asks for at least one tick, not exactly one, because a 10 ms timer may fire several times
    // before the condition is checked.
    ASSERT_TRUE(PumpUntil([&] { return !dialog.Of(WM_TIMER).empty(); }));
    EXPECT_EQ(dialog.Of(WM_TIMER)[0].wParam, 111u);
    KillTimer(hwnd, 111);
}

TEST_F(DialogMessageTest, OtherThreadsReachTheDialogOnTheGuiThread)
{
    CProbeDialog dialog(578);
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.answer = 9;
    LRESULT sent = 0;
    std::thread worker([&] {
        PostMessage(hwnd, WM_APP + 100, 0, 1);  // a model notice
        sent = SendMessage(hwnd, WM_APP + 102, 0, 2);
    });
    // The worker's SendMessage waits until this thread handles it, so pumping must come before the
    // join; joining first would leave both threads waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return dialog.received.size() == 2; }));
    worker.join();
    EXPECT_EQ(sent, 9);
    ASSERT_EQ(dialog.received.size(), 2u);
    for (const auto& r : dialog.received)
        EXPECT_TRUE(r.onGuiThread);
}

TEST_F(DialogMessageTest, TheHandleDiesWithTheDialogAndQueuedMessagesAreDropped)
{
    HWND hwnd = nullptr;
    {
        CProbeDialog dialog(578);
        hwnd = dialog.GetSafeHwnd();
        // The message is still queued when the block ends and the dialog is destroyed, which is
        // the case the loop below needs.
        ASSERT_TRUE(PostMessage(hwnd, WM_APP + 1, 0, 0));
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_APP + 1, 0, 0));
    EXPECT_EQ(SendMessage(hwnd, WM_APP + 1, 0, 0), 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);  // the one queued before must not reach the dead dialog
    CProbeDialog a(578), b(578);
    EXPECT_NE(a.GetSafeHwnd(), b.GetSafeHwnd());
    EXPECT_NE(a.GetSafeHwnd(), hwnd) << "handles are never handed out twice";
}

TEST_F(DialogMessageTest, FindsTheDialogOfAWidget)
{
    CProbeDialog dialog(578);
    QWidget group(&dialog);
    QWidget field(&group);
    // The search climbs past the group, which is no dialog, to the dialog above it.
    EXPECT_EQ(FindParentDialog(&field), &dialog);
    EXPECT_EQ(FindParentDialog(&dialog), nullptr) << "the widget itself does not count";
    EXPECT_EQ(GetDialogHwnd(&dialog), dialog.GetSafeHwnd());
    // No climbing here, unlike FindParentDialog: a plain widget gives null even inside a dialog.
    EXPECT_EQ(GetDialogHwnd(&group), nullptr);
    EXPECT_EQ(GetDialogHwnd(nullptr), nullptr);
}

}  // namespace
