/*
 * Checks the tile strip at two levels. The layout tests call static functions on plain item
 * arrays, so exact rectangles, heights and hit results can be compared without a window. The
 * fixture tests put a real window inside a parent, show tiles through item values, send synthetic
 * mouse events, and then read back hook calls, pixels, tooltip text or the number of tiles
 * painted. Those tests set size, shown tiles and view mode before reading a tile's rectangle,
 * because mouse points and sampled pixels are derived from it.
 */
#include "controls/WatchBase.h"

#include "ControlsFixture.h"
#include "framework/ThemeColors.h"

#include <QMouseEvent>
#include <QTest>

namespace {

// A derived window that records the hooks.
class CProbeWatch : public CWatchBase {
public:
    std::vector<int> clicks, doubleClicks;

protected:
    void OnItemClick(int index) override { clicks.push_back(index); }
    void OnItemDoubleClick(int index) override { doubleClicks.push_back(index); }
    std::string GetItemTooltip(int index) override { return "Camera " + std::to_string(index); }
};

class WatchBaseTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        parent = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        parent->resize(700, 100);
        watch = new CProbeWatch;
        ASSERT_TRUE(watch->CreateWatchWindow(parent.get()));
    }
    void TearDown() override
    {
        // Deleting the parent deletes the probe with it, so watch dangles from here on and must
        // not be deleted separately.
        parent.reset();
        ControlsTest::TearDown();
    }
    void ShowTiles(int count)
    {
        // Value 4 is what makes a tile shown; tiles from count upwards keep their default and get
        // no place in the grid.
        for (int i = 0; i < count; ++i)
            watch->SetItemValue4(i, 1);
    }
    void SendMouse(QEvent::Type type, POINT p)
    {
        // The last but one argument is the set of buttons held down: none on a move, so it arrives
        // as hovering and not as a drag.
        QMouseEvent event(type, QPointF(p.x, p.y), watch->mapToGlobal(QPointF(p.x, p.y)), Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the hooks have already run when the caller
        // checks them, and the event can live on the stack.
        QApplication::sendEvent(watch, &event);
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    std::unique_ptr<QWidget> parent;
    CProbeWatch* watch = nullptr;  // a child of parent
};

TEST(WatchLayout, LaysTilesOutInTheCompactGrid)
{
    std::vector<CWatchBase::Item> items(CWatchBase::kMaxItems);
    for (int i = 0; i < 100; ++i)
        items[i].shown = 1;
    // 600 x 60, mode 2, 100 tiles: rows of 15, 4 fit, 25 columns of 24 px.
    ASSERT_EQ(CWatchBase::LayoutTiles(2, 600, 60, items.data(), CWatchBase::kMaxItems), 100);
    // Tiles fill row by row, so tile 25 starts the second row. Each rectangle is one pixel wider
    // than the 24-pixel column step, so neighbours share a pixel column: tile 0 ends at 25 while
    // tile 1 starts at 24. Rows do not overlap.
    EXPECT_EQ(items[0].rect, (RECT{0, 0, 25, 15}));
    EXPECT_EQ(items[1].rect, (RECT{24, 0, 49, 15}));
    EXPECT_EQ(items[25].rect, (RECT{0, 15, 25, 30}));
    EXPECT_EQ(items[99].rect, (RECT{576, 45, 601, 60}));
    EXPECT_EQ(items[100].rect, (RECT{}));

    // The expected rectangle follows from rows, then columns, then centring. For 600 x 40 with 4
    // tiles, 40 / 15 gives 2 rows, hence 2 columns of 105; the left edge is (600 - 210) / 2 = 195,
    // the top (40 - 30) / 2 = 5, and the right edge 195 + 105 + 1 = 301. At 0 x 0 the row height
    // and column width are held at 1, so two columns start at -1.
    struct Case {
        const char* name;
        int mode, width, height, shown;
        RECT first;
    } cases[] = {
        {"a 10-pixel window has rows of 10", 1, 300, 10, 3, {90, 0, 131, 10}},
        {"narrow tiles are at most 40", 1, 600, 60, 10, {240, 0, 281, 15}},
        {"wide tiles at most 105, centred", 2, 600, 60, 4, {247, 0, 353, 15}},
        {"rows centred vertically", 2, 600, 40, 4, {195, 5, 301, 20}},
        {"a window of 0 x 0 still lays out", 2, 0, 0, 2, {-1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<CWatchBase::Item> tiles(16);
        for (int i = 0; i < c.shown; ++i)
            tiles[i + 1].shown = 1;  // tile 0 hidden: numbering skips it
        EXPECT_EQ(CWatchBase::LayoutTiles(c.mode, c.width, c.height, tiles.data(), 16), c.shown) << c.name;
        EXPECT_EQ(tiles[0].rect, RECT{}) << c.name;
        EXPECT_EQ(tiles[1].rect, c.first) << c.name;
    }

    // The arguments are mode, tile count and width. Columns are the width divided by the widest
    // tile, and rows are rounded up: 600 / 40 = 15 columns, and 100 tiles then need 7 rows of 15
    // pixels.
    EXPECT_EQ(CWatchBase::HeightFor(0, 100, 600), 0);
    EXPECT_EQ(CWatchBase::HeightFor(2, 100, 600), 20 * 15) << "5 columns of 105";
    EXPECT_EQ(CWatchBase::HeightFor(1, 100, 600), 7 * 15) << "15 columns of 40";
    EXPECT_EQ(CWatchBase::HeightFor(1, 0, 600), 15) << "at least one row";
    EXPECT_EQ(CWatchBase::HeightFor(2, 3, -5), 3 * 15) << "at least one column";
}

TEST(WatchLayout, HitTestFindsTheFirstShownTileAndNothingInTheMargins)
{
    std::vector<CWatchBase::Item> items(16);
    for (int i = 0; i < 10; ++i)
        items[i].shown = 1;
    CWatchBase::LayoutTiles(1, 600, 60, items.data(), 16);  // 3 columns of 40 from x = 240
    EXPECT_EQ(CWatchBase::HitTestTiles(items.data(), 16, POINT{245, 5}), 0);
    EXPECT_EQ(CWatchBase::HitTestTiles(items.data(), 16, POINT{280, 5}), 0) << "the shared column: the lower index";
    EXPECT_EQ(CWatchBase::HitTestTiles(items.data(), 16, POINT{281, 5}), 1);
    EXPECT_EQ(CWatchBase::HitTestTiles(items.data(), 16, POINT{100, 5}), -1) << "left margin";
    EXPECT_EQ(CWatchBase::HitTestTiles(items.data(), 16, POINT{500, 5}), -1) << "right margin";
    // Ten tiles in 3 columns leave only tile 9 in the fourth row, so this point lies inside the
    // grid but in an empty cell.
    EXPECT_EQ(CWatchBase::HitTestTiles(items.data(), 16, POINT{330, 50}), -1) << "after the last tile";
}

TEST_F(WatchBaseTest, TheWindowIsAVisibleChildNamedZureWatchBase)
{
    EXPECT_EQ(watch->parentWidget(), parent.get());
    EXPECT_FALSE(watch->isHidden());
    EXPECT_EQ(watch->windowTitle(), "ZureWatchBase");
    EXPECT_EQ(watch->objectName(), "ZureWatchBase");
    EXPECT_EQ(watch->geometry(), QRect(0, 0, 50, 50));
}

TEST_F(WatchBaseTest, ItemAccessorsClampKindsAndIgnoreBadIndexes)
{
    // Kinds are clamped to 0..4 rather than rejected, unlike indexes, where a bad one makes the
    // setter do nothing and the getter return zero or an empty rectangle.
    struct Case {
        int kind, stored;
    } cases[] = {{7, 4}, {-3, 0}, {2, 2}, {4, 4}, {0, 0}};
    for (const Case& c : cases) {
        watch->SetItemKind(5, c.kind);
        EXPECT_EQ(watch->GetItemKind(5), c.stored) << c.kind;
    }
    // 4096 is the first index past the end; 4095 below proves that the last slot is usable.
    for (int bad : {-1, 4096, 100000}) {
        watch->SetItemValue1(bad, 1);
        watch->SetItemState(bad, 9);
        EXPECT_EQ(watch->GetItemValue1(bad), 0);
        EXPECT_EQ(watch->GetItemState(bad), 0);
        EXPECT_EQ(watch->GetItemRect(bad), RECT{});
    }
    watch->SetItemValue3(4095, 1);
    EXPECT_EQ(watch->GetItemValue3(4095), 1);
    watch->SetSelectedItem(4096);
    EXPECT_EQ(watch->GetSelectedItem(), -1);
}

TEST_F(WatchBaseTest, ClicksOnTilesReachTheHooksAndTheMarginsNothing)
{
    watch->setGeometry(0, 0, 600, 60);
    ShowTiles(10);
    watch->SetViewMode(1);
    const RECT tile3 = watch->GetItemRect(3);
    // No press is sent: the release alone must trigger the click hook. With 3 columns from x =
    // 240, tile 3 opens the second row, while x = 100 and x = 590 fall in the margins.
    SendMouse(QEvent::MouseButtonRelease, Centre(tile3));
    SendMouse(QEvent::MouseButtonDblClick, Centre(tile3));
    SendMouse(QEvent::MouseButtonRelease, POINT{100, 30});
    SendMouse(QEvent::MouseButtonDblClick, POINT{590, 30});
    EXPECT_EQ(watch->clicks, std::vector<int>{3});
    EXPECT_EQ(watch->doubleClicks, std::vector<int>{3});

    watch->SetViewMode(0);
    // Reuses the rectangle read in mode 1, so the point is one that did hit a tile before the mode
    // changed.
    SendMouse(QEvent::MouseButtonRelease, Centre(tile3));
    EXPECT_EQ(watch->clicks.size(), 1u) << "view mode 0 takes no clicks";
    EXPECT_EQ(watch->GetHeightFor(600), 0);
}

TEST_F(WatchBaseTest, TilePixelsFollowTheirState)
{
    parent->show();
    watch->setGeometry(0, 0, 600, 60);
    ShowTiles(8);
    watch->SetViewMode(2);  // 8 tiles of 105 in 2 rows... 4 rows fit: 2 columns
    // The colour index is a sum: value 3 adds 3, while value 2 and hovering add 1 each. A hovered
    // tile with both values set gives 3 + 1 + 1 = 5.
    struct Case {
        int value2, value3;
        bool hovered;
        int color;
    } cases[] = {
        {0, 0, false, 0}, {1, 0, false, 1}, {1, 0, true, 2}, {0, 0, true, 1},
        {0, 1, false, 3}, {1, 1, false, 4}, {1, 1, true, 5}, {0, 1, true, 4},
    };
    for (int i = 0; i < 8; ++i) {
        watch->SetItemValue2(i, cases[i].value2);
        watch->SetItemValue3(i, cases[i].value3);
    }
    watch->SetSelectedItem(1);
    for (int i = 0; i < 8; ++i) {
        const Case& c = cases[i];
        const RECT r = watch->GetItemRect(i);
        // The hover outlasts a loop step, so a tile expected to be unhovered needs a move into the
        // margin first; the grid starts at x = 195, well clear of (2, 2).
        if (c.hovered)
            SendMouse(QEvent::MouseMove, POINT{r.left + 60, r.top + 7});
        else
            SendMouse(QEvent::MouseMove, POINT{2, 2});
        const QImage look = Grab(*watch);
        const COLORREF base = CWatchBase::TileColor(c.color);
        EXPECT_EQ(PixelAt(look, r.left + 60, r.top + 6), base) << i;
        EXPECT_EQ(PixelAt(look, r.left + 60, r.top + 1), ScaleColor(base, 1.4)) << i << ": top row";
        EXPECT_EQ(PixelAt(look, r.left + 1, r.top + 8), ScaleColor(base, 1.4)) << i << ": first column";
        // Only tile 1 is selected, and there the selection bar replaces both the dark row and the
        // light row at the tile's bottom edge.
        if (i != 1) {
            EXPECT_EQ(PixelAt(look, r.left + 60, r.bottom - 2), ScaleColor(base, 0.8)) << i;
            EXPECT_EQ(PixelAt(look, r.left + 60, r.bottom - 1), ScaleColor(base, 1.4)) << i;
        } else {
            EXPECT_EQ(PixelAt(look, r.left + 60, r.bottom - 2), RGB(128, 96, 96)) << "selection bar";
            EXPECT_EQ(PixelAt(look, r.left + 60, r.bottom - 1), RGB(128, 96, 96)) << "selection bar";
        }
    }
        const QImage look = Grab(*watch);
    EXPECT_EQ(PixelAt(look, 2, 2), ThemeColor(2)) << "the margin is the strip's background";
}

TEST_F(WatchBaseTest, HoverRepaintsOnlyTheTwoTilesAndShowsTheirTooltip)
{
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    watch->setGeometry(0, 0, 600, 60);
    ShowTiles(100);
    watch->SetViewMode(2);
    QApplication::processEvents();
    // Paints the whole strip at once, after pending updates are drained, so the counts below come
    // from hover changes alone.
    watch->repaint();
    ASSERT_EQ(watch->GetLastPaintedCount(), 100);

    const RECT a = watch->GetItemRect(10);
    // With 25 columns, tiles 10 and 60 both stand in column 10, two rows apart. Repainting one
    // rectangle around both would also count tile 35 between them, so the count of 2 below shows
    // the areas stay separate.
    const RECT b = watch->GetItemRect(60);
    SendMouse(QEvent::MouseMove, Centre(a));
    ASSERT_EQ(watch->GetHoverItem(), 10);
    EXPECT_EQ(watch->ToolTip().GetText(), "Camera 10");
    EXPECT_TRUE(watch->ToolTip().IsActive());
    // The hover index and tooltip change during the mouse event, but the repaint is only queued,
    // so the count is valid after events are processed.
    QApplication::processEvents();
    EXPECT_EQ(watch->GetLastPaintedCount(), 1) << "only the newly hovered tile";

    SendMouse(QEvent::MouseMove, Centre(b));
    QApplication::processEvents();
    EXPECT_EQ(watch->GetHoverItem(), 60);
    EXPECT_EQ(watch->GetLastPaintedCount(), 2) << "the old and the new hovered tiles";
    EXPECT_EQ(watch->ToolTip().GetText(), "Camera 60");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(watch, &leave);
    EXPECT_EQ(watch->GetHoverItem(), -1);
    EXPECT_FALSE(watch->ToolTip().IsActive());
}

}  // namespace
