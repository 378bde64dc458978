// The video window of a further monitor on the client tree with two fake
// monitors: placement restored and fitted, modes, layout and camera
// commands, a cell dragged onto another, the keys and the close that do not
// close it, the views reported to the cameras, the selection shared with the
// main window, the renderer choice, and what survives a restart.

#include "client/ui/windows/VideoWindow.h"

#include "client/ui/testing/CamDlgTestSupport.h"
#include "client/core/AppcDomeInput.h"
#include "client/core/CameraStateView.h"
#include "client/core/DomeControlInput.h"
#include "client/dome/DomeControlInput.h"
#include "client/display/DisplayLayout.h"
#include "client/core/tests/SimServerRecord.h"
#include "platform/msg/tests/PumpUntil.h"
#include "framework/RegStorage.h"
#include "platform/msg/KeyState.h"
#include "platform/ui/VirtualKeys.h"
#include "tools/simulator/SimServer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

class VideoWindowTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        SetMonitorCount(2);
        m_fakes.tray.available = true;  // a taskbar
    }
    void TearDown() override
    {
        window.reset();
        CamDlgFixture::TearDown();
    }
    void Open()
    {
        window = std::make_unique<CVideoWindow>(root, 1);
        ASSERT_TRUE(window->OnInitDialog());
        PumpMessages();
    }
    static void StorePlacement(const RECT& r, int mode)
    {
        CRegStorage store(CVideoWindow::PlacementKey(1));
        store.WriteInt("left", r.left);
        store.WriteInt("top", r.top);
        store.WriteInt("right", r.right);
        store.WriteInt("bottom", r.bottom);
        store.WriteInt("mode", mode);
    }
    QPoint Center(int camera, int view) const
    {
        const RECT r = window->GetSurface()->GetCellRect(camera, view);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Pairs shown in visible cells, by position.
    std::vector<CameraView> Shown() const
    {
        std::vector<CameraView> out;
        const CCellMap map = window->GetSurface()->GetCellMap();
        for (int cell = 0; cell < kMaxCells; ++cell) {
            const RECT r = map.GetCellRect(cell);
            if (map.GetCell(cell).camera >= 0 && !IsRectEmpty(&r))
                out.push_back(map.GetCell(cell));
        }
        return out;
    }

    std::unique_ptr<CVideoWindow> window;
};

TEST_F(VideoWindowTest, PlacementIsRestoredFittedOrCoversTheMonitor)
{
    const QRect second(1920, 0, 1920, 1080);
    struct Case {
        const char* name;
        bool stored;
        RECT rect;
        int mode;
        bool taskbar;
        int expectMode;
        QRect expectGeometry;
    };
    const Case cases[] = {
        {"nothing stored: covers its monitor", false, {}, 0, true, 1, second},
        {"Preview, on a monitor", true, {2000, 100, 2640, 580}, 2, true, 2, QRect(2000, 100, 640, 480)},
        {"Preview, off every monitor: moved onto the nearest", true, {5000, 100, 5640, 580}, 2, true, 2,
         QRect(3840 - 640, 100, 640, 480)},
        {"Preview without a taskbar opens as Fullscreen", true, {2000, 100, 2640, 580}, 2, false, 1, second},
        {"Normal covers the monitor of its rectangle", true, {2000, 100, 2640, 580}, 0, true, 0, second},
        {"an unknown mode acts as Fullscreen", true, {2000, 100, 2640, 580}, 9, true, 1, second},
    };
    Build();
    for (const Case& c : cases) {
        CRegStorage(CVideoWindow::PlacementKey(1)).DeleteKey();
        if (c.stored)
            StorePlacement(c.rect, c.mode);
        m_fakes.tray.available = c.taskbar;
        window = std::make_unique<CVideoWindow>(root, 1);
        window->OnInitDialog();
        EXPECT_EQ(window->GetDisplayMode(), c.expectMode) << c.name;
        EXPECT_EQ(window->geometry(), c.expectGeometry) << c.name;
        EXPECT_EQ(window->GetDisplayWidget()->geometry(),
                  QRect(3, 3, c.expectGeometry.width() - 6, c.expectGeometry.height() - 6))
            << c.name << ": the surface inside a 3-pixel margin";
        window.reset();
    }
}

