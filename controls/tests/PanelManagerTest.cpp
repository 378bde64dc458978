/*
 * These tests check the strip along the bottom of a window: what it paints, how it lays out a
 * watch window and reports the height it needs, and how its popup follows it. The fixture supplies
 * a small three-coloured band bitmap as a program resource, then creates the strip as a child of a
 * visible window. Painting is checked by grabbing the strip into an image, either reading single
 * pixels or counting what differs from a grab taken earlier. Model notices are queued, so tests
 * pump before they look at the popup.
 */
#include "controls/PanelManager.h"

#include "ControlsFixture.h"
#include "controls/ControlIds.h"
#include "controls/WatchBase.h"
#include "framework/ThemeColors.h"

#include <QTest>

#include <thread>

namespace {

// Must match the name "#676" under which SetUp registers the bitmap.
constexpr UINT kBandBitmap = 676;
// Three clearly different colours, so that one pixel tells which part of the band was drawn there.
const COLORREF kLeft = RGB(200, 0, 0);
const COLORREF kMiddle = RGB(0, 0, 200);
const COLORREF kRight = RGB(0, 160, 0);

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// A band of 100 x 20: 32 columns left part, the stretched column, the right part.
QImage Band()
{
    QImage band(100, 20, QImage::Format_RGB32);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 20; ++y)
            {
            // Column 32 alone is the middle; columns 33 to 99 make a right part of 67 columns.
            const COLORREF c = x < 32 ? kLeft : x == 32 ? kMiddle : kRight;
            band.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return band;
}

class PanelManagerTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        auto program = std::make_shared<CResourceModule>("strip test program");
        program->AddBitmap("#676", Band());
        // The resources must be in place before Create, which gets only the number of the bitmap.
        SetProgramResources(program);
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(100, 400, 800, 200);
        strip = new CPanelManager;
        strip->SetStopSound([this] { ++soundsStopped; });
        ASSERT_TRUE(strip->Create(window.get(), kBandBitmap));
        strip->setGeometry(0, 120, 800, 80);
        window->show();
        Pump();
    }
    void TearDown() override
    {
        // Deletes the strip too, as its child, so the raw pointer must not be used after this.
        window.reset();
        Pump();
        ControlsTest::TearDown();
    }
    // Whether anything but the band is drawn in the rectangle.
    static int InkIn(const QImage& look, const RECT& r, const QImage& clean)
    {
        // Both images must be of the same size. The right and bottom edges of the rectangle are
        // not counted, and each differing pixel adds one.
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ink += look.pixel(x, y) != clean.pixel(x, y);
        return ink;
    }

    std::unique_ptr<QWidget> window;
    CPanelManager* strip = nullptr;  // a child of window
    int soundsStopped = 0;
};

TEST_F(PanelManagerTest, TheStripIsControl9999OfItsParent)
{
    EXPECT_EQ(GetDlgCtrlID(strip), 9999u);
    EXPECT_EQ(GetDlgItem(window.get(), 9999), strip);
}

