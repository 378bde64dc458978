// The camera preview: which pairs its one-cell renderer gets, the frame
// rate it measures, attaching and detaching, cameras without picture, the
// repaint it asks of its widget, and video threads drawing while the GUI
// thread attaches and switches cameras.

#include "client/display/CameraPreview.h"
#include "client/display/CameraPreviewWidget.h"
#include "client/media/CameraBuffer.h"
#include "platform/ui/GdiTypes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One flat planar 4:2:0 picture of a given luma, guarded like a real
// picture buffer: readers hold the lock while they use the planes, and
// SetLuma (another thread) writes under it.
class CLockedPicture final : public TComImpl<ICameraBuffer> {
public:
    // Chroma has half the width and half the height of luma, so a 64 x 48 picture takes 3072 luma
    // bytes and 768 chroma bytes. Chroma 128 means no colour, which keeps the picture grey.
    CLockedPicture(int width, int height, BYTE luma)
        : m_width(width), m_height(height), m_y(static_cast<size_t>(width * height), luma),
          m_uv(static_cast<size_t>(width * height / 4), 128)
    {
        // The header has no initialisers of its own, so it is cleared before the three fields are
        // set; the others read as zero.
        std::memset(&m_layout, 0, sizeof m_layout);
        m_layout.biSize = sizeof m_layout;
        m_layout.biWidth = width;
        m_layout.biHeight = height;
    }
    void SetLuma(BYTE luma)
    {
        CAutoLock lock(m_lock);
        std::fill(m_y.begin(), m_y.end(), luma);
    }

    // Readers and SetLuma enter the same critical section, so a reader that holds it also keeps
    // other readers out. Each LockRead needs its Unlock, or SetLuma waits for ever.
    void LockRead() override { m_lock.Enter(); }
    void Unlock() override { m_lock.Leave(); }
    INT64 GetTime() override { return 0; }
    INT64 GetFrameCount() override { return 1; }
    const WCHAR* GetCaption() override { return nullptr; }
    const BITMAPINFOHEADER* GetLayout() override { return &m_layout; }
    BYTE* GetPlaneY() override { return m_y.data(); }
    BYTE* GetPlaneU() override { return m_uv.data(); }
    // U and V share one plane, because both are 128 throughout and nothing here writes to it.
    BYTE* GetPlaneV() override { return m_uv.data(); }
    LONG GetStrideY() override { return m_width; }
    LONG GetStrideU() override { return m_width / 2; }
    LONG GetStrideV() override { return m_width / 2; }
    BOOL GetFrame(IFrame**) override { return FALSE; }
    BOOL CopyExtra(IBuffer*) override { return FALSE; }
    BYTE* GetExtraData() override { return nullptr; }
    LONG GetExtraSize() override { return 0; }
    LONG IsWatermarkVerified() override { return 0; }
    HRESULT NonDelegatingQueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    CCriticalSection m_lock;
    int m_width;
    int m_height;
    BITMAPINFOHEADER m_layout;
    std::vector<BYTE> m_y, m_uv;
};

// The plain mean of the three channels, not a weighted luma. For the grey pictures used here it
// equals the grey level.
int Luma(QRgb c)
{
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

// Counts the paints Qt delivers and the region of each.
class CCountingPreviewWidget final : public CCameraPreviewWidget {
public:
    using CCameraPreviewWidget::CCameraPreviewWidget;
    std::vector<QRegion> paints;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The region is noted before the base class paints, so a test sees the paint as soon as it
        // has begun.
        paints.push_back(e->region());
        CCameraPreviewWidget::paintEvent(e);
    }
};

class CameraPreviewTest : public ::testing::Test {
protected:
    // The preview reads its time through this callback, so a test moves time on by adding to now
    // and never has to sleep.
    CameraPreviewTest() : preview([this] { return now.load(); }) {}