TEST_F(VideoWindowTest, LayoutCommandsSelectExistingLayoutsOnly)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    EXPECT_EQ(own->GetCurrentLayoutIndex(), CVideoWindow::kInitialLayout);
    EXPECT_TRUE(window->OnCommand(51100));
    EXPECT_EQ(own->GetCurrentLayoutIndex(), 0);
    const int count = own->GetLayoutCount();
    ASSERT_LT(count, 100);
    EXPECT_FALSE(window->OnCommand(51100 + static_cast<UINT>(count))) << "no such layout";
    EXPECT_EQ(own->GetCurrentLayoutIndex(), 0);
    EXPECT_TRUE(window->OnCommand(51100 + static_cast<UINT>(count) - 1));
    EXPECT_EQ(own->GetCurrentLayoutIndex(), count - 1);
    EXPECT_EQ(surface->GetCurrentLayoutIndex() == own->GetCurrentLayoutIndex(), false)
        << "the main window keeps its own layout";
}

TEST_F(VideoWindowTest, ACameraCommandPutsTheFirstViewNotShownIntoTheSelectedCell)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    ASSERT_GE(Shown().size(), 3u);
    own->PlaceCamera(5, 0, 0);
    own->PlaceCamera(5, 1, 1);
    const CameraView third = own->GetLayoutCell(2);
    own->SetSelectedCell(third.camera, third.view);
    EXPECT_TRUE(window->OnCommand(58005));
    EXPECT_EQ(own->GetLayoutCell(2), (CameraView{5, 2}));
    EXPECT_EQ(own->GetLayoutCell(0), (CameraView{5, 0}));
    EXPECT_EQ(own->GetLayoutCell(1), (CameraView{5, 1}));
    EXPECT_FALSE(window->OnCommand(58000 + 2048)) << "no camera 2048";
}

TEST_F(VideoWindowTest, ACellDroppedOnAnotherChangesPlacesWithIt)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    const CameraView first = own->GetLayoutCell(0), second = own->GetLayoutCell(1);
    ASSERT_NE(first.camera, -1);
    QWidget* display = window->GetDisplayWidget();
    QTest::mousePress(display, Qt::LeftButton, {}, Center(first.camera, first.view));
    QTest::mouseMove(display, Center(second.camera, second.view));
    EXPECT_EQ(own->GetHighlightedCell(), second) << "the cell under the mouse is marked";
    QTest::mouseRelease(display, Qt::LeftButton, {}, Center(second.camera, second.view));
    EXPECT_EQ(own->GetLayoutCell(0), second);
    EXPECT_EQ(own->GetLayoutCell(1), first);
    EXPECT_EQ(own->GetHighlightedCell().camera, -1);

    // Dropped on itself, nothing moves.
    QTest::mousePress(display, Qt::LeftButton, {}, Center(first.camera, first.view));
    QTest::mouseRelease(display, Qt::LeftButton, {}, Center(first.camera, first.view));
    EXPECT_EQ(own->GetLayoutCell(1), first);
}

