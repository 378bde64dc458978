// The renderer factory, the GDI renderer and the display surface, drawn
// offscreen into the surface's back buffer and checked at known pixels.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/tests/DisplaySurfaceFixture.h"
#include "client/display/DisplayVideoGDI.h"
#include "client/display/GlFrame.h"
#include "client/display/tests/DisplayTestFiles.h"
#include "client/display/tests/KeepLog.h"
#include "framework/LogWrapper.h"
#include "framework/ZureIni.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A renderer of a kind this platform lacks: its set-up always fails.
class CFailingRenderer final : public CDisplayVideoGDI {
public:
    CFailingRenderer(int* inits, int* closes) : CDisplayVideoGDI(CRenderTarget{}, 0, nullptr, "%d"), m_inits(inits), m_closes(closes) {}
    BOOL Init() override
    {
        ++*m_inits;
        return FALSE;
    }
    void Close() override { ++*m_closes; }
    const wchar_t* GetTypeText() override { return L"failing"; }

private:
    int* m_inits;
    int* m_closes;
};

class DisplayRender : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    CDibImage m_window{640, 480, 24};
};

TEST_F(DisplayRender, ModesAndNames)
{
    CDisplayFactory factory;
    struct Case {
        int set;
        int stored;
        const char* name;
    };
    const Case cases[] = {{9, 6, "Unknown"},   {-3, 0, "DX default"}, {1, 1, "DX Overlay"}, {2, 2, "DX YUV12"},
                          {3, 3, "DX YUY2"},   {4, 4, "DX RGB565"},   {5, 5, "GDI"}};
    for (const Case& c : cases) {
        factory.SetMode(c.set);
        EXPECT_EQ(factory.GetMode(), c.stored) << c.set;
        EXPECT_STREQ(factory.GetModeName(c.stored), c.name) << c.set;
    }
    EXPECT_EQ(factory.GetModeCount(), 6);
    EXPECT_EQ(CDisplayFactory::KindForMode(4), CDisplayFactory::KindForMode(3));
}

TEST_F(DisplayRender, EveryModeEndsWithAWorkingGdiRenderer)
{
    CDisplayFactory factory;
    for (int mode = 0; mode <= 6; ++mode) {
        factory.SetMode(mode);
        IDisplayVideo* renderer = factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
        ASSERT_NE(renderer, nullptr) << mode;
        EXPECT_STREQ(renderer->GetTypeText(), L"Display type: GDI(slowest)") << mode;
        // No memory picture before a cell needs one.
        EXPECT_TRUE(static_cast<CDisplayVideoGDI*>(renderer)->MemoryImage().IsNull()) << mode;
        factory.ReleaseRenderer(renderer);
    }
    factory.ReleaseRenderer(nullptr);
}

TEST_F(DisplayRender, FailedRendererFallsBackAndSaysSo)
{
    CKeepLog log;
    log.AddRef();
    GetAppLog().SetSink(&log);
    log.lines.clear(); // lines held from before the sink was installed
    int inits = 0;
    int closes = 0;
    CDisplayFactory factory;
    factory.SetMaker([&](CDisplayFactory::Kind kind, const CRenderTarget& t, COLORREF bg, const QImage* logo,
                         const char* fps) -> IDisplayVideo* {
        if (kind == CDisplayFactory::kGdi)
            return CDisplayFactory::MakeStandard(kind, t, bg, logo, fps);
        return new CFailingRenderer(&inits, &closes);
    });

    factory.SetMode(0);
    IDisplayVideo* automatic = factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
    EXPECT_STREQ(automatic->GetTypeText(), L"Display type: GDI(slowest)");
    EXPECT_EQ(inits, 3);
    EXPECT_EQ(closes, 3); // each failed one released
    EXPECT_EQ(log.lines.find("could not be set up"), std::string::npos);
    factory.ReleaseRenderer(automatic);

    factory.SetMode(2);
    IDisplayVideo* chosen = factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
    EXPECT_STREQ(chosen->GetTypeText(), L"Display type: GDI(slowest)");
    EXPECT_NE(log.lines.find("YUV12 renderer of display mode 2 could not be set up"), std::string::npos) << log.lines;
    factory.ReleaseRenderer(chosen);
    GetAppLog().SetSink(nullptr);
}