    // The host is never shown; it only serves as the window to attach to. What was drawn is read
    // from the back buffer.
    void AttachWidget(int width, int height)
    {
        host.resize(width, height);
        const RECT rect{0, 0, width, height};
        preview.Attach(&host, &rect);
    }
    // The luma at the centre of the preview rectangle in its back buffer.
    int CentreLuma() const
    {
        const QImage image = preview.GrabBackBuffer();
        const RECT r = preview.GetRect();
        return Luma(image.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    // Atomic because video threads advance it while the preview reads it. It is declared before
    // the preview, as is the host, so both outlive the preview that refers to them.
    std::atomic<DWORD> now{100'000};
    QWidget host;
    CCameraPreview preview;
};

TEST_F(CameraPreviewTest, TheOneCellShowsTheCameraAndTheRendererGetsUniquePairs)
{
    // The renderer's cell map is not visible from outside; what it draws is:
    // camera 5's picture in the one cell, whatever camera 0 shows.
    CLockedPicture five(64, 48, 200);
    CLockedPicture zero(64, 48, 30);
    CLockedPicture hundred(64, 48, 120);
    preview.SetCameraBuffer(5, &five);
    preview.SetCameraBuffer(0, &zero);
    preview.SetCameraBuffer(100, &hundred);
    AttachWidget(160, 120);
    // Video-range luma on screen: (Y - 16) * 255 / 219.
    struct Case {
        int camera;
        int luma;
    } cases[] = {{5, 214}, {0, 16}, {100, 121}, {5, 214}};
    // By the formula above, luma 200 gives 184 * 255 / 219 = 214, 30 gives 16 and 120 gives 121.
    // The last case goes back to camera 5 to show that a switch is not one way.
    for (const Case& c : cases) {
        preview.SetCamera(c.camera);
        EXPECT_EQ(preview.GetCamera(), c.camera);
        preview.Draw();
        EXPECT_NEAR(CentreLuma(), c.luma, 4) << "camera " << c.camera;
    }
    // Numbers outside 0..2047 are not cameras.
    preview.SetCamera(2048);
    // 2048 and -1 lie just beyond the two ends of the range. Both are ignored, so the camera of
    // the last case stays.
    preview.SetCamera(-1);
    EXPECT_EQ(preview.GetCamera(), 5);
}

TEST_F(CameraPreviewTest, FrameRateIsMeasuredOverThePreviewsDraws)
{
    CLockedPicture picture(32, 24, 90);
    preview.SetCameraBuffer(7, &picture);
    AttachWidget(100, 80);
    preview.SetCamera(7);
    struct Case {
        const char* what;
        int frames;     // drawn in the window
        DWORD spacing;  // ms between them
        int rate;       // after one more frame that closes the window
    } cases[] = {
        {"ten frames in 1200 ms", 10, 120, 8},
        {"26 frames in 1040 ms", 26, 40, 25},
        {"four frames are too few: the window runs on", 4, 400, 0},
    };
    // The rate is frames per second over the time that passed, cut to a whole number: 10 * 1000 /
    // 1200 = 8.3 gives 8, and 26 * 1000 / 1040 gives 25. In the last case 1600 ms pass, but with
    // four frames no rate is set.
    for (const Case& c : cases) {
        preview.SetCamera(7); // lays the cell out again: a new meter
        EXPECT_EQ(preview.GetFrameRate(), 0) << c.what;
        for (int i = 0; i < c.frames; ++i) {
            // The clock moves after each frame, so when the loop ends it stands frames * spacing
            // past the first one.
            preview.OnCameraUpdate(7);
            now += c.spacing;
        }
        // This frame only closes the window and is not counted in the rate: with it the first case
        // would give 11 * 1000 / 1200 = 9.
        preview.OnCameraUpdate(7);
        EXPECT_EQ(preview.GetFrameRate(), c.rate) << c.what;
    }
    // Pictures of other cameras do not count.
    preview.SetCamera(7);
    // Twenty frames over about two seconds would be enough for a rate if they were counted, so the
    // 0 below comes from the camera number alone.
    for (int i = 0; i < 20; ++i) {
        preview.OnCameraUpdate(8);
        now += 100;
    }
    EXPECT_EQ(preview.GetFrameRate(), 0);
}

TEST_F(CameraPreviewTest, AttachWithAnEmptyRectangleDropsTheRenderer)
{
    CLockedPicture picture(32, 24, 200);
    preview.SetCameraBuffer(3, &picture);
    preview.SetCamera(3);
    // Three ways to be empty: no size at all, no width, and a left edge to the right of the right
    // edge.
    const RECT rects[] = {{0, 0, 0, 0}, {10, 10, 10, 50}, {40, 40, 20, 60}};
    for (const RECT& rect : rects) {
        preview.Attach(&host, &rect);
        const RECT stored = preview.GetRect();
        // The rectangle is kept just as it was given, even the inverted one.
        EXPECT_TRUE(EqualRect(&stored, &rect));
        // Both ways to draw are tried, the video thread's and the direct one; without a renderer
        // neither makes a back buffer.
        preview.OnCameraUpdate(3);
        preview.Draw();
        EXPECT_TRUE(preview.GrabBackBuffer().isNull()) << "nothing drawn";
        EXPECT_EQ(preview.GetFrameRate(), 0);
    }
    // A null rectangle counts as an empty one.
    preview.Attach(&host, nullptr);
    const RECT none = preview.GetRect();
    EXPECT_TRUE(IsRectEmpty(&none));
    // A rectangle away from the origin: the picture lies there.
    const RECT placed{20, 30, 120, 110};
    preview.Attach(&host, &placed);
    preview.Draw();
    const QImage image = preview.GrabBackBuffer();
    // The back buffer reaches from the window's origin to the rectangle's right and bottom edges,
    // so it is 120 x 110 although the rectangle itself is 100 x 80.
    ASSERT_EQ(image.size(), QSize(120, 110));
    // (70, 70) is the middle of the rectangle, between 20 and 120 across and 30 and 110 down.
    EXPECT_GT(Luma(image.pixel(70, 70)), 180);
    // And no window at all.
    preview.Attach(nullptr, &placed);
    preview.Draw();
    EXPECT_TRUE(preview.GrabBackBuffer().isNull());
}

TEST_F(CameraPreviewTest, ACameraWithoutPictureBufferDrawsNothing)
{
    CLockedPicture picture(32, 24, 200);
    preview.SetCameraBuffer(9, &picture);
    AttachWidget(100, 80);
    preview.SetCamera(9);
    preview.Draw();
    // The checks below only mean something if a bright picture is there first, so the test stops
    // here without one.
    ASSERT_GT(CentreLuma(), 180);
    // Camera 10 has no buffer: the last picture stays.
    preview.SetCamera(10);
    preview.Draw();
    preview.OnCameraUpdate(10);
    EXPECT_GT(CentreLuma(), 180);
    // Unbound: the same.
    preview.SetCamera(9);
    preview.SetCameraBuffer(9, nullptr);
    // Luma 20 would show as about 5. The centre stays above 180, so the unbound buffer is no
    // longer read.
    picture.SetLuma(20);
    preview.OnCameraUpdate(9);
    EXPECT_GT(CentreLuma(), 180);
}

TEST_F(CameraPreviewTest, GridIsDrawnUntilTheNextAttach)
{
    // Luma 20 shows as about 5, so a pixel above 240 cannot come from the picture and must be part
    // of the grid.
    CLockedPicture picture(96, 72, 20);
    preview.SetCameraBuffer(1, &picture);
    CCameraCaption settings("", 0, 0);
    settings.gridColour = 3; // white
    preview.SetCameraSettings(1, &settings);
    AttachWidget(192, 144);
    preview.SetCamera(1);
    auto whitePixels = [&] {
        const QImage image = preview.GrabBackBuffer();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += Luma(image.pixel(x, y)) > 240;
        return count;
    };
    preview.Draw();
    // A grid colour in the settings draws nothing by itself; the cells of a grid must be set too.
    EXPECT_EQ(whitePixels(), 0);
    CGridMask grid;
    grid.flags = 1;
    // Fills row 0 across all columns.
    for (int column = 0; column < CGridMask::kColumns; ++column)
        grid.Set(column, 0, true);
    preview.SetGrid(grid);
    preview.Draw();
    EXPECT_GT(whitePixels(), 0) << "the grid's first row in the settings' grid colour";
    // The size is the same as before, so it is the call to Attach and not a change of size that
    // clears the grid.
    AttachWidget(192, 144);
    preview.Draw();
    EXPECT_EQ(whitePixels(), 0) << "Attach cleared the grid";
}

TEST_F(CameraPreviewTest, WidgetRepaintsOnceForABurstOfPicturesFromAVideoThread)
{
    CLockedPicture picture(64, 48, 40);
    preview.SetCameraBuffer(2, &picture);
    preview.SetCamera(2);
    CCountingPreviewWidget widget(preview);
    widget.resize(200, 150);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_EQ(preview.GetWindow(), &widget);
    const RECT attached = preview.GetRect();
    const RECT whole{0, 0, 200, 150};
    EXPECT_TRUE(EqualRect(&attached, &whole));
    // Paints left over from showing the widget are handled and forgotten here, so that the count
    // below holds only those caused by the burst.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    widget.paints.clear();

    picture.SetLuma(220);
    std::thread video([&] {
        for (int i = 0; i < 100; ++i)
            preview.OnCameraUpdate(2);
    });
    // The join blocks the GUI thread, so no repaint can be delivered before all 100 pictures are
    // drawn.
    video.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget.paints.empty(); }, 10000));
    // A second queued paint would be delivered here, before the count is checked.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.paints.size(), 1u) << "100 pictures while the GUI thread was busy: one paint";
    // Grabbing renders the widget through paintEvent and so adds to paints; it has to come after
    // the count.
    const QImage shown = widget.grab().toImage();
    EXPECT_GT(Luma(shown.pixel(100, 75)), 180);
}

