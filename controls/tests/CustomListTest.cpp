/*
 * Checks a photo list that loads its thumbnails lazily, and the queue behind it. Painting a tile
 * without a thumbnail queues its index and starts a timer; each tick takes the first index, asks
 * the loader for the image and keeps it, and the timer stops once the queue is empty. The tests
 * therefore force a paint with Look before they read the queue, and call OnTimer themselves to
 * load one tile at a time. The fixture's loader records the names it is asked for, which shows the
 * order of loading.
 */
#include "controls/CustomList.h"

#include "ControlsFixture.h"
#include "framework/DateTimeText.h"
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>
#include <QTest>

#include <set>

namespace {

// Each paint drops indices that are out of view and puts the painted tile at the front if
// selected, otherwise at the back, moving it if it was already queued. After 0, 1, 2, a paint of
// the selected tile 1 gives 1, 0, 2.
TEST(ThumbnailQueueTest, PaintOrderAndSelectionMakeTheQueue)
{
    struct Paint {
        int index;
        bool selected;
    };
    struct Case {
        const char* what;
        std::set<int> inView;
        std::vector<Paint> paints;
        std::deque<int> expected;
    } cases[] = {
        {"in paint order", {0, 1, 2, 3}, {{0, false}, {1, false}, {2, false}}, {0, 1, 2}},
        {"the selected tile first", {0, 1, 2, 3}, {{0, false}, {1, false}, {2, true}, {3, false}}, {2, 0, 1, 3}},
        {"a repainted tile moves to the end, never twice", {0, 1, 2}, {{0, false}, {1, false}, {0, false}}, {1, 0}},
        {"a repainted selected tile moves to the front", {0, 1, 2}, {{0, false}, {1, false}, {2, false}, {1, true}},
         {1, 0, 2}},
        {"tiles scrolled out are dropped at the next paint", {5, 6}, {{3, false}, {4, false}, {5, false}, {6, false}},
         {5, 6}},
    };
    for (const Case& c : cases) {
        CThumbnailQueue queue;
        bool first = true;
        for (const Paint& p : c.paints) {
            std::set<int> now = c.inView;
            now.insert(p.index);  // a tile being painted is in view
            // Taken before the call, as the return value tells whether the queue was empty before
            // this paint. In the scrolling case tile 4 is painted while 3 is queued: 3 is dropped,
            // yet the answer is false.
            const bool wasEmpty = queue.IsEmpty();
            EXPECT_EQ(queue.OnTilePainted(p.index, p.selected, [&](int i) { return now.count(i) > 0; }), wasEmpty)
                << c.what;
            if (first) {
                EXPECT_TRUE(wasEmpty) << c.what << ": the first paint starts the timer";
            }
            first = false;
        }
        EXPECT_EQ(queue.Items(), c.expected) << c.what;
    }

    CThumbnailQueue queue;
    auto all = [](int) { return true; };
    queue.OnTilePainted(4, false, all);
    queue.OnTilePainted(9, true, all);
    EXPECT_EQ(queue.TakeFirst(), 9);
    EXPECT_EQ(queue.TakeFirst(), 4);
    EXPECT_EQ(queue.TakeFirst(), -1);
}

// Thumbnails whose top 4 rows are red and the rest one colour per entry.
QImage Thumbnail(int shade)
{
    // 80 rows high although a tile shows 76, so the cut of the top 4 can be seen. The shade must
    // stay within 0 to 255; the loader's 40 + 10 x n does so up to the 21st load.
    QImage image(96, 80, QImage::Format_RGB32);
    image.fill(QColor(0, shade, 255 - shade));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 96; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

std::vector<CPhotoListEntry> Entries(int count, const std::string& prefix)
{
    std::vector<CPhotoListEntry> out;
    for (int i = 0; i < count; ++i)
        out.push_back(CPhotoListEntry{i % 4, prefix + std::to_string(i), U64ToFileTime(131000000000000000ULL + i)});
    return out;
}

class CustomListTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        dialog = std::make_unique<CProbeDialog>(679);
        dialog->resize(460, 300);
        list = new CCustomList(dialog.get());
        list->setGeometry(10, 10, 430, 260);  // two columns, two rows and a part of the third
        list->SetFolder("/photos");
        list->SetThumbnailLoader([this](const std::string& folder, const CPhotoListEntry& entry) {
            EXPECT_EQ(folder, "/photos");
            // Recorded before the image is made, so the first load finds a size of 1 and gets
            // shade 50, and each later one a different colour.
            loaded.push_back(entry.name);
            return Thumbnail(40 + static_cast<int>(loaded.size()) * 10);
        });
    }
    void TearDown() override
    {
        // Deletes the list with it, as the list is its child; the loader set on the list refers to
        // this fixture.
        dialog.reset();
        ControlsTest::TearDown();
    }
    void ShowWith(int count, const std::string& prefix = "photo")
    {
        list->SetEntries(Entries(count, prefix));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Paints the tiles in view, and that is what queues them.
        Look();
    }
    QImage Look() { return Grab(*list->viewport()); }
    std::vector<int> Pending() const
    {
        return {list->GetPendingThumbnails().begin(), list->GetPendingThumbnails().end()};
    }
    // Fires the thumbnail timer until the queue is empty.
    void LoadAll()
    {
        // The limit of 100 ends the loop if the timer never stops, so that a test fails on its
        // assertions instead of hanging.
        for (int guard = 0; guard < 100 && list->IsThumbnailTimerRunning(); ++guard)
            list->OnTimer(CCustomList::kThumbnailTimerId);
    }

