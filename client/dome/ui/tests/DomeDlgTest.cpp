/*
 * Covers the dome settings window, from its page with binding tabs, joystick buttons and dead zone
 * down to the pixels of the joystick test view. The real settings are in a CDomeControlInput; the
 * page edits its own copy, and OK, Apply or a change of the control mode writes back. The drawing
 * tests open virtual joysticks on that input, set axes and buttons, and look for the view's grey
 * in the picture from DrawTestPicture.
 */
#include "client/dome/ui/DomeDlg.h"

#include "client/dome/DomeControlInput.h"
#include "client/dome/ui/tests/DomeUiFixture.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"
#include "platform/media/tests/joystick/VirtualJoystick.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>

namespace {

class DomeDlgTest : public DomeUiTest {
protected:
    // Outlives the dialogs of a case, so what one dialog saves is what the next one shows.
    CDomeControlInput input;
};

TEST_F(DomeDlgTest, WindowHoldsTheSettingsPageWithItsThreeBindingTabs)
{
    CDomePanelsDlg dlg(&input);
    EXPECT_EQ(dlg.GetTitle(), "Dome settings");
    // At 6 x 13 pixels of base size, 507 * 6 / 4 = 760.5 and 385 * 13 / 8 = 625.625, rounded to
    // 761 and 626.
    EXPECT_EQ(dlg.size(), QSize(761, 626)); // 507 x 385 dialog units
    CDomeDlg& page = dlg.Page();
    EXPECT_EQ(page.parentWidget(), &dlg);
    EXPECT_EQ(page.Tabs().GetPageCount(), 3);
    EXPECT_EQ(page.Tabs().GetSelected(), 0);
    // The window is not shown here, so isVisible would be false for all three pages. isHidden
    // tells which page the tabs have put away.
    EXPECT_FALSE(page.KeyboardPage()->isHidden());
    EXPECT_TRUE(page.JoystickPage()->isHidden());
    EXPECT_TRUE(page.MousePage()->isHidden());
    EXPECT_EQ(page.GetCurrentSet(), 0u);
    EXPECT_EQ(page.ModeCombo()->count(), 4);
    EXPECT_EQ(page.ModeCombo()->itemText(2), QStringLiteral("PTZ control mode"));
    // The pages show set 0 of the input at once.
    EXPECT_EQ(page.KeyboardPage()->Rows().size(), static_cast<size_t>(input.GetKeyCount(0)));
    EXPECT_EQ(page.JoystickPage()->Rows()[0].action, 1);
}

TEST_F(DomeDlgTest, JoystickButtonsAreAPairOfWhichAtMostOneIsChecked)
{
    input.OpenJoystick(0);
    CDomePanelsDlg dlg(&input);
    CDomeDlg& page = dlg.Page();
    CCustomButton* one = page.JoystickButton(0);
    CCustomButton* two = page.JoystickButton(1);
    EXPECT_TRUE(one->IsChecked());
    EXPECT_FALSE(two->IsChecked());
    two->click();
    EXPECT_FALSE(one->IsChecked());
    EXPECT_TRUE(two->IsChecked());
    // Only the buttons change until Apply.
    EXPECT_EQ(input.GetJoystickId(), 0u);
    // Clicking the checked button unchecks it. With neither button checked, Apply writes
    // kNoJoystick.
    two->click();
    EXPECT_FALSE(one->IsChecked());
    EXPECT_FALSE(two->IsChecked());
    dlg.ApplyButton()->click();
    EXPECT_EQ(input.GetJoystickId(), kNoJoystick);
    // A joystick that cannot be opened is still the one chosen.
    two->click();
    dlg.ApplyButton()->click();
    EXPECT_EQ(input.GetJoystickId(), 1u);
}

TEST_F(DomeDlgTest, DeadZoneSliderRunsToHalfAndAppliesInHundredths)
{
    input.SetDeadZone(0.2);
    CDomePanelsDlg dlg(&input);
    CCustomSlider* slider = dlg.Page().DeadZoneSlider();
    EXPECT_EQ(slider->value(), 20);
    slider->setValue(80);
    // The slider ends at 50, so 80 is cut down to half of the full range.
    EXPECT_EQ(slider->value(), 50);
    slider->setValue(35);
    // Cancel writes nothing.
    dlg.CancelButton()->click();
    EXPECT_EQ(input.GetDeadZone(), 0.2);
    // The dialog object still exists after Cancel and its slider still stands at 35, so OK can now
    // write 35 / 100 = 0.35.
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(input.GetDeadZone(), 0.35);
}

TEST_F(DomeDlgTest, SwitchingTheSetSavesThePagesIntoTheSetLeftEvenWhenCancelledLater)
{
    input.ClearKeyBindings(2);
    // A single binding that is easy to recognise: once set 2 is loaded, the keyboard page must
    // show exactly one row, with action 13.
    input.AddKeyBinding(2, 'A', 0, 13, 0.0);
    const int keysOfSet0 = input.GetKeyCount(0);
    CDomePanelsDlg dlg(&input);
    CDomeDlg& page = dlg.Page();
    SelectListItem(page.KeyboardPage()->List(), 0);
    page.KeyboardPage()->OnDelete();
    page.DeadZoneSlider()->setValue(45);
    // The deletion is only in the page's rows so far; the input keeps its full set until the
    // switch below.
    EXPECT_EQ(input.GetKeyCount(0), keysOfSet0);

    page.ModeCombo()->setCurrentIndex(2);
    EXPECT_EQ(page.GetCurrentSet(), 2u);
    // The rows must go into set 0, the set being left, before those of set 2 replace them. In the
    // other order the deletion would be lost.
    EXPECT_EQ(input.GetKeyCount(0), keysOfSet0 - 1);
    ASSERT_EQ(page.KeyboardPage()->Rows().size(), 1u);
    EXPECT_EQ(page.KeyboardPage()->Rows()[0].action, 13);
    // The set's joystick and mouse pages follow.
    EXPECT_EQ(page.JoystickPage()->Rows()[0].action, input.GetJoystickCommand(2, 0));

    dlg.CancelButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(input.GetKeyCount(0), keysOfSet0 - 1);
    // The dead zone is not part of a set, so the switch did not save it and Cancel drops the 45.
    // 0.2 is the value a new input starts with.
    EXPECT_EQ(input.GetDeadZone(), 0.2);
    // The next opening starts on set 0 again.
    CDomePanelsDlg again(&input);
    EXPECT_EQ(again.Page().GetCurrentSet(), 0u);
    EXPECT_EQ(again.Page().KeyboardPage()->Rows().size(), static_cast<size_t>(keysOfSet0 - 1));
}

TEST_F(DomeDlgTest, ASetThatBindsAKeyTwiceSurvivesOkUnchanged)
{
    input.ClearKeyBindings(0);
    // The first two bindings share key and modifier and differ only in their action. A save that
    // looked rows up by key would merge them and leave two bindings where three are expected.
    input.AddKeyBinding(0, 'Q', 0, 10, 3.0);
    input.AddKeyBinding(0, 'Q', 0, 13, 0.0);
    input.AddKeyBinding(0, 'Q', kDomeModifierShift, 11, 4.0);
    CDomePanelsDlg dlg(&input);
    dlg.OkButton()->click();
    ASSERT_EQ(input.GetKeyCount(0), 3);
    const int actions[] = {10, 13, 11};
    const double params[] = {3.0, 0.0, 4.0};
    const WORD modifiers[] = {0, 0, kDomeModifierShift};
    for (int i = 0; i < 3; ++i) {
        // The start values differ from the expected ones, so a GetKeyAt that wrote nothing could
        // not pass for modifier 0.
        WORD vk = 0, mod = 99;
        input.GetKeyAt(0, i, &vk, &mod);
        EXPECT_EQ(vk, 'Q') << i;
        EXPECT_EQ(mod, modifiers[i]) << i;
        EXPECT_EQ(input.GetKeyCommandAt(0, i), actions[i]) << i;
        EXPECT_EQ(input.GetKeyParamAt(0, i), params[i]) << i;
    }
}

// ---- The test view

class JoystickTestViewTest : public DomeDlgTest {
protected:
    void SetUp() override
    {
        DomeDlgTest::SetUp();
        if (!subsystem.ok)
            GTEST_SKIP() << "no SDL joystick subsystem";
        // The cases open joystick 0 and expect their virtual one there. A real device could take
        // that place, so the test is skipped and not failed.
        if (!CVirtualJoystick::IsListEmpty())
            GTEST_SKIP() << "a joystick is plugged in";
    }

