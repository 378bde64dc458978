// What the OpenGL renderers stage for their window, without a GL context:
// only a cell's newest picture is handed over, the picture texture grows
// and never shrinks, decorations are drawn again only when what they show
// changes, and a new layout drops every staged tile. A decoded picture goes
// to the window as a reference to its frame (no copy, no scaling), and the
// frames of pictures never uploaded go back to their pool.

#include "client/display/DisplayPattern.h"
#include "client/display/DisplayVideoDX.h"
#include "client/display/tests/DisplaySurfaceFixture.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class CAbleWindow final : public IGlDisplayWindow {
public:
    bool CanRender(std::string&) override { return true; }
};

struct Planes {
    Planes(int width, int height, BYTE y) : w(width), h(height), luma(static_cast<size_t>(width * height), y),
                                            chroma(static_cast<size_t>(width * height / 4), 128)
    {
    }
    int w, h;
    std::vector<BYTE> luma, chroma;
    const BYTE* planes[3] = {};
    int strides[3] = {};
    void Describe()
    {
        planes[0] = luma.data();
        planes[1] = planes[2] = chroma.data();
        strides[0] = w;
        strides[1] = strides[2] = w / 2;
    }
};

class GlStaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_patterns.Load(kDefaultPatternFileName);
        ASSERT_GT(m_patterns.GetCount(), 3);
        ASSERT_TRUE(m_renderer.Init());
        CellPairs cells{};
        for (int i = 0; i < kMaxCells; ++i)
            cells[static_cast<size_t>(i)] = CameraView{i < 4 ? i : -1, 0};
        m_renderer.SetLayout(3, m_patterns.GetPattern(3), cells);
        m_info.cameraName = "Gate";
        m_info.captionFlags = 3;
    }
    void Draw(int camera, Planes& p)
    {
        p.Describe();
        m_renderer.DrawPicture(camera, 0, p.w, p.h, p.planes, p.strides, &m_info);
    }

    QGuiApplication& m_app = TestApp(); // before the renderer's fonts
    CDisplayPatternSet m_patterns;
    CDibImage m_window{640, 480, 32};
    CAbleWindow m_gl;
    CDisplayVideoYUV12 m_renderer{CRenderTarget{&m_window, RECT{0, 0, 640, 480}, &m_gl}, 0, nullptr, "%d"};
    CCellDrawInfo m_info;
    CGlFrame m_frame;
};

TEST_F(GlStaging, OnlyTheNewestPictureOfACellIsHandedOver)
{
    Planes first(64, 48, 50), second(64, 48, 200);
    Draw(0, first);
    Draw(0, second);
    m_renderer.TakeFrame(m_frame);
    const CGlTile& tile = m_frame.tiles[0];
    ASSERT_TRUE(tile.pictureChanged);
    EXPECT_EQ(tile.picture.format, CGlPicture::kPlanar);
    EXPECT_EQ(tile.picture.shown.cx, 64);
    EXPECT_EQ(tile.picture.shown.cy, 48);
    // The whole picture, its last pixel included.
    const int stride = tile.picture.texture.cx;
    EXPECT_EQ(tile.picture.pixels[0], 200);
    EXPECT_EQ(tile.picture.pixels[static_cast<size_t>(47 * stride + 63)], 200);
    EXPECT_FALSE(IsRectEmpty(&tile.target));
    EXPECT_FALSE(m_frame.tiles[1].pictureChanged);

    // Taken: nothing new until the next picture.
    m_frame.tiles[0].pictureChanged = false;
    m_renderer.TakeFrame(m_frame);
    EXPECT_FALSE(m_frame.tiles[0].pictureChanged);
    Planes third(64, 48, 90);
    Draw(0, third);
    m_renderer.TakeFrame(m_frame);
    EXPECT_TRUE(m_frame.tiles[0].pictureChanged);
    EXPECT_EQ(m_frame.tiles[0].picture.pixels[0], 90);
}

TEST_F(GlStaging, TheTextureStartsAt320x240AndOnlyGrows)
{
    EXPECT_EQ(m_renderer.GetTextureSize(0).cx, 320);
    EXPECT_EQ(m_renderer.GetTextureSize(0).cy, 240);
    Planes d1(704, 576, 100), cif(352, 288, 100);
    Draw(0, d1);
    EXPECT_EQ(m_renderer.GetTextureSize(0).cx, 704);
    EXPECT_EQ(m_renderer.GetTextureSize(0).cy, 576);
    Draw(0, cif);
    EXPECT_EQ(m_renderer.GetTextureSize(0).cx, 704);
    m_renderer.TakeFrame(m_frame);
    EXPECT_EQ(m_frame.tiles[0].picture.shown.cx, 352);
    EXPECT_EQ(m_frame.tiles[0].picture.texture.cx, 704);
}

