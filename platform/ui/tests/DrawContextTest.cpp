/*
 * Draws with CDrawContext on a small bitmap and compares the resulting pixels with the edge,
 * clipping and text rules of Win32 GDI. Most fixture tests draw inside an inner block, so the
 * context is destroyed before the image is inspected; the others read through the context while it
 * is open. Text tests rarely depend on glyph shapes: they compare measured sizes with each other,
 * or let an opaque background mark the cell. Regions and font sizes are checked without a drawing
 * surface.
 */
#include "platform/ui/DrawContext.h"
#include "platform/ui/Font.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class DrawContextTest : public ::testing::Test {
protected:
    // A new CDibImage is black, so without this fill Ink would report the whole surface and black
    // drawing would not show.
    void SetUp() override { image.Fill(kWhite); }
    COLORREF At(int x, int y) const { return image.GetPixel(x, y); }
    // The bounding box of the pixels that are not white; empty when none.
    RECT Ink() const
    {
        // Starts inside out, so the first inked pixel sets all four edges. The right and bottom
        // take x + 1 and y + 1 to stay exclusive, and a right edge still at -1 means that no pixel
        // was found.
        RECT box{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (At(x, y) != kWhite) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right < 0 ? RECT{} : box;
    }
    // Counts exact colour matches over the whole surface, which also catches stray pixels that a
    // few single probes would miss.
    int Count(COLORREF c) const
    {
        int n = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                n += At(x, y) == c;
        return n;
    }

    // GoogleTest builds a new fixture object for each test, so drawing never carries over from one
    // test to the next.
    CDibImage image{60, 40};
};

}  // namespace

TEST_F(DrawContextTest, FillRectAndFrameRectKeepTheExclusiveEdges)
{
    {
        CDrawContext dc(image);
        dc.FillSolidRect(RECT{2, 3, 12, 8}, kRed);
        dc.FrameRect(RECT{20, 5, 30, 15}, CBrush::Solid(kBlue));
    }
    EXPECT_EQ(Count(kRed), 10 * 5);
    EXPECT_EQ(At(11, 7), kRed);
    EXPECT_EQ(At(12, 7), kWhite);
    EXPECT_EQ(At(20, 5), kBlue);
    EXPECT_EQ(At(29, 14), kBlue) << "the frame lies inside the rectangle";
    EXPECT_EQ(At(30, 14), kWhite);
    EXPECT_EQ(At(25, 10), kWhite) << "FrameRect does not fill";
    // The frame is 10 by 10 and one pixel thick: two full rows of 10, plus two columns of 8
    // because the corners already belong to the rows. That makes 36 pixels.
    EXPECT_EQ(Count(kBlue), 2 * 10 + 2 * 8);
}

TEST_F(DrawContextTest, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    {
        CDrawContext dc(image);
        dc.SelectPen(CPen::Solid(kBlue));
        dc.SelectBrush(CBrush::Solid(kRed));
        dc.Rectangle(5, 5, 15, 12);
        // Keeps the red brush and changes just the pen, so the second rectangle shows what the
        // outline contributes to the size. The third swaps the roles, with a pen and no fill.
        dc.SelectPen(CPen::Null());
        dc.Rectangle(20, 5, 30, 12);
        dc.SelectBrush(CBrush::Null());
        dc.SelectPen(CPen::Solid(kBlack));
        dc.Rectangle(35, 5, 45, 12);
    }
    EXPECT_EQ(At(5, 5), kBlue);
    EXPECT_EQ(At(14, 11), kBlue) << "the outline covers right - 1 and bottom - 1";
    EXPECT_EQ(At(15, 11), kWhite);
    EXPECT_EQ(At(10, 8), kRed);
    // With the null pen the shape is one pixel smaller on the right and bottom.
    EXPECT_EQ(At(20, 5), kRed);
    // For 20..30 by 5..12 the fill ends at column 28 and row 10, where an outline would have taken
    // column 29 and row 11.
    EXPECT_EQ(At(28, 10), kRed);
    EXPECT_EQ(At(29, 10), kWhite);
    EXPECT_EQ(At(28, 11), kWhite);
    EXPECT_EQ(At(40, 8), kWhite) << "null brush leaves the inside";
    EXPECT_EQ(At(35, 8), kBlack);
}

