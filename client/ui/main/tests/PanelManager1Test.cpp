// The main window's panel strip: its watch window made through the factory,
// laid out and sized, the band bitmap of the program's resources, and the
// watch window's view mode.

#include "client/ui/main/PanelManager1.h"

#include "client/ui/testing/DialogTestSupport.h"
#include "client/ui/main/PanelResources.h"
#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "controls/WatchBase.h"
#include "framework/ThemeColors.h"

namespace {

// Checks the strip that holds the watch window, from its creation through a factory to what it
// paints. Each test sets a factory before Create, since Create calls it, and then compares
// heights, geometry or grabbed pixels with worked-out values. The fixture's frameless 900 by 300
// window is the parent of the strips. Strips made with new belong to that window and go with it in
// TearDown, so the window is destroyed before the base class cleans up.
class PanelManager1Test : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(0, 0, 900, 300);
    }
    void TearDown() override
    {
        window.reset();
        DialogTest::TearDown();
    }
    // A watch window of n shown tiles, in large-tile mode.
    static CPanelManager1::WatchFactory TilesFactory(int n, CAppc** seenApp = nullptr)
    {
        // The count and the pointer are copied into the lambda, but the variable behind seenApp
        // has to live until Create has called the factory.
        return [n, seenApp](CAppc* app, QWidget* parent) {
            if (seenApp)
                *seenApp = app;
            auto watch = std::make_unique<CWatchBase>();
            // An empty pointer is the factory's way to report failure; the strip then goes on
            // without a watch window.
            if (!watch->CreateWatchWindow(parent))
                return std::unique_ptr<CWatchBase>();
            for (int i = 0; i < n; ++i)
                watch->SetItemValue4(i, 1);
            watch->SetViewMode(2);
            return watch;
        };
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(PanelManager1Test, MakesItsWatchWindowThroughTheFactoryAndLaysItOut)
{
    CPanelManager1 strip;
    auto* app = reinterpret_cast<CAppc*>(0x1234);  // only handed through
    CAppc* seen = nullptr;
    // Has to be set before Create, which makes the watch window right away.
    strip.SetWatchFactory(TilesFactory(100, &seen));
    ASSERT_TRUE(strip.Create(app, window.get()));
    EXPECT_FALSE(strip.Create(app, window.get())) << "made once";
    EXPECT_EQ(seen, app);
    EXPECT_EQ(strip.GetApp(), app);
    CWatchBase* watch = strip.GetWatchWindow();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->parentWidget(), &strip);
    EXPECT_EQ(watch->objectName(), "ZureWatchBase");
    EXPECT_EQ(watch->windowTitle(), "ZureWatchBase");
    EXPECT_FALSE(watch->isHidden());
    EXPECT_EQ(GetDlgCtrlID(&strip), static_cast<UINT>(CPanelManager::kControlId));

    window->show();
    // 100 large tiles in 740 pixels (the strip's 900 less 160): 7 columns
    // of 105, 15 rows of 15 pixels.
    strip.setGeometry(0, 0, 900, 300);
    EXPECT_EQ(strip.GetPreferredHeight(900), 15 * 15 + 10);
    // 740 / 105 gives 7 columns, and 100 tiles in sevens need 15 rows, so the window is 225 high.
    // The strip's preferred height is 10 more.
    EXPECT_EQ(watch->geometry(), QRect(5, 0, 740, 15 * 15));

    strip.SetWatchViewMode(1);
    EXPECT_EQ(strip.GetWatchViewMode(), 1);
    // Narrow tiles of 40: 18 columns, 6 rows.
    EXPECT_EQ(strip.GetPreferredHeight(900), 6 * 15 + 10);
    // Mode 0 shows no tiles, so no rows are added and the 10 pixels below them are all that is
    // left.
    strip.SetWatchViewMode(0);
    EXPECT_EQ(strip.GetPreferredHeight(900), 10) << "no buttons: the band only";
}

