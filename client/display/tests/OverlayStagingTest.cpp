// The overlay renderer's pictures and layer, without a GL context: cells at
// odd columns are drawn from the even column left of them, a single camera
// goes unscaled to the window and is stretched over it, captions are drawn
// at most every 500 ms per cell unless asked for now, and what they leave
// of a cell is the key colour, so older captions are wiped.

#include "client/display/DisplayPattern.h"
#include "client/display/DisplayVideoOVR.h"
#include "client/display/tests/DisplaySurfaceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CAbleWindow final : public IGlDisplayWindow {
public:
    bool CanRender(std::string&) override { return true; }
};

struct Picture {
    Picture(int width, int height, BYTE y)
        : w(width), h(height), luma(static_cast<size_t>(width * height), y), chroma(static_cast<size_t>(width * height / 4), 128)
    {
        planes[0] = luma.data();
        planes[1] = planes[2] = chroma.data();
        strides[0] = w;
        strides[1] = strides[2] = w / 2;
    }
    int w, h;
    std::vector<BYTE> luma, chroma;
    const BYTE* planes[3] = {};
    int strides[3] = {};
};

constexpr QRgb kKey = 0xFFFF00FF; // 0xFF00FF as a COLORREF

class OverlayStaging : public ::testing::Test {
protected:
    void Start(int width, int height, int patternIndex, int cameras)
    {
        m_patterns.Load(kDefaultPatternFileName);
        ASSERT_GT(m_patterns.GetCount(), 3);
        m_window = std::make_unique<CDibImage>(width, height, 32);
        m_renderer = std::make_unique<CDisplayVideoOVR>(CRenderTarget{m_window.get(), RECT{0, 0, width, height}, &m_gl},
                                                        0x202020, nullptr, "%d");
        ASSERT_TRUE(m_renderer->Init());
        m_renderer->SetTickClock([this] { return m_tick; });
        CellPairs cells{};
        for (int i = 0; i < kMaxCells; ++i)
            cells[static_cast<size_t>(i)] = CameraView{i < cameras ? i : -1, 0};
        m_renderer->SetLayout(patternIndex, m_patterns.GetPattern(patternIndex), cells);
        m_renderer->FillBackground();
        m_info.cameraName = "Gate";
        m_info.captionFlags = 1;
    }
    void Draw(int camera, const Picture& p) { m_renderer->DrawPicture(camera, 0, p.w, p.h, p.planes, p.strides, &m_info); }
    // The luma at (x, y) of the picture staged for a tile.
    static BYTE StagedLuma(CGlTile& tile, int x, int y)
    {
        BYTE* planes[3];
        int strides[3];
        tile.picture.PlanarPlanes(planes, strides);
        return planes[0][y * strides[0] + x];
    }

    QGuiApplication& m_app = TestApp();
    CDisplayPatternSet m_patterns;
    CAbleWindow m_gl;
    std::unique_ptr<CDibImage> m_window;
    std::unique_ptr<CDisplayVideoOVR> m_renderer;
    CCellDrawInfo m_info;
    DWORD m_tick = 1000;
};

TEST_F(OverlayStaging, ACellAtAnOddColumnIsDrawnFromTheEvenColumnLeftOfIt)
{
    // A 2 x 2 layout in a window width where the right column starts at an
    // odd x (where it does depends on the pattern's panel and gaps).
    RECT cells[kMaxCells];
    int odd = -1;
    int width = 641;
    for (; width < 661 && odd < 0; ++width) {
        Start(width, 481, 3, 4);
        m_renderer->GetCellRects(cells, nullptr);
        for (int i = 0; i < 4; ++i)
            if (cells[i].left % 2 == 1)
                odd = i;
    }
    ASSERT_GE(odd, 0) << "no cell starts at an odd column";
    const RECT cell = cells[odd];
    Draw(odd, Picture(64, 48, 200));
    CGlFrame frame;
    m_renderer->TakeFrame(frame);
    CGlTile& tile = frame.tiles[static_cast<size_t>(odd)];
    ASSERT_TRUE(tile.pictureChanged);
    // The picture goes as it is; the GPU stretches it from the even column.
    EXPECT_EQ(tile.picture.shown.cx, 64);
    EXPECT_EQ(tile.picture.shown.cy, 48);
    EXPECT_EQ(StagedLuma(tile, 63, 47), 200);
    EXPECT_EQ(tile.target.left, cell.left - 1);
    EXPECT_GE(tile.target.right, cell.right);
    EXPECT_EQ((tile.target.right - tile.target.left) % 2, 0);
    EXPECT_EQ(tile.target.top % 2, 0);
    // The neighbours have nothing staged.
    for (int i = 0; i < 4; ++i)
        if (i != odd)
            EXPECT_FALSE(frame.tiles[static_cast<size_t>(i)].pictureChanged);
    // The layer, window-sized and keyed, goes over every picture.
    EXPECT_TRUE(frame.overlay.layerChanged);
    EXPECT_TRUE(frame.overlay.layerKeyed);
    EXPECT_EQ(frame.overlay.layer.width(), width - 1);
}

