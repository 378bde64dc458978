/*
 * Drives a paged grid of numbered, checkable buttons that can switch to a list view of the same
 * items. The fixture makes the list object at once but leaves Create to each test, because items
 * may be filled in before or after the widget exists and both orders are tested. A check state
 * lives in the model and is mirrored by the buttons of the current page and by the rows;
 * ExpectInStep compares the three. Notices to the owner are read back from the probe dialog, which
 * records what it receives.
 */
#include "controls/CustomBtnList.h"

#include "ControlsFixture.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr UINT kNotify = WM_APP + 101;
constexpr UINT kIcon = 244;

class CustomBtnListTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        auto program = std::make_shared<CResourceModule>("test program");
        program->AddIcon("#244", SolidIcon(16, qRgb(0, 200, 0)));
        SetProgramResources(program);
        dialog = std::make_unique<CProbeDialog>(578);
        dialog->resize(260, 260);
    }
    void TearDown() override
    {
        // The list goes first because a Qt parent deletes its children: were the dialog destroyed
        // before it, the dialog would delete a list that the unique_ptr still owns.
        list.reset();
        dialog.reset();
        ControlsTest::TearDown();
    }
    void Create(BOOL checkable = TRUE, BOOL allowListView = TRUE)
    {
        // Four by four gives 16 buttons a page, so item i belongs to page i / 16 and slot i % 16:
        // item 16 is slot 0 of page 1. The expected values in the tests rest on these numbers and
        // on the 180 x 180 rectangle.
        const RECT r{10, 30, 190, 210};
        ASSERT_TRUE(list->Create(dialog.get(), &r, kIcon, 245, 4, 4, checkable, allowListView, kNotify, 1754));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void Fill(int count)
    {
        list->SetItemCount(count);
        for (int i = 0; i < count; ++i)
            list->SetItemText(i, "Camera " + std::to_string(i + 1));
    }
    std::string Label() const { return list->GetPageLabel()->text().toStdString(); }
    QTreeWidgetItem* Row(int i) const { return list->GetListView()->topLevelItem(i); }
    // Every item's state as the model, the buttons of its page and the list
    // rows show it.
    void ExpectInStep() const
    {
        // The buttons show one page at a time, so an item is compared with a button only while its
        // page is current. With 17 items on page 1 that is item 16 alone, against slot 0; the rows
        // are compared whatever the page.
        const int perPage = list->GetButtonsPerPage();
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const bool checked = list->IsItemChecked(i);
            ASSERT_NE(Row(i), nullptr) << i;
            EXPECT_EQ(Row(i)->checkState(0) == Qt::Checked, checked) << "row " << i;
            EXPECT_EQ(Row(i)->text(0).toStdString(), std::to_string(i + 1) + " " + list->GetItemText(i));
            if (i / perPage == list->GetPage()) {
                EXPECT_EQ(list->GetItemButton(i % perPage)->IsChecked() != FALSE, checked) << "button " << i;
            }
        }
        EXPECT_EQ(list->GetListView()->topLevelItemCount(), list->GetItemCount());
    }

    std::unique_ptr<CProbeDialog> dialog;
    std::unique_ptr<CCustomBtnList> list = std::make_unique<CCustomBtnList>();
};

TEST_F(CustomBtnListTest, ItemCallsBeforeCreateReachTheModelAndCreateBuildsFromIt)
{
    Fill(17);
    list->SetItemChecked(16, TRUE);
    list->SetItemChecked(3, TRUE);
    // Accepted before Create but not kept: the created list opens on page 0.
    list->GotoPage(1);
    EXPECT_FALSE(list->IsCreated());
    EXPECT_EQ(list->GetItemButton(0), nullptr);
    EXPECT_EQ(list->GetListView(), nullptr);
    EXPECT_TRUE(list->IsItemChecked(16));
    EXPECT_EQ(list->GetItemText(16), "Camera 17");

    Create();
    EXPECT_EQ(list->GetPage(), 0) << "a new list opens on its first page";
    EXPECT_EQ(Label(), "1/2");
    for (int slot = 0; slot < 16; ++slot) {
        CCustomButton* b = list->GetItemButton(slot);
        EXPECT_EQ(b->GetCaption(), std::to_string(slot + 1));
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->toolTip().toStdString(), "Camera " + std::to_string(slot + 1));
        EXPECT_EQ(GetDlgCtrlID(b), CCustomBtnList::kFirstItemId + slot);
    }
    EXPECT_TRUE(list->GetItemButton(3)->IsChecked());
    ExpectInStep();
    const RECT r{0, 0, 10, 10};
    EXPECT_FALSE(list->Create(dialog.get(), &r, kIcon, 245, 4, 4, TRUE, TRUE, kNotify, 1)) << "only once";
}

