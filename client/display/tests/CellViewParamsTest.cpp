/*
 * Checks the view settings of one cell: zoom and position values, cropping a picture to the
 * digital zoom, colour and sharpness adjustment, and the stored form. Coordinates run from 0 to
 * 10000 across the picture, whatever its size in pixels. Cropping moves plane pointers and sizes
 * without copying pixels, while Adjust writes to a second picture of the same size. The expected
 * numbers are worked out by hand from small synthetic pictures.
 */
#include "client/display/CellViewParams.h"

#include "framework/Storage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A planar 4:2:0 picture with padded rows, luma and chroma filled with
// values that tell the position.
struct Picture {
    // The chroma planes have half the width and height, rounded down. The padding makes the stride
    // differ from the width, so code that confuses the two gets a wrong address. The plane
    // pointers point into this object's own vectors; a copied Picture would still point into the
    // source, so pass it by reference.
    Picture(int w, int h, int pad = 8) : width(w), height(h)
    {
        strides[0] = w + pad;
        strides[1] = strides[2] = w / 2 + pad;
        for (int p = 0; p < 3; ++p) {
            const int rows = p ? h / 2 : h;
            bytes[p].resize(static_cast<size_t>(strides[p]) * rows);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < strides[p]; ++x)
                    bytes[p][static_cast<size_t>(y) * strides[p] + x] = static_cast<BYTE>((x + 7 * y + 50 * p) & 0xFF);
            planes[p] = bytes[p].data();
        }
    }
    int width, height;
    std::vector<BYTE> bytes[3];
    BYTE* planes[3];
    int strides[3];
};

CCellViewParams WithZoom(RECT r)
{
    CCellViewParams p;
    p.SetZoomRect(&r);
    return p;
}

TEST(CellViewParams, StartValuesAndClamping)
{
    CCellViewParams p;
    EXPECT_EQ(p.GetZoom(), 10000);
    EXPECT_EQ(p.GetPan(), 0);
    EXPECT_FALSE(p.HasZoom());
    EXPECT_FALSE(p.HasAdjustment());
    // One coordinate lies below the range and one above it, so both ends of the clamp are seen.
    const POINT position{-5, 12000};
    p.SetPosition(&position);
    EXPECT_EQ(p.GetPan(), 0);
    EXPECT_EQ(p.GetTilt(), 10000);
    p.SetPosX(4321);
    EXPECT_EQ(p.GetPan(), 4321);
    p.SetZoom(-1);
    EXPECT_EQ(p.GetZoom(), 0);
    p.SetZoom(20000);
    EXPECT_EQ(p.GetZoom(), 10000);

    // The corners are swapped per axis until left is below right and top below bottom.
    const RECT backwards{9000, 8000, 1000, 2000};
    p.SetZoomRect(&backwards);
    EXPECT_EQ(p.GetZoomRect(), (RECT{1000, 2000, 9000, 8000}));
    // The zoom rectangle keeps values outside 0 to 10000; CropToZoom limits them when it knows the
    // picture size.
    const RECT outside{-50, 0, 20000, 100};
    p.SetZoomRect(&outside);
    EXPECT_EQ(p.GetZoomRect(), outside) << "not clamped here";

    // The comparison covers the adjustment fields too, not just zoom and position.
    CCellViewParams q = p;
    EXPECT_TRUE(q == p);
    q.m_sharpness = 1;
    EXPECT_FALSE(q == p);
    EXPECT_TRUE(q.HasAdjustment());
}