TEST_F(CameraPreviewTest, ADestroyedWidgetIsDetached)
{
    CLockedPicture picture(64, 48, 40);
    preview.SetCameraBuffer(2, &picture);
    preview.SetCamera(2);
    {
        CCameraPreviewWidget widget(preview);
        widget.resize(120, 90);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        preview.OnCameraUpdate(2); // a repaint queued for a widget about to go
    }
    // The widget's end took it out of the preview, which would otherwise keep a pointer to a
    // destroyed window.
    EXPECT_EQ(preview.GetWindow(), nullptr);
    // Runs the event loop once more, so that a repaint still queued for the gone widget would show
    // itself here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    preview.OnCameraUpdate(2);
    EXPECT_TRUE(preview.GrabBackBuffer().isNull());
    // A widget that goes leaves the preview attached to a newer one.
    CCameraPreviewWidget second(preview);
    {
        CCameraPreviewWidget first(preview);
        first.resize(60, 40);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        // The widget shown last is the attached one: second was created earlier but has not been
        // shown yet.
        EXPECT_EQ(preview.GetWindow(), &first);
        second.resize(80, 40);
        second.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    }
    // first was destroyed after second had taken over, so a widget detaches the preview only while
    // it is itself the attached window.
    EXPECT_EQ(preview.GetWindow(), &second);
}

