/*
 * Checks a custom button by its pixels, its state and the messages it posts. The button is painted
 * into an image and single pixels are compared with exact colours, so the tests depend on the
 * fixed 80 x 24 size and on aliased text. Input is simulated with QTest or by sending events, and
 * notices posted to other windows are collected through CPostedMessages, whose Take empties what
 * has come so far. Each test gets a fresh button, owned by a parent widget that the fixture shows
 * first, as hover and focus need a visible window.
 */
#include "controls/CustomButton.h"

#include "ControlsFixture.h"
#include "controls/ControlIds.h"
#include "platform/ui/Font.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {

constexpr int kW = 80, kH = 24;

class CustomButtonTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        parent = std::make_unique<QWidget>();
        parent->resize(200, 100);
        // The parent owns the button, so the raw pointer is valid until TearDown resets the parent
        // and must not be deleted separately.
        button = new CCustomButton(parent.get());
        button->setGeometry(10, 10, kW, kH);
        // Aliased text, so caption pixels have exactly the caption colour.
        button->setFont(MakeFont(-11, FW_BOLD, "Tahoma", NONANTIALIASED_QUALITY));
        // Focus highlights like hover; the state tests keep it away.
        button->setFocusPolicy(Qt::NoFocus);
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    }
    void TearDown() override
    {
        parent.reset();
        ControlsTest::TearDown();
    }
    QImage Look() { return Grab(*button); }
    // Compares for equality, so blended edge pixels would not count; for captions it relies on the
    // aliased font from SetUp.
    static int CountColour(const QImage& image, COLORREF c)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += PixelAt(image, x, y) == c;
        return n;
    }

    std::unique_ptr<QWidget> parent;
    CCustomButton* button = nullptr;
};

// The face at the centre, the second gradient line, the outline at the top
// edge, the background in the corner and the caption colour, per state.
struct FaceCase {
    const char* name;
    bool hover, checked, disabled;
    COLORREF middle, secondLine, outline, caption;
};

// One button goes through all the cases, so each sets check, enabled and hover state afresh.
// Highlighted colours are truncated: 70 x 10 / 9 gives 77, 75 gives 83 and 81 gives 90.
TEST_F(CustomButtonTest, FacePixelsInEachState)
{
    // Height 24: n = 4 gradient lines; line 1 = top + (middle - top) x 1 / 4.
    const FaceCase cases[] = {
        {"normal", false, false, false, RGB(70, 75, 81), RGB(115, 117, 118), RGB(38, 38, 38), RGB(193, 197, 200)},
        // Highlighted: every face colour x 10 / 9.
        {"hover", true, false, false, RGB(77, 83, 90), RGB(128, 129, 131), RGB(38, 38, 38), RGB(193, 197, 200)},
        {"checked", false, true, false, RGB(77, 82, 89), RGB(127, 128, 130), RGB(255, 149, 107), RGB(255, 255, 255)},
        {"disabled", false, false, true, RGB(70, 75, 81), RGB(115, 117, 118), RGB(111, 119, 128), RGB(143, 143, 143)},
        // Disabled and checked: the disabled colours on the normal face.
        {"disabled checked", false, true, true, RGB(70, 75, 81), RGB(115, 117, 118), RGB(111, 119, 128),
         RGB(143, 143, 143)},
    };
    button->setText("MMMM");
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        button->SetCheck(c.checked);
        button->setEnabled(!c.disabled);
        if (c.hover)
            QTest::mouseMove(button, QPoint(5, 5));
        else
            QTest::mouseMove(parent.get(), QPoint(150, 80));
        QApplication::processEvents();
        const QImage look = Look();
        EXPECT_EQ(PixelAt(look, 0, 0), ThemeColor(0)) << "corner outside the rounded face";
        // x = 3 is inside the outline and left of the centred caption, so this reads the bare
        // face.
        EXPECT_EQ(PixelAt(look, 3, kH / 2), c.middle);
        EXPECT_EQ(PixelAt(look, kW / 2, 1), c.secondLine);
        EXPECT_EQ(PixelAt(look, kW / 2, 0), c.outline);
        EXPECT_EQ(PixelAt(look, 0, kH / 2), c.outline);
        EXPECT_GT(CountColour(look, c.caption), 10) << "caption drawn in its colour";
        QTest::mouseMove(parent.get(), QPoint(150, 80));
        // Sent by hand so that hover ends here and cannot leak into the next case, whether or not
        // the platform reports the move away.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
}

