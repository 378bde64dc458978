/*
 * Pins the arithmetic that drawing and dialog layout rest on: colour packing, half-open
 * rectangles, MulDiv rounding and the scaling of dialog units. The expected values are literal
 * numbers, so a change in rounding or edge handling shows at once.
 */
#include "platform/ui/GdiTypes.h"
#include "platform/ui/DialogUnits.h"

#include <gtest/gtest.h>

TEST(GdiTypes, ColorRefKeepsRedInTheLowByte)
{
    const COLORREF c = RGB(72, 77, 83);
    // 72, 77 and 83 are 0x48, 0x4D and 0x53, with blue ending up highest.
    EXPECT_EQ(c, 0x00534D48u);
    EXPECT_EQ(GetRValue(c), 72);
    EXPECT_EQ(GetGValue(c), 77);
    EXPECT_EQ(GetBValue(c), 83);
    EXPECT_EQ(FromQColor(ToQColor(c)), c);
}

TEST(GdiTypes, RectHelpersFollowWin32EdgeRules)
{
    const RECT r{10, 20, 30, 40};
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    EXPECT_FALSE(PtInRect(&r, POINT{30, 25})) << "right edge is exclusive";
    EXPECT_FALSE(PtInRect(&r, POINT{15, 40})) << "bottom edge is exclusive";

    // Filled with other numbers first, so the failed intersection must clear it rather than leave
    // it alone.
    RECT out{1, 2, 3, 4};
    const RECT disjoint{100, 100, 110, 110};
    EXPECT_FALSE(IntersectRect(&out, &r, &disjoint));
    EXPECT_EQ(out, (RECT{0, 0, 0, 0}));
    const RECT overlap{25, 0, 50, 25};
    EXPECT_TRUE(IntersectRect(&out, &r, &overlap));
    EXPECT_EQ(out, (RECT{25, 20, 30, 25}));

    const RECT empty{5, 5, 5, 50};
    EXPECT_TRUE(IsRectEmpty(&empty));
    EXPECT_TRUE(UnionRect(&out, &r, &empty));
    EXPECT_EQ(out, r) << "an empty rectangle adds nothing to a union";

    // QRect::right() is inclusive, so an exclusive edge of 30 reads as 29; the conversion back
    // must add the one again.
    EXPECT_EQ(ToQRect(r).right(), 29);
    EXPECT_EQ(FromQRect(ToQRect(r)), r);
}

TEST(GdiTypes, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {70, 13, 8, 114},   // 113.75
        {91, 13, 8, 148},   // 147.875
        {5, 1, 2, 3},       // 2.5
        {-5, 1, 2, -3},     // -2.5
        {7, 3, -2, -11},    // -10.5
        {1, 1, 0, -1},      // division by zero
        {2000000000, 3, 3, 2000000000},  // 64-bit product
        {2000000000, 2, 1, -1},          // beyond 32 bits: -1, not a wrapped number
        {-2000000000, 2, 1, -1},
        {2147483647, 2147483647, 1, -1},
        {-2147483647 - 1, -2147483647 - 1, -1, -1},
        {-2147483647 - 1, 1, 1, -2147483647 - 1},  // the smallest number still fits
        {2147483647, 2147483647, 2147483647, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, TemplateUnitsOfTheDialogFontMapToPixels)
{
    // A 242 x 91 template at "MS Shell Dlg" 8 is a 363 x 148 pixel window.
    EXPECT_EQ(MapDialogRect(RECT{0, 0, 242, 91}), (RECT{0, 0, 363, 148}));
    // Four horizontal units span 6 pixels and eight vertical units span 13. Edges are scaled one
    // by one and rounded: 7 * 6 / 4 = 10.5 gives 11, and 21 * 13 / 8 = 34.125 gives 34.
    EXPECT_EQ(MapDialogRect(RECT{7, 21, 235, 69}), (RECT{11, 34, 353, 112}));
    EXPECT_EQ(DialogUnitsToPixelsX(50), 75);
    EXPECT_EQ(DialogUnitsToPixelsY(14), 23);
    const DialogBaseUnits ten = DialogBaseUnitsForPointSize(10);
    EXPECT_GT(ten.x, 6);
    EXPECT_GT(ten.y, 13);
}