TEST_F(GlStaging, DecorationsAreDrawnOnlyWhenWhatTheyShowChanges)
{
    Planes p(64, 48, 100);
    Draw(0, p);
    Draw(0, p);
    EXPECT_EQ(m_renderer.GetDecorationDraws(), 1);
    // A picture of the same second: same clock text.
    m_info.time = U64ToFileTime(5000000ULL);
    Draw(0, p);
    EXPECT_EQ(m_renderer.GetDecorationDraws(), 1);
    m_info.time = U64ToFileTime(20000000ULL); // two seconds later
    Draw(0, p);
    EXPECT_EQ(m_renderer.GetDecorationDraws(), 2);
    m_info.selected = TRUE;
    Draw(0, p);
    EXPECT_EQ(m_renderer.GetDecorationDraws(), 3);
    // Each cell has its own layer.
    Draw(1, p);
    EXPECT_EQ(m_renderer.GetDecorationDraws(), 4);
    m_renderer.TakeFrame(m_frame);
    EXPECT_TRUE(m_frame.tiles[0].layerChanged);
    EXPECT_EQ(m_frame.tiles[0].layer.width(), m_frame.tiles[0].rect.right - m_frame.tiles[0].rect.left);
    // Only the caption and the frame are drawn over the picture.
    EXPECT_TRUE(m_frame.tiles[0].layerClipped);
    EXPECT_FALSE(m_frame.tiles[0].layerParts.empty());
}

TEST_F(GlStaging, ANewLayoutDropsEveryTile)
{
    Planes p(64, 48, 100);
    Draw(0, p);
    m_renderer.TakeFrame(m_frame);
    const std::uint64_t generation = m_frame.generation;
    CellPairs cells{};
    for (int i = 0; i < kMaxCells; ++i)
        cells[static_cast<size_t>(i)] = CameraView{i == 0 ? 2 : -1, 0};
    m_renderer.SetLayout(2, m_patterns.GetPattern(2), cells);
    m_renderer.TakeFrame(m_frame);
    EXPECT_NE(m_frame.generation, generation);
    EXPECT_TRUE(IsRectEmpty(&m_frame.tiles[0].rect));
    EXPECT_FALSE(m_frame.tiles[0].pictureChanged);
    // A camera not in the layout draws nothing.
    Draw(0, p);
    m_renderer.TakeFrame(m_frame);
    EXPECT_FALSE(m_frame.tiles[0].pictureChanged);
}

TEST_F(GlStaging, WithoutAWindowThatCanRenderInitFailsAndNothingIsStaged)
{
    CDisplayVideoYUY2 renderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
    EXPECT_FALSE(renderer.Init());
    EXPECT_EQ(renderer.GetInitError(), "the window has no OpenGL surface");
    CellPairs cells{};
    cells[0] = CameraView{0, 0};
    renderer.SetLayout(2, m_patterns.GetPattern(2), cells);
    Planes p(64, 48, 100);
    p.Describe();
    renderer.DrawPicture(0, 0, p.w, p.h, p.planes, p.strides, &m_info);
    renderer.TakeFrame(m_frame);
    EXPECT_FALSE(m_frame.tiles[0].pictureChanged);
    EXPECT_FALSE(m_frame.tiles[0].layerChanged);
}