TEST_F(DrawContextTest, LineToLeavesOutItsEndPoint)
{
    {
        CDrawContext dc(image);
        dc.SelectPen(CPen::Solid(kBlack));
        dc.MoveTo(0, 2);
        dc.LineTo(10, 2);  // horizontal
        dc.MoveTo(20, 0);
        dc.LineTo(20, 6);  // vertical
        dc.MoveTo(30, 0);
        dc.LineTo(35, 5);  // diagonal
    }
    EXPECT_EQ(At(0, 2), kBlack);
    EXPECT_EQ(At(9, 2), kBlack);
    EXPECT_EQ(At(10, 2), kWhite);
    EXPECT_EQ(At(20, 5), kBlack);
    EXPECT_EQ(At(20, 6), kWhite);
    EXPECT_EQ(At(34, 4), kBlack);
    EXPECT_EQ(At(35, 5), kWhite);
    // Each line covers as many pixels as its longer side has steps: 10 across, 6 down and 5 on the
    // diagonal, 21 in all. The lines do not touch, so no pixel is counted twice.
    EXPECT_EQ(Count(kBlack), 10 + 6 + 5);
}

TEST_F(DrawContextTest, NotXorPenDrawnTwiceRestoresThePicture)
{
    // Lies inside the later rectangle but off its outline. With the null brush it must stay red
    // throughout, so the comparison also covers the untouched interior.
    image.SetPixel(3, 3, kRed);
    const QImage before = image.Image().copy();
    {
        CDrawContext dc(image);
        // The result is NOT (pen XOR target). With a black pen this inverts the target: white
        // becomes black on the first pass and white again on the second, so drawing the same
        // outline twice cancels out.
        dc.SetROP2(R2_NOTXORPEN);
        dc.SelectPen(CPen::Solid(kBlack));
        dc.SelectBrush(CBrush::Null());
        dc.Rectangle(1, 1, 20, 10);
        EXPECT_EQ(dc.GetPixel(1, 1), kBlack) << "black NOT-XOR white is black";
        dc.Rectangle(1, 1, 20, 10);
    }
    EXPECT_EQ(image.Image(), before);
}

TEST_F(DrawContextTest, ClipRegionLimitsEveryOperation)
{
    {
        CDrawContext dc(image);
        const CRegion clip = CRegion::Rect(10, 10, 20, 20);
        dc.SelectClipRgn(&clip);
        dc.FillSolidRect(RECT{0, 0, 60, 40}, kRed);
        // Narrows the selected clip from columns 10..19 to 15..19. The blue fill therefore
        // replaces the right half of the red square and leaves the left half.
        dc.ExcludeClipRect(RECT{10, 10, 15, 20});
        dc.FillSolidRect(RECT{0, 0, 60, 40}, kBlue);
        dc.SelectClipRgn(nullptr);
        dc.SetPixel(0, 0, kBlack);
    }
    // The top left corner comes from the black pixel set after the clip was removed, the right and
    // bottom edges from the clipped square.
    EXPECT_EQ(Ink(), (RECT{0, 0, 20, 20}));
    EXPECT_EQ(At(12, 12), kRed);
    EXPECT_EQ(At(17, 12), kBlue);
    EXPECT_EQ(At(20, 12), kWhite);
    EXPECT_EQ(At(0, 0), kBlack) << "a null region removes the clip";
}

TEST_F(DrawContextTest, ExcludeClipRectWithoutARegionStartsFromTheWholeSurface)
{
    {
        CDrawContext dc(image);
        // No clip is selected yet, so the rectangle is subtracted from the full 60 by 40 surface
        // and the right half stays drawable.
        dc.ExcludeClipRect(RECT{0, 0, 30, 40});
        dc.FillSolidRect(RECT{0, 0, 60, 40}, kRed);
    }
    EXPECT_EQ(Ink(), (RECT{30, 0, 60, 40}));
}