TEST_F(VideoWindowTest, TheSharedAcceleratorsSwitchTheWindowsMode)
{
    Build();
    Open();
    // Ctrl+P and Ctrl+F, as the main window's table has them.
    window->SetAcceleratorFunction([](int key, bool ctrl, bool shift, bool alt) -> UINT {
        if (!ctrl || shift || alt)
            return 0;
        return key == Qt::Key_P ? 32794 : key == Qt::Key_F ? 32793 : key == Qt::Key_X ? 32774 : 0;
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(window->GetDisplayMode(), 2);
    QTest::keyClick(window.get(), Qt::Key_X, Qt::ControlModifier);  // the main window's Exit: not here
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->GetDisplayMode(), 1);
    EXPECT_EQ(window->geometry(), QRect(1920, 0, 1920, 1080));
}

TEST_F(VideoWindowTest, EnterEscapeAndCloseDoNotCloseIt)
{
    Build();
    Open();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::keyClick(window->GetDisplayWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->close());
    PumpMessages();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(VideoWindowTest, TheCamerasItShowsAreWantedAtTheirCellSize)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    CCameraStateView* views = Camera(100)->GetState()->GetView();
    EXPECT_FALSE(views->IsWanted()) << "camera 100 is on no screen";
    const CameraView left = own->GetLayoutCell(0);
    own->PlaceCamera(100, 0, 0);
    PumpMessages();
    EXPECT_TRUE(views->IsWanted());
    const SIZE cell = own->GetCameraCellSize(100);
    int w = 0, h = 0;
    views->GetSize(w, h);
    EXPECT_EQ(w, cell.cx);
    EXPECT_EQ(h, cell.cy);
    EXPECT_GT(w * h, 0);

    own->PlaceCamera(left.camera, left.view, 0);
    PumpMessages();
    EXPECT_FALSE(views->IsWanted()) << "off the window again";
    window->OnDestroy();
    EXPECT_EQ(views->GetViewCount(), 1) << "the window's view is gone, the main window's stays";
}

TEST_F(VideoWindowTest, TheSelectionIsSharedWithTheMainWindowBothWays)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    const CameraView pair = own->GetLayoutCell(1);
    own->SetSelectedCell(pair.camera, pair.view);
    // Each side's notice reaches the other once; the echo stops at a side
    // that already has the pair, so the queue runs dry.
    int handled = 0;
    MSG msg{};
    while (handled < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
        ++handled;
    }
    EXPECT_LT(handled, 10000) << "the selection went back and forth";
    EXPECT_EQ(surface->GetSelectedCell(), pair);

    surface->SetSelectedCell(42, 0);
    PumpMessages();
    EXPECT_EQ(own->GetSelectedCell(), (CameraView{42, 0}));
}

TEST_F(VideoWindowTest, MultiheadGdiDrawsWithGdiWhateverTheMainWindowUses)
{
    WriteZureIni("[ZEMC]\ndisplay.multihead_gdi=1\n");
    Build();
    display->GetDisplayFactory()->SetMode(2);
    Open();
    ASSERT_NE(window->GetRendererFactory(), display->GetDisplayFactory());
    EXPECT_EQ(window->GetRendererFactory()->GetMode(), CVideoWindow::kGdiMode);
    window.reset();

    WriteZureIni("[ZEMC]\ndisplay.multihead_gdi=0\n");
    Open();
    EXPECT_EQ(window->GetRendererFactory(), display->GetDisplayFactory()) << "the main window's renderer";
}

TEST_F(VideoWindowTest, LayoutsAndPlacementSurviveARestart)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    ASSERT_TRUE(window->OnCommand(51103));
    own->PlaceCamera(77, 0, 0);
    ASSERT_TRUE(window->OnCommand(32794));  // Preview
    window->setGeometry(2100, 150, 700, 500);
    window.reset();

    Open();
    own = window->GetSurface();
    EXPECT_EQ(own->GetCurrentLayoutIndex(), 3);
    EXPECT_EQ(own->GetLayoutCell(0), (CameraView{77, 0}));
    EXPECT_EQ(window->GetDisplayMode(), 2);
    EXPECT_EQ(window->geometry(), QRect(2100, 150, 700, 500));
}