TEST_F(CustomButtonTest, FocusHighlightsLikeHover)
{
    // Undoes the NoFocus of SetUp. The colour expected below is the hover colour, although this
    // test never moves the mouse onto the button.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(PixelAt(Look(), 3, kH / 2), RGB(77, 83, 90));
}

TEST_F(CustomButtonTest, ButtonsLowerThanSixPixelsHaveNoGradient)
{
    button->resize(kW, 5);
    const QImage look = Look();
    EXPECT_EQ(PixelAt(look, kW / 2, 1), RGB(70, 75, 81));
    EXPECT_EQ(PixelAt(look, kW / 2, 3), RGB(70, 75, 81));
}

TEST_F(CustomButtonTest, HoverFollowsTheMouseAndLeave)
{
    EXPECT_FALSE(button->IsHover());
    QTest::mouseMove(button, QPoint(10, 10));
    EXPECT_TRUE(button->IsHover());
    EXPECT_EQ(PixelAt(Look(), 3, kH / 2), RGB(77, 83, 90));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsHover());
    EXPECT_EQ(PixelAt(Look(), 3, kH / 2), RGB(70, 75, 81));
}

// The handler stores the state it sees at the click. The plain click records FALSE; with toggle
// mode on, three clicks record TRUE, FALSE, TRUE. Had the flip come after the signal, they would
// record FALSE, TRUE, FALSE.
TEST_F(CustomButtonTest, ToggleModeFlipsBeforeTheOwnerSeesTheClick)
{
    std::vector<BOOL> seen;
    QObject::connect(button, &QAbstractButton::clicked, [&] { seen.push_back(button->IsChecked()); });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->IsChecked()) << "a plain button keeps its state";
    button->SetToggleMode(TRUE);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<BOOL>{FALSE, TRUE, FALSE, TRUE}));
    EXPECT_EQ(PixelAt(Look(), kW / 2, 0), RGB(255, 149, 107)) << "checked outline";

    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->IsChecked()) << "a disabled button ignores clicks";
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(CustomButtonTest, PressedStatePostsOnChangeOnly)
{
    CPostedMessages owner;
    // Of the stored parameters 99 and 42 only the second is sent; the first gives way to the new
    // state, 1 or 0. Setting TRUE twice posts once, so the three calls yield two messages.
    button->SetStateNotify(owner.Hwnd(), WM_APP + 100, 99, 42);
    button->SetState(TRUE);
    button->SetState(TRUE);
    button->SetState(FALSE);
    std::vector<MSG> posted = owner.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_APP + 100);
    EXPECT_EQ(posted[0].wParam, WPARAM{1}) << "wParam is the new state, not the stored one";
    EXPECT_EQ(posted[0].lParam, 42);
    EXPECT_EQ(posted[1].wParam, WPARAM{0});

    // A mouse press and release change the same state: down posts 1, up posts 0. The Take above
    // has emptied the queue, so these two stand alone.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    posted = owner.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].wParam, WPARAM{1});
    EXPECT_EQ(posted[1].wParam, WPARAM{0});
}