TEST_F(DrawContextTest, SaveAndRestoreBringBackClipAndColours)
{
    CDrawContext dc(image);
    dc.SetTextColor(kRed);
    const int saved = dc.SaveDC();
    const CRegion clip = CRegion::Rect(0, 0, 5, 5);
    dc.SelectClipRgn(&clip);
    dc.SetTextColor(kBlue);
    EXPECT_TRUE(dc.RestoreDC(saved));
    // SetTextColor returns the colour it replaces, which makes it a probe for the restored state.
    // It also leaves black behind, so this check changes what it reads.
    EXPECT_EQ(dc.SetTextColor(kBlack), kRed);
    EXPECT_FALSE(dc.GetClipRgn().has_value());
    EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing left to restore";
    // The point lies outside the 5 by 5 clip set after the save, so the fill shows only if the
    // restore really lifted that clip.
    dc.FillSolidRect(RECT{10, 10, 11, 11}, kRed);
    EXPECT_EQ(dc.GetPixel(10, 10), kRed);
}

// Nested saves deeper than a context keeps in itself: each level comes back
// as it was, a relative restore counts from the top, and restoring a level
// drops every level above it.
TEST_F(DrawContextTest, DeepSavesRestoreEachLevel)
{
    CDrawContext dc(image);
    // Seven distinct colours, one per level: level n holds colours[n - 1], so a restored colour
    // tells which level came back.
    const COLORREF colours[] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006, 0x000007};
    std::vector<int> levels;
    for (COLORREF c : colours) {
        dc.SetTextColor(c);
        levels.push_back(dc.SaveDC());
    }
    EXPECT_EQ(levels.back(), 7);
    // Overwrites the current colour, which still equals the last saved one; otherwise the next
    // check would pass even if the restore did nothing.
    dc.SetTextColor(kBlack);
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.SetTextColor(kBlack), colours[6]);
    // After the relative restore took level 7, six levels remain. Restoring level 5 removes 5 and
    // 6 together, which leaves four.
    EXPECT_TRUE(dc.RestoreDC(levels[4]));
    EXPECT_EQ(dc.SetTextColor(kBlack), colours[4]);
    EXPECT_FALSE(dc.RestoreDC(levels[5])) << "dropped with the level below it";
    // With four levels left, -1 would be level 4 and -2 is level 3, hence colours[2]. Levels 1 and
    // 2 remain, so the following save is numbered 3.
    EXPECT_TRUE(dc.RestoreDC(-2));
    EXPECT_EQ(dc.SetTextColor(kBlack), colours[2]);
    EXPECT_EQ(dc.SaveDC(), 3) << "saving again takes the next level";
    // Restoring the lowest level empties the stack, including the level just saved, so the final
    // relative restore has nothing to take.
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.SetTextColor(kBlack), colours[0]);
    EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(Region, RoundRectCutsItsCornersSymmetrically)
{
    // The corner ellipse is 7 by 7, small enough to leave straight stretches on all four sides of
    // the 20 by 10 box. Those stretches keep the bounding box at full size although the corners
    // are cut.
    const CRegion r = CRegion::RoundRect(0, 0, 20, 10, 7, 7);
    EXPECT_FALSE(r.Contains(POINT{0, 0}));
    EXPECT_FALSE(r.Contains(POINT{19, 0}));
    EXPECT_FALSE(r.Contains(POINT{0, 9}));
    EXPECT_FALSE(r.Contains(POINT{19, 9}));
    EXPECT_TRUE(r.Contains(POINT{10, 0}));
    EXPECT_TRUE(r.Contains(POINT{0, 5}));
    EXPECT_TRUE(r.Contains(POINT{19, 5}));
    EXPECT_EQ(r.Box(), (RECT{0, 0, 20, 10}));
    // Turns each point by 180 degrees about the centre, (x, y) to (19 - x, 9 - y), and expects the
    // same answer. A rounding bias towards one corner would break this even if the probes above
    // passed.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(r.Contains(POINT{x, y}), r.Contains(POINT{19 - x, 9 - y})) << x << "," << y;
    EXPECT_EQ(CRegion::RoundRect(0, 0, 5, 5, 0, 0), CRegion::Rect(0, 0, 5, 5));
    EXPECT_TRUE(CRegion::Rect(5, 5, 5, 9).IsEmpty());
}