// A window whose OpenGL form answers as told.
class CFakeGlWindow final : public IGlDisplayWindow {
public:
    explicit CFakeGlWindow(std::string refusal) : m_refusal(std::move(refusal)) {}
    bool CanRender(std::string& reason) override
    {
        reason = m_refusal;
        return m_refusal.empty();
    }

private:
    std::string m_refusal;
};

TEST_F(DisplayRender, WithoutOpenGlEveryModeEndsWithGdiAndOneLogLine)
{
    CKeepLog log;
    log.AddRef();
    GetAppLog().SetSink(&log);
    CFakeGlWindow refused("the context was refused");
    struct Case {
        const char* what;
        int mode;
        IGlDisplayWindow* window;
        const char* line;
    } cases[] = {
        {"mode 2, no OpenGL window", 2, nullptr,
         "the YUV12 renderer of display mode 2 could not be set up (the window has no OpenGL surface); using the "
         "GDI renderer instead."},
        {"mode 3, a refused context", 3, &refused,
         "the YUY2 renderer of display mode 3 could not be set up (the context was refused); using the GDI "
         "renderer instead."},
        {"mode 0, a refused context", 0, &refused,
         "no OpenGL renderer is available (the context was refused); using the GDI renderer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        CDisplayFactory factory;
        factory.SetMode(c.mode);
        // A window makes a renderer at every resize: the reason is said once.
        for (int i = 0; i < 3; ++i) {
            IDisplayVideo* renderer =
                factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}, c.window}, 0, nullptr, "%d");
            ASSERT_NE(renderer, nullptr);
            EXPECT_STREQ(renderer->GetTypeText(), L"Display type: GDI(slowest)");
            factory.ReleaseRenderer(renderer);
        }
        EXPECT_NE(log.lines.find(std::string("Display: ") + c.line), std::string::npos) << log.lines;
        size_t count = 0;
        for (size_t at = log.lines.find("Display:"); at != std::string::npos; at = log.lines.find("Display:", at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << log.lines;
    }
    GetAppLog().SetSink(nullptr);
}

TEST_F(DisplayRender, AnOpenGlWindowThatCanRenderGetsTheModesRenderer)
{
    CFakeGlWindow able("");
    CDisplayFactory factory;
    struct Case {
        int mode;
        const wchar_t* type;
    } cases[] = {{0, L"Display type: DIRECTX/YUV12(fastest)"},
                 {2, L"Display type: DIRECTX/YUV12(fastest)"},
                 {3, L"Display type: DIRECTX/YUY2(fastest)"},
                 {4, L"Display type: DIRECTX/YUY2(fastest)"},
                 {5, L"Display type: GDI(slowest)"}};
    for (const Case& c : cases) {
        factory.SetMode(c.mode);
        IDisplayVideo* renderer =
            factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}, &able}, 0, nullptr, "%d");
        EXPECT_STREQ(renderer->GetTypeText(), c.type) << c.mode;
        factory.ReleaseRenderer(renderer);
    }
}

TEST_F(DisplayRender, CellGeometryRules)
{
    EXPECT_FALSE(CDisplayVideo::IsLargeCell(RECT{0, 0, 140, 200}));
    EXPECT_TRUE(CDisplayVideo::IsLargeCell(RECT{0, 0, 141, 111}));
    struct Case {
        int cell;
        int font;
    };
    for (const Case& c : {Case{1000, 3}, Case{600, 3}, Case{500, 2}, Case{334, 2}, Case{333, 1}})
        EXPECT_EQ(CDisplayVideo::FontIndexFor(1000, c.cell), c.font) << c.cell;
    const RECT bars = CDisplayVideo::PictureArea(RECT{0, 0, 320, 240}, 1);
    EXPECT_EQ(bars.top, 24);
    EXPECT_EQ(bars.bottom, 216);
}

TEST_F(DisplayRender, FontsComeFromZureIni)
{
    CPatternFolder folder;
    const std::string ini = folder.Write("[ZURE]\n"
                                         "display.font.name.1=DejaVu Sans\n"
                                         "display.font.name.2=A face name that is longer than thirty-one\n"
                                         "display.font.size.2=0\n"
                                         "display.font.size.3=24\n",
                                         "zure.ini");
    SetProgramFolderOverride(ini.substr(0, ini.rfind('/')));
    CDisplayVideoGDI renderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
    SetProgramFolderOverride(std::string());
    EXPECT_EQ(renderer.GetFont(1).family().toStdString(), "DejaVu Sans");
    EXPECT_EQ(renderer.GetFont(2).family().toStdString(), "A face name that is longer than");
    EXPECT_EQ(renderer.GetFont(3).family().toStdString(), "Lucida Console");
    EXPECT_EQ(renderer.GetFontSize(1), 15);
    EXPECT_EQ(renderer.GetFontSize(2), 1); // zero gives the smallest font
    EXPECT_EQ(renderer.GetFontSize(3), 24);
}