// Against a simulated server: the server is asked for the cameras the
// window shows, and for others once the window shows others.
TEST_F(VideoWindowTest, TheServerIsAskedForTheCamerasTheWindowShows)
{
    zem::sim::ServerConfig cfg;
    cfg.name = "North";
    cfg.users[kSimOperator] = kSimPassword;
    cfg.SetCameraCount(6);
    zem::sim::SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    Build();
    // The main window is not on screen: only the video window wants video.
    surface->SetShown(false);
    Open();
    CDisplaySurface* own = window->GetSurface();
    ASSERT_TRUE(window->OnCommand(51100));  // one connection's cameras
    Slot(0)->ConnectTo(SimServerRecord(server, "North"));
    auto wanted = [&] {
        std::uint32_t mask = 0;
        for (const auto& info : server.Connections())
            if (info.channel == zem::sim::Channel::Video && info.loggedIn)
                mask |= info.wantedMask;
        return mask;
    };
    auto shown = [&] { return own->GetCellMap().GetVisibleCameraMask(0) & 0x3Fu; };
    ASSERT_TRUE(PumpUntil([&] {
        return Slot(0)->GetStatus()->GetState() == CConnectionStatus::kStateConnected && shown() != 0 &&
               wanted() == shown();
    })) << "wanted " << wanted() << ", shown " << shown();

    // Camera 5 alone in the window: the others are no longer asked for.
    own->SetLayout(0, CDisplayLayout::MakeForConnection(0, 1, 1));
    own->SelectLayout(0);
    own->PlaceCamera(5, 0, 0);
    PumpMessages();
    ASSERT_EQ(shown(), 1u << 5);
    EXPECT_TRUE(PumpUntil([&] { return wanted() == (1u << 5); })) << "wanted " << wanted();
    window.reset();
    Slot(0)->Disconnect();
    server.Stop();
}

TEST_F(VideoWindowTest, TheBorderLightsUpWhileThisIsTheActiveOfTwoMonitors)
{
    WriteZureIni("[ZEMC]\nMONITOR1=1\n");
    Build();
    ASSERT_TRUE(gui->CreateMonitors());
    ASSERT_EQ(gui->GetMonitorCount(), 2);
    Open();
    auto border = [&] {
        const QImage look = window->grab().toImage();
        return std::make_pair(look.pixel(1, 1) & 0xFFFFFFu, look.pixel(2, 20) & 0xFFFFFFu);
    };
    auto rgb = [](COLORREF c) { return static_cast<unsigned>(qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) & 0xFFFFFFu; };
    ASSERT_NE(rgb(ThemeColor(14)), rgb(ThemeColor(0)));
    EXPECT_EQ(border(), std::make_pair(rgb(ThemeColor(0)), rgb(ThemeColor(0))));

    // A press on the window makes its monitor the active one.
    const CameraView cell = window->GetSurface()->GetLayoutCell(0);
    QTest::mouseClick(window->GetDisplayWidget(), Qt::LeftButton, {}, Center(cell.camera, cell.view));
    EXPECT_EQ(gui->GetActiveMonitor(), 1);
    PumpMessages();
    EXPECT_EQ(border(), std::make_pair(rgb(ThemeColor(14)), rgb(ThemeColor(14))));
    gui->SetActiveMonitor(0);
    PumpMessages();
    EXPECT_EQ(border(), std::make_pair(rgb(ThemeColor(0)), rgb(ThemeColor(0))));
}