// Seventeen is one more than a page holds, so page 1 has item 16 in slot 0 and fifteen empty
// slots, which must be disabled and lose caption, tooltip and check mark.
TEST_F(CustomBtnListTest, SeventeenItemsOnFourByFour)
{
    Create();
    Fill(17);
    EXPECT_EQ(list->GetPageCount(), 2);
    list->GetNextButton()->click();
    EXPECT_EQ(list->GetPage(), 1);
    EXPECT_EQ(Label(), "2/2");
    EXPECT_TRUE(list->GetItemButton(0)->isEnabled());
    EXPECT_EQ(list->GetItemButton(0)->GetCaption(), "17");
    for (int slot = 1; slot < 16; ++slot) {
        CCustomButton* b = list->GetItemButton(slot);
        EXPECT_FALSE(b->isEnabled()) << slot;
        EXPECT_EQ(b->GetCaption(), "") << slot;
        EXPECT_TRUE(b->toolTip().isEmpty()) << slot;
        EXPECT_FALSE(b->IsChecked()) << slot;
    }
    // Pages run from 0 to 1, so page 2 is out of range and, like Next on the last page, must not
    // move the list. The second Previous click below makes the same check at the first page.
    list->GotoPage(2);
    list->GetNextButton()->click();
    EXPECT_EQ(list->GetPage(), 1) << "no page beyond the last";
    list->GetPrevButton()->click();
    list->GetPrevButton()->click();
    EXPECT_EQ(list->GetPage(), 0);
    EXPECT_EQ(Label(), "1/2");
    EXPECT_TRUE(list->GetItemButton(15)->isEnabled());

    list->SetItemCount(0);
    EXPECT_EQ(Label(), "1/2") << "an empty list leaves the label";
    EXPECT_EQ(list->GetItemButton(15)->GetCaption(), "16") << "and the buttons";
    EXPECT_TRUE(list->AreAllChecked()) << "none is all";
    EXPECT_EQ(list->GetListView()->topLevelItemCount(), 0);
}

// The final page is that of the last item whose state really changed. With item 16 already
// checked, checking all changes items 0 to 15, and 15 / 16 gives page 0; unchecking item 16 gives
// 16 / 16, page 1.
TEST_F(CustomBtnListTest, SetAllCheckedEndsOnThePageOfTheLastChangedItem)
{
    Create();
    struct Case {
        const char* what;
        std::vector<int> checkedBefore;
        BOOL checkAll;
        int page;
    } cases[] = {
        {"all checked from none", {}, TRUE, 1},
        {"the last already checked", {16}, TRUE, 0},
        {"unchecking: only item 2 changes", {2}, FALSE, 0},
        {"unchecking: only item 16 changes", {16}, FALSE, 1},
        {"nothing changes", {}, FALSE, 0},
    };
    for (const Case& c : cases) {
        Fill(17);  // all unchecked, page 0
        for (int i : c.checkedBefore)
            list->SetItemChecked(i, TRUE);
        // Fixes the starting page, so that a result of page 1 can come from SetAllChecked alone.
        list->GotoPage(0);
        list->SetAllChecked(c.checkAll);
        EXPECT_EQ(list->GetPage(), c.page) << c.what;
        EXPECT_EQ(list->AreAllChecked(), c.checkAll) << c.what;
        ExpectInStep();
    }

    Fill(17);
    list->SetItemChecked(5, TRUE);
    list->ToggleAllChecked();
    EXPECT_TRUE(list->AreAllChecked()) << "some checked: toggling checks all";
    list->ToggleAllChecked();
    for (int i = 0; i < 17; ++i)
        EXPECT_FALSE(list->IsItemChecked(i));
}

