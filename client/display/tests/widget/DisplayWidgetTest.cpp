// The display surface's widget on Qt's offscreen platform: pictures drawn on
// worker threads reach the screen only through the GUI thread's paint of the
// dirty rectangle, clicks select cells, double clicks maximise and restore,
// and a resize gives the surface a window of the new size.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/DisplayWidget.h"
#include "client/display/RepaintEvent.h"
#include "platform/ui/GdiTypes.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A camera picture buffer with one flat planar 4:2:0 picture whose luma a
// test changes between pictures, or no picture at all.
class CFlatPicture final : public TComImpl<ICameraBuffer> {
public:
    // Until SetLuma is called the layout is 0 x 0, so a new buffer holds no picture. The chroma
    // plane is a quarter of the luma plane and stays at 128, which is grey.
    CFlatPicture(int width, int height)
        : m_width(width), m_y(static_cast<size_t>(width * height)), m_uv(static_cast<size_t>(width * height / 4), 128)
    {
        std::memset(&m_layout, 0, sizeof m_layout);
        m_layout.biSize = sizeof m_layout;
        m_height = height;
    }
    // Luma < 0: the buffer holds no picture.
    void SetLuma(int y)
    {
        std::fill(m_y.begin(), m_y.end(), static_cast<BYTE>(y < 0 ? 0 : y));
        // A layout of 0 x 0 is the sign for no picture. The real size stays in m_width and
        // m_height, so a later luma of 0 or more brings the picture back.
        m_layout.biWidth = y < 0 ? 0 : m_width;
        m_layout.biHeight = y < 0 ? 0 : m_height;
    }

    // No lock is taken. The tests change a picture either before the drawing thread starts or on
    // the same thread that then hands it to the surface.
    void LockRead() override {}
    void Unlock() override {}
    INT64 GetTime() override { return 0; }
    INT64 GetFrameCount() override { return 1; }
    const WCHAR* GetCaption() override { return nullptr; }
    const BITMAPINFOHEADER* GetLayout() override { return &m_layout; }
    BYTE* GetPlaneY() override { return m_y.data(); }
    BYTE* GetPlaneU() override { return m_uv.data(); }
    // One plane serves as U and V, since both hold 128 throughout.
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
    int m_width;
    int m_height;
    BITMAPINFOHEADER m_layout;
    std::vector<BYTE> m_y, m_uv;
};

// Remembers the regions it was asked to paint and the posted events it got.
class CRecordingWidget final : public CDisplayWidget {
public:
    using CDisplayWidget::CDisplayWidget;

    std::vector<QRegion> paints;
    int userEvents = 0;

protected:
    bool event(QEvent* e) override
    {
        // Event types registered with Qt at run time lie between User and MaxUser, so the
        // surface's repaint requests are counted here and Qt's own events are not.
        if (e->type() >= QEvent::User && e->type() <= QEvent::MaxUser)
            ++userEvents;
        // The event must still reach the base class, which handles the repaint request; counting
        // alone would stop the painting.
        return CDisplayWidget::event(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        paints.push_back(e->region());
        CDisplayWidget::paintEvent(e);
    }
};

// The plain mean of the channels, which for a grey pixel is its grey level.
int Luma(QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; }

QPoint Centre(const RECT& r) { return ToQRect(r).center(); }

constexpr int kCameras = 4;
constexpr int kQuadLayout = CDisplaySurface::kFirstPatternLayout + 1; // pattern 1: 2 x 2

class DisplayWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests use the first two patterns, so without them nothing below could work and the
        // set-up stops.
        ASSERT_GT(surface.LoadPatterns("zemx_display_4x3.ini"), 2);
        for (int c = 0; c < kCameras; ++c) {
            pictures.push_back(std::make_unique<CFlatPicture>(64, 48));
            // Every camera starts without a picture, so a bright cell in a test can only come from
            // that test.
            pictures.back()->SetLuma(-1);
            surface.SetCameraBuffer(c, pictures.back().get());
            captions.push_back(std::make_unique<CCameraCaption>("", 0, 3));
            surface.SetCameraSettings(c, captions.back().get());
        }
        // (1 << 4) - 1 is 15: bits 0 to 3, one for each camera.
        surface.SetConnectionCameraMask(0, (1u << kCameras) - 1);
        surface.SetLayout(kQuadLayout, CDisplayLayout(1, 0));
        surface.SetShown(true);
        surface.SetEnabled(true);