TEST(FrameRateFormat, OnlyOneIntConversionIsAccepted)
{
    struct Case {
        const char* format;
        bool ok;
    };
    const Case cases[] = {{"%d fps", true},   {"%3d B/s", true}, {"100%% %d", true}, {"%-d", true},
                          {"fps", false},     {"%s fps", false}, {"%d %d", false},   {"%n%d", false},
                          {"%d %", false},    {"%ld", false},    {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CDisplayVideo::IsFrameRateFormat(c.format), c.ok) << c.format;
}

// A GDI renderer over a 480 x 360 window laid out as one cell, drawing a
// dark picture of camera 0.
class PreviewRender : public DisplayRender {
protected:
    void SetUp() override
    {
        DisplayRender::SetUp();
        ASSERT_TRUE(m_renderer.Init());
        CellPairs cells{};
        m_renderer.SetLayout(0, &m_pattern, cells);
    }
    void Draw(int gridColour, bool withPicture = true)
    {
        const BYTE* planes[3] = {m_picture.GetPlaneY(), m_picture.GetPlaneU(), m_picture.GetPlaneV()};
        const int strides[3] = {64, 32, 32};
        CCellDrawInfo info;
        info.gridColor = gridColour;
        info.captionColor = 4;
        m_renderer.DrawPicture(0, 0, withPicture ? 64 : 0, 48, planes, strides, &info);
    }
    COLORREF At(int x, int y) const { return m_screen.GetPixel(x, y); }

    // The renderer makes its fonts when constructed: after the application.
    bool m_app = (TestApp(), true);
    CDibImage m_screen{480, 360, 24};
    CDisplayVideoGDI m_renderer{CRenderTarget{&m_screen, RECT{0, 0, 480, 360}}, 0, nullptr, "%d"};
    CDisplayPattern m_pattern;
    CTestPicture m_picture{64, 48, 16};
};

TEST_F(PreviewRender, OneGridBitIsOneHatchedOutlinedCell)
{
    CGridMask grid;
    grid.flags = 1;
    grid.Set(0, 0, true);
    EXPECT_TRUE(grid.Test(0, 0));
    EXPECT_FALSE(grid.Test(48, 0));
    m_renderer.SetGrid(&grid);
    Draw(13); // entry 3: white
    // The cell is 479 x 359: grid cell (0, 0) spans x 0..9 and y 0..9.
    const COLORREF white = 0xFFFFFF;
    EXPECT_EQ(At(0, 0), white);
    EXPECT_EQ(At(5, 0), white);   // top edge
    EXPECT_EQ(At(0, 5), white);   // left edge
    EXPECT_EQ(At(8, 5), white);   // right edge
    EXPECT_EQ(At(5, 9), white);   // bottom edge
    int hatched = 0;
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 8; ++x)
            hatched += At(x, y) == white;
    EXPECT_GT(hatched, 4);
    EXPECT_LT(hatched, 7 * 8); // a hatch, not a fill
    EXPECT_NE(At(30, 30), white); // nothing beyond the set cell
    EXPECT_NE(At(15, 5), white);

    m_renderer.SetGrid(nullptr);
    Draw(13);
    EXPECT_NE(At(5, 0), white);
}

TEST_F(PreviewRender, GridWithoutPictureTakesTheCaptionColour)
{
    CGridMask grid;
    grid.flags = 1;
    grid.Set(47, 35, true);
    m_renderer.SetGrid(&grid);
    Draw(3, false);
    EXPECT_EQ(At(478, 358), kCaptionColors[4]); // bottom-right corner of the last grid cell
}

