// The camera tool panel: its picture maths as tables, the panel over a live
// display surface offscreen (where it shows, which buttons it offers, how a
// mode ends), and what reaches a simulated server when its buttons are used.

#include "client/ui/main/ZemcCameraPanel.h"

#include "client/core/AppcCoreAudio.h"
#include "client/core/CameraState.h"
#include "client/core/CameraValues.h"
#include "client/core/MultiServerConnector.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/display/CellViewParams.h"
#include "client/dome/DomeControl.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/core/MediaVideoThreads.h"
#include "client/media/CodecLibraries.h"
#include "client/media/FrameAllocator.h"
#include "client/media/VideoThread.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "tools/simulator/Messages.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QTest>

#include <cstdlib>

using zem::sim::Channel;
using zem::sim::Match;

namespace {

using namespace camerapanel;

// ---- maths ----------------------------------------------------------------

TEST(CameraPanelMaths, SquareAreas)
{
    // Areas are in parts of the picture, where kWhole is the full width or height, not in pixels.
    // The expected square is compared edge by edge and then checked to be truly square.
    struct Case {
        RECT area, square;
    };
    // The longer side sets the square, which grows from the area's own top left corner. Where the
    // picture ends first the side shrinks instead: from left 8000 a width of 3000 would reach
    // 11000, so 2000 is left. A negative start is cut to 0 before measuring, which makes the last
    // row 700 x 400 and then 700 x 700.
    const Case cases[] = {
        {{1000, 2000, 4000, 3000}, {1000, 2000, 4000, 5000}}, // 3000 x 1000 -> 3000 x 3000
        {{8000, 0, 11000, 1000}, {8000, 0, 10000, 2000}},     // from left 8000: 2000 x 2000
        {{0, 9000, 500, 9800}, {0, 9000, 800, 9800}},         // the taller side, room below
        {{-300, -100, 700, 400}, {0, 0, 700, 700}},           // a start before the picture
    };
    for (const Case& c : cases) {
        const RECT s = SquareArea(c.area);
        EXPECT_EQ(s, c.square) << c.area.left << "," << c.area.top;
        EXPECT_EQ(s.right - s.left, s.bottom - s.top);
    }
}

TEST(CameraPanelMaths, ZoomSteps)
{
    // An empty rectangle stands for the whole picture. A step out from there still succeeds and
    // writes the rectangle out in full, so callers can get back 0..kWhole instead of an empty one.
    RECT whole{};
    EXPECT_TRUE(ZoomStep(whole, -60)) << "minus on the whole picture";
    EXPECT_EQ(whole, (RECT{0, 0, kWhole, kWhole}));
    // The step moves each edge, so the width changes by twice its amount: 150 - 2 * 60 leaves 30.
    // A refused step must leave the rectangle as it was.
    RECT narrow{1000, 1000, 1150, 1150};
    EXPECT_FALSE(ZoomStep(narrow, 60)) << "150 - 120 is not above 50";
    EXPECT_EQ(narrow, (RECT{1000, 1000, 1150, 1150}));
    RECT zoom{};
    ASSERT_TRUE(ZoomStep(zoom, 60));
    EXPECT_EQ(zoom, (RECT{60, 60, 9940, 9940}));
    // Growing by 100 at each edge gives 9400..10100, which is 100 too far. The rectangle is
    // shifted back by that 100 to 9300..10000 and keeps its new width of 700.
    RECT corner{9500, 9500, 10000, 10000};
    ASSERT_TRUE(ZoomStep(corner, -100));
    EXPECT_EQ(corner, (RECT{9300, 9300, 10000, 10000})) << "grown, then moved back inside";
}

TEST(CameraPanelMaths, PansKeepTheSizeAndWrapTheFisheye)
{
    // A pan stops at the edge rather than shrinking the area. Only 200 of the 500 asked for fit to
    // the right of 9800, and there is no room above 0, so the width and height stay 800.
    EXPECT_EQ(PanBy(RECT{9000, 0, 9800, 800}, 500, -100), (RECT{9200, 0, 10000, 800}));
    EXPECT_EQ(PanBy(RECT{}, 100, 0), (RECT{0, 0, kWhole, kWhole})) << "nothing to pan on the whole picture";
    EXPECT_EQ(KeepInside(RECT{-200, 100, 800, 1100}), (RECT{0, 100, 1000, 1100}));
    // Unlike a flat picture, a fisheye's pan is a circle of 10000 steps. 0 and 10000 are the same
    // direction, and results stay in 0..9999.
    EXPECT_EQ(WrapPan(0, -1), 9999);
    EXPECT_EQ(WrapPan(9999, 1), 0);
    // 100 - 10100 is -10000, one full turn back, which has to come out as 0 and not as a negative
    // number or 10000.
    EXPECT_EQ(WrapPan(100, -10100), 0);
    EXPECT_EQ(WrapPan(5000, 250), 5250);
}

TEST(CameraPanelMaths, OnlyADragDownAndRightOfMoreThan5PixelsZooms)
{
    struct Case {
        POINT end;
        bool zooms;
    };
    // Both directions must pass the limit on their own. From (100, 100) the end (106, 106) is 6
    // away each way and counts, while (105, 150) fails on its 5 across however far it goes down.
    const Case cases[] = {{{106, 106}, true}, {{105, 150}, false}, {{150, 105}, false}, {{90, 90}, false},
                          {{150, 90}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(DragZooms(POINT{100, 100}, c.end), c.zooms) << c.end.x << "," << c.end.y;
    // The strip sits 5 pixels in from the cell's top and right edges, 100 wide and 25 high: 310 -
    // 5 = 305 on the right, 305 - 100 = 205 on the left, and 25 to 50 down.
    EXPECT_EQ(HotStrip(RECT{10, 20, 310, 220}), (RECT{205, 25, 305, 50}));
}

// ---- the panel over a surface ---------------------------------------------

class CameraPanelTest : public CamDlgFixture {
protected:
    // The surface gets its cameras, mask and layout before the panel is made over it, so the first
    // hover in a test already finds cells. The base SetUp has to run first because Build() and the
    // surface come with that fixture.
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        Build();
        m_owner.resize(800, 600);
        m_owner.show();
        surface->SetShown(true);
        surface->SetEnabled(true);
        for (int i = 0; i < 4; ++i)
            Offer(i, "Cam " + std::to_string(i + 1));
        surface->SetConnectionCameraMask(0, 0xF);
        surface->SetLayout(3, CDisplayLayout(1, 0));
        surface->SelectLayout(3);
        m_panel = std::make_unique<CZemcCameraPanel>(&m_owner, root, surface);
        PumpMessages();
    }
    // The panel was given root and surface, so it goes before the base fixture takes those down.
    void TearDown() override
    {
        m_panel.reset();
        CamDlgFixture::TearDown();
    }
    RECT Cell(int camera) { return surface->GetCellMap().GetCameraRect(camera, 0); }
    // The mouse rests 10 pixels left of the cell's right edge, dy below its top.
    void Hover(int camera, int dy)
    {
        // Seen from the right edge the strip covers 5 to 105 pixels, so 10 is well inside and dy
        // alone decides: 4 misses the strip, 6 hits it.
        const RECT r = Cell(camera);
        m_panel->TrackMouse(0, r.right - 10, r.top + dy);
    }
    // isHidden() tells the button's own state. isVisible() would also be false whenever the panel
    // around it is hidden.
    bool Shown(int index) { return !m_panel->GetButton(index)->isHidden(); }

    // Declared before m_panel so that it is destroyed after it. A QWidget deletes its remaining
    // children, so if the owner went first the unique_ptr would delete the panel a second time.
    QWidget m_owner;
    std::unique_ptr<CZemcCameraPanel> m_panel;
};

TEST_F(CameraPanelTest, ShowsOverTheHotStripOnly)
{
    Hover(1, 4);
    EXPECT_FALSE(m_panel->isVisible()) << "4 pixels below the top";
    Hover(1, 6);
    ASSERT_TRUE(m_panel->isVisible());
    EXPECT_EQ(m_panel->GetCamera(), (CameraView{1, 0}));
    EXPECT_EQ(m_panel->parentWidget(), &m_owner) << "a child of its owner, not a window";
    EXPECT_FALSE(m_panel->isWindow());
    const RECT r = Cell(1);
    EXPECT_EQ(m_panel->geometry().top(), r.top + 5);
    // QRect::right() is the last column inside the widget, while a RECT's right is one past it,
    // hence the + 1.
    EXPECT_EQ(m_panel->geometry().right() + 1, r.right - 5);
    // Out of the strip, or out of the video area: hidden.
    m_panel->TrackMouse(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_FALSE(m_panel->isVisible());
    Hover(1, 6);
    // x 900 lies beyond the 800 pixel wide owner. The hover before it shows the panel again, so
    // this hide is proved apart from the one above.
    m_panel->TrackMouse(0, 900, 10);
    EXPECT_FALSE(m_panel->isVisible());
}

TEST_F(CameraPanelTest, ButtonsFollowTheCamerasDomeMicrophoneAndTheServersNames)
{
    // The fourth number is the one the microphone button depends on: 0 here hides it, 1 for camera
    // 2 further down shows it.
    Camera(0)->GetValues()->SetFromMessage(0, 0, 0, 0);
    Hover(0, 6);
    ASSERT_TRUE(m_panel->isVisible());
    EXPECT_TRUE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2)) << "no dome, no dome button";
    EXPECT_TRUE(Shown(3));
    EXPECT_FALSE(Shown(4)) << "no microphone value";
    for (int i = 5; i < 15; ++i)
        EXPECT_FALSE(Shown(i)) << "no names, no code buttons";
    // The strip closes up: the zoom button takes the dome button's place.
    EXPECT_EQ(m_panel->GetButton(3)->geometry().left(), 2 + 2 * 22);
    // Three buttons need just 3 * 22 - 2 = 64 pixels, so the minimum of 80 applies, plus a border
    // of 2 on both sides.
    EXPECT_EQ(m_panel->width(), 80 + 4) << "at least 80 pixels of buttons";

    Camera(2)->GetDomeDevice()->SetStatusBits(1, 0, 0);
    Camera(2)->GetValues()->SetFromMessage(0, 0, 0, 1);
    // The names belong to the connection and not to a camera. They are set before the next hover
    // because the panel picks them up when it shows on a cell.
    CLockedStringList* names = Slot(0)->GetState()->GetAudio()->GetTextList();
    names->SetAt(0, "Gate");
    names->SetAt(1, "Door");
    names->SetAt(2, "Siren");
    Hover(2, 6);
    ASSERT_EQ(m_panel->GetCamera(), (CameraView{2, 0}));
    EXPECT_TRUE(Shown(2));
    EXPECT_TRUE(Shown(4));
    // Button 5 + n stands for name n, so three names fill 5, 6 and 7, and button 6 carries "Door".
    for (int i = 5; i < 15; ++i)
        EXPECT_EQ(Shown(i), i < 8) << i;
    EXPECT_EQ(m_panel->GetButton(6)->toolTip().toStdString(), "Door");
    EXPECT_EQ(m_panel->GetButton(4)->geometry().left(), 2 + 4 * 22);
    // Eight buttons take 8 * 22 - 2 = 174 pixels, as no gap follows the last one. That is above
    // the minimum, so the width follows the buttons: 178 with the borders.
    EXPECT_EQ(m_panel->width(), 8 * 22 - 2 + 4);
}

TEST_F(CameraPanelTest, ALayoutChangeEndsTheModeAndHidesThePanel)
{
    Hover(0, 6);
    m_panel->OnCommand(IDC_CAMERA_PANEL_ZOOM);
    ASSERT_EQ(m_panel->GetMode(), CZemcCameraPanel::kModeZoom);
    // isVisibleTo() asks whether the button would show if the panel did, so the same check still
    // means something below, once the panel is hidden.
    EXPECT_TRUE(m_panel->GetModeButton()->isVisibleTo(m_panel.get()));
    EXPECT_FALSE(m_panel->GetButton(0)->isVisibleTo(m_panel.get())) << "the box gives way to the mode button";
    // Entering the mode also selects the cell it works on.
    EXPECT_EQ(surface->GetSelectedCell(), (CameraView{0, 0}));
    surface->SelectLayout(2);
    // The hide is awaited while messages are pumped, not expected as soon as SelectLayout()
    // returns. The mode is checked after it.
    ASSERT_TRUE(PumpUntil([&] { return !m_panel->isVisible(); }, 10000));
    EXPECT_EQ(m_panel->GetMode(), CZemcCameraPanel::kNoMode);
    EXPECT_FALSE(m_panel->GetModeButton()->isVisibleTo(m_panel.get()));
}

TEST_F(CameraPanelTest, EscapeOrAClickOnThePanelEndsTheMode)
{
    Hover(0, 6);
    m_panel->OnCommand(IDC_CAMERA_PANEL_ZOOM);
    QTest::keyClick(m_panel.get(), Qt::Key_Escape);
    EXPECT_EQ(m_panel->GetMode(), CZemcCameraPanel::kNoMode);
    // Ending the mode is not the same as leaving the cell: the panel stays up, which lets the next
    // line start the mode again without a new hover.
    EXPECT_TRUE(m_panel->isVisible());
    m_panel->OnCommand(IDC_CAMERA_PANEL_ZOOM);
    QTest::mouseClick(m_panel.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(m_panel->GetMode(), CZemcCameraPanel::kNoMode);
}

TEST_F(CameraPanelTest, DraggingAnAreaZoomsIntoASquare)
{
    Hover(0, 6);
    m_panel->OnCommand(IDC_CAMERA_PANEL_ZOOM);
    // The picture's rectangle is used directly for the mouse positions sent to the panel, so both
    // share the panel's coordinates.
    const RECT image = m_panel->GetImageRect();
    const int w = image.right - image.left, h = image.bottom - image.top;
    // The drag runs from 10% and 10% to 40% and 20% of the picture, or (1000, 1000) to (4000,
    // 2000). That area of 3000 x 1000 becomes a square of 3000, like the first row of SquareAreas.
    const QPoint from(image.left + w / 10, image.top + h / 10);
    const QPoint to(image.left + w * 4 / 10, image.top + h * 2 / 10);
    QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(m_panel.get(), to);
    // The surface's own zoom rectangle is the frame drawn during the drag, and the one in the view
    // parameters is the zoom in effect. The cast to a const reference lets the address be taken
    // even of a returned temporary.
    EXPECT_FALSE(IsRectEmpty(&(const RECT&)surface->GetZoomRect(0, 0))) << "the area is framed while dragged";
    QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, to);
    const RECT zoom = surface->GetViewParams(0, 0).GetZoomRect();
    // The tolerances cover rounding to whole pixels, each of which is many parts of 10000 in a
    // small cell. The square itself must be exact.
    EXPECT_NEAR(zoom.left, 1000, 30);
    EXPECT_NEAR(zoom.top, 1000, 30);
    EXPECT_NEAR(zoom.right - zoom.left, 3000, 60);
    EXPECT_EQ(zoom.right - zoom.left, zoom.bottom - zoom.top);
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)surface->GetZoomRect(0, 0))) << "the frame goes with the release";

    // Keys pan and zoom the zoomed picture.
    QTest::keyClick(m_panel.get(), Qt::Key_Right);
    // One arrow key press pans by 100.
    EXPECT_EQ(surface->GetViewParams(0, 0).GetZoomRect().left, zoom.left + 100);
    QTest::keyClick(m_panel.get(), Qt::Key_Plus, Qt::KeypadModifier);
    // The keypad plus takes 60 off each edge, so the left edge is now 100 + 60 past where the drag
    // put it.
    EXPECT_EQ(surface->GetViewParams(0, 0).GetZoomRect().left, zoom.left + 160);

    // A double click in the picture shows it whole again; a drag up and to
    // the left leaves it so.
    QTest::mouseDClick(m_panel.get(), Qt::LeftButton, {}, from);
    // Back to the empty rectangle, which means the whole picture.
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)surface->GetViewParams(0, 0).GetZoomRect()));
    QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, to);
    QTest::mouseMove(m_panel.get(), from);
    QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, from);
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)surface->GetViewParams(0, 0).GetZoomRect()));
    QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, from);
    // Five pixels each way is still a click, since a drag has to go further than 5 to zoom.
    QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, from + QPoint(5, 5));
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)surface->GetViewParams(0, 0).GetZoomRect())) << "5 pixels";
}