TEST_F(CustomButtonTest, MouseNotificationsArePostedWithTheStoredParameters)
{
    CPostedMessages panel, box;
    button->SetLButtonDownNotify(panel.Hwnd(), WM_APP + 1, 11, 12);
    button->SetRButtonUpNotify(box.Hwnd(), WM_APP + 2, 21, 22);
    button->SetDblClickNotify(panel.Hwnd(), WM_APP + 3, 31, 32);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::RightButton);
    QTest::mouseClick(button, Qt::LeftButton);  // first click of a double click
    QTest::mouseDClick(button, Qt::LeftButton);
    std::vector<UINT> messages;
    const std::vector<MSG> toPanel = panel.Take();
    for (const MSG& m : toPanel)
        messages.push_back(m.message);
    // The double click posts only its own message for its second press.
    EXPECT_EQ(messages, (std::vector<UINT>{WM_APP + 1, WM_APP + 1, WM_APP + 3}));
    EXPECT_EQ(toPanel[0].wParam, WPARAM{11});
    EXPECT_EQ(toPanel[2].lParam, 32);
    const std::vector<MSG> toBox = box.Take();
    ASSERT_EQ(toBox.size(), 1u);
    EXPECT_EQ(toBox[0].message, WM_APP + 2);
    EXPECT_EQ(toBox[0].wParam, WPARAM{21});
    EXPECT_EQ(toBox[0].lParam, 22);
}

TEST_F(CustomButtonTest, NotificationsWithoutALiveTargetAreSkipped)
{
    HWND gone = nullptr;
    {
        CPostedMessages owner;
        gone = owner.Hwnd();
    }
    button->SetLButtonDownNotify(gone, WM_APP + 1, 0, 0);
    button->SetRButtonUpNotify(nullptr, WM_APP + 2, 0, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::RightButton);
    MSG msg;
    // A null window makes PeekMessage look at the messages of all the thread's windows and at
    // those posted to the thread itself, which is where a post to a null handle would end up.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "nothing reached the thread's queue";
}

TEST_F(CustomButtonTest, IconIsCentredAndMovesWhenPressed)
{
    button->SetIconHandles(SolidIcon(16, qRgb(0, 200, 0)), SolidIcon(16, qRgb(200, 0, 0)), TRUE);
    EXPECT_EQ(button->GetImageSize(), (SIZE{16, 16}));
    // No caption: left = (80 - 0 - 16) / 2 = 32, top = (24 - 16) / 2 = 4.
    QImage look = Look();
    EXPECT_EQ(PixelAt(look, 32, 4), RGB(0, 200, 0));
    // The last icon pixel: 32 + 15 and 4 + 15. Pressed, the icon covers 33 to 48 across and 5 to
    // 20 down, so (48, 20) gains its colour and (32, 4) loses it.
    EXPECT_EQ(PixelAt(look, 47, 19), RGB(0, 200, 0));
    EXPECT_NE(PixelAt(look, 31, 4), RGB(0, 200, 0));
    button->setDown(true);
    look = Look();
    EXPECT_EQ(PixelAt(look, 48, 20), RGB(0, 200, 0)) << "pressed: one pixel right and down";
    EXPECT_NE(PixelAt(look, 32, 4), RGB(0, 200, 0));
    button->setDown(false);
    button->Check();
    EXPECT_EQ(PixelAt(Look(), 32, 4), RGB(200, 0, 0)) << "the checked icon";
    button->setEnabled(false);
    EXPECT_EQ(PixelAt(Look(), 32, 4), RGB(0, 200, 0)) << "disabled checked shows the normal icon";
    button->SetCentred(FALSE);
    EXPECT_EQ(PixelAt(Look(), 1, 4), RGB(0, 200, 0)) << "not centred: one pixel from the left";
}

TEST_F(CustomButtonTest, BitmapsTakePrecedenceAndMissingResourcesLeaveNothing)
{
    QImage bmp(10, 6, QImage::Format_RGB32);
    bmp.fill(qRgb(0, 0, 255));
    button->SetIconHandles(SolidIcon(16, qRgb(0, 200, 0)), QImage(), TRUE);
    button->SetBitmaps(bmp, QImage(), TRUE, TRUE);
    EXPECT_EQ(button->GetImageSize(), (SIZE{10, 6}));
    // The 10 x 6 bitmap is centred at (80 - 10) / 2 = 35 and (24 - 6) / 2 = 9.
    EXPECT_EQ(PixelAt(Look(), 35, 9), RGB(0, 0, 255));

    // Clearing the bitmaps first lets the icon calls below decide the image size, as a bitmap
    // would take precedence over them.
    button->SetBitmaps(QImage(), QImage(), TRUE, TRUE);
    button->SetIcons(0, 133, TRUE);  // a zero first id clears both
    EXPECT_EQ(button->GetImageSize(), (SIZE{0, 0}));
    button->SetIcons(133, 0, TRUE);  // the program's icon 133
    EXPECT_EQ(button->GetImageSize(), (SIZE{16, 16}));
    button->SetIcons(9999, 133, TRUE);  // missing: no image
    EXPECT_EQ(button->GetImageSize(), (SIZE{0, 0}));
}