TEST_F(PreviewRender, EditAreasGreenAndTheSelectedOneRed)
{
    const std::vector<RECT> areas = {RECT{0, 0, 500, 500}, RECT{500, 500, 1000, 1000}};
    m_renderer.SetAreas(&areas, -1);
    Draw(0);
    const COLORREF green = 0x00FF00;
    EXPECT_EQ(At(0, 100), green);  // frame of area 0
    EXPECT_EQ(At(100, 9), green);  // its title strip framed...
    EXPECT_NE(At(100, 5), green);  // ...not filled
    EXPECT_EQ(At(240, 250), green); // frame of area 1: (240, 180)-(479, 359)
    m_renderer.SetAreas(&areas, 1);
    Draw(0);
    EXPECT_EQ(At(300, 185), CDisplayVideo::kRed); // the selected area's strip is filled
    EXPECT_EQ(At(469, 352), CDisplayVideo::kRed); // its handle (469, 349)-(479, 359), framed
    EXPECT_NE(At(472, 352), CDisplayVideo::kRed);
    EXPECT_EQ(At(100, 9), green);
    m_renderer.SetAreas(nullptr, -1);
    Draw(0);
    EXPECT_NE(At(0, 100), green);
}

// The memory picture is made only where a cell is composed in it: a 24-bit
// back buffer (a converting blit) gets one of the window's size rounded up to
// even numbers with its first cell; a 32-bit one composes in place and never
// holds one.
TEST_F(DisplayRender, MemoryPictureOnlyWhereACellIsComposedInIt)
{
    struct Case {
        int bits;
        bool made;
    } cases[] = {{24, true}, {32, false}};
    CTestPicture picture(64, 48, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CDibImage window(101, 75, c.bits);
        CDisplayVideoGDI renderer(CRenderTarget{&window, RECT{0, 0, 101, 75}}, 0, nullptr, "%d");
        ASSERT_TRUE(renderer.Init());
        EXPECT_TRUE(renderer.MemoryImage().IsNull());
        CDisplayPattern pattern;
        CellPairs cells{};
        renderer.SetLayout(0, &pattern, cells);
        const BYTE* planes[3] = {picture.GetPlaneY(), picture.GetPlaneU(), picture.GetPlaneV()};
        const int strides[3] = {64, 32, 32};
        CCellDrawInfo info;
        renderer.DrawPicture(0, 0, 64, 48, planes, strides, &info);
        EXPECT_EQ(renderer.MemoryImage().IsNull(), !c.made);
        if (c.made) {
            EXPECT_EQ(renderer.MemoryImage().Width(), 102);
            EXPECT_EQ(renderer.MemoryImage().Height(), 76);
        }
        // The cell was drawn either way: the picture is in the window.
        EXPECT_NE(window.GetPixel(50, 37), RGB(0, 0, 0));
    }
}

TEST_F(DisplayRender, FailedInitDrawsNothingButFillsBackground)
{
    CDisplayVideoGDI renderer(CRenderTarget{nullptr, RECT{0, 0, 64, 48}}, 0, nullptr, "%d");
    EXPECT_FALSE(renderer.Init());
    CTestPicture picture(16, 16, 200);
    const BYTE* planes[3] = {picture.GetPlaneY(), picture.GetPlaneU(), picture.GetPlaneV()};
    const int strides[3] = {16, 8, 8};
    CCellDrawInfo info;
    renderer.DrawPicture(0, 0, 16, 16, planes, strides, &info); // must not crash
    renderer.FillBackground();
}

TEST_F(SurfaceFixture, CellsShowPicturesCaptionsAndFrames)
{
    EXPECT_EQ(m_surface.GetRendererType(), L"Display type: GDI(slowest)");
    const RECT cell0 = m_surface.GetCellRect(0, 0);
    const RECT cell1 = m_surface.GetCellRect(1, 0);
    EXPECT_EQ(cell0.right, 319);
    EXPECT_EQ(cell0.bottom, 239);
    EXPECT_EQ(cell1.left, 320);
    // Pictures: bright camera 0, dark camera 1, scaled over the whole cell.
    EXPECT_GT(Luma(Pixel(160, 200)), 180);
    EXPECT_LT(Luma(Pixel(480, 200)), 50);
    EXPECT_GT(Luma(Pixel(310, 230)), 180);
    // The gap between cells keeps the background.
    EXPECT_EQ(Pixel(319, 100), 0x000000u);
    // Camera 1's white caption "C2 Gate" at the top-left, its shadow beside it.
    EXPECT_TRUE(AnyPixelOf(RECT{cell1.left + 5, 5, cell1.left + 120, 40}, 0xFFFFFF));
    EXPECT_TRUE(AnyPixelOf(RECT{cell1.left + 5, 5, cell1.left + 120, 40}, CDisplayVideo::kShadow));
    // Camera 0 starts selected: red frame round its cell only.
    EXPECT_EQ(Pixel(0, 100), 0x0000FFu);
    EXPECT_EQ(Pixel(100, 0), 0x0000FFu);
    EXPECT_NE(Pixel(320, 100), 0x0000FFu);
}