        // The widget is made once the surface has its cameras and layout, so its first paint
        // already shows the four cells.
        widget = std::make_unique<CRecordingWidget>(surface);
        widget->resize(400, 300);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        Settle();
    }

    void TearDown() override
    {
        // The widget goes first, as it refers to the surface. The buffers are then unbound because
        // pictures is declared after surface and so is destroyed before it.
        widget.reset();
        for (int c = 0; c < kCameras; ++c)
            surface.SetCameraBuffer(c, nullptr);
    }

    // Lets the GUI thread handle everything queued so far, then forgets it.
    void Settle()
    {
        // Delivers the events already posted and then those of the window system. The records are
        // cleared last, so that a test starts from zero.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        widget->paints.clear();
        widget->userEvents = 0;
    }

    // What the window shows on screen (the offscreen platform's backing
    // store), not what the surface drew into its back buffer.
    QImage OnScreen() const { return widget->screen()->grabWindow(widget->winId()).toImage(); }

    bool WaitForPaintOf(const QRect& rect)
    {
        // The wait runs the event loop, so the paints it looks for happen inside it. A paint
        // recorded since the last Settle counts at once, and after ten seconds the result is
        // false.
        return QTest::qWaitFor([&] {
            for (const QRegion& r : widget->paints)
                if (r.contains(rect))
                    return true;
            return false;
        }, 10000);
    }

    // The order of these members matters: the surface is given the factory's address and the
    // captions, so both are declared before it and outlive it.
    CDisplayFactory factory;
    std::vector<std::unique_ptr<CCameraCaption>> captions;
    CDisplaySurface surface{"widget_test", &factory};
    std::vector<std::unique_ptr<CFlatPicture>> pictures;
    std::unique_ptr<CRecordingWidget> widget;
};

TEST_F(DisplayWidgetTest, PictureFromAWorkerThreadIsPaintedInItsCellOnly)
{
    const RECT cell1 = surface.GetCellRect(1, 0);
    const RECT cell2 = surface.GetCellRect(2, 0);
    ASSERT_FALSE(IsRectEmpty(&cell1));
    // Taken before the picture arrives, to compare the neighbour cell with afterwards.
    const QImage before = OnScreen();
    EXPECT_LT(Luma(before.pixel(Centre(cell1))), 40) << "no picture yet";

    pictures[1]->SetLuma(220);
    std::thread video([&] { surface.OnCameraPicture(1); });
    // The GUI thread is blocked until the picture is drawn, so the paint that follows sees it
    // complete.
    video.join();
    ASSERT_TRUE(WaitForPaintOf(ToQRect(cell1)));

    // The paint covered that cell and nothing else.
    for (const QRegion& r : widget->paints)
        EXPECT_EQ(r.boundingRect(), ToQRect(cell1));
    const QImage after = OnScreen();
    EXPECT_GT(Luma(after.pixel(Centre(cell1))), 180);
    // Camera 2's cell keeps exactly the pixel it had.
    EXPECT_EQ(after.pixel(Centre(cell2)), before.pixel(Centre(cell2)));
}

TEST_F(DisplayWidgetTest, PicturesOfSeveralThreadsPostOneRepaintUntilTheGuiThreadRuns)
{
    // The cameras get luma 60, 100, 140 and 180, far enough apart to tell a picture in the wrong
    // cell.
    for (int c = 0; c < kCameras; ++c)
        pictures[static_cast<size_t>(c)]->SetLuma(60 + 40 * c);
    std::vector<std::thread> threads;
    for (int c = 0; c < kCameras; ++c)
        threads.emplace_back([&, c] {
            for (int i = 0; i < 200; ++i)
                surface.OnCameraPicture(c);
        });
    // While the GUI thread waits here it handles no events, so the first request stays pending and
    // later pictures must join it.
    for (auto& t : threads)
        t.join();

    // Uniting the four cells gives one rectangle around them all.
    QRect all;
    for (int c = 0; c < kCameras; ++c)
        all |= ToQRect(surface.GetCellRect(c, 0));
    ASSERT_TRUE(WaitForPaintOf(all));
    EXPECT_EQ(widget->userEvents, 1) << "800 pictures while the GUI thread was busy: one request";
    // Qt deletes a posted event once it is delivered, and that is when its block is returned.
    EXPECT_EQ(CRepaintEvent::BlocksInUse(), 0) << "the delivered request's event went back to the store";
    const QImage shown = OnScreen();
    // The tolerance leaves room for the stretch from video range to full range: luma 60 would show
    // as 51 and 180 as 191, which are 9 and 11 away.
    for (int c = 0; c < kCameras; ++c)
        EXPECT_NEAR(Luma(shown.pixel(Centre(surface.GetCellRect(c, 0)))), 60 + 40 * c, 12) << "camera " << c;
}

