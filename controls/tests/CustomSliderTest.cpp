/*
 * Checks what a CCustomSlider reports to its dialog when the user moves it, and how a burst of
 * moves ends in one settled code. The fixture puts the slider inside a plain widget inside a
 * CProbeDialog, which records the messages it receives while a hook stores the slider's value at
 * that moment. Tests act through simulated input or by calling OnTimer directly, then compare
 * Codes() and valuesSeen with the expected sequence. The remaining tests cover a slider with no
 * dialog above it and the painted colours.
 */
#include "controls/CustomSlider.h"

#include "ControlsFixture.h"
#include "controls/ControlIds.h"

#include <QStyleOptionSlider>
#include <QTest>

namespace {

constexpr UINT kId = 1210;

class CustomSliderTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        dialog = std::make_unique<CProbeDialog>(4711);
        dialog->resize(300, 100);
        // A group box between slider and dialog: the dialog is still found.
        auto* group = new QWidget(dialog.get());
        group->setGeometry(10, 10, 260, 60);
        slider = new CCustomSlider(group);
        SetDlgCtrlID(slider, kId);
        slider->setGeometry(10, 10, 220, 30);
        slider->setRange(0, 100);
        slider->setPageStep(10);
        slider->setFocusPolicy(Qt::StrongFocus);
        // Reads the slider while the message is being delivered, so a notification sent before the
        // value changed would store the old position and fail the move test.
        dialog->onMessage = [this](const CProbeDialog::Received& r) {
            if (r.message == WM_NOTIFY)
                valuesSeen.push_back(slider->value());
        };
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override
    {
        // The dialog owns the group and the group owns the slider, so this frees all three and
        // leaves `slider` dangling.
        dialog.reset();
        ControlsTest::TearDown();
    }
    // Returns the notify codes in order of arrival. The id checks are EXPECTs, so a wrong id fails
    // the calling test but still lets it compare the codes.
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const auto& r : dialog->Of(WM_NOTIFY)) {
            EXPECT_EQ(r.wParam, kId);
            EXPECT_EQ(r.notify.idFrom, kId);
            codes.push_back(r.notify.code);
        }
        return codes;
    }
    // Asks the style for the thumb's rectangle in slider coordinates, from the slider's state at
    // this moment. Call it again after a move, because the old rectangle no longer fits.
    QRect Handle() const
    {
        QStyleOptionSlider opt;
        opt.initFrom(slider);
        opt.orientation = slider->orientation();
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->sliderPosition();
        opt.sliderValue = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    }

    std::unique_ptr<CProbeDialog> dialog;
    CCustomSlider* slider = nullptr;
    std::vector<int> valuesSeen;
};

constexpr UINT kMoved = CCustomSlider::kMovedCode;
constexpr UINT kSettled = CCustomSlider::kSettledCode;

TEST_F(CustomSliderTest, EachUserMoveNotifiesWithTheNewPosition)
{
    // The cases share one slider and build on each other: a page step from 0 gives 10, a single
    // step 11, another page 21, and End 100. The last row shows that a key press at the maximum
    // still notifies although the value stays 100.
    struct Case {
        const char* what;
        std::function<void()> act;
        int expected;
    } cases[] = {
        {"click on the channel right of the thumb", [&] { QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(200, 15)); }, 10},
        {"Right key", [&] { QTest::keyClick(slider, Qt::Key_Right); }, 11},
        {"Page Up key", [&] { QTest::keyClick(slider, Qt::Key_PageUp); }, 21},
        {"End key", [&] { QTest::keyClick(slider, Qt::Key_End); }, 100},
        {"Right key at the end", [&] { QTest::keyClick(slider, Qt::Key_Right); }, 100},
    };
    for (const Case& c : cases) {
        dialog->received.clear();
        valuesSeen.clear();
        c.act();
        EXPECT_EQ(Codes(), std::vector<UINT>{kMoved}) << c.what;
        EXPECT_EQ(valuesSeen, std::vector<int>{c.expected}) << c.what << ": the handler reads the new position";
    }
}