TEST_F(CustomBtnListTest, ButtonsAndListViewStayInStepBothWays)
{
    Fill(20);
    Create();
    // A click on a button flips its item, then tells the dialog.
    dialog->onMessage = [&](const CProbeDialog::Received& r) {
        // The check runs inside the dialog's handler, since a look after the click could not tell
        // whether the flip came before or after the notice.
        if (r.message == kNotify) {
            EXPECT_TRUE(list->IsItemChecked(static_cast<int>(r.wParam))) << "flipped before the notice";
        }
    };
    QTest::mouseClick(list->GetItemButton(2), Qt::LeftButton);
    EXPECT_TRUE(list->IsItemChecked(2));
    ASSERT_EQ(dialog->Of(kNotify).size(), 1u);
    EXPECT_EQ(dialog->Of(kNotify)[0].wParam, 2u);
    EXPECT_EQ(dialog->Of(kNotify)[0].lParam, 0);
    ExpectInStep();

    // The list view: a ticked box changes the item and turns the page.
    list->GetViewButton()->click();
    EXPECT_TRUE(list->IsListViewShown());
    EXPECT_TRUE(list->GetViewButton()->IsChecked());
    EXPECT_TRUE(list->GetItemButton(0)->isHidden());
    EXPECT_TRUE(list->GetPageLabel()->isHidden());
    // Item 18 lies on page 18 / 16 = 1 and item 2 on page 0, so the page follows the ticked item
    // even while the buttons are hidden.
    Row(18)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(list->IsItemChecked(18));
    EXPECT_EQ(list->GetPage(), 1);
    Row(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(list->IsItemChecked(2));
    EXPECT_EQ(list->GetPage(), 0);
    list->SetItemText(18, "Gate");
    EXPECT_EQ(Row(18)->text(0).toStdString(), "19 Gate");
    ExpectInStep();
    list->GetViewButton()->click();
    EXPECT_FALSE(list->IsListViewShown());
    EXPECT_FALSE(list->GetItemButton(0)->isHidden());

    // More items later: the list view grows with them.
    list->SetItemCount(25);
    ExpectInStep();
    EXPECT_EQ(list->GetPageCount(), 2);
}

TEST_F(CustomBtnListTest, WithoutCheckingClicksOnlyNotify)
{
    Fill(3);
    Create(FALSE, TRUE);
    EXPECT_TRUE(list->GetViewButton()->isHidden()) << "the list view needs checkable items";
    QTest::mouseClick(list->GetItemButton(1), Qt::LeftButton);
    EXPECT_FALSE(list->IsItemChecked(1));
    ASSERT_EQ(dialog->Of(kNotify).size(), 1u);
    EXPECT_EQ(dialog->Of(kNotify)[0].wParam, 1u);
    // Ticks the row directly, although the button that opens the list view is hidden; the model
    // must ignore it.
    Row(0)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(list->IsItemChecked(0));
}

// Buttons are 40 x 35 on a step of 43 x 38 from (3, 3): slot 6 is column 2, row 1, at (89, 41).
// The fourth column ends at 3 + 43 x 3 + 40 = 172, from which the bottom row is measured back, and
// that row starts at 3 + 38 x 4 = 155.
TEST_F(CustomBtnListTest, ChildrenAtTheirPixels)
{
    Fill(5);
    Create();
    EXPECT_EQ(list->geometry(), QRect(10, 30, 180, 180));
    EXPECT_EQ(list->GetItemButton(0)->geometry(), QRect(3, 3, 40, 35));
    EXPECT_EQ(list->GetItemButton(6)->geometry(), QRect(3 + 43 * 2, 3 + 38, 40, 35));
    EXPECT_EQ(list->GetItemButton(15)->geometry(), QRect(3 + 43 * 3, 3 + 38 * 3, 40, 35));
    EXPECT_EQ(list->GetViewButton()->geometry(), QRect(172 - 169, 155, 40, 20));
    EXPECT_EQ(list->GetPrevButton()->geometry(), QRect(172 - 126, 155, 40, 20));
    EXPECT_EQ(list->GetPageLabel()->geometry(), QRect(172 - 83, 155, 40, 20));
    EXPECT_EQ(list->GetNextButton()->geometry(), QRect(172 - 40, 155, 40, 20));
    EXPECT_EQ(list->GetListView()->geometry(), QRect(3, 3, 169, 149));
    EXPECT_EQ(list->GetListView()->columnWidth(0), 169 - 25);
    const QImage look = Grab(*list);
    EXPECT_EQ(PixelAt(look, 1, 1), RGB(72, 77, 83)) << "background theme colour 0";
    // The item icon, centred over the caption, on the first button.
    int icon = 0;
    // A full icon would be 16 x 16 = 256 green pixels; the bound of 100 leaves room for anything
    // drawn over it.
    for (int y = 3; y < 38; ++y)
        for (int x = 3; x < 43; ++x)
            icon += PixelAt(look, x, y) == RGB(0, 200, 0);
    EXPECT_GT(icon, 100);
}

}  // namespace