TEST(Region, CombineModes)
{
    const CRegion a = CRegion::Rect(0, 0, 10, 10);
    const CRegion b = CRegion::Rect(5, 0, 15, 10);
    // Reused as the target of each Combine, so every call must replace the former contents rather
    // than add to them.
    CRegion r;
    EXPECT_EQ(r.Combine(a, b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(r.Box(), (RECT{5, 0, 10, 10}));
    EXPECT_EQ(r.Combine(a, b, RGN_DIFF), SIMPLEREGION);
    EXPECT_EQ(r.Box(), (RECT{0, 0, 5, 10}));
    // The overlap 5..10 drops out and leaves two separate strips, 0..5 and 10..15. One rectangle
    // cannot describe them, hence COMPLEXREGION.
    EXPECT_EQ(r.Combine(a, b, RGN_XOR), COMPLEXREGION);
    EXPECT_FALSE(r.Contains(POINT{7, 5}));
    EXPECT_EQ(r.Combine(a, a, RGN_DIFF), NULLREGION);
}

TEST_F(DrawContextTest, DrawTextCalcRectMeasuresLikeGetTextExtent)
{
    CDrawContext dc(image);
    dc.SelectFont(MakeFont(-12, FW_NORMAL, "Tahoma"));
    const SIZE extent = dc.GetTextExtent(std::string_view("Cancel"));
    // Starts as a 1 by 1 rectangle away from the origin: measuring must keep the left and top
    // edges and move the right and bottom ones.
    RECT r{5, 7, 6, 8};
    const int h = dc.DrawText(std::string_view("Cancel"), r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.Width(), extent.cx);
    EXPECT_EQ(r.Height(), extent.cy);
    EXPECT_EQ(h, extent.cy);
    EXPECT_EQ(Count(kWhite), 60 * 40) << "measuring draws nothing";

    // Word-wrapped text in a narrow box grows downwards, not sideways.
    RECT wrap{0, 0, 40, 0};
    dc.DrawText(std::string_view("one two three four"), wrap, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(wrap.Width(), 40);
    EXPECT_GE(wrap.Height(), 2 * extent.cy);
}

// Every line of DrawText is as high as the font's cell, GetTextExtent's cy,
// for every size the windows use (13 px is the caption font, where Qt's own
// layout rounds a line one pixel higher).
TEST(DrawContextText, LinesAreAsHighAsTheFontsCell)
{
    CDibImage image(300, 200);
    CDrawContext dc(image);
    struct {
        int height;
        int weight;
    } fonts[] = {{-11, FW_NORMAL}, {-12, FW_NORMAL}, {-13, FW_BOLD}, {-13, FW_NORMAL}, {-14, FW_NORMAL}, {-16, FW_BOLD}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.height);
        dc.SelectFont(MakeFont(f.height, f.weight, "Tahoma"));
        // Measured anew for each font, as the line height expected below is that of the font now
        // selected.
        const int cy = dc.GetTextExtent(std::string_view("Camera 1")).cy;
        struct {
            const char* text;
            UINT format;
            int lines;
        } cases[] = {
            {"Camera 1", DT_SINGLELINE, 1},
            {"Camera 1", 0, 1},
            {"one\ntwo\r\nthree", 0, 3},
            {"one\n\nthree", DT_WORDBREAK, 3},
            {"one\ntwo", DT_SINGLELINE, 1},
        };
        for (const auto& c : cases) {
            // Has no height but is 197 pixels wide, so the lines counted come from the breaks in
            // the text and not from wrapping. The cases fix that CR LF is one break, an empty line
            // still takes a full line, and DT_SINGLELINE ignores breaks.
            RECT r{3, 4, 200, 4};
            EXPECT_EQ(dc.DrawText(std::string_view(c.text), r, c.format | DT_CALCRECT), c.lines * cy) << c.text;
            EXPECT_EQ(r.Height(), c.lines * cy) << c.text;
        }
        // Wrapped text is a whole number of lines.
        RECT wrap{0, 0, 60, 0};
        const int h = dc.DrawText(std::string_view("one two three four five"), wrap, DT_CALCRECT | DT_WORDBREAK);
        EXPECT_GE(h, 2 * cy);
        EXPECT_EQ(h % cy, 0);
        EXPECT_LE(wrap.Width(), 60);
    }
}

// With DT_VCENTER or DT_BOTTOM a single line returns the offset from the
// rectangle's top to the bottom of the drawn text, and is drawn there.
TEST(DrawContextText, VerticalPlacementIsInTheResult)
{
    CDibImage image(100, 60);
    CDrawContext dc(image);
    dc.SelectFont(MakePointFont(100, "Tahoma", FW_BOLD));
    // Opaque mode paints the whole cell behind the glyphs, so its rows can be found without
    // knowing the glyph shapes.
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 0, 0));
    const int cy = dc.GetTextExtent(std::string_view("Hg")).cy;
    struct {
        UINT format;
        int top;  // of the text's cell in the 40-pixel rectangle from y = 10
    } cases[] = {
        {DT_SINGLELINE, 0},
        {DT_SINGLELINE | DT_VCENTER, (40 - cy) / 2},
        {DT_SINGLELINE | DT_BOTTOM, 40 - cy},
        {DT_VCENTER, 0},  // not a single line: placed at the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        image.Fill(RGB(255, 255, 255));
        RECT r{0, 10, 100, 50};
        // The result counts from the rectangle's top, not from y = 0. With a cell of 16 rows, for
        // example, centring in 40 rows starts at 12 and returns 28.
        EXPECT_EQ(dc.DrawText(std::string_view("Hg"), r, c.format), c.top + cy);
        // The opaque background marks the text's cell: rows 10 + top .. + cy.
        int first = -1, last = -1;
        // Column 0 is enough because the text is left-aligned at x = 0 and its background begins
        // there.
        for (int y = 0; y < 60; ++y)
            if (image.GetPixel(0, y) == RGB(255, 0, 0)) {
                first = first < 0 ? y : first;
                last = y;
            }
        EXPECT_EQ(first, 10 + c.top);
        EXPECT_EQ(last, 10 + c.top + cy - 1);
        RECT measured{0, 10, 100, 50};
        // Measuring returns the same offset as drawing, but the rectangle itself shrinks to the
        // text's height; the two numbers differ when the text is centred or at the bottom.
        EXPECT_EQ(dc.DrawText(std::string_view("Hg"), measured, c.format | DT_CALCRECT), c.top + cy);
        EXPECT_EQ(measured.Height(), cy);
    }
}

