/*
 * Drives the keyboard, joystick and mouse binding pages against a real CDomeControlInput. Most
 * tests follow one path: store bindings in a set, Load them into a page, edit a cell through
 * OnDoubleClick, then check the page's Rows and list text, and after Save the input object. Edits
 * live in the rows until Save, so a test has to look at both sides to see where a value has got
 * to. TestPage replaces the command chooser with a prepared answer, and LoseFocus ends an edit the
 * way leaving the editor does.
 */
#include "client/dome/ui/DomeBindingPages.h"

#include "client/dome/DomeControlInput.h"
#include "client/dome/ui/tests/DomeUiFixture.h"
#include "controls/CustomButton.h"
#include "controls/HotKeyST.h"
#include "platform/ui/VirtualKeys.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <optional>

namespace {

// The pages with the chooser answered by the test.
template <class Page>
class TestPage : public Page {
public:
    using Page::Page;
    // nullopt: Cancel.
    std::optional<int> answer;
    int chooserCalls = 0;
    // No test opens the chooser with -100, so this value still being here means it was not called.
    int lastOpenedWith = -100;

protected:
    // Stands in for the chooser window, which would wait for a user. It records the action the
    // page passed in, and on Cancel it leaves action and text untouched.
    bool ChooseCommand(int current, int& action, std::string& text) override
    {
        ++chooserCalls;
        lastOpenedWith = current;
        if (!answer)
            return false;
        action = *answer;
        // Differs from every real command text, so a cell that shows the proper text must have
        // taken it from the action number.
        text = "chosen";
        return true;
    }
};

// A missing row gives a marker text instead of a null access, so a wrong row count shows up as a
// readable mismatch.
QString Cell(const QTreeWidget* list, int row, int column)
{
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? item->text(column) : QStringLiteral("<no row>");
}

// Hands the event straight to the editor, so the test does not depend on which window really has
// the focus. sendEvent is synchronous: the edit has been committed or dropped when this returns.
void LoseFocus(QWidget* editor)
{
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(editor, &out);
}

// GoogleTest builds a new fixture for each test, so each starts from the default bindings and none
// sees another's changes.
class DomeBindingPagesTest : public DomeUiTest {
protected:
    CDomeControlInput input;
};

TEST_F(DomeBindingPagesTest, JoystickPageShowsTheSixAxesAndThirtyTwoButtons)
{
    CDomeJoystickDlg page(&input);
    page.Load(0);
    QTreeWidget* list = page.List();
    // Six axes and 32 buttons make 38 rows. Button n stands in row n + 5, so button 1 is row 6 and
    // button 32 is row 37.
    ASSERT_EQ(list->topLevelItemCount(), 38);
    const char* axes[] = {"X axis move", "Y axis move", "Z axis move", "R axis move", "U axis move", "V axis move"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Cell(list, i, CDomeBindingPage::kColumnInput), QString::fromLatin1(axes[i]));
    EXPECT_EQ(Cell(list, 6, CDomeBindingPage::kColumnInput), QStringLiteral("Button 1"));
    EXPECT_EQ(Cell(list, 37, CDomeBindingPage::kColumnInput), QStringLiteral("Button 32"));
    // The id column holds the row number plus one. It has zero width, so its text can be read here
    // but is not seen by the user.
    EXPECT_EQ(Cell(list, 37, CDomeBindingPage::kColumnId), QStringLiteral("38"));
    EXPECT_EQ(list->columnWidth(CDomeBindingPage::kColumnId), 0);
    EXPECT_EQ(list->headerItem()->text(CDomeBindingPage::kColumnParam), QStringLiteral("Parameters "));
    // The defaults of set 0: X pans, Y tilts.
    EXPECT_EQ(Cell(list, 0, CDomeBindingPage::kColumnAction),
              QStringLiteral("Left/Right___Speed/Turning direction < -1 ; 1 > :"));
    EXPECT_EQ(Cell(list, 0, CDomeBindingPage::kColumnParam), QStringLiteral(" 1.0 "));
}

TEST_F(DomeBindingPagesTest, CellsShowTheDisplayTextAndTheParameterOnlyWhenTheActionTakesOne)
{
    // Four cases: action 10 takes a parameter, 13 takes none and so hides its stored 5.0, while -1
    // (no action) and 95 (no text to show) both appear as "None" with an empty parameter.
    input.SetJoystickBinding(1, 6, 10, 3.0);
    input.SetJoystickBinding(1, 7, 13, 5.0);
    input.SetJoystickBinding(1, 8, -1, 2.0);
    input.SetJoystickBinding(1, 9, 95, 2.0);
    CDomeJoystickDlg page(&input);
    page.Load(1);
    QTreeWidget* list = page.List();
    EXPECT_EQ(Cell(list, 6, CDomeBindingPage::kColumnAction),
              QStringLiteral("Recall position___Position number < 0 ; 15 > :"));
    EXPECT_EQ(Cell(list, 6, CDomeBindingPage::kColumnParam), QStringLiteral(" 3.0 "));
    EXPECT_EQ(Cell(list, 7, CDomeBindingPage::kColumnAction), QStringLiteral("Dome reset"));
    EXPECT_EQ(Cell(list, 7, CDomeBindingPage::kColumnParam), QString());
    for (int row : {8, 9}) {
        EXPECT_EQ(Cell(list, row, CDomeBindingPage::kColumnAction), QStringLiteral("None")) << row;
        EXPECT_EQ(Cell(list, row, CDomeBindingPage::kColumnParam), QString()) << row;
    }
}

TEST_F(DomeBindingPagesTest, ParameterEditTakesSignedDecimalsInItsRange)
{
    struct Case {
        const char* typed;
        double param;
    };
    // The second number is what the row holds afterwards. -1 is still accepted but 999 is not, so
    // the range runs from -1 up to but not including 999. Refused, empty or incomplete input
    // leaves the old 3.0.
    const Case cases[] = {
        {"998", 998.0}, {"-0.5", -0.5}, {"-1", -1.0}, {"0", 0.0}, {"12.25", 12.25},
        {"1000", 3.0},  {"999", 3.0},   {"-1.5", 3.0}, {"", 3.0}, {"-", 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Stored anew for each case, because the Save at the end of the previous round changed it.
        input.SetJoystickBinding(0, 6, 10, 3.0);
        CDomeJoystickDlg page(&input);
        // isVisible is true only when the parent is shown as well, so without this the editor
        // check below would fail.
        page.show();
        page.Load(0);
        page.OnDoubleClick(6, CDomeBindingPage::kColumnParam);
        QLineEdit* edit = page.ParamEdit();
        ASSERT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->text(), QStringLiteral("3.0"));
        EXPECT_TRUE(page.ParamSlider()->isHidden());
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // Out-of-range text such as "1000" may still be typed; the range is applied when the
        // editor loses focus.
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        LoseFocus(edit);
        EXPECT_TRUE(edit->isHidden());
        EXPECT_EQ(page.Rows()[6].param, c.param);
        // A refused value is no longer shown.
        char shown[32];
        // The cell shows one decimal while the row keeps the full value, so 12.25 stays 12.25 in
        // the row and in what Save stores.
        std::snprintf(shown, sizeof shown, " %.1f ", c.param);
        EXPECT_EQ(Cell(page.List(), 6, CDomeBindingPage::kColumnParam), QString::fromLatin1(shown));
        // Nothing reaches the input before Save.
        EXPECT_EQ(input.GetJoystickParam(0, 6), 3.0);
        page.Save(0);
        EXPECT_EQ(input.GetJoystickParam(0, 6), c.param);
    }
    // Letters never get into the field.
    CDomeJoystickDlg page(&input);
    page.show();
    page.OnDoubleClick(6, CDomeBindingPage::kColumnParam);
    page.ParamEdit()->clear();
    // Characters are refused one by one: "e" and "x" are dropped and the digits around them stay,
    // giving "15". Exponents therefore cannot be entered.
    QTest::keyClicks(page.ParamEdit(), QStringLiteral("1e5x"));
    EXPECT_EQ(page.ParamEdit()->text(), QStringLiteral("15"));
}

TEST_F(DomeBindingPagesTest, SliderEditsDirectionsAndCommitsOnTheNextClickIntoTheList)
{
    // These actions take a direction and speed from -1 to 1 and are edited with the slider,
    // whereas action 10 in the test above gets the text field.
    const int directions[] = {1, 2, 3, 4, 5, 57, 59, 60};
    for (int action : directions) {
        SCOPED_TRACE(action);
        input.SetJoystickBinding(0, 2, action, -0.5);
        CDomeJoystickDlg page(&input);
        page.show();
        page.Load(0);
        page.OnDoubleClick(2, CDomeBindingPage::kColumnParam);
        QSlider* slider = page.ParamSlider();
        ASSERT_TRUE(slider->isVisible());
        EXPECT_TRUE(page.ParamEdit()->isHidden());
        // The slider counts in tenths: -10 to 10 stands for -1.0 to 1.0, so the stored -0.5 opens
        // at -5 and position 3 becomes 0.3.
        EXPECT_EQ(slider->minimum(), -10);
        EXPECT_EQ(slider->maximum(), 10);
        EXPECT_EQ(slider->value(), -5);
        slider->setValue(3);
        page.OnListClick();
        EXPECT_TRUE(slider->isHidden());
        // Compared with a small tolerance, since 0.3 has no exact binary form and the way it is
        // computed may change the last bit.
        EXPECT_DOUBLE_EQ(page.Rows()[2].param, 0.3);
        EXPECT_EQ(Cell(page.List(), 2, CDomeBindingPage::kColumnParam), QStringLiteral(" 0.3 "));
    }
    // Leaving the slider any other way keeps the old value; a later click
    // commits nothing.
    input.SetJoystickBinding(0, 2, 1, -0.5);
    CDomeJoystickDlg page(&input);
    page.show();
    page.Load(0);
    page.OnDoubleClick(2, CDomeBindingPage::kColumnParam);
    page.ParamSlider()->setValue(8);
    // Hides the slider without going through OnListClick, so 8 is not taken over. The click that
    // follows finds no open slider and leaves -0.5 in the row.
    page.ParamSlider()->hide();
    page.OnListClick();
    EXPECT_EQ(page.Rows()[2].param, -0.5);
}

TEST_F(DomeBindingPagesTest, DoubleClickWithTheMouseOpensTheEditorThatTheNextClickCloses)
{
    input.SetJoystickBinding(0, 1, 2, 0.7);
    CDomeJoystickDlg page(&input);
    page.resize(600, 400);
    page.show();
    page.Load(0);
    QTreeWidget* list = page.List();
    // The item's rectangle supplies the height of the row, but the position across has to come
    // from the header's section for the wanted column.
    auto cellCentre = [&](int row, int column) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        const int x = list->header()->sectionViewportPosition(column) + list->header()->sectionSize(column) / 2;
        return QPoint(x, r.center().y());
    };
    // Lets the list lay itself out first. With an empty item rectangle the clicks below would miss
    // the cell, which the assertion then reports directly.
    QApplication::processEvents();
    ASSERT_FALSE(list->visualItemRect(list->topLevelItem(1)).isEmpty());
    // A double-click as the window system delivers it: press, release,
    // press, double-click, release.
    const QPoint param = cellCentre(1, CDomeBindingPage::kColumnParam);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, param);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, param);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, param);
    EXPECT_TRUE(page.ParamSlider()->isVisible());
    // The release that ends the double-click must not count as the next click into the list, or
    // the slider would close as soon as it opened.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, param);
    EXPECT_EQ(page.GetCurrentRow(), 1);
    ASSERT_TRUE(page.ParamSlider()->isVisible());
    EXPECT_EQ(page.GetCurrentRow(), 1);
    EXPECT_EQ(page.ParamSlider()->value(), 7);
    // The editor lies over the cell.
    const QRect cell = QRect(list->viewport()->mapTo(&page, list->visualItemRect(list->topLevelItem(1)).topLeft()),
                             QSize(1, 1));
    // The row's corner is mapped from the list's viewport to the page, as the slider is positioned
    // in page coordinates. One pixel of difference is allowed.
    EXPECT_NEAR(page.ParamSlider()->geometry().top(), cell.top(), 1);
    page.ParamSlider()->setValue(-4);
    // The click lands on row 5, but the value must go to row 1, where the slider was opened:
    // position -4 gives -0.4.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(5, CDomeBindingPage::kColumnInput));
    EXPECT_TRUE(page.ParamSlider()->isHidden());
    EXPECT_DOUBLE_EQ(page.Rows()[1].param, -0.4);
}