// A pattern file whose numbers leave the shown layout's pattern without a
// cell (out of range) would turn the window into an empty area: the
// pattern is refused and its layout shows its first camera over the whole
// window instead.
TEST_F(SurfaceFixture, AnOutOfRangePatternShowsOneWholeWindowCellNotAnEmptyArea)
{
    CPatternFolder folder;
    for (const char* bad : {"LATTICE=(0,0)\nAREA_00=(0,0);(1,1)\n", "LATTICE=(2,2)\nAREA_00=(7,7);(9,9)\n",
                            "LATTICE=(100000,100000)\nAREA_00=(0,0);(1,1)\n"}) {
        SCOPED_TRACE(bad);
        m_surface.LoadPatterns(folder.Write(std::string("[PATTERN_00]\nLATTICE=(1,1)\nAREA_00=(0,0);(1,1)\n"
                                                        "[PATTERN_01]\n") + bad));
        m_surface.SetLayout(3, CDisplayLayout(1, 0));
        m_surface.SelectLayout(3);
        m_surface.Redraw();
        const RECT cell = m_surface.GetCellRect(0, 0);
        EXPECT_EQ(cell.left, 0);
        EXPECT_EQ(cell.top, 0);
        EXPECT_GE(cell.right, 600);
        EXPECT_GE(cell.bottom, 440);
        EXPECT_GT(Luma(Pixel(320, 240)), 180) << "camera 0's picture, not the background";
    }
}

TEST_F(SurfaceFixture, APictureRedrawsOnlyItsCamerasCells)
{
    m_pictures[0].SetLuma(40);
    m_pictures[1].SetLuma(220);
    m_surface.OnCameraPicture(1);
    m_surface.OnCameraPicture(1);
    EXPECT_EQ(m_repaints.load(), 1); // coalesced until the GUI thread takes the rectangle
    const RECT dirty = m_surface.TakeDirtyRect();
    const RECT cell1 = m_surface.GetCellRect(1, 0);
    EXPECT_TRUE(EqualRect(&dirty, &cell1));
    EXPECT_GT(Luma(Pixel(480, 200)), 180); // camera 1 redrawn
    EXPECT_GT(Luma(Pixel(160, 200)), 180); // camera 0 still shows its old picture
    m_surface.OnCameraPicture(7); // a camera in no cell changes nothing
    const RECT none = m_surface.TakeDirtyRect();
    EXPECT_TRUE(IsRectEmpty(&none));
    EXPECT_EQ(m_repaints.load(), 1);
}

// A window that comes while cells wait to be shown (the one before it went
// with its request still pending) is asked at once: otherwise the surface
// would wait for a take that never comes and the new window stay still.
TEST_F(SurfaceFixture, ANewRepaintRequestIsAskedAtOnceForWhatIsPending)
{
    m_surface.TakeDirtyRect();
    m_surface.SetRepaintRequest(nullptr);
    m_surface.OnCameraPicture(1);
    int asked = 0;
    m_surface.SetRepaintRequest([&asked] { ++asked; });
    EXPECT_EQ(asked, 1);
    const RECT cell1 = m_surface.GetCellRect(1, 0);
    const RECT dirty = m_surface.TakeDirtyRect();
    EXPECT_TRUE(EqualRect(&dirty, &cell1));
    m_surface.OnCameraPicture(1);
    EXPECT_EQ(asked, 2) << "taken: the next picture asks again";
    m_surface.TakeDirtyRect();
    m_surface.SetRepaintRequest([&asked] { ++asked; });
    EXPECT_EQ(asked, 2) << "nothing pending: nothing to ask";
    m_surface.SetRepaintRequest(nullptr);
}