TEST_F(VideoWindowTest, ADoubleClickEnlargesTheCellAndPreviewIsDraggedByItsBody)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    const CameraView cell = own->GetLayoutCell(1);
    QTest::mouseDClick(window->GetDisplayWidget(), Qt::LeftButton, {}, Center(cell.camera, cell.view));
    EXPECT_EQ(own->GetSelectedCell(), cell);
    EXPECT_TRUE(own->IsMaximized());
    QTest::mouseDClick(window->GetDisplayWidget(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(own->IsMaximized());

    ASSERT_TRUE(window->OnCommand(32794));
    window->setGeometry(2000, 100, 640, 480);
    const QPoint before = window->pos();
    window->OnLButtonDown(POINT{100, 100}, POINT{2103, 203});
    window->OnMouseMove(POINT{100, 100}, POINT{2143, 223});
    window->OnLButtonUp(POINT{100, 100});
    EXPECT_EQ(window->pos(), before + QPoint(40, 20)) << "moved with the mouse";
    EXPECT_EQ(window->GetNormalRect(), (RECT{2040, 120, 2680, 600})) << "kept as its placement";
}

// Normal and Fullscreen are the window manager's maximised and full-screen
// states on the monitor when the monitor is one of Qt's screens; Preview is
// a plain window of its own size. All three are frameless.
TEST_F(VideoWindowTest, OnAMonitorThatIsAScreenTheModesAreTheWindowStates)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect whole = screen->geometry();
    m_fakes.monitors.monitors = {
        MonitorInfo{{-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}, true, "LEFT"},
        MonitorInfo{FromQRect(whole), FromQRect(screen->availableGeometry()), false, "SCREEN"}};
    Build();
    Open();
    EXPECT_EQ(window->GetDisplayMode(), 1) << "nothing stored";
    EXPECT_EQ(window->windowState(), Qt::WindowFullScreen);
    EXPECT_EQ(window->screen(), screen);
    EXPECT_EQ(window->geometry(), whole);

    struct Case {
        UINT command;
        int mode;
        Qt::WindowStates state;
    };
    const Case cases[] = {{32792, 0, Qt::WindowMaximized},
                          {32793, 1, Qt::WindowFullScreen},
                          {32794, 2, Qt::WindowNoState},
                          {32792, 0, Qt::WindowMaximized}};
    for (const Case& c : cases) {
        ASSERT_TRUE(window->OnCommand(c.command));
        PumpMessages();
        EXPECT_EQ(window->GetDisplayMode(), c.mode);
        EXPECT_EQ(window->windowState(), c.state) << "mode " << c.mode;
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint) << "mode " << c.mode;
        if (c.mode != 2)
            EXPECT_EQ(window->geometry(), c.mode == 0 ? screen->availableGeometry() : whole) << "mode " << c.mode;
    }

    // Preview's own rectangle survives a trip through the other modes.
    ASSERT_TRUE(window->OnCommand(32794));
    window->setGeometry(whole.x() + 40, whole.y() + 30, 320, 240);
    ASSERT_TRUE(window->OnCommand(32793));
    ASSERT_TRUE(window->OnCommand(32794));
    EXPECT_EQ(window->windowState(), Qt::WindowNoState);
    EXPECT_EQ(window->geometry(), QRect(whole.x() + 40, whole.y() + 30, 320, 240));
}

// A monitor that is only part of a screen (a virtual display the monitor
// service splits), or no window manager at all: Normal and Fullscreen stay
// plain windows that cover the monitor's rectangle.
TEST_F(VideoWindowTest, OnAMonitorThatIsNoScreenTheModesCoverItsRectangle)
{
    Build();
    Open();
    for (UINT command : {32792u, 32793u}) {
        ASSERT_TRUE(window->OnCommand(command));
        EXPECT_EQ(window->windowState(), Qt::WindowNoState);
        EXPECT_EQ(window->geometry(), QRect(1920, 0, 1920, 1080));
    }
}