TEST_F(DrawContextTest, DrawTextCentresASingleLine)
{
    SIZE extent;
    {
        CDrawContext dc(image);
        dc.SelectFont(MakeFont(-12, FW_BOLD, "Tahoma"));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kBlack);
        extent = dc.GetTextExtent(std::string_view("II"));
        RECT r{0, 0, 60, 40};
        dc.DrawText(std::string_view("II"), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    const RECT ink = Ink();
    ASSERT_FALSE(IsRectEmpty(&ink));
    // The middle of the ink is compared with the middle of the 60 by 40 rectangle. The vertical
    // tolerance is wider because capitals leave the descender part of the cell empty, so their ink
    // is not centred in it.
    const int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
    EXPECT_NEAR(cx, 30, 2);
    EXPECT_NEAR(cy, 20, 3);
    EXPECT_LE(ink.Width(), extent.cx);
}

TEST_F(DrawContextTest, OpaqueTextFillsItsCellAndRightAlignmentEndsAtX)
{
    SIZE extent;
    {
        CDrawContext dc(image);
        dc.SelectFont(MakeFont(-10, FW_NORMAL, "Tahoma"));
        dc.SetBkColor(kBlue);
        dc.SetBkMode(OPAQUE);
        dc.SetTextColor(kWhite);
        // Makes x the exclusive right edge of the text: with x = 50 the cell covers columns 50 -
        // cx to 49.
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        extent = dc.GetTextExtent(std::string_view("ab"));
        dc.TextOut(50, 5, std::string_view("ab"));
    }
    // White text on blue over a white surface: blue at two opposite corners shows that the cell is
    // filled, and white one pixel outside on either side shows that it ends there.
    EXPECT_EQ(At(49, 5), kBlue);
    EXPECT_EQ(At(50 - extent.cx, 5 + extent.cy - 1), kBlue);
    EXPECT_EQ(At(50, 5), kWhite);
    EXPECT_EQ(At(50 - extent.cx - 1, 5), kWhite);
}

TEST_F(DrawContextTest, BlitsCopyStretchAndSkipTheKeyColour)
{
    // Four different colours, one per pixel, so a flipped or shifted copy is noticed. Magenta at
    // (1, 0) serves as the key colour for TransparentBlt.
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(255, 0, 255));
    src.setPixel(0, 1, qRgb(0, 0, 255));
    src.setPixel(1, 1, qRgb(0, 0, 0));
    {
        CDrawContext dc(image);
        dc.BitBlt(0, 0, 2, 2, src, 0, 0);
        // Stretches without blending neighbours, which the exact comparisons need: each source
        // pixel becomes a 2 by 2 block, so (11, 1) is still red and (13, 3) black.
        dc.SetStretchBltMode(COLORONCOLOR);
        dc.StretchBlt(RECT{10, 0, 14, 4}, src, RECT{0, 0, 2, 2});
        dc.TransparentBlt(RECT{20, 0, 22, 2}, src, RECT{0, 0, 2, 2}, RGB(255, 0, 255));
        dc.AlphaBlend(RECT{30, 0, 32, 2}, src, RECT{0, 0, 2, 2}, 128, false);
    }
    EXPECT_EQ(At(1, 0), RGB(255, 0, 255));
    EXPECT_EQ(At(0, 1), kBlue);
    EXPECT_EQ(At(11, 1), kRed) << "a 2x stretch repeats pixels";
    EXPECT_EQ(At(13, 3), kBlack);
    EXPECT_EQ(At(20, 0), kRed);
    EXPECT_EQ(At(21, 0), kWhite) << "the key colour leaves the target";
    EXPECT_EQ(At(21, 1), kBlack);
    const COLORREF half = At(30, 0);  // red over white at 50%
    // Red is 255 in both source and target and stays so. Green goes from 255 towards 0 at 128/255,
    // about 127.
    EXPECT_EQ(GetRValue(half), 255);
    EXPECT_NEAR(GetGValue(half), 127, 2);
}