TEST(CellViewParams, DigitalZoomLeavesSomethingOut)
{
    // A zoom counts when the rectangle is not empty and leaves out some part of the full range,
    // even a single unit on one side. A rectangle reaching beyond the picture on all sides leaves
    // nothing out and so is no zoom.
    struct Case {
        RECT rect;
        bool zoom;
    } cases[] = {
        {{0, 0, 10000, 10000}, false}, {{0, 0, 0, 0}, false},       {{10, 10, 10, 5000}, false},
        {{0, 0, 5000, 5000}, true},    {{1, 0, 10000, 10000}, true}, {{0, 0, 10000, 9999}, true},
        {{-5, -5, 20000, 20000}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithZoom(c.rect).HasZoom(), c.zoom) << c.rect.left << "," << c.rect.top << "," << c.rect.right;
}

TEST(CellViewParams, CropToZoomMovesPlanesToEvenPixels)
{
    // Chroma is halved in both directions, so a crop must start on an even luma pixel or the
    // colours would shift against the brightness. For corner 1000 on 704 x 576, left is 70.4,
    // taken as 70, and top is 57.6, taken down to 56. A zoom of 10 units spans less than one pixel
    // of the 704, so the picture stays whole.
    struct Case {
        const char* what;
        int w, h;
        RECT zoom;
        bool cropped;
        int left, top, width, height;
    } cases[] = {
        {"top-left quarter of 4CIF", 704, 576, {0, 0, 5000, 5000}, true, 0, 0, 352, 288},
        {"odd corners go down to even", 704, 576, {1000, 1000, 6000, 6000}, true, 70, 56, 352, 288},
        {"bottom-right quarter", 704, 576, {5000, 5000, 10000, 10000}, true, 352, 288, 352, 288},
        {"coordinates clamped to the picture", 704, 576, {5000, -300, 20000, 5000}, true, 352, 0, 352, 288},
        {"whole picture: nothing to do", 704, 576, {0, 0, 10000, 10000}, false, 0, 0, 704, 576},
        {"too small to keep a pixel pair", 704, 576, {0, 0, 10, 10}, false, 0, 0, 704, 576},
        {"no zoom at all", 704, 576, {}, false, 0, 0, 704, 576},
        {"odd picture loses its last column and row", 3, 3, {0, 0, 9999, 9999}, true, 0, 0, 2, 2},
        {"empty picture", 0, 0, {0, 0, 5000, 5000}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The smallest buffer is 2 x 2, so the planes of the empty picture still point at real
        // bytes while CropToZoom is told the size is 0 x 0.
        Picture pic(std::max(c.w, 2), std::max(c.h, 2));
        // CropToZoom changes the pointers and sizes it is given, so it works on copies and pic
        // keeps the original start addresses for the comparison.
        BYTE* planes[3] = {pic.planes[0], pic.planes[1], pic.planes[2]};
        int w = c.w, h = c.h;
        const CCellViewParams params = WithZoom(c.zoom);
        EXPECT_EQ(params.CropToZoom(&w, &h, planes, pic.strides), c.cropped) << c.what;
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        EXPECT_EQ(planes[0], pic.planes[0] + c.top * pic.strides[0] + c.left) << c.what;
        // The luma offset is even, so halving it loses nothing: top 56 and left 70 become chroma
        // row 28 and column 35.
        for (int p = 1; p < 3; ++p)
            EXPECT_EQ(planes[p], pic.planes[p] + c.top / 2 * pic.strides[p] + c.left / 2) << c.what;
    }
}

TEST(CellViewParams, AdjustmentTables)
{
    // Without padding the 16 x 8 luma plane is 128 bytes in a row and each chroma plane 32. Luma
    // byte i holds 2 * i and chroma byte i holds 8 * i, so an input value v is found again at
    // index v / 2 or v / 8.
    Picture src(16, 8, 0);
    for (int i = 0; i < 128; ++i)
        src.bytes[0][i] = static_cast<BYTE>(2 * i);
    for (int p = 1; p < 3; ++p)
        for (int i = 0; i < 32; ++i)
            src.bytes[p][i] = static_cast<BYTE>(8 * i);
    Picture dst(16, 8, 0);

    CCellViewParams p;
    EXPECT_FALSE(p.Adjust(16, 8, src.planes, src.strides, dst.planes, dst.strides)) << "nothing to adjust";
    // The value 2 counts as an adjustment but selects no filter, so the table results can be read
    // without neighbouring pixels mixed in.
    p.m_sharpness = 2; // asks for the pass without filtering

    // The saturation factor fits (saturation + 100) / 50: at -50 it is 1, at 0 it is 2, so 160
    // lies 32 above 128 and becomes 128 + 64 = 192. At -49 the factor is 1.02; 120 lies 8 below,
    // -8.16 is cut to -8 and the result stays 120, where rounding down would give 119. Contrast 50
    // doubles the distance from 96: 80 becomes 96 - 32 = 64.
    struct Case {
        const char* what;
        int brightness, contrast, saturation;
        int lumaIn, lumaOut, chromaIn, chromaOut;
    } cases[] = {
        {"saturation -50 keeps chroma", 0, 0, -50, 100, 100, 200, 200},
        {"saturation 0 doubles the distance from 128", 0, 0, 0, 100, 100, 160, 192},
        {"saturation 0 clamps", 0, 0, 0, 100, 100, 248, 255},
        {"chroma below 128 truncates toward zero", 0, 0, -49, 100, 100, 120, 120},
        {"contrast 50 doubles the distance from 96", 0, 50, -50, 100, 104, 0, 0},
        {"contrast 50 below the pivot", 0, 50, -50, 80, 64, 0, 0},
        {"contrast 50 clamps", 0, 50, -50, 254, 255, 0, 0},
        {"brightness moves by twice its value", 10, 0, -50, 100, 120, 0, 0},
        {"brightness clamps at 0", -100, 0, -50, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        p.m_brightness = c.brightness;
        p.m_contrast = c.contrast;
        p.m_saturation = c.saturation;
        ASSERT_TRUE(p.Adjust(16, 8, src.planes, src.strides, dst.planes, dst.strides)) << c.what;
        EXPECT_EQ(dst.bytes[0][c.lumaIn / 2], c.lumaOut) << c.what;
        EXPECT_EQ(dst.bytes[1][c.chromaIn / 8], c.chromaOut) << c.what;
        EXPECT_EQ(dst.bytes[2][c.chromaIn / 8], c.chromaOut) << c.what;
    }
    // A picture without width is refused even though adjustments are set.
    EXPECT_FALSE(p.Adjust(0, 8, src.planes, src.strides, dst.planes, dst.strides));
}

TEST(CellViewParams, SharpnessFiltersInnerPixelsOnly)
{
    // A single bright dot on a flat field, in a 5 x 4 picture.
    Picture src(6, 4, 0);
    std::fill(src.bytes[0].begin(), src.bytes[0].end(), 100);
    // Offsets are written as row * 6 + column: the dot stands in row 1, column 2, away from the
    // border.
    src.bytes[0][1 * 6 + 2] = 180;
    src.bytes[0][0] = 180; // an edge pixel that no filter touches
    Picture dst(6, 4, 0);
    CCellViewParams p;
    p.m_saturation = -50; // chroma unchanged, luma table the identity

    p.m_sharpness = -1;
    ASSERT_TRUE(p.Adjust(6, 4, src.planes, src.strides, dst.planes, dst.strides));
    // Softening weighs the pixel with 4 and its four direct neighbours with 1 each, divided by 8.
    // The dot becomes 1120 / 8 = 140.
    EXPECT_EQ(dst.bytes[0][1 * 6 + 2], (4 * 100 + 4 * 180) / 8);
    // The pixel right of the dot has the dot as one of its four neighbours and becomes 880 / 8 =
    // 110.
    EXPECT_EQ(dst.bytes[0][1 * 6 + 3], (3 * 100 + 180 + 4 * 100) / 8);
    // The border has no full set of neighbours, so it passes through unchanged in both filters.
    EXPECT_EQ(dst.bytes[0][0], 180);

    p.m_sharpness = 1;
    ASSERT_TRUE(p.Adjust(6, 4, src.planes, src.strides, dst.planes, dst.strides));
    EXPECT_EQ(dst.bytes[0][1 * 6 + 2], 255) << "(8 x 180 - 400) / 4 clamps";
    // Sharpening takes 8 times the pixel less its four neighbours, divided by 4, so a flat area
    // keeps its value. Next to the bright dot the result falls to 320 / 4 = 80.
    EXPECT_EQ(dst.bytes[0][1 * 6 + 3], (8 * 100 - 3 * 100 - 180) >> 2);
    EXPECT_EQ(dst.bytes[0][0], 180);
    EXPECT_EQ(dst.bytes[0][3 * 6 + 2], 100) << "last row passes unfiltered";

    p.m_sharpness = 2; // no filter
    ASSERT_TRUE(p.Adjust(6, 4, src.planes, src.strides, dst.planes, dst.strides));
    EXPECT_EQ(dst.bytes[0][1 * 6 + 2], 180);
}

TEST(CellViewParams, StoredFormRoundTripAndKeyOrder)
{
    CCellViewParams p;
    p.SetZoom(2500);
    const POINT position{1234, 5678};
    p.SetPosition(&position);
    const RECT zoom{100, 200, 3000, 4000};
    p.SetZoomRect(&zoom);

    // A store is opened either for writing or for reading, so the texts are carried from one to
    // the other by hand. Both get the same name.
    CStorageBuf out(CStorage::kModeWrite);
    out.SetName("fisheye12");
    p.Exchange(out);
    CStorageBuf in(CStorage::kModeRead);
    in.SetName("fisheye12");
    // All eight keys must have been written; a missing one ends the test here.
    for (const char* key : {"zoom", "posx", "pos_x", "pos_y", "zoom_l", "zoom_r", "zoom_t", "zoom_b"}) {
        std::string text;
        ASSERT_TRUE(out.GetValueText(key, text)) << key;
        in.PutValueText(key, text);
    }
    // The pan value is written under both spellings, so a reader that knows just one of them still
    // finds it.
    std::string posx, posX;
    out.GetValueText("posx", posx);
    out.GetValueText("pos_x", posX);
    EXPECT_EQ(posx, posX);
    CCellViewParams loaded;
    loaded.Exchange(in);
    EXPECT_TRUE(loaded == p);

    // "pos_x" wins over "posx"; a missing "pos_x" leaves what "posx" gave;
    // read values go through the setters' clamping and ordering.
    CStorageBuf both(CStorage::kModeRead);
    both.PutValueText("posx", "111");
    both.PutValueText("pos_x", "222");
    both.PutValueText("zoom", "-40");
    both.PutValueText("zoom_l", "900");
    both.PutValueText("zoom_r", "100");
    CCellViewParams a;
    a.Exchange(both);
    EXPECT_EQ(a.GetPan(), 222);
    EXPECT_EQ(a.GetZoom(), 0);
    // Left 900 and right 100 are put in order, while the missing top and bottom stay at 0.
    EXPECT_EQ(a.GetZoomRect(), (RECT{100, 0, 900, 0}));
    CStorageBuf only(CStorage::kModeRead);
    only.PutValueText("posx", "20000");
    CCellViewParams b;
    // The older value is clamped as well: 20000 ends at 10000.
    b.Exchange(only);
    EXPECT_EQ(b.GetPan(), 10000);
}

} // namespace
