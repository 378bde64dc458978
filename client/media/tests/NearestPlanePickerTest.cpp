// The nearest-neighbour plane picker against the kit's plane scaler
// (libyuv's ScalePlane without filtering): the same samples for every size it
// serves, and no read past a source row.
#include "client/media/ImageScaler.h"
#include "client/media/NearestPlanePicker.h"
#include "platform/media/ImagePlane.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Random bytes make neighbouring samples differ almost everywhere, so picking a wrong column or
// row shows up. The fixed seed keeps failures repeatable.
std::vector<BYTE> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<BYTE> out(n);
    for (BYTE& b : out)
        b = static_cast<BYTE>(random());
    return out;
}

// Mixes fixed sizes with sizes on and next to simple fractions of the source, where rounding
// decides which path applies. For 353 and 3/8 (132.375) it gives 132, 133 and 133. Some results
// exceed the source, and the caller skips those.
std::vector<int> TargetSizes(int source)
{
    std::vector<int> out = {1, 2, 3, 15, 16, 17, 31, 33, 64, 100, 127, 128, 255, 256, 320};
    for (int num : {1, 3}) {
        for (int den : {2, 4, 8}) {
            out.push_back(source * num / den);
            out.push_back(source * num / den + 1);
            out.push_back((source * num + den - 1) / den);
        }
    }
    out.push_back(source - 1);
    out.push_back(source);
    return out;
}

} // namespace

TEST(NearestPlanePicker, PicksTheSamplesOfTheKitsScaler)
{
    const int sources[][2] = {{16, 16}, {17, 9}, {33, 31}, {176, 144}, {88, 72}, {352, 288}, {353, 289},
                              {704, 576}, {704, 577}, {352, 577}, {1280, 720}, {640, 360}, {1920, 1080}};
    int served = 0;
    CNearestPlanePicker picker;
    for (const auto& s : sources) {
        const int sw = s[0], sh = s[1];
        // The seven extra bytes per row hold noise too, so code that took the width for the stride
        // would pick different samples.
        const int stride = sw + 7; // rows not packed
        const std::vector<BYTE> src = Noise(static_cast<std::size_t>(stride) * sh, static_cast<unsigned>(sw * sh));
        for (int dw : TargetSizes(sw)) {
            for (int dh : TargetSizes(sh)) {
                if (dw <= 0 || dh <= 0 || dw > sw || dh > sh)
                    continue;
                if (!CNearestPlanePicker::Serves(sw, sh, dw, dh))
                    continue;
                ++served;
                const int dstStride = dw + 3;
                // Both buffers start with the same fill and are compared whole, including the
                // three spare bytes per row, so a write past the target width by the picker alone
                // is noticed.
                std::vector<BYTE> expected(static_cast<std::size_t>(dstStride) * dh, 0xEE);
                std::vector<BYTE> actual(expected.size(), 0xEE);
                ASSERT_TRUE(imagekit::ResizePlane8(src.data(), stride, sw, sh, expected.data(), dstStride, dw, dh,
                                                   imagekit::Interpolation::Nearest, nullptr));
                ASSERT_TRUE(picker.Pick(src.data(), stride, sw, sh, actual.data(), dstStride, dw, dh));
                ASSERT_EQ(actual, expected) << sw << "x" << sh << " -> " << dw << "x" << dh;
            }
        }
    }
    // Sizes the picker declines are skipped, so without this count the test would pass even if it
    // declined everything.
    EXPECT_GT(served, 1000);
}