TEST_F(DomeBindingPagesTest, ActionCellOpensTheChooserOnKeyboardAndJoystickPagesOnly)
{
    TestPage<CDomeJoystickDlg> joystick(&input);
    joystick.Load(0);
    joystick.answer = 14;
    joystick.OnDoubleClick(0, CDomeBindingPage::kColumnAction);
    // The chooser opens with the row's present action, here 1, the default for the X axis in set
    // 0.
    EXPECT_EQ(joystick.lastOpenedWith, 1);
    EXPECT_EQ(joystick.Rows()[0].action, 14);
    EXPECT_EQ(Cell(joystick.List(), 0, CDomeBindingPage::kColumnAction),
              QStringLiteral("Set auxillary output___Output number < 1 ; 8 > :"));
    // OK with nothing selected: -1, shown as "None" and saved as -1.
    joystick.answer = -1;
    joystick.OnDoubleClick(0, CDomeBindingPage::kColumnAction);
    EXPECT_EQ(Cell(joystick.List(), 0, CDomeBindingPage::kColumnAction), QStringLiteral("None"));
    joystick.Save(0);
    EXPECT_EQ(input.GetJoystickCommand(0, 0), -1);
    // Cancel changes nothing.
    joystick.answer.reset();
    joystick.OnDoubleClick(1, CDomeBindingPage::kColumnAction);
    EXPECT_EQ(joystick.Rows()[1].action, 2);
    // Cells that edit nothing.
    const int calls = joystick.chooserCalls;
    joystick.OnDoubleClick(1, CDomeBindingPage::kColumnInput);
    joystick.OnDoubleClick(1, CDomeBindingPage::kColumnId);
    joystick.OnDoubleClick(40, CDomeBindingPage::kColumnAction);
    EXPECT_EQ(joystick.chooserCalls, calls);

    TestPage<CDomeMouseDlg> mouse(&input);
    mouse.Load(0);
    mouse.answer = 14;
    mouse.OnDoubleClick(0, CDomeBindingPage::kColumnAction);
    // The mouse page does not ask for an action at all, so the prepared answer 14 is left unused
    // and the row keeps action 1.
    EXPECT_EQ(mouse.chooserCalls, 0);
    EXPECT_EQ(mouse.Rows()[0].action, 1);
}

