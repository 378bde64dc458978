// The upload decisions of the OpenGL renderers, as tables: when a picture
// goes as it is and when it is scaled first, how the picture texture
// grows, that the whole picture is always shown (its last
// column and row included), where an overlay cell's picture is drawn, and
// how often a cell's captions are drawn.

#include "client/display/UploadPlan.h"

#include <gtest/gtest.h>

namespace {

struct Yv12Case {
    const char* what;
    int width, height;
    SIZE target, texture;
    bool scaled;
    SIZE shown, grown;
};

TEST(UploadPlanTest, PlanarPictureGoesAsItIsUnlessNoTextureHoldsIt)
{
    // The GPU scales: a picture is scaled on the CPU only when a side is
    // above the largest texture.
    const Yv12Case cases[] = {
        {"1080p in a 640 x 360 cell", 1920, 1080, {640, 360}, {320, 240}, false, {1920, 1080}, {1920, 1080}},
        {"720p in a 256 x 192 cell", 1280, 720, {256, 192}, {320, 240}, false, {1280, 720}, {1280, 720}},
        {"1080p in a 1600 x 900 cell", 1920, 1080, {1600, 900}, {1920, 1080}, false, {1920, 1080}, {1920, 1080}},
        {"portrait 1080 x 1920", 1080, 1920, {1080, 1920}, {320, 240}, false, {1080, 1920}, {1080, 1920}},
        {"portrait after landscape keeps both sides", 1080, 1920, {1080, 1920}, {1920, 1080}, false, {1080, 1920},
         {1920, 1920}},
        {"4096 wide still fits", 4096, 2160, {1024, 768}, {320, 240}, false, {4096, 2160}, {4096, 2160}},
        {"5000 wide is scaled into at most 4096", 5000, 1000, {4500, 800}, {320, 240}, true, {4096, 800},
         {4096, 1000}},
        {"the first 704 x 576 replaces 320 x 240", 704, 576, {704, 576}, {320, 240}, false, {704, 576}, {704, 576}},
        {"a smaller picture keeps the texture", 352, 288, {352, 288}, {1920, 1080}, false, {352, 288}, {1920, 1080}},
        {"scaled sizes are made even", 4097, 575, {101, 75}, {704, 576}, true, {100, 74}, {4096, 576}},
    };
    for (const Yv12Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CUploadPlan plan = PlanYv12Upload(c.width, c.height, c.target, c.texture);
        EXPECT_FALSE(plan.skip);
        EXPECT_EQ(plan.scaled, c.scaled);
        EXPECT_EQ(plan.smooth, c.scaled);
        EXPECT_EQ(plan.shown.cx, c.shown.cx);
        EXPECT_EQ(plan.shown.cy, c.shown.cy);
        EXPECT_EQ(plan.texture.cx, c.grown.cx);
        EXPECT_EQ(plan.texture.cy, c.grown.cy);
        EXPECT_LE(plan.shown.cx, plan.texture.cx);
        EXPECT_LE(plan.shown.cy, plan.texture.cy);
    }
}

TEST(UploadPlanTest, AContextWithSmallerTexturesScalesAboveItsOwnLimit)
{
    const CUploadPlan fits = PlanYv12Upload(2048, 1536, SIZE{640, 480}, SIZE{320, 240}, 2048);
    EXPECT_FALSE(fits.scaled);
    EXPECT_EQ(fits.texture.cx, 2048);
    const CUploadPlan over = PlanYv12Upload(2560, 1440, SIZE{3000, 3000}, SIZE{320, 240}, 2048);
    EXPECT_TRUE(over.scaled);
    EXPECT_EQ(over.shown.cx, 2048);
    EXPECT_EQ(over.shown.cy, 1440);
    EXPECT_EQ(over.texture.cx, 2048);
    EXPECT_TRUE(PlanYv12Upload(704, 576, SIZE{640, 480}, SIZE{320, 240}, 0).skip);
}

TEST(UploadPlanTest, PicturesAreShownWholeWithTheirLastColumnAndRow)
{
    // The shown part is the picture's own size, not one less each way.
    for (const SIZE picture : {SIZE{704, 576}, SIZE{352, 288}, SIZE{63, 47}, SIZE{1, 1}}) {
        const CUploadPlan planar = PlanYv12Upload(picture.cx, picture.cy, SIZE{64, 48}, SIZE{320, 240});
        ASSERT_FALSE(planar.scaled);
        EXPECT_EQ(planar.shown.cx, picture.cx);
        EXPECT_EQ(planar.shown.cy, picture.cy);
    }
}

TEST(UploadPlanTest, NothingToUploadWithoutAreaOnEitherSide)
{
    EXPECT_TRUE(PlanYv12Upload(0, 576, SIZE{640, 480}, SIZE{320, 240}).skip);
    EXPECT_TRUE(PlanYv12Upload(704, 576, SIZE{0, 480}, SIZE{320, 240}).skip);
    // A one-pixel cell leaves an even scaled size of 0.
    EXPECT_TRUE(PlanYv12Upload(5000, 1080, SIZE{1, 1}, SIZE{320, 240}).skip);
    // Skipping does not shrink what is there.
    const CUploadPlan plan = PlanYv12Upload(0, 0, SIZE{640, 480}, SIZE{704, 576});
    EXPECT_EQ(plan.texture.cx, 704);
    EXPECT_EQ(plan.texture.cy, 576);
}

TEST(UploadPlanTest, OverlayCellRectStartsOnEvenColumnsAndRowsAndHasEvenSize)
{
    struct Case {
        const char* what;
        RECT cell;
        RECT expected;
    } cases[] = {
        {"even cell unchanged", {100, 50, 300, 150}, {100, 50, 300, 150}},
        {"odd x from the even column left of it", {101, 50, 301, 150}, {100, 50, 302, 150}},
        {"odd y and odd size", {0, 51, 200, 152}, {0, 50, 200, 152}},
        {"odd width is moved out by one", {10, 10, 21, 20}, {10, 10, 22, 20}},
        {"clipped to the window", {1200, 1000, 1300, 1100}, {1200, 1000, 1280, 1024}},
        {"outside the window is empty", {1300, 0, 1400, 100}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RECT r = OverlayCellRect(c.cell, 1280, 1024);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(UploadPlanTest, CaptionsAreDrawnAtMostEvery500MsPerCellUnlessNow)
{
    CCaptionThrottle throttle;
    struct Step {
        int position;
        DWORD tick;
        bool drawNow;
        bool due;
    } steps[] = {
        {0, 1000, false, true},  // first picture of the cell
        {0, 1200, false, false}, // second within 500 ms
        {1, 1200, false, true},  // another cell has its own tick
        {0, 1500, false, false}, // exactly 500 ms: not more than 500
        {0, 1300, true, true},   // draw-now always draws
        {0, 1700, false, false}, // and counts as the last drawing
        {0, 1801, false, true},
        {2, 0xFFFFFF00u, false, true},
        {2, 0x00000010u, false, false}, // across the wrap: 272 ms later
        {2, 0x00000200u, false, true},  // 768 ms later
    };
    for (const Step& s : steps)
        EXPECT_EQ(throttle.Due(s.position, s.tick, s.drawNow), s.due) << "cell " << s.position << " at " << s.tick;
    throttle.Reset();
    EXPECT_TRUE(throttle.Due(0, 0x00000201u, false));
    EXPECT_TRUE(throttle.Due(1, 0x00000201u, false));
}

} // namespace