// Cameras that send steadily keep the GUI thread idle between pictures, so
// each picture used to be painted on its own. The rectangles are taken at
// most once per repaint interval, and the last picture is still shown.
TEST_F(DisplayWidgetTest, ASteadyStreamIsPaintedOncePerIntervalAndItsLastPictureIsShown)
{
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread video([&] {
        for (int i = 0; i < 150; ++i) {
            for (int c = 0; c < kCameras; ++c) {
                // The stream's luma runs from 40 to 139, well below the 200 that the last check
                // asks for, so only the final pictures can pass it.
                pictures[static_cast<size_t>(c)]->SetLuma(40 + (i + c) % 100);
                surface.OnCameraPicture(c);
            }
            // The pauses spread the 150 rounds over at least 300 ms and let the GUI thread go idle
            // in between.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int c = 0; c < kCameras; ++c) {
            pictures[static_cast<size_t>(c)]->SetLuma(230);
            surface.OnCameraPicture(c);
        }
        done = true;
    });
    // Waits in short steps that run the event loop, so the GUI thread is free to paint during the
    // whole stream.
    while (!done.load())
        QTest::qWait(1);
    video.join();
    // Read after the join, so the time covers the whole stream, including the final pictures.
    const qint64 streamed = clock.elapsed();
    QRect all;
    for (int c = 0; c < kCameras; ++c)
        all |= ToQRect(surface.GetCellRect(c, 0));
    // Polls the real screen content, because the last pictures may still be waiting for their
    // interval when the thread ends.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QImage shown = OnScreen();
        for (int c = 0; c < kCameras; ++c)
            if (Luma(shown.pixel(Centre(surface.GetCellRect(c, 0)))) < 200)
                return false;
        return true;
    }, 10000)) << "every camera's last picture reaches the screen";
    // The division rounds down and a few paints can fall at the start or after the clock was read;
    // the 3 allows for these.
    EXPECT_LE(static_cast<qint64>(widget->paints.size()), streamed / CDisplayWidget::kRepaintIntervalMs + 3)
        << "600 pictures in " << streamed << " ms";
}

TEST_F(DisplayWidgetTest, ClicksSelectAndDoubleClicksMaximiseAndRestore)
{
    struct Step {
        bool doubleClick;
        int cameraUnderMouse;
        int selected;
        bool maximised;
        int layout;
    };
    // The click positions are taken from the layout current at each step.
    const Step steps[] = {
        {false, 2, 2, false, kQuadLayout},
        {false, 1, 1, false, kQuadLayout},
        {true, 3, 3, true, CDisplaySurface::kFirstPatternLayout},
        {true, 3, 3, false, kQuadLayout},
        {true, 0, 0, true, CDisplaySurface::kFirstPatternLayout},
        {true, 0, 0, false, kQuadLayout},
    };
    // Each step starts from the state the one before left: the double click on camera 3 maximises
    // it, and the next one on the same camera restores the 2 x 2 layout.
    for (const Step& s : steps) {
        // Asked for anew in each step, since a camera's cell moves and grows when it is maximised.
        const QPoint at = Centre(surface.GetCellRect(s.cameraUnderMouse, 0));
        // A centre at (0, 0) is taken to mean that the camera has no cell, and a click there would
        // prove nothing.
        ASSERT_FALSE(at.isNull()) << "camera " << s.cameraUnderMouse << " is in no cell";
        if (s.doubleClick)
            QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(widget.get(), Qt::LeftButton, {}, at);
        EXPECT_EQ(surface.GetSelectedCell(), (CameraView{s.selected, 0}));
        EXPECT_EQ(surface.IsMaximized(), s.maximised);
        EXPECT_EQ(surface.GetCurrentLayoutIndex(), s.layout);
    }
    // Maximised, the camera fills the window (less the cell gap).
    QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, Centre(surface.GetCellRect(2, 0)));
    // Read after the double click, so this is the maximised cell and not the one that was clicked.
    const QRect full = ToQRect(surface.GetCellRect(2, 0));
    EXPECT_GE(full.width(), widget->width() - 2);
    EXPECT_GE(full.height(), widget->height() - 2);
}

