// The GDI renderer's fast drawing against its plain form: cells composed in
// place in a 32-bit back buffer must give exactly the pixels of cells composed
// in the memory picture and copied over, for every kind of cell (pictures
// scaled up and down, odd cell sizes, picture formats, captions, frames,
// logo, picture text, overlay text, grid and areas), and nothing outside
// the cells may change.

#include "client/display/DisplayPattern.h"
#include "client/display/DisplayVideoGDI.h"
#include "client/display/tests/DisplaySurfaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A picture whose every pixel differs from its neighbours in luma and whose
// chroma changes across it, so a pixel picked from a wrong place shows.
struct CPlanarPicture {
    CPlanarPicture(int width, int height) : w(width), h(height), y(size_t(w * h)), u(size_t(w * h / 4)), v(u.size())
    {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                y[size_t(r * w + c)] = static_cast<BYTE>(16 + (c * 7 + r * 13) % 220);
        for (int r = 0; r < h / 2; ++r)
            for (int c = 0; c < w / 2; ++c) {
                u[size_t(r * (w / 2) + c)] = static_cast<BYTE>(40 + (c * 5) % 180);
                v[size_t(r * (w / 2) + c)] = static_cast<BYTE>(40 + (r * 3) % 180);
            }
    }
    int w, h;
    std::vector<BYTE> y, u, v;
};

constexpr COLORREF kMarker = 0xFF00FF;

// One renderer drawing into its own back buffer, filled with a marker first.
struct CRenderRig {
    CRenderRig(int width, int height, bool inMemory)
        : window(width, height, 32), renderer(CRenderTarget{&window, RECT{0, 0, width, height}}, 0x202020, &logo, "%d fps")
    {
        window.Fill(kMarker);
        renderer.SetComposeInMemory(inMemory);
        renderer.SetCaptionCache(!inMemory);
    }
    QImage logo = [] {
        QImage image(30, 20, QImage::Format_RGB32);
        for (int yy = 0; yy < 20; ++yy)
            for (int xx = 0; xx < 30; ++xx)
                image.setPixel(xx, yy, qRgb(xx * 8, yy * 12, 100));
        return image;
    }();
    CDibImage window;
    CDisplayVideoGDI renderer;
};

// The kind of cell drawn for camera c.
CCellDrawInfo InfoFor(int c, const std::string& name, const std::vector<BYTE>& overlay, int second)
{
    CCellDrawInfo info;
    info.cameraName = name.c_str();
    info.captionColor = c % 10;
    info.captionFlags = 7;
    info.frameRate = 12.6;
    info.time = FILETIME{0x2D4A6000u + static_cast<DWORD>(c + second) * 10000000u, 0x01DB1234u};
    switch (c % 9) {
    case 1:
        info.selected = TRUE;
        info.highlight = TRUE;
        break;
    case 2:
        info.pictureFormat = 1;
        info.zoomRect = RECT{1000, 2000, 6000, 7000};
        info.viewRect = RECT{500, 500, 9500, 9000};
        break;
    case 3:
        info.pictureFormat = 2;
        info.indicator = TRUE;
        break;
    case 4:
        info.pictureText = "No video signal from this camera";
        break;
    case 6:
        info.cameraEnabled = FALSE;
        break;
    case 7:
        info.overlayText = overlay.data();
        info.overlayTextLength = static_cast<int>(overlay.size());
        info.captionFlags = 1;
        break;
    case 8:
        info.captionFlags = 0;
        break;
    default:
        break;
    }
    return info;
}