TEST_F(DrawContextTest, StretchDIBitsCountsSourceRowsFromTheBottomOfABottomUpDib)
{
    // 1 x 4 bottom-up DIB: stored rows (bottom first) blue, blue, red, red.
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biPlanes = 1;
    h.biWidth = 1;
    h.biHeight = 4;
    h.biBitCount = 24;
    std::vector<BYTE> bits(DibStride(1, 24) * 4, 0);
    // The stride of a one-pixel, 24-bit row is 4, so row n begins at n * 4. Byte 0 of a pixel is
    // blue and byte 2 is red.
    bits[0 * 4] = 0xFF;
    bits[1 * 4] = 0xFF;
    bits[2 * 4 + 2] = 0xFF;
    bits[3 * 4 + 2] = 0xFF;
    {
        CDrawContext dc(image);
        // The first two stored scan lines: the bottom of the picture.
        dc.StretchDIBits(RECT{0, 0, 1, 2}, RECT{0, 0, 1, 2}, &h, bits.data());
        // Takes all four rows into a target of equal height, giving the upright picture to compare
        // with the partial copy: red in rows 0 and 1, blue in 2 and 3.
        dc.StretchDIBits(RECT{5, 0, 6, 4}, RECT{0, 0, 1, 4}, &h, bits.data());
    }
    EXPECT_EQ(At(0, 0), kBlue);
    EXPECT_EQ(At(0, 1), kBlue);
    EXPECT_EQ(At(5, 0), kRed) << "the top of the picture is the last stored row";
    EXPECT_EQ(At(5, 3), kBlue);
}