TEST_F(CameraPanelTest, AFisheyeViewIsTurnedByDraggingAndItsPanWraps)
{
    Settings(0)->SetFisheye(TRUE);
    ASSERT_TRUE(surface->IsFisheyePerspective(0, 0));
    Hover(0, 6);
    m_panel->OnCommand(IDC_CAMERA_PANEL_ZOOM);
    const RECT image = m_panel->GetImageRect();
    const int w = image.right - image.left, h = image.bottom - image.top;
    const QPoint from(image.left + w / 2, image.top + h / 2);
    // A tenth of the picture to the right from pan 0: the view turns back
    // past 0 to 9000; half a picture down lifts the tilt to its limit 0.
    QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, from);
    // A tenth of the width is 1000 steps, and 0 - 1000 wraps to 9000. The - 1 keeps the pointer
    // inside the picture at its lower edge. Tilt has an end and stops at 0 where pan goes round.
    QTest::mouseMove(m_panel.get(), from + QPoint(w / 10, h / 2 - 1));
    // Read while the button is still down, because the view turns during the drag and does not
    // wait for the release.
    CCellViewParams p = surface->GetViewParams(0, 0);
    EXPECT_NEAR(p.GetPan(), 9000, 40);
    EXPECT_EQ(p.GetTilt(), 0);
    QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, from + QPoint(w / 10, h / 2 - 1));
    // The wheel zooms the fisheye view, within 0..10000.
    const int zoom = surface->GetViewParams(0, 0).GetZoom();
    // The angle of -120 is one wheel notch towards the user, and it raises the zoom by 120, up to
    // kWhole at most.
    QWheelEvent wheel(QPointF(from), QPointF(m_panel->mapToGlobal(from)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() delivers the event before it returns, so the new zoom can be read without
    // pumping messages.
    QApplication::sendEvent(m_panel.get(), &wheel);
    EXPECT_EQ(surface->GetViewParams(0, 0).GetZoom(), std::min(zoom + 120, kWhole));
}

// ---- against a simulated server -------------------------------------------

class CameraPanelLinkTest : public CameraPanelTest {
protected:
    static constexpr int kCamera = 1;

    // The server must be running before the slot connects, and the base SetUp must have built the
    // slot. If an ASSERT stops this function early, the test body is skipped but TearDown() still
    // runs.
    void SetUp() override
    {
        zem::sim::ServerConfig cfg;
        cfg.name = "North";
        cfg.users[kSimOperator] = kSimPassword;
        for (int camera = 0; camera < 2; ++camera) {
            cfg.cameras[camera].present = true;
            cfg.cameras[camera].name = "Cam " + std::to_string(camera + 1);
            cfg.cameras[camera].fps = 2;
            cfg.cameras[camera].values[3] = 1; // a microphone answers at the camera's site
        }
        // The server's button-code names, sent when the login asks for them.
        cfg.audioTexts = {"Gate", "Door", "Siren"};
        m_server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(m_server->Start());
        CameraPanelTest::SetUp();
        Slot(0)->ConnectTo(SimServerRecord(*m_server, "North"));
        // Being connected is not enough. The camera's availability and its values arrive
        // separately, and without the values the microphone button would not be offered yet.
        ASSERT_TRUE(PumpUntil([&] {
            return Slot(0)->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
                   Camera(kCamera)->GetState()->IsAvailable() && Camera(kCamera)->GetValues()->GetValue2() != 0;
        }));
        // The login's request for the names has gone out before any button's
        // code does, and the server's answer fills the audio node's list.
        ASSERT_TRUE(PumpUntil([&] { return !m_server->Log().Find(Match::Msg(Channel::Control, 80)).empty(); }));
        ASSERT_TRUE(PumpUntil([&] { return Texts()->GetCount() == 3; }));
        surface->SetLayout(3, CDisplayLayout(1, 0));
        surface->SelectLayout(3);
        PumpMessages();
        Hover(kCamera, 6);
        ASSERT_TRUE(m_panel->isVisible());
    }
    void TearDown() override
    {
        // m_holder and m_server are tested because SetUp() may have stopped before making them.
        // The client disconnects while the server still runs, and the server stops last.
        if (m_holder)
            Slot(0)->Disconnect();
        CameraPanelTest::TearDown();
        if (m_server)
            m_server->Stop();
    }
    std::optional<zem::sim::Record> Wait(int type, std::uint64_t after)
    {
        // Callers pass a log position taken before their action, so an earlier message of the same
        // type cannot be taken for the answer. When the time runs out the result is empty, which
        // is why they assert on it first.
        return m_server->Log().WaitFor(Match::Msg(Channel::Control, type), std::chrono::seconds(20), after);
    }
    CLockedStringList* Texts() { return Slot(0)->GetState()->GetAudio()->GetTextList(); }
    std::vector<std::string> TextItems()
    {
        std::vector<std::string> items(static_cast<size_t>(Texts()->GetCount()));
        for (size_t i = 0; i < items.size(); ++i)
            Texts()->GetAt(&items[i], static_cast<int>(i));
        return items;
    }
    // The panel reads the list when it shows on a cell: away and back.
    int CodeButtonsShown()
    {
        m_panel->TrackMouse(0, 900, 10);
        Hover(kCamera, 6);
        int shown = 0;
        for (int i = 5; i < 15; ++i)
            shown += Shown(i) ? 1 : 0;
        return shown;
    }
    std::unique_ptr<zem::sim::SimServer> m_server;
};

TEST_F(CameraPanelLinkTest, TheServersTextsBecomeCodeButtons)
{
    EXPECT_EQ(TextItems(), (std::vector<std::string>{"Gate", "Door", "Siren"}));
    EXPECT_EQ(CodeButtonsShown(), 3);
    EXPECT_EQ(m_panel->GetButton(5)->toolTip().toStdString(), "Gate");
    EXPECT_EQ(m_panel->GetButton(7)->toolTip().toStdString(), "Siren");
    const std::vector<std::string> texts = TextItems();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NE(Slot(0)->GetState()->GetAudio()->GetChannel(channel)->GetState()->GetName(),
                  texts[static_cast<size_t>(channel)])
            << "the texts are not audio channel names";

    // A text for a later place grows the list, and the panel offers a button
    // for every place up to it.
    m_server->SendText(4, u"Horn");
    ASSERT_TRUE(PumpUntil([&] { return Texts()->GetCount() == 5; }));
    EXPECT_EQ(TextItems(), (std::vector<std::string>{"Gate", "Door", "Siren", "", "Horn"}));
    EXPECT_EQ(CodeButtonsShown(), 5);
    EXPECT_EQ(m_panel->GetButton(9)->toolTip().toStdString(), "Horn");
}

TEST_F(CameraPanelLinkTest, BadTextsChangeNothing)
{
    using zem::sim::Bytes;
    using zem::sim::Target;
    namespace msg = zem::sim::msg;
    // Place 1 holds "Door", so a bad message that was accepted would show up as "Bell" there. The
    // two wrong lengths differ from a good message by a single byte.
    Bytes oversized = msg::Text(1, 1, u"Bell");
    oversized.push_back(0);
    Bytes cut = msg::Text(1, 1, u"Bell");
    cut.pop_back();
    const struct {
        const char* what;
        Bytes body;
    } cases[] = {
        {"one byte too long", oversized},
        {"one byte too short", cut},
        {"index past the list", msg::Text(32, 1, u"Bell")},
        {"index far past the list", msg::Text(0xFFFFFFFF, 1, u"Bell")},
        {"another kind", msg::Text(1, 2, u"Bell")},
    };
    // Sent as raw bodies, since a body of the wrong length cannot be made from a place and a text.
    for (const auto& c : cases)
        m_server->SendRaw(Target::Control, 81, c.body);
    // The connection handles its messages in order: once the audio mask sent
    // after them has arrived, so have they.
    m_server->SendAudioActive(0x5);
    ASSERT_TRUE(PumpUntil([&] { return Slot(0)->GetState()->GetAudio()->GetActiveChannelMask() == 0x5; }));
    EXPECT_EQ(TextItems(), (std::vector<std::string>{"Gate", "Door", "Siren"}));
    EXPECT_EQ(CodeButtonsShown(), 3);
    EXPECT_EQ(m_panel->GetButton(6)->toolTip().toStdString(), "Door");
    EXPECT_EQ(Slot(0)->GetStatus()->GetState(), CConnectionStatus::kStateConnected) << "the connection stays";
}

TEST_F(CameraPanelLinkTest, TheRecordButtonSwitchesTheServerAndShowsItsAnswer)
{
    ASSERT_FALSE(m_panel->GetButton(0)->IsChecked());
    // Taken before the click, so that Wait() looks at what the click causes and nothing older.
    const std::uint64_t mark = m_server->Log().LastSeq();
    m_panel->GetButton(0)->click();
    auto on = Wait(48, mark);
    ASSERT_TRUE(on);
    // The numbers are read at byte offsets into the message: the camera at 8 and the wanted state
    // at 12, where 1 is on.
    EXPECT_EQ(on->U32(8), static_cast<std::uint32_t>(kCamera));
    EXPECT_EQ(on->U32(12), 1u);
    // The server's answer (its switch state) checks the button.
    ASSERT_TRUE(PumpUntil([&] { return m_panel->GetButton(0)->IsChecked() != FALSE; }, 20000));
}

TEST_F(CameraPanelLinkTest, CodeButtonsSendTheirCode)
{
    EXPECT_TRUE(Shown(5) && Shown(7) && !Shown(8));
    EXPECT_EQ(m_panel->GetButton(7)->toolTip().toStdString(), "Siren");
    // The login's request for the names is a message 80 too. The mark leaves it out, so the one
    // found below comes from the button.
    const std::uint64_t mark = m_server->Log().LastSeq();
    m_panel->GetButton(7)->click(); // code 2
    auto code = Wait(80, mark);
    ASSERT_TRUE(code);
    // Codes count from the first code button, so button 7 sends 7 - 5 = 2.
    EXPECT_EQ(code->U32(0), 2u);
}

TEST_F(CameraPanelLinkTest, MicrophoneModeDirectsTheMicrophoneUntilItEnds)
{
    ASSERT_TRUE(Shown(4));
    std::uint64_t mark = m_server->Log().LastSeq();
    m_panel->GetButton(4)->click();
    ASSERT_EQ(m_panel->GetMode(), CZemcCameraPanel::kModeMicrophone);
    auto on = Wait(46, mark);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->U32(0), 1u);
    EXPECT_EQ(on->U32(4), static_cast<std::uint32_t>(kCamera));
    // Moved on to the message just found. With the old mark the next Wait() would return the same
    // "on" message again.
    mark = on->seq;
    m_panel->EndMode();
    auto off = Wait(46, mark);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->U32(0), 0u);
    // Switching off sends 0 in the camera's place as well, so a zero there does not mean camera 0.
    EXPECT_EQ(off->U32(4), 0u);
}

} // namespace