// Preview hands a press on its edges to the window manager as a resize
// along those edges, and one on its body as a move; the pointer shows the
// edge it is over. The other modes do neither.
TEST_F(VideoWindowTest, PreviewsEdgesResizeAndItsBodyMovesThroughTheWindowManager)
{
    Build();
    Open();
    std::vector<Qt::Edges> handed;
    std::vector<QWindow*> handedWindows;
    window->SetSystemMoveResize([&](QWindow* w, Qt::Edges edges) {
        handed.push_back(edges);
        handedWindows.push_back(w);
        return true;
    });
    ASSERT_TRUE(window->OnCommand(32794));
    const QRect at(2000, 100, 640, 480);
    window->setGeometry(at);
    PumpMessages();
    const int w = at.width(), h = at.height();
    const Qt::Edges none;
    struct Case {
        QPoint point;  // in the window
        Qt::Edges edges;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {{200, 200}, none, Qt::ArrowCursor},
        {{1, 200}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{4, 200}, Qt::LeftEdge, Qt::SizeHorCursor},  // on the surface, inside the band
        {{w - 1, 200}, Qt::RightEdge, Qt::SizeHorCursor},
        {{200, 0}, Qt::TopEdge, Qt::SizeVerCursor},
        {{200, h - 5}, Qt::BottomEdge, Qt::SizeVerCursor},
        {{2, 2}, Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},
        {{10, 1}, Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},  // along the top, near the corner
        {{w - 3, h - 3}, Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor},
        {{w - 1, 10}, Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor},
        {{10, h - 1}, Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor},
        {{CVideoWindow::kResizeBand, 200}, none, Qt::ArrowCursor},
    };
    const RECT area = window->GetSurfaceRect();
    for (const Case& c : cases) {
        const QPoint p = c.point;
        const bool onSurface = p.x() >= area.left && p.y() >= area.top && p.x() < area.right && p.y() < area.bottom;
        QWidget* target = onSurface ? window->GetDisplayWidget() : window.get();
        const QPoint local = onSurface ? p - QPoint(area.left, area.top) : p;
        EXPECT_EQ(window->GetResizeEdges(POINT{p.x(), p.y()}), c.edges) << p.x() << "," << p.y();
        // From the body onto the point: the pointer changes on the way.
        QTest::mouseMove(window->GetDisplayWidget(), QPoint(150, 150));
        QTest::mouseMove(target, local);
        EXPECT_EQ(window->cursor().shape(), c.cursor) << p.x() << "," << p.y();
        handed.clear();
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        ASSERT_EQ(handed.size(), 1u) << p.x() << "," << p.y();
        EXPECT_EQ(handed[0], c.edges) << p.x() << "," << p.y();
        EXPECT_EQ(handedWindows.back(), window->windowHandle());
        EXPECT_EQ(window->geometry(), at) << "the window manager moves it, not the press";
    }

    // Full screen: no edges, no move; the press picks a cell up as usual.
    ASSERT_TRUE(window->OnCommand(32793));
    handed.clear();
    QTest::mouseMove(window.get(), QPoint(1, 200));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(1, 200));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(1, 200));
    EXPECT_TRUE(handed.empty());
}

// Without a window manager to hand them to, Preview follows the mouse
// itself: an edge sizes the window (never below its smallest size, the
// other side staying put), the body moves it, and the result is kept as
// its placement.
TEST_F(VideoWindowTest, WithoutAWindowManagerPreviewSizesAndMovesItself)
{
    Build();
    Open();
    window->SetSystemMoveResize([](QWindow*, Qt::Edges) { return false; });
    ASSERT_TRUE(window->OnCommand(32794));
    const RECT area = window->GetSurfaceRect();
    // Handler points are surface points; the window's margin lies before 0.
    auto drag = [&](QPoint from, QPoint by) {
        const QPoint screenFrom = window->pos() + from;
        const POINT surface{from.x() - area.left, from.y() - area.top};
        window->OnLButtonDown(surface, POINT{screenFrom.x(), screenFrom.y()});
        const QPoint screenTo = screenFrom + by;
        window->OnMouseMove(surface, POINT{screenTo.x(), screenTo.y()});
        window->OnLButtonUp(surface);
    };
    struct Case {
        const char* name;
        QPoint from;
        QPoint by;
        QRect expect;
    };
    const Case cases[] = {
        {"left edge out", {1, 200}, {-50, 30}, QRect(1950, 100, 690, 480)},
        {"bottom-right corner in", {639 + 50, 479}, {-100, -80}, QRect(1950, 100, 590, 400)},
        {"top edge below the smallest size", {300, 0}, {0, 1000}, QRect(1950, 380, 590, CVideoWindow::kMinHeight)},
        {"the body", {300, 60}, {25, -15}, QRect(1975, 365, 590, CVideoWindow::kMinHeight)},
    };
    window->setGeometry(2000, 100, 640, 480);
    for (const Case& c : cases) {
        drag(c.from, c.by);
        EXPECT_EQ(window->geometry(), c.expect) << c.name;
        const QRect g = window->geometry();
        EXPECT_EQ(window->GetNormalRect(), (RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}))
            << c.name << ": kept as its placement";
    }
}