TEST_F(DrawContextTest, FocusRectIsDottedAndRemovedByASecondDraw)
{
    const QImage before = image.Image().copy();
    {
        CDrawContext dc(image);
        dc.DrawFocusRect(RECT{4, 4, 20, 12});
        EXPECT_EQ(dc.GetPixel(4, 4), kBlack);
        EXPECT_EQ(dc.GetPixel(5, 4), kWhite);
        EXPECT_EQ(dc.GetPixel(6, 4), kBlack);
        // The same rectangle again inverts the same dots, so the caller needs no saved background
        // to remove the focus mark.
        dc.DrawFocusRect(RECT{4, 4, 20, 12});
    }
    EXPECT_EQ(image.Image(), before);
}

TEST(DrawContext, ANullImageDrawsNothingAndDoesNotCrash)
{
    // Never created, so the context has no surface. Drawing calls must be harmless without a check
    // by the caller, and reading reports CLR_INVALID.
    CDibImage none;
    CDrawContext dc(none);
    EXPECT_FALSE(dc.IsValid());
    dc.FillSolidRect(RECT{0, 0, 10, 10}, kRed);
    RECT r{0, 0, 10, 10};
    dc.DrawText(std::string_view("x"), r, DT_SINGLELINE);
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
}

TEST(Font, PointFontsUseNinetySixPixelsPerInch)
{
    // The argument is in tenths of a point, and a point is 1/72 inch: 10 * 96 / 72 = 13.33 gives
    // 13, and 8.5 * 96 / 72 = 11.33 gives 11.
    EXPECT_EQ(PointTenthsToPixels(100), 13);
    EXPECT_EQ(PointTenthsToPixels(85), 11);
    EXPECT_EQ(MakePointFont(100, "Tahoma", FW_BOLD).pixelSize(), 13);
    EXPECT_EQ(MakePointFont(100, "Tahoma", FW_BOLD).weight(), QFont::Bold);
    EXPECT_EQ(MakeFont(-22, FW_NORMAL, "Webdings").pixelSize(), 22);
    const QFont cell = MakeFont(14, FW_NORMAL, "Arial");
    EXPECT_LE(cell.pixelSize(), 14) << "a positive height is the cell, not the character";
}

TEST(DrawContextText, PrefixAndEllipsisRules)
{
    CDibImage image(200, 40);
    CDrawContext dc(image);
    dc.SelectFont(MakeFont(-12, FW_NORMAL, "Tahoma"));
    // Measures from an empty rectangle, so the width returned comes from the text alone and two
    // spellings can be compared.
    const auto width = [&](const char* text, UINT format) {
        RECT r{0, 0, 0, 0};
        dc.DrawText(std::string_view(text), r, format | DT_CALCRECT | DT_SINGLELINE);
        return r.Width();
    };
    // "&" marks a mnemonic and takes no room; "&&" is one ampersand.
    EXPECT_EQ(width("&Save", 0), width("Save", 0));
    EXPECT_EQ(width("A&&B", 0), width("A&B", DT_NOPREFIX));
    EXPECT_GT(width("&Save", DT_NOPREFIX), width("Save", 0));

    // An end ellipsis keeps the drawn text inside a narrow rectangle.
    image.Fill(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    RECT narrow{0, 0, 40, 20};
    // DT_NOCLIP turns clipping off, so staying left of column 40 proves that the text was
    // shortened and not merely cut at the edge.
    dc.DrawText(std::string_view("A very long camera name"), narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    int right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.GetPixel(x, y) != RGB(255, 255, 255))
                right = std::max(right, x);
    // Some ink must exist; otherwise drawing nothing would satisfy the limit below.
    EXPECT_GE(right, 0);
    EXPECT_LT(right, 40);
}