TEST_F(DisplayWidgetTest, RightClickChangesNothing)
{
    // The selection is compared with what it was, so the test does not depend on which cell is
    // selected at the start.
    const CameraView before = surface.GetSelectedCell();
    const QPoint at = Centre(surface.GetCellRect(3, 0));
    QTest::mouseClick(widget.get(), Qt::RightButton, {}, at);
    QTest::mouseDClick(widget.get(), Qt::RightButton, {}, at);
    EXPECT_EQ(surface.GetSelectedCell(), before);
    EXPECT_FALSE(surface.IsMaximized());
}

TEST_F(DisplayWidgetTest, ResizeGivesTheSurfaceAWindowOfTheNewSize)
{
    widget->resize(640, 480);
    // The new size reaches the surface through the widget's events, so the test waits until the
    // back buffer has it before asking for cells.
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface.GrabBackBuffer().size() == QSize(640, 480); }, 10000));
    const RECT cell3 = surface.GetCellRect(3, 0);
    // Camera 3 has the bottom right cell. In the old 400 x 300 window its edges could not reach
    // these values.
    EXPECT_GT(cell3.right, 600) << "the cells are laid out in the new window";
    EXPECT_GT(cell3.bottom, 440);
    ASSERT_TRUE(WaitForPaintOf(widget->rect())) << "the whole window is shown again";
    // Forgets the paints of the resize, so that the next wait can only be met by the new picture.
    Settle();

    // A picture after the resize lands where the new layout puts it.
    pictures[3]->SetLuma(200);
    std::thread video([&] { surface.OnCameraPicture(3); });
    video.join();
    ASSERT_TRUE(WaitForPaintOf(ToQRect(cell3)));
    EXPECT_GT(Luma(OnScreen().pixel(Centre(cell3))), 160);
}

TEST_F(DisplayWidgetTest, WidgetGoesWhileAVideoThreadKeepsDrawing)
{
    pictures[0]->SetLuma(128);
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::thread video([&] {
        while (!stop.load()) {
            surface.OnCameraPicture(0);
            ++drawn;
        }
    });
    // Makes sure the thread is well into its loop, so that the widget is destroyed in the middle
    // of the drawing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.load() > 50; }, 10000));
    widget.reset();
    QCoreApplication::processEvents();
    // Counted from here, 50 more pictures prove that the surface still draws without its widget.
    const int after = drawn.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.load() > after + 50; }, 10000)) << "drawing goes on";
    stop = true;
    video.join();
    // The video thread has ended, so no new request can be posted and the store's count is final
    // after this.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Qt drops and deletes the events still posted to an object when that object is destroyed,
    // which returns their blocks.
    EXPECT_EQ(CRepaintEvent::BlocksInUse(), 0) << "a request posted to the gone widget went back to the store";
}

// The requests' events come from a fixed store while it lasts and from the
// heap beyond it; both kinds go back where they came from.
TEST(RepaintEventStore, EventsBeyondTheStoreComeFromTheHeapAndAllGoBack)
{
    const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    std::vector<CRepaintEvent*> events;
    // 70 events are more than the store holds: the first 64 fill it and the last 6 come from the
    // heap, which BlocksInUse does not count.
    for (int i = 0; i < 70; ++i)
        events.push_back(new CRepaintEvent(type));
    EXPECT_EQ(CRepaintEvent::BlocksInUse(), 64);
    for (CRepaintEvent* e : events)
        EXPECT_EQ(e->type(), type);
    // Returned out of order, heap ones among them.
    for (size_t i = 0; i < events.size(); i += 2)
        delete events[i];
    // The even indices 0 to 62 free 32 blocks of the store; 64, 66 and 68 are heap events and
    // change nothing in the count.
    EXPECT_EQ(CRepaintEvent::BlocksInUse(), 32);
    CRepaintEvent* again = new CRepaintEvent(type);
    EXPECT_EQ(CRepaintEvent::BlocksInUse(), 33) << "a freed block is handed out again";
    delete again;
    for (size_t i = 1; i < events.size(); i += 2)
        delete events[i];
    // The odd indices give back the other 32 blocks and the last three heap events, so the count
    // ends at zero.
    EXPECT_EQ(CRepaintEvent::BlocksInUse(), 0);
}

} // namespace