namespace {

// The panel over live cells of the simulator's pictures, decoded by the
// codec libraries beside the test program.
class CameraPanelLiveTest : public CamDlgFixture {
protected:
    // The ini, the codec libraries, the video threads and the frame allocator are all set up
    // before Build() and the connection, so they are in place when the first picture arrives.
    void SetUp() override
    {
        std::string bin;
        GetProgramFolder(bin);
        CamDlgFixture::SetUp();
        WriteZureIni("[ZEMC]\nvideo_threads=2\n");
        m_codecs.Load(bin + "/libs/");
        std::string missing;
        ASSERT_TRUE(CheckCodecLibraries(m_codecs, missing)) << missing;
        InstallMediaVideoThreads();
        // The environment holds a plain pointer to this member. TearDown() releases the holder
        // while the allocator still exists.
        m_environment.pFrameAllocator = &m_allocator;
        zem::sim::ServerConfig cfg;
        cfg.name = "North";
        cfg.users[kSimOperator] = kSimPassword;
        const char* names[] = {"Gate", "Yard", "Hall", "Dock"};
        for (int camera = 0; camera < 4; ++camera) {
            cfg.cameras[camera].present = true;
            cfg.cameras[camera].name = names[camera];
            cfg.cameras[camera].fps = 5;
            cfg.cameras[camera].values[3] = 1;
        }
        cfg.cameras[1].flags = 1; // a dome
        m_server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(m_server->Start());
        Build();
        ASSERT_TRUE(gui->CreateMonitors());
        surface->AttachWindow(RECT{0, 0, 640, 480});
        surface->SetShown(true);
        surface->SetEnabled(true);
        Slot(0)->ConnectTo(SimServerRecord(*m_server, "North"));
        // Waits for the last camera to be available, which does not mean pictures have arrived.
        // Tests that need pictures wait for a frame rate themselves.
        ASSERT_TRUE(PumpUntil([&] { return Camera(3)->GetState()->IsAvailable(); }));
        surface->SetConnectionCameraMask(0, 0xF);
        surface->SetLayout(3, CDisplayLayout(1, 0));
        surface->SelectLayout(3);
    }
    // The order matters: the panel goes before the surface it uses, and the client is stopped and
    // released before the thread factory is removed and the codecs are unloaded, since decoding
    // needs their code.
    void TearDown() override
    {
        m_panel.reset();
        if (m_holder) {
            Slot(0)->Disconnect();
            gui->Stop();
            m_holder->Uninit();
            m_holder.reset();
        }
        if (m_server)
            m_server->Stop();
        SetVideoThreadFactory(nullptr);
        m_codecs.Unload();
        CamDlgFixture::TearDown();
    }

