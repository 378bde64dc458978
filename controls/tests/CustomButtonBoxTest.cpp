/*
 * Checks how a button box places, shows, enables and checks its buttons. The box works through the
 * ICustomBoxButton interface, so most tests give it fakes that merely record what was done to
 * them; the last puts real widgets on a parent. SetButtonSize, SetArrangement and EnableButton
 * with a TRUE third argument lay the buttons out at once, whereas SetSpacing waits for the next
 * layout, which is why the order of the setters matters here.
 */
#include "controls/CustomButtonBox.h"

#include "ControlsFixture.h"
#include "controls/CustomButton.h"

#include <QTest>

namespace {

// A button as the box sees it: state and rectangle, and what was done to it.
class FakeBoxButton final : public ICustomBoxButton {
public:
    bool enabled = true, shown = true, checked = false;
    // Coordinates that no layout in these tests produces, so a button that was skipped can be told
    // from one placed at (0, 0).
    RECT rect{-1, -1, -1, -1};
    int repaints = 0;
    bool IsBoxButtonEnabled() const override { return enabled; }
    void EnableBoxButton(bool e) override { enabled = e; }
    void ShowBoxButton(bool s) override { shown = s; }
    void MoveBoxButton(const RECT& r) override
    {
        rect = r;
        ++repaints;
    }
    RECT GetBoxButtonRect() const override { return rect; }
    void SetBoxButtonChecked(bool c) override { checked = c; }
    void RepaintBoxButton() override { ++repaints; }
};

struct Box {
    CCustomButtonBox box;
    FakeBoxButton b[7];
    explicit Box(int count)
    {
        for (int i = 0; i < count; ++i)
            box.Add(&b[i]);
    }
    std::vector<POINT> Corners(int count) const
    {
        std::vector<POINT> out;
        for (int i = 0; i < count; ++i)
            out.push_back(POINT{b[i].rect.left, b[i].rect.top});
        return out;
    }
};

// Positions count enabled buttons only. In rows of 2, button 3 is column 1, row 1: x = 10 + (20 +
// 2) = 32, y = 5 + (20 + 2) = 27; columns swap the two roles. With button 1 disabled, button 2
// takes position 1 and lands at (10, 0).
TEST(CustomButtonBoxTest, LayoutTable)
{
    struct Case {
        const char* what;
        int arrangement, perLine, spacing;
        POINT origin;
        SIZE size;
        std::vector<int> disabled;
        std::vector<POINT> expected;  // of buttons 0..4; disabled ones stay unplaced
    } cases[] = {
        {"rows of 2", CCustomButtonBox::kRows, 2, 2, {10, 5}, {20, 20}, {},
         {{10, 5}, {32, 5}, {10, 27}, {32, 27}, {10, 49}}},
        {"columns of 2", CCustomButtonBox::kColumns, 2, 3, {0, 0}, {30, 10}, {},
         {{0, 0}, {0, 13}, {33, 0}, {33, 13}, {66, 0}}},
        {"one row of up to 100", CCustomButtonBox::kRows, 100, 2, {2, 2}, {20, 20}, {},
         {{2, 2}, {24, 2}, {46, 2}, {68, 2}, {90, 2}}},
        {"a disabled button leaves no gap", CCustomButtonBox::kRows, 2, 0, {0, 0}, {10, 10}, {1},
         {{0, 0}, {-1, -1}, {10, 0}, {0, 10}, {10, 10}}},
        {"an unknown arrangement stacks at (0, 0)", 7, 3, 5, {40, 40}, {10, 10}, {},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"perLine 0 counts as 1", CCustomButtonBox::kRows, 0, 1, {0, 0}, {10, 10}, {},
         {{0, 0}, {0, 11}, {0, 22}, {0, 33}, {0, 44}}},
    };
    for (const Case& c : cases) {
        Box box(5);
        for (int i : c.disabled)
            box.b[i].enabled = false;
        box.box.SetSpacing(c.spacing);
        box.box.SetButtonSize(c.size.cx, c.size.cy);
        box.box.SetOrigin(c.origin.x, c.origin.y);
        box.box.SetArrangement(c.arrangement, c.perLine);
        EXPECT_EQ(box.Corners(5), c.expected) << c.what;
        EXPECT_EQ(box.b[0].rect.Width(), c.size.cx) << c.what;
        EXPECT_EQ(box.b[0].rect.Height(), c.size.cy) << c.what;
    }
}

TEST(CustomButtonBoxTest, EdgeCasesOfAddSizeEnableAndShow)
{
    Box box(3);
    EXPECT_FALSE(box.box.Add(&box.b[1])) << "a button already in the box";
    EXPECT_FALSE(box.box.Add(nullptr));
    EXPECT_EQ(box.box.GetButtons().size(), 3u);

    // A width or height below 1 is raised to 1. With no spacing set yet, the third button then
    // starts at 2 x 1 = 2.
    box.box.SetButtonSize(0, -5);
    EXPECT_EQ(box.box.GetButtonSize(), (SIZE{1, 1}));
    EXPECT_EQ(box.b[2].rect, (RECT{2, 0, 3, 1})) << "columns of one by default: side by side";

    box.box.SetButtonSize(20, 10);
    box.box.SetArrangement(CCustomButtonBox::kRows, 5);
    box.box.SetSpacing(4);  // no layout yet
    // Button 2 still stands at 2 x 20 = 40, from the old spacing of 0. Once button 1 is out, it
    // moves to position 1, at 20 + 4 = 24.
    EXPECT_EQ(box.b[2].rect.left, 40);
    ASSERT_TRUE(box.box.EnableButton(&box.b[1], FALSE, TRUE));
    EXPECT_FALSE(box.b[1].shown);
    EXPECT_EQ(box.b[2].rect.left, 24) << "the third takes the second's place, with the new spacing";

    FakeBoxButton outside;
    EXPECT_FALSE(box.box.EnableButton(&outside, FALSE, TRUE));
    EXPECT_TRUE(outside.enabled);

    box.box.Show(FALSE);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(box.b[i].shown) << i;
    // Enabling must not reveal a button of a hidden box. The button is disabled again before
    // Show(TRUE), to prove that showing the box respects each button's own state.
    ASSERT_TRUE(box.box.EnableButton(&box.b[1], TRUE, FALSE));
    EXPECT_FALSE(box.b[1].shown) << "enabled but the box is hidden";
    ASSERT_TRUE(box.box.EnableButton(&box.b[1], FALSE, FALSE));
    box.box.Show(TRUE);
    EXPECT_TRUE(box.b[0].shown);
    EXPECT_FALSE(box.b[1].shown) << "only the enabled buttons come back";
    EXPECT_TRUE(box.b[2].shown);
}

TEST(CustomButtonBoxTest, CheckedButtonAndBoundingRect)
{
    Box box(3);
    box.box.SetButtonSize(20, 10);
    box.box.SetSpacing(2);
    box.box.SetArrangement(CCustomButtonBox::kRows, 2);
    box.box.SetCheckedButton(&box.b[2]);
    EXPECT_FALSE(box.b[0].checked);
    EXPECT_TRUE(box.b[2].checked);
    FakeBoxButton outside;
    box.box.SetCheckedButton(&outside);
    EXPECT_FALSE(box.b[2].checked) << "a button outside the box unchecks all";

    RECT bounds;
    // Two buttons and a gap make 20 + 2 + 20 = 42 wide; two rows make 10 + 2 + 10 = 22 high.
    // Disabling button 2 empties the second row and leaves a height of 10.
    box.box.GetBoundingRect(&bounds);
    EXPECT_EQ(bounds, (RECT{0, 0, 42, 22}));
    box.box.EnableButton(&box.b[2], FALSE, TRUE);
    box.box.GetBoundingRect(&bounds);
    EXPECT_EQ(bounds, (RECT{0, 0, 42, 10})) << "disabled buttons do not count";
    for (auto& b : box.b)
        box.box.EnableButton(&b, FALSE, FALSE);
    box.box.GetBoundingRect(&bounds);
    EXPECT_TRUE(IsRectEmpty(&bounds));
}

class CustomButtonBoxWidgetTest : public ControlsTest {};

TEST_F(CustomButtonBoxWidgetTest, PlacesCustomButtonsOnTheirParent)
{
    QWidget parent;
    parent.resize(200, 100);
    // Declared after the parent, so the buttons are destroyed first and leave its child list; a
    // QWidget would otherwise delete these stack objects.
    CCustomButton a(&parent), b(&parent), c(&parent);
    CCustomButtonBox box;
    for (CCustomButton* button : {&a, &b, &c})
        box.Add(button);
    box.SetButtonSize(20, 20);
    box.SetSpacing(2);
    box.SetOrigin(2, 2);
    box.SetArrangement(CCustomButtonBox::kRows, 100);
    // isVisible is false for any child of a hidden parent, so without this the check on b would
    // pass whatever the box did.
    parent.show();
    EXPECT_EQ(c.geometry(), QRect(46, 2, 20, 20));
    box.EnableButton(&b, FALSE, TRUE);
    EXPECT_FALSE(b.isEnabled());
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(c.geometry(), QRect(24, 2, 20, 20));
    box.SetCheckedButton(&c);
    EXPECT_TRUE(c.IsChecked());
    EXPECT_FALSE(a.IsChecked());
}

}  // namespace