TEST_F(OverlayStaging, ASingleCameraGoesUnscaledAndIsStretchedOverTheWindow)
{
    Start(1280, 1024, 0, 1);
    Picture cif(352, 288, 90);
    cif.luma[static_cast<size_t>(287 * 352 + 351)] = 235; // the last pixel
    Draw(0, cif);
    CGlFrame frame;
    m_renderer->TakeFrame(frame);
    CGlTile& tile = frame.tiles[0];
    ASSERT_TRUE(tile.pictureChanged);
    EXPECT_EQ(tile.picture.shown.cx, 352);
    EXPECT_EQ(tile.picture.shown.cy, 288);
    EXPECT_EQ(StagedLuma(tile, 0, 0), 90);
    EXPECT_EQ(StagedLuma(tile, 351, 287), 235);
    EXPECT_EQ(tile.target.left, 0);
    EXPECT_EQ(tile.target.top, 0);
    EXPECT_EQ(tile.target.right, 1280);
    EXPECT_EQ(tile.target.bottom, 1024);
    EXPECT_TRUE(frame.overlay.layerKeyed);
    EXPECT_TRUE(IsRectEmpty(&frame.tiles[1].rect));
}

TEST_F(OverlayStaging, OnlyThePartOfTheLayerThatChangedIsHandedOver)
{
    Start(640, 480, 3, 4);
    CGlFrame frame;
    m_renderer->TakeFrame(frame);
    EXPECT_TRUE(frame.overlay.layerChanged);
    EXPECT_TRUE(IsRectEmpty(&frame.overlay.layerDirty)) << "the first layer goes whole";
    frame.overlay.layerChanged = false;
    RECT cells[kMaxCells];
    m_renderer->GetCellRects(cells, nullptr);
    Draw(1, Picture(64, 48, 100));
    m_renderer->TakeFrame(frame);
    ASSERT_TRUE(frame.overlay.layerChanged);
    const RECT dirty = frame.overlay.layerDirty;
    EXPECT_FALSE(IsRectEmpty(&dirty));
    EXPECT_GE(dirty.left, cells[1].left);
    EXPECT_LE(dirty.right, cells[1].right);
    EXPECT_GE(dirty.top, cells[1].top);
    EXPECT_LE(dirty.bottom, cells[1].bottom);
    // A new background: all of it.
    m_renderer->FillBackground();
    m_renderer->TakeFrame(frame);
    EXPECT_TRUE(IsRectEmpty(&frame.overlay.layerDirty));
}

TEST_F(OverlayStaging, CaptionsAreDrawnAtMostEvery500MsPerCellUnlessNow)
{
    Start(640, 480, 3, 4);
    Picture p(64, 48, 100);
    struct Step {
        DWORD tick;
        int cell;
        BOOL now;
        int draws;
    } steps[] = {{1000, 0, FALSE, 1}, {1200, 0, FALSE, 1}, {1200, 1, FALSE, 2},
                 {1300, 0, TRUE, 3},  {1700, 0, FALSE, 3}, {1801, 0, FALSE, 4}};
    for (const Step& s : steps) {
        m_tick = s.tick;
        m_info.drawNow = s.now;
        Draw(s.cell, p);
        EXPECT_EQ(m_renderer->GetCaptionDraws(), s.draws) << "cell " << s.cell << " at " << s.tick;
    }
    // A new background draws every cell's captions with its next picture.
    m_renderer->FillBackground();
    m_info.drawNow = FALSE;
    Draw(0, p);
    EXPECT_EQ(m_renderer->GetCaptionDraws(), 5);
}

TEST_F(OverlayStaging, ThePictureShowsThroughTheKeyAndOldCaptionsAreWiped)
{
    Start(640, 480, 3, 4);
    RECT cells[kMaxCells];
    m_renderer->GetCellRects(cells, nullptr);
    const RECT cell = cells[0];
    const auto captionPixels = [&] {
        int count = 0;
        const QImage& layer = m_renderer->GetLayer();
        for (int y = cell.top + 2; y < cell.top + 40; ++y)
            for (int x = cell.left + 60; x < cell.left + 200; ++x)
                count += layer.pixel(x, y) != kKey;
        return count;
    };
    m_info.cameraName = "A rather long camera name";
    Draw(0, Picture(64, 48, 100));
    const QImage& layer = m_renderer->GetLayer();
    EXPECT_EQ(layer.pixel((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), kKey);
    // The cell's outermost pixels are the background's.
    EXPECT_EQ(layer.pixel(cell.left, (cell.top + cell.bottom) / 2), 0xFF202020u);
    EXPECT_GT(captionPixels(), 20);
    m_info.cameraName = "";
    m_info.drawNow = TRUE;
    Draw(0, Picture(64, 48, 100));
    EXPECT_EQ(captionPixels(), 0);
}

TEST_F(OverlayStaging, WithoutAWindowThatCanRenderInitFails)
{
    CDibImage window(64, 48, 32);
    CDisplayVideoOVR renderer(CRenderTarget{&window, RECT{0, 0, 64, 48}}, 0, nullptr, "%d");
    EXPECT_FALSE(renderer.Init());
    EXPECT_EQ(renderer.GetInitError(), "the window has no OpenGL surface");
    Picture p(64, 48, 100);
    renderer.DrawPicture(0, 0, p.w, p.h, p.planes, p.strides, &m_info);
    CGlFrame frame;
    renderer.TakeFrame(frame);
    EXPECT_FALSE(frame.tiles[0].pictureChanged);
}

} // namespace