TEST_F(PanelManagerTest, DrawsTheBackgroundEdgesAndTheStretchedBand)
{
    // The strip is 800 x 80 and the band fills its lowest 20 rows. The left part covers x 0 to 31,
    // and the right part starts at 800 - 67 = 733, so the samples at 31 and 733 sit right at the
    // seams.
    const QImage look = Grab(*strip);
    const COLORREF edge = ThemeColor(3);
    struct Case {
        const char* where;
        int x, y;
        COLORREF expected;
    } cases[] = {
        {"background", 400, 20, ThemeColor(2)},
        {"left edge", 0, 20, edge},
        {"inner left edge", 1, 20, ScaleColor(edge, 0.7)},
        {"right edge", 799, 20, edge},
        {"inner right edge", 798, 20, ScaleColor(edge, 0.7)},
        {"band's left part", 31, 70, kLeft},
        {"band's stretched middle", 400, 70, kMiddle},
        {"band's right part", 733, 70, kRight},
        {"band's right end", 799, 79, kRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(look, c.x, c.y), c.expected) << c.where;
}

TEST_F(PanelManagerTest, DrawsTheCaptionOnlyWhenShown)
{
    const QImage clean = Grab(*strip);
    strip->SetCaption("Main building");
    EXPECT_EQ(InkIn(Grab(*strip), strip->GetCaptionRect(), clean), 0) << "not shown yet";
    strip->SetCaptionShown(TRUE);
    const QImage look = Grab(*strip);
    EXPECT_GT(InkIn(look, strip->GetCaptionRect(), clean), 20);
    // The caption must not spill into the status line's rectangle.
    EXPECT_EQ(InkIn(look, strip->GetStatusRect(), clean), 0);
}

TEST_F(PanelManagerTest, DrawsTheStatusLineUntilAClickClearsIt)
{
    const QImage clean = Grab(*strip);
    // From another thread, as a connection's error arrives.
    std::thread([this] { strip->GetModel().SetStatus("Server 2: the connection was refused"); }).join();
    // The join ensures that SetStatus has returned; the pump then handles whatever it left for the
    // GUI thread.
    Pump();
    const QImage look = Grab(*strip);
    EXPECT_GT(InkIn(look, strip->GetStatusRect(), clean), 20);

    // A point on the plain background above the band: the click need not hit the text to clear it.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(strip->GetModel().GetStatus(), "");
    EXPECT_EQ(soundsStopped, 1);
    EXPECT_EQ(InkIn(Grab(*strip), strip->GetStatusRect(), clean), 0);
}

TEST_F(PanelManagerTest, LaysTheWatchWindowOutAndAsksItsHeight)
{
    EXPECT_EQ(strip->GetPreferredHeight(800), 0) << "no watch window";
    auto* watch = new CWatchBase;
    ASSERT_TRUE(watch->CreateWatchWindow(strip));
    for (int i = 0; i < 100; ++i)
        watch->SetItemValue4(i, 1);
    watch->SetViewMode(2);
    strip->SetWatchWindow(watch);
    strip->Layout();
    // 640 wide: 6 columns of 105, 17 rows of 15.
    EXPECT_EQ(watch->geometry(), QRect(5, 0, 640, 70)) << "at most the strip's height - 10";
    // 100 items in 6 columns need 17 rows, so 17 x 15 + 10 = 265. The wish is not cut to the
    // strip's present height of 80, though the watch window itself is.
    EXPECT_EQ(strip->GetPreferredHeight(800), 17 * 15 + 10);

    // The watch window gets the strip's width less 160, here 840. That holds 8 columns of 105, so
    // 100 items take 13 rows, and 195 pixels now fit in the height.
    strip->resize(1000, 400);
    EXPECT_EQ(watch->geometry(), QRect(5, 0, 840, 13 * 15)) << "laid out again on resize";
    EXPECT_EQ(strip->GetPreferredHeight(1000), 13 * 15 + 10);

    // The owner lays its furniture out while it is hidden itself (before
    // its first show, behind the tray icon): the strip still gets its room.
    window->hide();
    EXPECT_EQ(strip->GetPreferredHeight(1000), 13 * 15 + 10) << "the strip's own state counts";
    window->show();

    // In Qt a child of a hidden window is not visible either, so isVisible could not tell this
    // explicit hide from the hidden owner above.
    strip->hide();
    EXPECT_EQ(strip->GetPreferredHeight(1000), 0) << "a hidden strip needs no room";
}

TEST_F(PanelManagerTest, ThePopupFollowsTheStrip)
{
    strip->GetModel().AddMessage("Motion", "Camera 1", 0);
    Pump();
    EXPECT_TRUE(strip->GetPopup().IsPopupShown());
    // The strip's corner is at (100, 400 + 120) on the screen, so the popup belongs at (700, 400).
    const QPoint corner = strip->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(strip->GetPopup().pos(), QPoint(corner.x() + 800 - 200, corner.y() - 120));

    strip->hide();
    Pump();
    EXPECT_FALSE(strip->GetPopup().IsPopupShown());
    strip->GetModel().AddMessage("Input", "Door", 0);
    Pump();
    EXPECT_FALSE(strip->GetPopup().IsPopupShown()) << "queued while the strip is hidden";
    strip->show();
    Pump();
    EXPECT_TRUE(strip->GetPopup().IsPopupShown());
    // Both messages survived the hiding, and the older one is still shown first.
    EXPECT_EQ(strip->GetPopup().GetTitle(), "(2) Motion");
}

}  // namespace