TEST_F(DomeBindingPagesTest, MousePageShowsWhatIsStoredButSavesTheThreeSteeringActions)
{
    // Stores actions that differ from the fixed ones. Loading shows them as they are, but Save
    // writes slot + 1, so the 7 in slot 0 becomes 1 and the 0 in slot 1 becomes 2. The parameters
    // are saved unchanged.
    input.SetMouseBinding(2, 0, 7, 2.0);
    input.SetMouseBinding(2, 1, 0, -1.0);
    input.SetMouseBinding(2, 2, 3, 0.5);
    CDomeMouseDlg page(&input);
    page.Load(2);
    QTreeWidget* list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(list, 0, CDomeBindingPage::kColumnInput), QStringLiteral("mouse X axis move + Ctrl"));
    EXPECT_EQ(Cell(list, 2, CDomeBindingPage::kColumnInput), QStringLiteral("mouse wheel move + Ctrl"));
    EXPECT_EQ(page.Rows()[0].action, 7);
    EXPECT_EQ(Cell(list, 0, CDomeBindingPage::kColumnAction), QStringLiteral("Auto focus on/off___Position :"));
    page.Save(2);
    for (DWORD slot = 0; slot < 3; ++slot)
        EXPECT_EQ(input.GetMouseCommand(2, slot), static_cast<int>(slot) + 1);
    EXPECT_EQ(input.GetMouseParam(2, 0), 2.0);
    EXPECT_EQ(input.GetMouseParam(2, 1), -1.0);
    EXPECT_EQ(input.GetMouseParam(2, 2), 0.5);
}