// A server's camera description reaches the window: its surface finds the
// fisheye camera among those it shows (the main display node does the same
// for its own).
TEST_F(VideoWindowTest, ACameraDescriptionMakesTheWindowLookForFisheyeCameras)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    own->SetConnectionCameraCount(1, 32);
    own->SetConnectionCameraMask(1, 0xFFFFFFFFu);
    Settings(32 + 7)->SetFisheye(TRUE);
    PumpMessages();
    EXPECT_FALSE(own->IsFisheyePresent()) << "nobody has said yet";
    core->NotifyCameraDescription();
    PumpMessages();
    EXPECT_TRUE(own->IsFisheyePresent());
    Settings(32 + 7)->SetFisheye(FALSE);
    core->NotifyCameraDescription();
    PumpMessages();
    EXPECT_FALSE(own->IsFisheyePresent());

    window->OnDestroy();
    Settings(32 + 7)->SetFisheye(TRUE);
    core->NotifyCameraDescription();
    PumpMessages();
    EXPECT_FALSE(own->IsFisheyePresent()) << "no longer listening";
}

// End to end: a simulated server describes camera 2 with the fisheye bit;
// the window's surface then has a fisheye camera to dewarp.
TEST_F(VideoWindowTest, AServersFisheyeCameraIsFoundByTheWindow)
{
    zem::sim::ServerConfig cfg;
    cfg.name = "Dome";
    cfg.users[kSimOperator] = kSimPassword;
    cfg.SetCameraCount(4);
    cfg.cameras[2].flags = 0x20;
    zem::sim::SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    EXPECT_FALSE(own->IsFisheyePresent());
    Slot(0)->ConnectTo(SimServerRecord(server, "Dome"));
    EXPECT_TRUE(PumpUntil([&] { return own->IsFisheyePresent(); }));
    EXPECT_TRUE(Settings(2)->GetFisheye());
    EXPECT_FALSE(Settings(1)->GetFisheye());
    window.reset();
    Slot(0)->Disconnect();
    server.Stop();
}

// The camera tool panel is made through the installed factory and follows
// the mouse while no cell is picked up.
class CFakePanel final : public IVideoWindowPanel {
public:
    explicit CFakePanel(std::vector<POINT>* tracked) : m_tracked(tracked) {}
    void TrackMouse(POINT screen) override { m_tracked->push_back(screen); }

private:
    std::vector<POINT>* m_tracked;
};

TEST_F(VideoWindowTest, TheToolPanelIsMadeForTheWindowAndFollowsTheMouse)
{
    Build();
    QWidget* madeFor = nullptr;
    CAppc* madeWith = nullptr;
    CDisplaySurface* madeOn = nullptr;
    std::vector<POINT> tracked;
    SetVideoWindowPanelFactory([&](QWidget* parent, CAppc* app, CDisplaySurface* own) {
        madeFor = parent;
        madeWith = app;
        madeOn = own;
        return std::make_unique<CFakePanel>(&tracked);
    });
    Open();
    SetVideoWindowPanelFactory(nullptr);
    ASSERT_NE(window->GetToolPanel(), nullptr);
    EXPECT_EQ(madeFor, window.get());
    EXPECT_EQ(madeWith, root);
    EXPECT_EQ(madeOn, window->GetSurface());

    window->OnMouseMove(POINT{10, 10}, POINT{1935, 15});
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].x, 1935);
    // While a cell is picked up the mouse marks cells instead.
    const CameraView cell = window->GetSurface()->GetLayoutCell(0);
    const QPoint at = Center(cell.camera, cell.view);
    window->OnLButtonDown(POINT{at.x(), at.y()}, POINT{1920 + at.x(), at.y()});
    window->OnMouseMove(POINT{at.x() + 1, at.y()}, POINT{1921 + at.x(), at.y()});
    EXPECT_EQ(tracked.size(), 1u);
    window->OnLButtonUp(POINT{at.x() + 1, at.y()});
}

// What the dome input handed to its observer: the client actions of the
// bound keys, presses (value 1) and releases (value 0).
class CActionLog final : public CDomeControlInputObserver {
public:
    struct Action {
        int action;
        double param;
        double value;
    };
    BOOL OnInputActivity() override { return FALSE; }
    BOOL OnAction(int action, double param, double value, double) override
    {
        actions.push_back({action, param, value});
        return TRUE;
    }
    std::vector<Action> actions;
};

