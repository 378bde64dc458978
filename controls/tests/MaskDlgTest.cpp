/*
 * Tests a dialog that edits a 32-bit mask, in which bit i is the check state of item i in a button
 * list. Most tests build a CMaskDlg and inspect it without running it, since its list and buttons
 * exist after construction. Changes are made through the item buttons, the list or the Select all
 * button, and GetMask reads them back. The last test runs the dialog modally and answers it from a
 * timer.
 */
#include "controls/MaskDlg.h"

#include "ControlsFixture.h"
#include "controls/CustomButton.h"

#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

class MaskDlgTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        auto program = std::make_shared<CResourceModule>("test program");
        program->AddString(447, "Select all");
        program->AddString(448, "Clear all");
        program->AddString(453, "Cancel");
        program->AddString(454, "OK");
        program->AddString(484, "Available cameras");
        program->AddIcon("#244", SolidIcon(16, qRgb(0, 200, 0)));
        program->AddIcon("#245", SolidIcon(16, qRgb(200, 0, 0)));
        SetProgramResources(program);
    }
    // Empty names are enough where only the number of items matters.
    static std::vector<std::string> Names(int n)
    {
        return std::vector<std::string>(static_cast<size_t>(n));
    }
};

TEST_F(MaskDlgTest, MaskRoundTrip)
{
    // With 10 names only bits 0 to 9 survive, so 0xFFFF0005 comes back as 0x5. With 40 names the
    // items from 32 on have no bit.
    struct Case {
        const char* what;
        std::uint32_t mask;
        int count;
        std::uint32_t back;
    } cases[] = {
        {"bits above the count are dropped", 0xFFFF0005u, 10, 0x5u},
        {"all 32", 0x80000001u, 32, 0x80000001u},
        {"more names than bits", 0xFFFFFFFFu, 40, 0xFFFFFFFFu},
        {"none", 0x0u, 16, 0x0u},
        {"an empty list", 0xFu, 0, 0x0u},
    };
    for (const Case& c : cases) {
        CMaskDlg dlg(c.mask, 244, 245, Names(c.count), FALSE);
        EXPECT_EQ(dlg.GetMask(), c.back) << c.what;
        // Stops at 32 because shifting a 32-bit value by 32 or more is undefined.
        for (int i = 0; i < std::min(c.count, 32); ++i)
            EXPECT_EQ(dlg.GetButtonList().IsItemChecked(i) != FALSE, ((c.mask >> i) & 1u) != 0) << c.what << i;
    }
}

TEST_F(MaskDlgTest, ListIsBuiltFromItemsFilledBeforeItsButtons)
{
    // 0x00010008 sets bits 3 and 16, which are "Dock" and "Roof", the last of the 17 names.
    CMaskDlg dlg(0x00010008u, 244, 245, {"Gate", "Hall", "Yard", "Dock", "", "", "", "", "", "", "", "", "", "", "",
                                         "", "Roof"},
                 FALSE);
    CCustomBtnList& list = dlg.GetButtonList();
    ASSERT_TRUE(list.IsCreated());
    EXPECT_EQ(list.GetItemCount(), 17);
    EXPECT_EQ(dlg.GetTitle(), "Available cameras");
    EXPECT_TRUE(dlg.HasCaptionIcon());
    EXPECT_EQ(list.GetPage(), 0);
    EXPECT_TRUE(list.GetItemButton(3)->IsChecked());
    EXPECT_EQ(list.GetItemButton(3)->toolTip().toStdString(), "Dock");
    EXPECT_EQ(list.GetListView()->topLevelItemCount(), 17);
    EXPECT_EQ(list.GetListView()->topLevelItem(16)->checkState(0), Qt::Checked);
    // The list view numbers its rows from 1, so index 16 reads 17.
    EXPECT_EQ(list.GetListView()->topLevelItem(16)->text(0).toStdString(), "17 Roof");
    EXPECT_EQ(list.geometry(), QRect(10, 36, 178, 178));
    // A page holds 16 items, so button 0 now stands for item 16. Bit 0 is clear, so a list still
    // on the first page would fail here.
    list.GotoPage(1);
    EXPECT_TRUE(list.GetItemButton(0)->IsChecked());
}

TEST_F(MaskDlgTest, SelectAllRelabelsOnItsOwnClickOnly)
{
    {
        CMaskDlg dlg(0xFu, 244, 245, Names(4), FALSE);
        EXPECT_EQ(dlg.GetSelectAllButton()->GetCaption(), "Clear all") << "all checked at start";
        dlg.GetSelectAllButton()->click();
        EXPECT_EQ(dlg.GetMask(), 0u);
        EXPECT_EQ(dlg.GetSelectAllButton()->GetCaption(), "Select all");
    }
    {
        CMaskDlg dlg(0x1u, 244, 245, Names(4), FALSE);
        EXPECT_EQ(dlg.GetSelectAllButton()->GetCaption(), "Select all");
        // Checks the remaining items one by one. The mask becomes full, but the label changes only
        // when its own button is clicked.
        for (int i = 1; i < 4; ++i)
            QTest::mouseClick(dlg.GetButtonList().GetItemButton(i), Qt::LeftButton);
        EXPECT_EQ(dlg.GetMask(), 0xFu);
        EXPECT_EQ(dlg.GetSelectAllButton()->GetCaption(), "Select all") << "the list's notice is not handled";
        dlg.GetButtonList().SetItemChecked(2, FALSE);
        dlg.GetSelectAllButton()->click();
        EXPECT_EQ(dlg.GetMask(), 0xFu) << "some unchecked: all get checked";
        EXPECT_EQ(dlg.GetSelectAllButton()->GetCaption(), "Clear all");
    }
    {
        CMaskDlg dlg(0x0u, 244, 245, Names(0), FALSE);
        EXPECT_EQ(dlg.GetSelectAllButton()->GetCaption(), "Clear all") << "an empty list counts as all checked";
    }
    {
        CMaskDlg dlg(0x0u, 244, 245, Names(8), TRUE);
        // The dialog is never shown, so isVisible() would be false in any case; isHidden() tells
        // whether the button itself was hidden.
        EXPECT_TRUE(dlg.GetSelectAllButton()->isHidden());
    }
}

TEST_F(MaskDlgTest, OkAndCancelEndTheDialog)
{
    for (const bool ok : {true, false}) {
        CMaskDlg dlg(0x3u, 244, 245, Names(8), FALSE);
        // Fires once DoModal runs its event loop. DoModal blocks until then, so capturing the
        // locals by reference is fine.
        QTimer::singleShot(0, &dlg, [&] {
            QTest::mouseClick(dlg.GetButtonList().GetItemButton(5), Qt::LeftButton);
            (ok ? dlg.GetOkButton() : dlg.GetCancelButton())->click();
        });
        EXPECT_EQ(dlg.DoModal(), ok ? IDOK : IDCANCEL);
        if (ok) {
            // Clicking item 5 adds 0x20 to the initial 0x3.
            EXPECT_EQ(dlg.GetMask(), 0x23u);
        }
    }
}

}  // namespace