    CCodecLibraries m_codecs;
    CFrameAllocator m_allocator;
    std::unique_ptr<zem::sim::SimServer> m_server;
    QWidget m_owner;
    std::unique_ptr<CZemcCameraPanel> m_panel;
};

TEST_F(CameraPanelLiveTest, ThePhotoButtonTakesTheCellsPicture)
{
    constexpr int kCamera = 2;
    // A measured frame rate above 0 means pictures are coming in, so there is one for the photo
    // button to take.
    ASSERT_TRUE(PumpUntil([&] { return surface->GetMeasuredFrameRate(kCamera) > 0; }));
    m_owner.resize(640, 480);
    m_owner.show();
    m_panel = std::make_unique<CZemcCameraPanel>(&m_owner, root, surface);
    // Starts at -1, which is no camera, so the test fails if the function is never called.
    int shown = -1;
    LONG width = 0;
    size_t bytes = 0;
    // The lambda fills the locals by reference, and they are checked right after click() without
    // pumping, so the photo must be handed over during the click.
    m_panel->SetPhotoFunction([&](int camera, const BITMAPINFOHEADER& header, const std::vector<BYTE>& pixels, INT64) {
        shown = camera;
        width = header.biWidth;
        bytes = pixels.size();
    });
    PumpMessages();
    const RECT r = surface->GetCellMap().GetCameraRect(kCamera, 0);
    m_panel->TrackMouse(0, r.right - 10, r.top + 12);
    ASSERT_TRUE(m_panel->isVisible());
    m_panel->GetButton(1)->click();
    EXPECT_EQ(shown, kCamera);
    EXPECT_EQ(width, 352) << "the camera's own picture size";
    EXPECT_GT(bytes, 0u);
}

// With ZEM_PANEL_SCREENSHOT_DIR set: the panel over a live cell, saved as
// zemc-camera-panel.png for the docs.
TEST_F(CameraPanelLiveTest, ScreenshotOverALiveCell)
{
    if (!std::getenv("ZEM_PANEL_SCREENSHOT_DIR"))
        GTEST_SKIP() << "ZEM_PANEL_SCREENSHOT_DIR not set";
    // Camera 1 is the dome, so the saved picture includes the dome button.
    constexpr int kCamera = 1;
    ASSERT_TRUE(PumpUntil([&] {
        return Camera(kCamera)->GetState()->IsAvailable() && surface->GetMeasuredFrameRate(kCamera) > 0 &&
               surface->GetMeasuredFrameRate(0) > 0;
    }));
    CLockedStringList* texts = Slot(0)->GetState()->GetAudio()->GetTextList();
    // Set by hand because this fixture's server is configured without names. This comes before the
    // hover, when the panel reads them.
    texts->SetAt(0, "Gate");
    texts->SetAt(1, "Door");
    texts->SetAt(2, "Siren");
    m_owner.resize(640, 480);
    m_owner.show();
    m_panel = std::make_unique<CZemcCameraPanel>(&m_owner, root, surface);
    PumpMessages();
    const RECT r = surface->GetCellMap().GetCameraRect(kCamera, 0);
    m_panel->TrackMouse(0, r.right - 10, r.top + 12);
    ASSERT_TRUE(m_panel->isVisible());
    // The surface and the owner widget are separate, so the picture is put together here: the
    // cells from the back buffer first, then the panel drawn over them.
    QImage shot = surface->GrabBackBuffer().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&shot);
    // pos() is relative to the owner, which has the same 640 x 480 size as the surface, so the
    // panel lands on its cell without any conversion.
    m_panel->render(&painter, m_panel->pos());
    painter.end();
    ASSERT_TRUE(shot.save(QString::fromUtf8(std::getenv("ZEM_PANEL_SCREENSHOT_DIR")) + "/zemc-camera-panel.png"));
}

} // namespace