TEST(NearestPlanePicker, LeavesTheKitsOwnRatiosAndEnlargementsAlone)
{
    struct Case {
        int sw, sh, dw, dh;
        bool served;
    };
    // A ratio counts as the kit's only when both sides match it. 577 * 3 / 8 = 216.375 rounds up
    // to 217, so 264 x 217 is declined while 264 x 216 is served. An equal width is declined, but
    // an equal height with a smaller width is served.
    const Case cases[] = {
        {704, 576, 256, 192, true},   {704, 576, 352, 288, false}, // 1/2
        {704, 576, 176, 144, false},  {704, 576, 528, 432, false}, // 1/4, 3/4
        {704, 576, 264, 216, false},  {704, 577, 264, 217, false}, // 3/8, height rounded up
        {704, 577, 264, 216, true},   {704, 576, 704, 288, false}, // not 3/8; same width
        {704, 576, 800, 288, false},  {704, 576, 352, 600, false}, // wider, taller
        {15, 100, 7, 50, false},      {16, 100, 15, 50, true},     // too narrow a source
        {352, 288, 351, 288, true},   {352, 288, 0, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNearestPlanePicker::Serves(c.sw, c.sh, c.dw, c.dh), c.served)
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    CNearestPlanePicker picker;
    BYTE src[16 * 16] = {};
    BYTE dst[16 * 16] = {};
    // Halving both sides is one of the declined ratios, and Pick itself must report that, not just
    // Serves.
    EXPECT_FALSE(picker.Pick(src, 16, 16, 16, dst, 16, 8, 8));
    // 7 x 7 is none of the declined ratios, so the refusal here comes from the null source.
    EXPECT_FALSE(picker.Pick(nullptr, 16, 16, 16, dst, 16, 7, 7));
}

// The last row of a packed plane ends at an unreadable page: a 16-byte load
// past its end would fault.
TEST(NearestPlanePicker, ReadsNothingPastTheRows)
{
    const long page = sysconf(_SC_PAGESIZE);
    const int sizes[][4] = {{176, 144, 100, 77}, {33, 20, 17, 9}, {704, 5, 255, 3}};
    for (const auto& s : sizes) {
        const std::size_t bytes = static_cast<std::size_t>(s[0]) * s[1];
        // Rounds up to whole pages, and one more is mapped as the guard. With 4096-byte pages, 176
        // * 144 = 25344 bytes need 7 pages plus the guard.
        const std::size_t pages = (bytes + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page);
        auto* base = static_cast<BYTE*>(mmap(nullptr, (pages + 1) * static_cast<std::size_t>(page),
                                             PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(base, MAP_FAILED);
        ASSERT_EQ(mprotect(base + pages * static_cast<std::size_t>(page), static_cast<std::size_t>(page), PROT_NONE), 0);
        // Placing the plane at the end of the readable pages makes its last byte touch the guard
        // page. In the example it starts 28672 - 25344 = 3328 bytes in.
        BYTE* plane = base + pages * static_cast<std::size_t>(page) - bytes;
        const std::vector<BYTE> noise = Noise(bytes, 7);
        std::memcpy(plane, noise.data(), bytes);
        std::vector<BYTE> expected(static_cast<std::size_t>(s[2]) * s[3]);
        std::vector<BYTE> actual(expected.size());
        // The stride equals the width, so there is no row padding to hide an overlong read on the
        // last row.
        ASSERT_TRUE(imagekit::ResizePlane8(plane, s[0], s[0], s[1], expected.data(), s[2], s[2], s[3],
                                           imagekit::Interpolation::Nearest, nullptr));
        CNearestPlanePicker picker;
        ASSERT_TRUE(picker.Pick(plane, s[0], s[0], s[1], actual.data(), s[2], s[2], s[3]));
        EXPECT_EQ(actual, expected);
        munmap(base, (pages + 1) * static_cast<std::size_t>(page));
    }
}

// The scaler's nearest-neighbour resize goes through the picker and gives
// the kit's planes.
TEST(NearestPlanePicker, ScalerResizeGivesTheKitsPlanes)
{
    // The factors are 5.5 across and 6 down, for luma and for the halved chroma planes alike, so
    // no plane falls on a ratio the picker declines.
    const int sw = 704, sh = 576, dw = 128, dh = 96;
    std::vector<BYTE> src = Noise(static_cast<std::size_t>(sw) * sh * 3 / 2, 3);
    const BYTE* srcPlanes[3] = {src.data(), src.data() + sw * sh, src.data() + sw * sh + sw * sh / 4};
    const int srcStrides[3] = {sw, sw / 2, sw / 2};
    std::vector<BYTE> out(static_cast<std::size_t>(dw) * dh * 3 / 2);
    // The output planes are packed in one buffer, starting at 0, 12288 and 15360.
    BYTE* outPlanes[3] = {out.data(), out.data() + dw * dh, out.data() + dw * dh + dw * dh / 4};
    const int outStrides[3] = {dw, dw / 2, dw / 2};
    CImageScaler scaler;
    scaler.Resize(sw, sh, srcPlanes, srcStrides, dw, dh, outPlanes, outStrides, FALSE);
    const int widths[3] = {sw, sw / 2, sw / 2}, heights[3] = {sh, sh / 2, sh / 2};
    for (int i = 0; i < 3; ++i) {
        // The chroma planes have half the luma size in both directions, and each plane is checked
        // against its own separate resize by the kit.
        const int w = i ? dw / 2 : dw, h = i ? dh / 2 : dh;
        std::vector<BYTE> expected(static_cast<std::size_t>(w) * h);
        ASSERT_TRUE(imagekit::ResizePlane8(srcPlanes[i], srcStrides[i], widths[i], heights[i], expected.data(), w, w,
                                           h, imagekit::Interpolation::Nearest, nullptr));
        EXPECT_EQ(std::memcmp(expected.data(), outPlanes[i], expected.size()), 0) << "plane " << i;
    }
}