// Video threads draw their cameras while the GUI thread attaches the
// preview to rectangles of other sizes and switches the camera (run under
// ThreadSanitizer in the sanitizer build).
TEST_F(CameraPreviewTest, VideoThreadsUpdateWhileTheGuiThreadAttachesAndSwitches)
{
    constexpr int kCameras = 4;
    std::vector<std::unique_ptr<CLockedPicture>> pictures;
    std::vector<std::unique_ptr<CCameraCaption>> captions;
    // Cameras 0, 33, 66 and 99 get luma 40, 90, 140 and 190. The unique_ptrs keep each object at
    // its address while the vectors grow, as the preview is given plain pointers.
    for (int c = 0; c < kCameras; ++c) {
        pictures.push_back(std::make_unique<CLockedPicture>(64, 48, static_cast<BYTE>(40 + 50 * c)));
        captions.push_back(std::make_unique<CCameraCaption>("Camera", 7, 3));
        preview.SetCameraBuffer(c * 33, pictures.back().get());
        preview.SetCameraSettings(c * 33, captions.back().get());
    }
    CCameraPreviewWidget widget(preview);
    widget.resize(160, 120);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    std::atomic<bool> stop{false};
    std::atomic<int> updates{0};
    std::vector<std::thread> video;
    for (int c = 0; c < kCameras; ++c)
        video.emplace_back([&, c] {
            // Wraps from 255 to 0, so the picture keeps changing however long the thread runs.
            BYTE luma = 0;
            while (!stop.load()) {
                pictures[static_cast<size_t>(c)]->SetLuma(luma++);
                // Every thread reports its own camera all the time, though the preview shows just
                // one of them at a time.
                preview.OnCameraUpdate(c * 33);
                // Moves the frame rate's clock too, so meter windows open and close during the
                // run.
                now += 7;
                ++updates;
            }
        });
    for (int round = 0; round < 60; ++round) {
        preview.SetCamera((round % kCameras) * 33);
        // Every third round gives a new size, from 120 x 90 up to 177 x 118.
        if (round % 3 == 0)
            widget.resize(120 + round, 90 + round / 2);
        if (round % 10 == 5) {
            // In rounds 5, 15 and so on up to 55 the preview has no window for a moment while the
            // video threads go on drawing.
            preview.Attach(nullptr, nullptr);
            const RECT rect{0, 0, widget.width(), widget.height()};
            preview.Attach(&widget, &rect);
        }
        // The results are not used. The calls are here to read the shared state while the other
        // threads change it.
        preview.GetRect();
        preview.GetFrameRate();
        QCoreApplication::processEvents();
        // repaint paints at once, so each round has a paint on the GUI thread even if no request
        // was queued.
        widget.repaint();
    }
    // On a slow machine the rounds may end before the threads have done much, so the test waits
    // for a fair number of updates.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.load() > 200; }, 10000));
    // The threads use the pictures, the captions and the counters on this stack, so they are
    // joined before the test returns.
    stop = true;
    for (auto& t : video)
        t.join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.GetWindow(), &widget);
}

} // namespace