    std::unique_ptr<CProbeDialog> dialog;
    CCustomList* list = nullptr;
    std::vector<std::string> loaded;
};

TEST_F(CustomListTest, OnlyTilesInViewAreQueuedAndOneLoadsPerTick)
{
    ShowWith(30);
    const std::vector<int> pending = Pending();
    ASSERT_FALSE(pending.empty());
    EXPECT_TRUE(list->IsThumbnailTimerRunning());
    for (int i : pending)
        EXPECT_TRUE(list->TileRect(i).intersects(list->viewport()->rect())) << i;
    EXPECT_EQ(std::count(pending.begin(), pending.end(), 29), 0) << "far below the view";
    EXPECT_TRUE(std::is_sorted(pending.begin(), pending.end())) << "paint order";

    list->OnTimer(CCustomList::kThumbnailTimerId);
    EXPECT_EQ(loaded, std::vector<std::string>{"photo" + std::to_string(pending[0])});
    list->OnTimer(112);  // someone else's timer
    EXPECT_EQ(loaded.size(), 1u);
    LoadAll();
    // One tile was loaded by the first tick and none by the foreign timer, so the total equals the
    // queue as it first stood.
    EXPECT_EQ(loaded.size(), pending.size());
    EXPECT_FALSE(list->IsThumbnailTimerRunning()) << "stops with an empty queue";
    for (int i : pending)
        EXPECT_TRUE(list->HasThumbnail(i));
    Look();
    EXPECT_TRUE(Pending().empty()) << "tiles with their thumbnail are not queued again";
}

TEST_F(CustomListTest, TheSelectedTileGoesFirst)
{
    ShowWith(30);
    // Empties the queue of the tiles first in view, so that what is queued after scrolling is new.
    LoadAll();
    loaded.clear();
    list->scrollToBottom();
    Look();
    std::vector<int> pending = Pending();
    // With one tile pending, the last would already be the first and the test would prove nothing.
    ASSERT_GE(pending.size(), 2u);
    const int last = pending.back();
    list->selectionModel()->select(list->model()->index(last, 0), QItemSelectionModel::ClearAndSelect);
    // The repaint of the now selected tile is what moves it to the front of the queue.
    Look();
    pending = Pending();
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending.front(), last);
    list->OnTimer(CCustomList::kThumbnailTimerId);
    EXPECT_EQ(loaded, std::vector<std::string>{"photo" + std::to_string(last)});
}

TEST_F(CustomListTest, NewEntriesForgetEveryOldThumbnail)
{
    ShowWith(6, "old");
    LoadAll();
    ASSERT_TRUE(list->HasThumbnail(0));
    const QRect tile = list->TileRect(0);
    // A pixel inside the thumbnail. It must differ from the bare tile colour, or the same pixel
    // after SetEntries could not show that the old image is gone.
    const COLORREF oldThumb = PixelAt(Look(), tile.left() + 10, tile.top() + 10);
    ASSERT_NE(oldThumb, RGB(16, 16, 16));

    list->OnTimer(CCustomList::kThumbnailTimerId);
    list->SetEntries(Entries(6, "new"));
    EXPECT_FALSE(list->HasThumbnail(0));
    EXPECT_EQ(list->GetEntry(0).name, "new0");
    const QImage look = Look();
    EXPECT_EQ(PixelAt(look, tile.left() + 10, tile.top() + 10), RGB(16, 16, 16)) << "no old thumbnail";
    loaded.clear();
    LoadAll();
    ASSERT_FALSE(loaded.empty());
    for (const std::string& name : loaded)
        EXPECT_EQ(name.rfind("new", 0), 0u) << name;

    // A shorter list: the timer never reaches beyond it.
    list->SetEntries(Entries(1, "one"));
    list->OnTimer(CCustomList::kThumbnailTimerId);
    EXPECT_EQ(list->GetEntry(3).name, "") << "an invalid index gives an empty entry";
}