TEST(GlLayerParts, TheDrawnPartsCoverEveryVisiblePixelAndLeaveTheEmptyMiddleOut)
{
    struct Case {
        const char* what;
        std::vector<QRect> filled;
        size_t maxParts;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 0},
        {"a caption at the top left", {QRect(3, 2, 90, 13)}, 2},
        {"a frame of two pixels", {QRect(0, 0, 320, 2), QRect(0, 238, 320, 2), QRect(0, 0, 2, 240), QRect(318, 0, 2, 240)},
         4},
        {"two captions and an indicator dot", {QRect(3, 2, 90, 13), QRect(200, 2, 110, 13), QRect(300, 220, 8, 8)}, 6},
        {"bars above and below", {QRect(0, 0, 320, 30), QRect(0, 210, 320, 30)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage layer(320, 240, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        for (const QRect& r : c.filled)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    layer.setPixel(x, y, qRgba(0, 0, 0, 255));
        std::vector<RECT> parts;
        OpaqueParts(layer, parts);
        EXPECT_LE(parts.size(), c.maxParts);
        const auto covered = [&](int x, int y) {
            return std::any_of(parts.begin(), parts.end(),
                               [&](const RECT& p) { return x >= p.left && x < p.right && y >= p.top && y < p.bottom; });
        };
        int missed = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (qAlpha(layer.pixel(x, y)) != 0 && !covered(x, y))
                    ++missed;
        EXPECT_EQ(missed, 0);
        // The middle of the cell, empty in every case, is not drawn.
        EXPECT_FALSE(covered(160, 120));
        EXPECT_FALSE(covered(60, 100));
    }
}

// A decoded picture as the decoder leaves it: a pool frame of the
// allocator, planes in yv12 order with padded rows.
TComPtr<IFrame> PoolPicture(CFrameAllocator& allocator, int width, int height, BYTE y)
{
    TComPtr<IFrame> frame = TComPtr<IFrame>::Adopt(AllocPlanarFrame(&allocator, width, height));
    const CPlanePointers p = GetFramePicture(frame.Get());
    std::fill(p.pY, p.pY + static_cast<ptrdiff_t>(width) * height, y);
    std::fill(p.pU, p.pU + static_cast<ptrdiff_t>(width) * height / 4, BYTE(128));
    std::fill(p.pV, p.pV + static_cast<ptrdiff_t>(width) * height / 4, BYTE(128));
    return frame;
}

TEST_F(GlStaging, ADecodedPictureIsHandedOverAsItsFrameAndTheFrameGoesBackOnceLetGo)
{
    CFrameAllocator allocator;
    // A 1280 x 720 picture in a 320 x 240 cell: no scaling on this thread.
    TComPtr<IFrame> first = PoolPicture(allocator, 1280, 720, 50);
    TComPtr<IFrame> second = PoolPicture(allocator, 1280, 720, 200);
    const auto drawFrame = [&](IFrame* frame) {
        const CPlanePointers p = GetFramePicture(frame);
        const BYTE* planes[3] = {p.pY, p.pU, p.pV};
        const int strides[3] = {static_cast<int>(p.strideY), static_cast<int>(p.strideU), static_cast<int>(p.strideV)};
        m_info.pictureFrame = frame;
        m_renderer.DrawPicture(0, 0, 1280, 720, planes, strides, &m_info);
        m_info.pictureFrame = nullptr;
    };
    drawFrame(first.Get());
    drawFrame(second.Get());
    // Our own references gone: the renderer holds the newest only, the
    // older one is back in the pool already.
    IFrame* const secondRaw = second.Get();
    const BYTE* const secondLuma = GetFramePicture(secondRaw).pY;
    first.Reset();
    second.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 1);

    m_renderer.TakeFrame(m_frame);
    CGlTile& tile = m_frame.tiles[0];
    ASSERT_TRUE(tile.pictureChanged);
    EXPECT_EQ(tile.picture.frame.Get(), secondRaw);
    EXPECT_EQ(tile.picture.framePlanes[0], secondLuma);
    EXPECT_EQ(tile.picture.frameStrides[0], 1280);
    EXPECT_EQ(tile.picture.shown.cx, 1280);
    EXPECT_EQ(tile.picture.shown.cy, 720);
    EXPECT_TRUE(tile.picture.pixels.empty()) << "the planes were copied";
    // Uploaded: the window lets it go and the pool has it back.
    tile.picture.ReleaseFrame();
    EXPECT_EQ(allocator.GetInUseCount(), 0);

    // A picture the window never took goes back with a new layout.
    TComPtr<IFrame> third = PoolPicture(allocator, 704, 576, 90);
    drawFrame(third.Get());
    third.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 1);
    CellPairs cells{};
    cells[0] = CameraView{0, 0};
    m_renderer.SetLayout(2, m_patterns.GetPattern(2), cells);
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

// The surface hands the renderer the frame the planes lie in: still with
// a digital zoom (the planes are cropped in place), never for a picture
// adjusted into the surface's work buffer, which is copied.
TEST(GlStagingSurface, TheSurfaceHandsOnTheFrameOnlyWhileThePlanesLieInIt)
{
    TestApp();
    CFrameAllocator allocator;
    CEncodedFrameBuffer buffer(nullptr, &allocator);
    {
        TComPtr<IFrame> picture = PoolPicture(allocator, 704, 576, 120);
        buffer.Decode(picture.Get());
    }
    CCameraCaption caption("Gate");
    CAbleWindow window;
    CDisplayFactory factory;
    factory.SetMode(2);
    CDisplaySurface surface("gl", &factory);
    surface.SetGlWindow(&window);
    surface.SetConnectionCameraMask(0, 0x1);
    surface.SetCameraBuffer(0, &buffer);
    surface.SetCameraSettings(0, &caption);
    surface.SetLayout(2, CDisplayLayout(1, 0));
    surface.AttachWindow(RECT{0, 0, 640, 480});
    surface.SetShown(true);
    surface.SetEnabled(true);
    ASSERT_EQ(surface.GetRendererType(), std::wstring(L"Display type: DIRECTX/YUV12(fastest)"));

    struct Case {
        const char* what;
        RECT zoom;
        int brightness;
        bool referenced;
    };
    for (const Case c : {Case{"whole picture", RECT{}, 0, true}, Case{"zoomed", RECT{2500, 2500, 7500, 7500}, 0, true},
                         Case{"adjusted", RECT{}, 20, false}}) {
        SCOPED_TRACE(c.what);
        CCellViewParams params;
        params.SetZoomRect(&c.zoom);
        params.m_brightness = c.brightness;
        surface.SetViewParams(0, 0, &params);
        surface.RedrawCell(0, 0, true);
        CGlFrame frame;
        surface.TakeGlFrame(frame);
        const CGlTile& tile = frame.tiles[0];
        ASSERT_TRUE(tile.pictureChanged);
        EXPECT_EQ(static_cast<bool>(tile.picture.frame), c.referenced);
        EXPECT_EQ(tile.picture.pixels.empty(), c.referenced);
        EXPECT_EQ(tile.picture.shown.cx, c.zoom.right ? 352 : 704);
    }
    surface.SetShown(false);
    EXPECT_EQ(allocator.GetInUseCount(), 1) << "only the camera buffer's picture is held";
}

} // namespace