TEST_F(CustomButtonTest, TextOnlyCaptionIsCentred)
{
    button->setText("OK");
    const QImage look = Look();
    // Start values outside the face: if no caption pixel is found, right stays -1 and the
    // assertion below stops the test before the average is taken.
    int left = kW, right = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (PixelAt(look, x, y) == RGB(193, 197, 200)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    EXPECT_NEAR((left + right) / 2.0, kW / 2.0, 3.0);
}

TEST_F(CustomButtonTest, FlatFaceShowsAFrameOnlyWhileHighlighted)
{
    button->SetIconHandles(QImage(), QImage(), FALSE);
    QImage look = Look();
    EXPECT_EQ(PixelAt(look, 0, 0), ThemeColor(0));
    EXPECT_EQ(PixelAt(look, kW / 2, kH / 2), ThemeColor(0)) << "flat: background only";
    QTest::mouseMove(button, QPoint(5, 5));
    look = Look();
    // The flat frame is a full rectangle and colours the very corners, which the rounded face
    // leaves to the background.
    EXPECT_EQ(PixelAt(look, 0, 0), RGB(108, 115, 124));
    EXPECT_EQ(PixelAt(look, kW - 1, kH - 1), RGB(108, 115, 124));
    EXPECT_EQ(PixelAt(look, kW / 2, kH / 2), ThemeColor(0));
}

TEST_F(CustomButtonTest, CreatedInCodeAndTooltipSetTwice)
{
    // A local, so it is destroyed and leaves the parent before TearDown deletes the parent's
    // children.
    CCustomButton made;
    EXPECT_TRUE(made.CreateButton(parent.get(), 1234));
    EXPECT_EQ(GetDlgCtrlID(&made), 1234u);
    EXPECT_EQ(made.geometry(), QRect(0, 0, 10, 10));
    EXPECT_EQ(GetDlgItem(parent.get(), 1234), &made);
    made.SetTooltipText("first");
    made.SetTooltipText("second");
    EXPECT_EQ(made.toolTip(), QStringLiteral("second"));
    made.SetTooltipTextById(453);
    EXPECT_EQ(made.toolTip(), QStringLiteral("Cancel"));
    // A camera named like markup shows its name, not bold text.
    made.SetTooltipText("<b>Gate</b> 2");
    // Reads the tooltip as rich text, the way markup would be rendered. The name comes back whole
    // only if its angle brackets were escaped.
    QTextDocument shown;
    shown.setHtml(made.toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>Gate</b> 2"));
}

TEST_F(CustomButtonTest, TipButtonSplitsTitleAndTip)
{
    CCustomTipButton tip(parent.get());
    EXPECT_FALSE(tip.GetDrawFace());
    // The line break parts title from tip, and the blanks around the tip are trimmed. Without a
    // break the whole text is the tip, and the title from the previous call is cleared.
    tip.SetTemplateText("Recording\r\n  Keeps the last days.  ");
    EXPECT_EQ(tip.GetTipTitle(), "Recording");
    EXPECT_EQ(tip.GetTipText(), "Keeps the last days.");
    EXPECT_EQ(tip.text(), QStringLiteral("i"));
    tip.SetTemplateText("Just a tip");
    EXPECT_EQ(tip.GetTipTitle(), "");
    EXPECT_EQ(tip.GetTipText(), "Just a tip");
}

}  // namespace