TEST_F(VideoWindowTest, KeysTheAcceleratorsLeaveReachTheDomeInput)
{
    // The program's dome input on the gui node, as the main window has it.
    SetDomeControlInputFactory(&CreateAppcDomeInput);
    Build();
    SetDomeControlInputFactory(nullptr);
    ClearKeyState();
    Open();
    ASSERT_NE(gui->GetDomeControlInput(), nullptr);
    CDomeControlInput* dome = gui->GetDomeControlInput()->GetControlInput();
    ASSERT_NE(dome, nullptr);
    for (DWORD set = 0; set < kDomeBindingSets; ++set)
        dome->ClearKeyBindings(set);
    constexpr int kStepLayout = 57;
    dome->AddKeyBinding(0, 'N', 0, kStepLayout, 1.0);
    dome->AddKeyBinding(0, 'N', kDomeModifierShift, kStepLayout, -1.0);
    dome->AddKeyBinding(0, 'P', kDomeModifierCtrl, kStepLayout, 7.0);
    CActionLog log;
    dome->SetObserver(&log);
    window->SetAcceleratorFunction([](int key, bool ctrl, bool, bool) -> UINT {
        return ctrl && key == Qt::Key_P ? 32794 : 0;
    });

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::vector<double> params;  // of the press and the release
    };
    const Case cases[] = {
        {"bound key", Qt::Key_N, Qt::NoModifier, {1.0, 1.0}},
        {"with Shift: its own binding", Qt::Key_N, Qt::ShiftModifier, {-1.0, -1.0}},
        {"the accelerator comes first", Qt::Key_P, Qt::ControlModifier, {}},
        {"unbound key", Qt::Key_M, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        log.actions.clear();
        QTest::keyClick(window.get(), c.key, c.mods);
        ASSERT_EQ(log.actions.size(), c.params.size()) << c.name;
        for (size_t i = 0; i < c.params.size(); ++i) {
            EXPECT_EQ(log.actions[i].action, kStepLayout) << c.name;
            EXPECT_EQ(log.actions[i].param, c.params[i]) << c.name;
            EXPECT_EQ(log.actions[i].value, i == 0 ? 1.0 : 0.0) << c.name << ": press, then release";
        }
    }
    EXPECT_EQ(window->GetDisplayMode(), 2) << "Ctrl+P switched the window to preview";
    // A key that reaches the window from its video area is routed the same.
    log.actions.clear();
    QTest::keyClick(window->GetDisplayWidget(), Qt::Key_N);
    EXPECT_EQ(log.actions.size(), 2u);
    // A bound Escape is the dome's; unbound, it still does not close.
    dome->AddKeyBinding(0, VK_ESCAPE, 0, kStepLayout, 3.0);
    log.actions.clear();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(log.actions.size(), 2u);
    EXPECT_EQ(log.actions[0].param, 3.0);
    EXPECT_TRUE(window->isVisible());
    dome->SetObserver(nullptr);
}

TEST_F(VideoWindowTest, ACameraTurnedFisheyeShowsOnTheWindowsSurface)
{
    Build();
    Open();
    CDisplaySurface* own = window->GetSurface();
    own->SetConnectionCameraCount(0, kCamerasPerConnection);
    own->SetConnectionCameraMask(0, 0xFFFFFFFFu);
    ASSERT_FALSE(own->IsFisheyePresent());
    // A camera's description names it a fisheye camera: the core tells its
    // description listeners.
    Settings(3)->SetFisheye(TRUE);
    core->GetDescriptionNotify().Notify();
    PumpMessages();
    EXPECT_TRUE(own->IsFisheyePresent());
    Settings(3)->SetFisheye(FALSE);
    core->GetDescriptionNotify().Notify();
    PumpMessages();
    EXPECT_FALSE(own->IsFisheyePresent());
}

}  // namespace