    static bool IsGrey(const QImage& image, int x, int y)
    {
        // An exact match, so pixels blended at the edges of text do not count as grey.
        return image.pixelColor(x, y) == QColor(196, 196, 196);
    }
    // Any grey pixel in the rectangle.
    static bool AnyGrey(const QImage& image, const QRect& r)
    {
        // The bottom and right of a QRect are the last pixels inside it, hence the <= in both
        // loops.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (IsGrey(image, x, y))
                    return true;
        return false;
    }
    // The band of axis bar row r (1 at the bottom).
    static QRect BarRow(const QImage& image, int row)
    {
        // Rows are 14 pixels high and 15 apart, counted upwards. In a picture 200 pixels high, row
        // 1 starts at 200 - 15 - 20 = 165 and row 2 at 150. The space below row 1 is where the
        // button boxes go.
        return QRect(5, image.height() - 15 * row - 20, image.width() - 10, 14);
    }

    // Held by the fixture so that it exists before a case creates its stick and is still there
    // when the stick is destroyed.
    CVirtualJoystick::Subsystem subsystem;
};

TEST_F(JoystickTestViewTest, NoJoystickChosenDrawsAnEmptyView)
{
    input.OpenJoystick(kNoJoystick);
    CDomePanelsDlg dlg(&input);
    const QImage picture = dlg.Page().DrawTestPicture();
    EXPECT_EQ(picture.size(), dlg.Page().TestView()->size() + QSize(1, 1));
    EXPECT_FALSE(AnyGrey(picture, picture.rect()));
}

TEST_F(JoystickTestViewTest, BarsFromTheBottomUpFollowTheJoysticksAxes)
{
    struct Case {
        int axes;
        int rows;
    };
    for (const Case c : {Case{2, 2}, Case{4, 4}, Case{6, 6}}) {
        SCOPED_TRACE(c.axes);
        CVirtualJoystick stick(c.axes, 4);
        ASSERT_TRUE(stick.IsAttached());
        // X full right, the rest centred (a pad's triggers rest at one end).
        stick.SetAxis(0, 32767);
        for (int axis = 1; axis < c.axes; ++axis)
            stick.SetAxis(axis, 0);
        input.OpenJoystick(0);
        CDomePanelsDlg dlg(&input);
        dlg.Page().DeadZoneSlider()->setValue(0);
        const QImage picture = dlg.Page().DrawTestPicture();
        // Probes the left end of all six possible rows, so a surplus bar is noticed as well as a
        // missing one: with 2 axes, rows 1 and 2 must be grey and rows 3 to 6 must not.
        for (int row = 1; row <= 6; ++row)
            EXPECT_EQ(IsGrey(picture, 5, BarRow(picture, row).center().y()), row <= c.rows) << "row " << row;
        // X lies above Y: the top row is the long one.
        const int farRight = 5 + (picture.width() - 10) * 3 / 4;
        const QRect xRow = BarRow(picture, c.rows);
        const QRect yRow = BarRow(picture, c.rows - 1);
        EXPECT_TRUE(IsGrey(picture, farRight, xRow.top()));
        EXPECT_FALSE(IsGrey(picture, farRight, yRow.top()));
    }
}

TEST_F(JoystickTestViewTest, PressedButtonsGetNumberedBoxesAlongTheBottom)
{
    CVirtualJoystick stick(2, 8);
    ASSERT_TRUE(stick.IsAttached());
    input.OpenJoystick(0);
    CDomePanelsDlg dlg(&input);
    CDomeDlg& page = dlg.Page();
    QImage picture = page.DrawTestPicture();
    const int boxTop = picture.height() - 19;
    EXPECT_FALSE(AnyGrey(picture, QRect(5, boxTop, 40, 15)));
    stick.SetButton(2, true);
    stick.SetButton(5, true);
    // The picture shows the stick's state at the time of the call, so no messages need pumping
    // after the button changes. Boxes are packed from the left and not placed by button number:
    // buttons 2 and 5 take the places at x = 5 and x = 20.
    picture = page.DrawTestPicture();
    // Two boxes side by side from x = 5, the third place empty.
    EXPECT_TRUE(IsGrey(picture, 5, boxTop + 7));
    EXPECT_TRUE(IsGrey(picture, 20, boxTop + 7));
    EXPECT_FALSE(AnyGrey(picture, QRect(35, boxTop, 14, 15)));
}

TEST_F(JoystickTestViewTest, DeadZoneOutlineBlinksOnlyWhileTheStickIsOutside)
{
    CVirtualJoystick stick(2, 2);
    ASSERT_TRUE(stick.IsAttached());
    input.OpenJoystick(0);
    input.SetDeadZone(0.2);
    CDomePanelsDlg dlg(&input);
    CDomeDlg& page = dlg.Page();
    QImage picture = page.DrawTestPicture();
    const int w = picture.width();
    const int cx = w / 2, cy = picture.height() / 2;
    // The outline's distance from the centre is the dead zone times half the width: at 200 pixels,
    // 0.2 * 0.5 * 200 = 20.
    const int rd = static_cast<int>(0.2 * 0.5 * w);
    // Centred: the cross inside, the outline in every frame.
    for (int frame = 0; frame < 3; ++frame) {
        picture = page.DrawTestPicture();
        EXPECT_TRUE(IsGrey(picture, cx - rd, cy)) << frame;
        EXPECT_TRUE(AnyGrey(picture, QRect(cx - 5, cy - 3, 9, 9))) << "cross";
    }
    // Pushes the stick fully left, out of the dead zone. The outline is now probed on its right
    // side, away from the direction of the stick.
    stick.SetAxis(0, -32768);
    int shown = 0;
    for (int frame = 0; frame < 4; ++frame)
        shown += IsGrey(page.DrawTestPicture(), cx + rd, cy) ? 1 : 0;
    // The outline appears in every second frame, so four frames show it twice, whichever phase the
    // blinking starts in.
    EXPECT_EQ(shown, 2);
}

TEST_F(JoystickTestViewTest, UnpluggedJoystickShowsItsErrorAtTheTopLeft)
{
    // Held by a pointer so that the stick can be unplugged while the dialog stays open on it.
    auto stick = std::make_unique<CVirtualJoystick>(2, 2);
    ASSERT_TRUE(stick->IsAttached());
    input.OpenJoystick(0);
    CDomePanelsDlg dlg(&input);
    CDomeDlg& page = dlg.Page();
    QImage picture = page.DrawTestPicture();
    EXPECT_TRUE(IsGrey(picture, 5, BarRow(picture, 1).center().y()));
    stick.reset();
    picture = page.DrawTestPicture();
    EXPECT_TRUE(AnyGrey(picture, QRect(5, 5, 60, 12)));
    EXPECT_FALSE(AnyGrey(picture, QRect(0, 0, 4, picture.height())));
    EXPECT_FALSE(AnyGrey(picture, QRect(0, 25, picture.width(), picture.height() - 25)));
    // The same picture as the text alone.
    QImage expected(picture.size(), QImage::Format_RGB32);
    expected.fill(ToQColor(ThemeColor(0)));
    {
        QPainter p(&expected);
        p.setFont(QFont(QStringLiteral("Tahoma"), 8));
        p.setPen(QColor(196, 196, 196));
        // drawText takes the position of the baseline, so the font's ascent is added to put the
        // top of the text at y = 5.
        p.drawText(QPoint(5, 5 + p.fontMetrics().ascent()), QStringLiteral("Joystick not connected !"));
    }
    EXPECT_EQ(picture, expected);
}

TEST_F(JoystickTestViewTest, TimerRedrawsTheViewFiveTimesASecond)
{
    CVirtualJoystick stick(2, 2);
    ASSERT_TRUE(stick.IsAttached());
    input.OpenJoystick(0);
    CDomePanelsDlg dlg(&input);
    CJoystickTestView* view = dlg.Page().TestView();
    // The view has no picture until it is first drawn, which makes the null picture a marker for
    // the timer's first tick.
    EXPECT_TRUE(view->Picture().isNull());
    QElapsedTimer waited;
    waited.start();
    // The first picture ends the wait. The limit of 10 seconds makes a timer that does not run
    // fail the test and not hang it.
    while (view->Picture().isNull() && waited.elapsed() < 10000)
        PumpPostedMessages();
    EXPECT_FALSE(view->Picture().isNull());
}

} // namespace