TEST_F(CustomSliderTest, ABurstOfMovesSettlesOnce)
{
    EXPECT_FALSE(slider->IsTimerRunning());
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_TRUE(slider->IsTimerRunning()) << "the first move starts the settle timer";
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Left);
    // Calling OnTimer by hand stands in for the elapsed time, so this part of the test does not
    // depend on the clock.
    slider->OnTimer(CCustomSlider::kSettleTimerId);
    EXPECT_FALSE(slider->IsTimerRunning());
    slider->OnTimer(CCustomSlider::kSettleTimerId);  // a late tick of a stopped timer
    slider->OnTimer(111);                            // not ours
    EXPECT_EQ(Codes(), (std::vector<UINT>{kMoved, kMoved, kMoved, kSettled}));

    // The next burst starts the timer again, and the real timer settles it.
    dialog->received.clear();
    QTest::keyClick(slider, Qt::Key_Left);
    // Returns as soon as the timer has stopped; the 10000 ms are only the upper limit for a slow
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !slider->IsTimerRunning(); }, 10000));
    EXPECT_EQ(Codes(), (std::vector<UINT>{kMoved, kSettled}));
}

TEST_F(CustomSliderTest, DraggingNotifiesEveryStepAndProgramMovesNothing)
{
    slider->setValue(50);
    EXPECT_TRUE(dialog->received.empty()) << "setValue is not the user's move";
    EXPECT_FALSE(slider->IsTimerRunning());

    // Taken after setValue(50), so the press lands on the thumb and starts a drag. A press on the
    // channel would page instead.
    const QPoint grip = Handle().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(slider, grip + QPoint(20, 0));
    QTest::mouseMove(slider, grip + QPoint(40, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grip + QPoint(40, 0));
    const std::vector<UINT> codes = Codes();
    // Only a lower bound, since press and release may add to the two mouse moves. It also
    // guarantees that valuesSeen.back() below has an element.
    ASSERT_GE(codes.size(), 2u);
    for (UINT code : codes)
        EXPECT_EQ(code, kMoved);
    EXPECT_GT(slider->value(), 50);
    EXPECT_EQ(valuesSeen.back(), slider->value());
}

TEST_F(CustomSliderTest, WithoutADialogNothingIsSent)
{
    QWidget plain;
    // Declared after `plain` so that it is destroyed first; otherwise the parent would try to
    // delete a child that lives on the stack.
    CCustomSlider lone(&plain);
    lone.resize(200, 30);
    lone.triggerAction(QAbstractSlider::SliderSingleStepAdd);  // must not crash
    EXPECT_EQ(lone.value(), 1);
    EXPECT_TRUE(lone.IsTimerRunning());
}

TEST_F(CustomSliderTest, DrawsTheThemedChannelAndThumb)
{
    // At 0 the thumb sits at the left end, clear of the column at x = 180. It shares the outline's
    // colour and would spoil the count there.
    slider->setValue(0);
    const QImage look = Grab(*slider);
    const QRect thumb = Handle();
    EXPECT_EQ(PixelAt(look, thumb.center().x(), thumb.center().y()), RGB(193, 197, 200)) << "thumb, theme colour 1";
    // The channel's outline above and below its middle, right of the thumb.
    const int x = 180;
    int outline = 0, fill = 0;
    for (int y = 0; y < look.height(); ++y) {
        const COLORREF c = PixelAt(look, x, y);
        // Each comparison adds 0 or 1, so the sums are the numbers of matching rows in this
        // column.
        outline += c == RGB(193, 197, 200);
        fill += c == RGB(72, 77, 83);
    }
    EXPECT_EQ(outline, 2) << "one-pixel outline at the top and bottom of the channel";
    EXPECT_GE(fill, 3);
}

}  // namespace