TEST_F(SurfaceFixture, DirtyRectsAreTheCellsDrawnEachOnce)
{
    m_surface.OnCameraPicture(0);
    m_surface.OnCameraPicture(3);
    m_surface.OnCameraPicture(0);
    const RECT cell0 = m_surface.GetCellRect(0, 0);
    const RECT cell3 = m_surface.GetCellRect(3, 0);
    const std::vector<RECT> rects = m_surface.TakeDirtyRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(EqualRect(&rects[0], &cell0));
    EXPECT_TRUE(EqualRect(&rects[1], &cell3));
    const RECT none = m_surface.TakeDirtyRect(); // taken with the rectangles
    EXPECT_TRUE(IsRectEmpty(&none));
    EXPECT_TRUE(m_surface.TakeDirtyRects().empty());
    // The rectangle taken alone takes the rectangles with it.
    m_surface.OnCameraPicture(1);
    m_surface.TakeDirtyRect();
    EXPECT_TRUE(m_surface.TakeDirtyRects().empty());
    EXPECT_EQ(m_repaints.load(), 2);
}

// A caller that passes the same list every time trades storage with the
// surface: after two takes it has its own storage back, filled, and the
// surface never needed storage of its own.
TEST_F(SurfaceFixture, DirtyRectsTradeStorageWithTheCaller)
{
    std::vector<RECT> rects = {RECT{1, 2, 3, 4}};
    rects.reserve(8);
    const RECT* own = rects.data();
    m_surface.OnCameraPicture(0);
    m_surface.OnCameraPicture(3);
    m_surface.TakeDirtyRects(rects);
    const RECT cell0 = m_surface.GetCellRect(0, 0);
    const RECT cell1 = m_surface.GetCellRect(1, 0);
    const RECT cell3 = m_surface.GetCellRect(3, 0);
    ASSERT_EQ(rects.size(), 2u) << "what the list held before is gone";
    EXPECT_TRUE(EqualRect(&rects[0], &cell0));
    EXPECT_TRUE(EqualRect(&rects[1], &cell3));
    m_surface.OnCameraPicture(1);
    m_surface.TakeDirtyRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(EqualRect(&rects[0], &cell1));
    EXPECT_EQ(rects.data(), own) << "the surface drew into the storage it was given";
    m_surface.TakeDirtyRects(rects);
    EXPECT_TRUE(rects.empty());
    // Past the limit the bounding rectangle alone, in the caller's list too.
    m_surface.Redraw();
    m_surface.TakeDirtyRects(rects);
    const RECT window{0, 0, 640, 480};
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(EqualRect(&rects[0], &window));
}

TEST_F(SurfaceFixture, AWholeRedrawTakesInTheCells)
{
    m_surface.OnCameraPicture(2);
    m_surface.Redraw();
    m_surface.OnCameraPicture(1);
    const std::vector<RECT> rects = m_surface.TakeDirtyRects();
    ASSERT_EQ(rects.size(), 1u);
    const RECT window{0, 0, 640, 480};
    EXPECT_TRUE(EqualRect(&rects[0], &window));
}

TEST_F(SurfaceFixture, CameraWithoutPictureShowsTheLogo)
{
    m_surface.SetConnectionCameraMask(0, 0xD); // camera 1 disabled
    m_surface.SetCameraBuffer(1, nullptr);
    m_surface.OnCameraPicture(1);
    m_surface.SelectLayout(4);
    m_surface.SelectLayout(3);
    EXPECT_EQ(Pixel(480, 200), RGB(0, 255, 0));
}

TEST_F(SurfaceFixture, SelectionMaximiseAndRestore)
{
    m_surface.SetSelectedCell(2, 0);
    const RECT cell2 = m_surface.GetCellRect(2, 0);
    EXPECT_EQ(Pixel(cell2.left, cell2.top + 50), 0x0000FFu);
    EXPECT_NE(Pixel(0, 100), 0x0000FFu); // the old frame is gone
    EXPECT_EQ(m_surface.HitTest(POINT{100, 300}), (CameraView{2, 0}));

    m_surface.MaximizeSelected();
    EXPECT_TRUE(m_surface.IsMaximized());
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 2);
    const RECT whole = m_surface.GetCellRect(2, 0);
    EXPECT_EQ(whole.right, 639);
    EXPECT_EQ(whole.bottom, 479);
    EXPECT_NEAR(Luma(Pixel(320, 240)), Luma(Pixel(100, 300)), 2);

    m_surface.ToggleMaximize();
    EXPECT_FALSE(m_surface.IsMaximized());
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 3);
    EXPECT_EQ(m_surface.GetCellRect(1, 0).left, 320);
    m_surface.RestoreLayout(); // nothing remembered: stays
    EXPECT_EQ(m_surface.GetCurrentLayoutIndex(), 3);
}

} // namespace