// Gives the keyboard tests a set 1 with exactly three keys, one plain, one with Shift and one with
// Ctrl, each with a different action so that rows can be told apart.
class KeyboardPageTest : public DomeBindingPagesTest {
protected:
    void SetUp() override
    {
        DomeBindingPagesTest::SetUp();
        // Removes whatever the set held by default, so the keys added next get indexes 0, 1 and 2.
        input.ClearKeyBindings(1);
        input.AddKeyBinding(1, VK_F1, 0, 10, 3.0);
        input.AddKeyBinding(1, (VK_F1 + 1), kDomeModifierShift, 11, 4.0);
        input.AddKeyBinding(1, (VK_F1 + 2), kDomeModifierCtrl, 13, 0.0);
    }
};

TEST_F(KeyboardPageTest, RowsComeFromTheSetsKeysInOrder)
{
    CDomeKeyboardDlg page(&input);
    page.Load(1);
    QTreeWidget* list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(list, 0, CDomeBindingPage::kColumnInput), QStringLiteral("F1"));
    EXPECT_EQ(Cell(list, 1, CDomeBindingPage::kColumnInput), QStringLiteral("Shift + F2"));
    EXPECT_EQ(Cell(list, 2, CDomeBindingPage::kColumnInput), QStringLiteral("Ctrl + F3"));
    EXPECT_EQ(Cell(list, 1, CDomeBindingPage::kColumnParam), QStringLiteral(" 4.0 "));
    EXPECT_EQ(page.AddButton()->text(), QStringLiteral("Add new"));
    EXPECT_EQ(page.DeleteButton()->text(), QStringLiteral("Delete"));
}