TEST_F(CustomListTest, TilePixels)
{
    ShowWith(3);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    LoadAll();
    const QImage look = Look();
    const QRect t0 = list->TileRect(0), t1 = list->TileRect(1);
    EXPECT_EQ(t0.size(), QSize(185, 96));
    EXPECT_EQ(t1.left() - t0.left(), 205) << "on a 205-pixel grid";
    const int L = t0.left(), T = t0.top();
    // The thumbnail: 96 x 76 at (1, 1), its red top rows cut.
    const COLORREF thumb = PixelAt(look, L + 1, T + 1);
    EXPECT_NE(thumb, RGB(255, 0, 0));
    EXPECT_NE(thumb, RGB(16, 16, 16));
    // The last thumbnail pixel is 1 + 96 - 1 = 96 across and 1 + 76 - 1 = 76 down; the next column
    // and row already show the tile background.
    EXPECT_EQ(PixelAt(look, L + 96, T + 76), thumb);
    EXPECT_EQ(PixelAt(look, L + 97, T + 40), RGB(16, 16, 16));
    EXPECT_EQ(PixelAt(look, L + 40, T + 77), RGB(16, 16, 16));
    EXPECT_EQ(PixelAt(look, L, T), RGB(16, 16, 16)) << "no frame on an unselected tile";
    // The selected tile's frame in theme colour 1.
    EXPECT_EQ(PixelAt(look, t1.left(), t1.top() + 50), RGB(193, 197, 200));
    EXPECT_EQ(PixelAt(look, t1.right(), t1.top() + 90), RGB(193, 197, 200));
    // Labels: "0." and the name from the top of their band; the details in
    // theme colour 13 at the right.
    // Text is smoothed: count what is not the tile's plain background.
    auto count = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += PixelAt(look, x, y) != RGB(16, 16, 16);
        return n;
    };
    EXPECT_GT(count(L, T + 78, L + 20, T + 90), 3) << "the number 0 and its full stop";
    EXPECT_GT(count(L + 20, T + 78, L + 185, T + 90), 10) << "the name";
    EXPECT_GT(count(L + 101, T + 10, L + 180, T + 25), 3) << "camera";
    EXPECT_GT(count(L + 101, T + 35, L + 180, T + 60), 10) << "date and time";

    QImage tile(185, 96, QImage::Format_RGB32);
    tile.fill(QColor(30, 60, 90));
    list->SetTileImage(tile);
    // (150, 70) lies right of the thumbnail, below the details and above the name, so no text
    // covers it.
    EXPECT_EQ(PixelAt(Look(), L + 150, T + 70), RGB(30, 60, 90)) << "the tile background";
}

TEST_F(CustomListTest, ReleasingDeletePostsTheNotice)
{
    ShowWith(3);
    auto release = [&](int key) {
        // A release without a press, sent straight to the list, since the release is what triggers
        // the notice.
        QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(list, &e);
    };
    auto posted = [&] {
        std::vector<MSG> out;
        MSG msg;
        // Takes messages for the dialog only and removes them, so each call reports what came
        // since the last one.
        while (PeekMessage(&msg, dialog->GetSafeHwnd(), 0, 0, PM_REMOVE))
            out.push_back(msg);
        return out;
    };
    release(Qt::Key_Delete);
    EXPECT_TRUE(posted().empty()) << "no notify message set";
    list->SetNotifyMessage(WM_APP + 101);
    release(Qt::Key_A);
    release(Qt::Key_Delete);
    const std::vector<MSG> msgs = posted();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_APP + 101);
    EXPECT_EQ(msgs[0].wParam, 0u);
    EXPECT_EQ(msgs[0].lParam, 0);
}

}  // namespace