void DrawAll(CRenderRig& rig, IDisplayPattern* pattern, int cells, const CPlanarPicture& small,
             const CPlanarPicture& large, int second)
{
    CellPairs pairs{};
    for (int i = 0; i < kMaxCells; ++i)
        pairs[size_t(i)] = i < cells ? CameraView{i, 0} : kEmptyCell;
    rig.renderer.SetLayout(0, pattern, pairs);
    rig.renderer.FillBackground();
    std::u16string overlayText = u"Gate 3|Door open";
    std::vector<BYTE> overlay;
    for (char16_t ch : overlayText) {
        overlay.push_back(static_cast<BYTE>(ch & 0xFF));
        overlay.push_back(static_cast<BYTE>(ch >> 8));
    }
    CDisplayVideo::ScrambleOverlayText(overlay.data(), overlay.size());
    for (int c = 0; c < cells; ++c) {
        // Long enough to run past the cell: the caption is cut at its edge.
        const std::string name = "Camera with a name far too long for any cell of these layouts " + std::to_string(c);
        const CCellDrawInfo info = InfoFor(c, name, overlay, second);
        const CPlanarPicture& p = c % 2 ? large : small;
        const BYTE* planes[3] = {p.y.data(), p.u.data(), p.v.data()};
        const int strides[3] = {p.w, p.w / 2, p.w / 2};
        const bool withPicture = c % 9 != 4 && c % 9 != 5;
        rig.renderer.DrawPicture(c, 0, withPicture ? p.w : 0, withPicture ? p.h : 0, planes, strides, &info);
    }
}

struct Case {
    int width, height;
    int pattern; // index in zemx_display_4x3.ini
    int cells;
    bool grid;
    bool captions; // the cells are large enough to show captions
};

class RendererCompose : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        TestApp();
        m_patterns.Load(kDefaultPatternFileName);
        ASSERT_GT(m_patterns.GetCount(), 10);
    }
    CDisplayPatternSet m_patterns;
};

TEST_P(RendererCompose, InPlaceGivesTheMemoryPicturesPixels)
{
    const Case c = GetParam();
    CRenderRig fast(c.width, c.height, false);
    CRenderRig plain(c.width, c.height, true);
    ASSERT_TRUE(fast.renderer.Init());
    ASSERT_TRUE(plain.renderer.Init());
    CGridMask grid;
    grid.flags = 1;
    for (int i = 0; i < 40; ++i)
        grid.Set(i % CGridMask::kColumns, (i * 7) % CGridMask::kRows, true);
    const std::vector<RECT> areas{RECT{100, 100, 400, 500}, RECT{600, 50, 990, 990}};
    for (CRenderRig* rig : {&fast, &plain})
        if (c.grid) {
            rig->renderer.SetGrid(&grid);
            rig->renderer.SetAreas(&areas, 1);
        }
    const CPlanarPicture small(176, 144);
    const CPlanarPicture large(704, 576);
    // Three rounds over the same cells, as a live cell is drawn again and
    // again: the clock moves on for the second, and stays for the third
    // (kept captions copied).
    for (int round = 0; round < 3; ++round) {
        DrawAll(fast, m_patterns.GetPattern(c.pattern), c.cells, small, large, std::min(round, 1));
        DrawAll(plain, m_patterns.GetPattern(c.pattern), c.cells, small, large, std::min(round, 1));
    }
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (fast.window.GetPixel(x, y) != plain.window.GetPixel(x, y) && differing++ == 0)
                firstX = x, firstY = y;
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
    // Where cells are large enough for captions, the comparison covers
    // copied ones.
    if (c.captions)
        EXPECT_GT(fast.renderer.CountCopiedCaptions(), 0);
    // The drawing reached every cell (the pictures are not black, the marker
    // is gone from each cell's middle).
    RECT cells[kMaxCells]{};
    fast.renderer.GetCellRects(cells, nullptr);
    for (int i = 0; i < c.cells; ++i)
        EXPECT_NE(fast.window.GetPixel((cells[i].left + cells[i].right) / 2, (cells[i].top + cells[i].bottom) / 2),
                  kMarker)
            << i;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RendererCompose,
                         ::testing::Values(Case{1021, 767, 7, 16, false, true}, Case{1024, 768, 10, 64, false, false},
                                           Case{641, 479, 0, 1, true, true}, Case{333, 251, 7, 16, true, false},
                                           Case{1279, 719, 1, 4, false, true}, Case{1024, 768, 2, 6, false, true}));

} // namespace