TEST_F(KeyboardPageTest, ASetThatBindsAKeyTwiceShowsAndSavesEachBindingAsItIs)
{
    // Adding a key that is already bound appends another entry and does not replace the first, so
    // F1 now occurs at indexes 0, 3 and 4.
    input.AddKeyBinding(1, VK_F1, 0, 13, 0.0);
    input.AddKeyBinding(1, VK_F1, 0, 12, 7.0);
    CDomeKeyboardDlg page(&input);
    page.Load(1);
    ASSERT_EQ(page.Rows().size(), 5u);
    EXPECT_EQ(page.Rows()[3].action, 13);
    EXPECT_EQ(page.Rows()[4].action, 12);
    EXPECT_EQ(page.Rows()[4].param, 7.0);
    EXPECT_EQ(Cell(page.List(), 3, CDomeBindingPage::kColumnAction), QStringLiteral("Dome reset"));
    page.Save(1);
    // Stops the test on a wrong count, since the loop below reads five entries by index.
    ASSERT_EQ(input.GetKeyCount(1), 5);
    const std::pair<int, double> expected[] = {{10, 3.0}, {11, 4.0}, {13, 0.0}, {13, 0.0}, {12, 7.0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(input.GetKeyCommandAt(1, i), expected[i].first) << i;
        EXPECT_EQ(input.GetKeyParamAt(1, i), expected[i].second) << i;
    }
}

TEST_F(KeyboardPageTest, DeleteRenumbersTheRowsAndSelectsTheOneBefore)
{
    struct Case {
        int selected;
        std::vector<int> actionsLeft;
        int selectedAfter;
    };
    // The selection afterwards is the row before the deleted one, but at least 0: deleting row 2
    // selects 1, deleting row 0 selects the row that moved up into its place. With nothing
    // selected, nothing is deleted.
    const Case cases[] = {
        {0, {11, 13}, 0},
        {1, {10, 13}, 0},
        {2, {10, 11}, 1},
        {-1, {10, 11, 13}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // Changes are not saved here, so each case loads the same three keys again.
        CDomeKeyboardDlg page(&input);
        page.Load(1);
        SelectListItem(page.List(), c.selected);
        page.DeleteButton()->click();
        std::vector<int> actions;
        for (const DomeBindingRow& row : page.Rows())
            actions.push_back(row.action);
        EXPECT_EQ(actions, c.actionsLeft);
        for (size_t i = 0; i < page.Rows().size(); ++i) {
            // Slots must stay equal to the row index with no gap after a deletion, and the id
            // column follows as slot plus one.
            EXPECT_EQ(page.Rows()[i].slot, static_cast<int>(i));
            EXPECT_EQ(Cell(page.List(), static_cast<int>(i), CDomeBindingPage::kColumnId), QString::number(i + 1));
        }
        EXPECT_EQ(GetSelectedListItem(page.List()), c.selectedAfter);
    }
    // The last row goes: nothing left to select.
    input.ClearKeyBindings(1);
    input.AddKeyBinding(1, VK_F1, 0, 10, 3.0);
    CDomeKeyboardDlg page(&input);
    page.Load(1);
    SelectListItem(page.List(), 0);
    page.OnDelete();
    EXPECT_TRUE(page.Rows().empty());
    EXPECT_EQ(GetSelectedListItem(page.List()), -1);
}

TEST_F(KeyboardPageTest, AddNewAppendsAKeylessRowThatSavesKeyZero)
{
    TestPage<CDomeKeyboardDlg> page(&input);
    page.Load(1);
    // Cancelling the chooser must not leave an empty row behind, so the count stays at three.
    page.answer.reset();
    page.AddButton()->click();
    EXPECT_EQ(page.Rows().size(), 3u);
    page.answer = 10;
    page.AddButton()->click();
    // A new row has no action yet, so the chooser is opened with 0.
    EXPECT_EQ(page.lastOpenedWith, 0);
    ASSERT_EQ(page.Rows().size(), 4u);
    const DomeBindingRow& added = page.Rows()[3];
    EXPECT_EQ(added.slot, 3);
    EXPECT_EQ(added.virtualKey, 0);
    EXPECT_EQ(added.param, 1.0);
    EXPECT_EQ(added.action, 10);
    EXPECT_EQ(GetSelectedListItem(page.List()), 3);
    page.Save(1);
    ASSERT_EQ(input.GetKeyCount(1), 4);
    // Starts from 99 so that the zeros checked below must have been written by GetKeyAt.
    WORD vk = 99, modifiers = 99;
    input.GetKeyAt(1, 3, &vk, &modifiers);
    EXPECT_EQ(vk, 0);
    EXPECT_EQ(modifiers, 0);
    EXPECT_EQ(input.GetKeyCommandAt(1, 3), 10);
}

TEST_F(KeyboardPageTest, KeyEditorTakesOnlyAKeyPressedInIt)
{
    CDomeKeyboardDlg page(&input);
    page.show();
    page.Load(1);
    page.OnDoubleClick(1, CDomeBindingPage::kColumnInput);
    CHotKeyST* editor = page.KeyEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("Shift + F2"));
    // Leaving it without a key keeps the row's key.
    LoseFocus(editor);
    EXPECT_TRUE(editor->isHidden());
    EXPECT_EQ(page.Rows()[1].virtualKey, (VK_F1 + 1));

    page.OnDoubleClick(1, CDomeBindingPage::kColumnInput);
    QTest::keyClick(editor, Qt::Key_F5, Qt::ControlModifier);
    LoseFocus(editor);
    EXPECT_EQ(page.Rows()[1].virtualKey, (VK_F1 + 4));
    EXPECT_EQ(page.Rows()[1].modifiers, kDomeModifierCtrl);
    EXPECT_EQ(Cell(page.List(), 1, CDomeBindingPage::kColumnInput), QStringLiteral("Ctrl + F5"));
    // Starts from 1 so that a zero can only come from the editor. It holds no key after the
    // commit, so Ctrl + F5 cannot be carried into the next row edited.
    WORD vk = 1, modifiers = 1;
    editor->GetHotKey(&vk, &modifiers);
    EXPECT_EQ(vk, 0);
    page.Save(1);
    // The lookup by the new key finds action 11: changing a row's key leaves its action alone.
    EXPECT_EQ(input.GetKeyCommand(1, (VK_F1 + 4), kDomeModifierCtrl), 11);
}

} // namespace