TEST_F(PanelManager1Test, AFactoryThatMakesNothingLeavesAStripWithoutWatchWindow)
{
    CPanelManager1 strip;
    strip.SetWatchFactory([](CAppc*, QWidget*) { return std::unique_ptr<CWatchBase>(); });
    // A missing watch window does not make creation fail; the strip exists and takes no height,
    // not even the 10 pixels for the band.
    ASSERT_TRUE(strip.Create(nullptr, window.get()));
    EXPECT_EQ(strip.GetWatchWindow(), nullptr);
    EXPECT_EQ(strip.GetPreferredHeight(900), 0);
    strip.SetWatchViewMode(2);
    // The mode is not kept for later: without a watch window it still reads 0.
    EXPECT_EQ(strip.GetWatchViewMode(), 0);
    EXPECT_FALSE(CPanelManager1().Create(nullptr, nullptr)) << "no parent";
}

TEST_F(PanelManager1Test, DrawsTheProgramsBandAlongItsBottom)
{
    auto* strip = new CPanelManager1;  // a child of window
    strip->SetWatchFactory(TilesFactory(0));
    ASSERT_TRUE(strip->Create(nullptr, window.get()));
    strip->setGeometry(0, 0, 900, 60);
    window->show();
    const QImage band = LoadResourceBitmap(IDB_PANEL_BAND);
    ASSERT_FALSE(band.isNull());
    const QImage look = strip->grab().toImage();
    // The band sits on the lower edge, so its first row lies its own height above the strip's 60
    // pixels.
    const int top = 60 - band.height();
    // The unstretched left part is the bitmap's own; the right end is its
    // right end.
    for (int y = 0; y < band.height(); ++y) {
        // The mask drops the alpha byte, which may differ between the grabbed picture and the
        // loaded bitmap.
        for (int x : {0, 10, 31})
            EXPECT_EQ(look.pixel(x, top + y) & 0xFFFFFF, band.pixel(x, y) & 0xFFFFFF) << x << "," << y;
        EXPECT_EQ(look.pixel(899, top + y) & 0xFFFFFF, band.pixel(band.width() - 1, y) & 0xFFFFFF) << y;
    }
    // Above the band, right of the watch window: the strip's background.
    const COLORREF back = ThemeColor(2);
    EXPECT_EQ(look.pixel(850, top - 5) & 0xFFFFFF,
              static_cast<QRgb>(qRgb(GetRValue(back), GetGValue(back), GetBValue(back))) & 0xFFFFFF);
}

TEST_F(PanelManager1Test, TheStatusLineShowsBelowTheWatchWindowUntilAClick)
{
    auto* strip = new CPanelManager1;  // a child of window
    strip->SetWatchFactory(TilesFactory(100));
    ASSERT_TRUE(strip->Create(nullptr, window.get()));
    strip->SetStopSound([] {});
    window->show();
    // The preferred height is 235 for 100 large tiles; the status line has to find its place
    // within it.
    strip->setGeometry(0, 0, 900, strip->GetPreferredHeight(900));
    const RECT status = strip->GetStatusRect();
    const QRect statusRect(status.left, status.top, status.right - status.left, status.bottom - status.top);
    EXPECT_FALSE(statusRect.intersects(strip->GetWatchWindow()->geometry())) << "the watch window would cover it";

    // Taken before any status is set, as the reference for both the drawn line and its removal.
    const QImage clean = strip->grab().toImage();
    strip->SetStatus("Connection to 10.0.0.7:9000 failed (10061)");
    const QImage look = strip->grab().toImage();
    // Counts the pixels in the status rectangle that differ from the empty strip. Asking for more
    // than 50 rules out a few stray ones.
    int ink = 0;
    for (int y = status.top; y < status.bottom; ++y)
        for (int x = status.left; x < status.right; ++x)
            ink += look.pixel(x, y) != clean.pixel(x, y);
    EXPECT_GT(ink, 50) << "the line is drawn where it can be seen";

    // The point is to the right of the watch window, which ends at x 745, so it lies on the strip
    // itself.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(850, 2));
    EXPECT_EQ(strip->grab().toImage(), clean) << "a click clears it";
}

}  // namespace
