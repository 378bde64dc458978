#include "platform/media/ColorConvert.h"
#include "platform/media/ImagePlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

using namespace imagekit;

TEST(ImagePlane, CopyAndFillHonourStridesAndLeaveTheRestAlone) {
  std::vector<BYTE> src(8 * 4), dst(10 * 4, 7);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<BYTE>(i);
  ASSERT_TRUE(CopyPlane8(src.data(), 8, dst.data(), 10, 5, 4));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dst[y * 10 + x], x < 5 ? src[y * 8 + x] : 7);
  }
  ASSERT_TRUE(FillPlane8(200, dst.data() + 10, 10, 3, 2));
  EXPECT_EQ(dst[10], 200);
  EXPECT_EQ(dst[22], 200);
  EXPECT_EQ(dst[13], src[11]);  // column 3 of row 1 was copied, not filled
  EXPECT_FALSE(CopyPlane8(src.data(), 8, dst.data(), 10, 0, 4));
  EXPECT_FALSE(FillPlane8(1, nullptr, 10, 3, 3));
}

TEST(ImagePlane, ResizeModesKeepFlatPlanesFlat) {
  std::vector<BYTE> src(64 * 48, 90), dst(13 * 7, 0);
  for (auto mode : {Interpolation::Nearest, Interpolation::Linear, Interpolation::Supersample}) {
    std::fill(dst.begin(), dst.end(), 0);
    ASSERT_TRUE(ResizePlane8(src.data(), 64, 64, 48, dst.data(), 13, 13, 7, mode));
    for (BYTE v : dst) ASSERT_EQ(v, 90) << static_cast<int>(mode);
  }
  EXPECT_FALSE(ResizePlane8(src.data(), 64, 0, 48, dst.data(), 13, 13, 7, Interpolation::Linear));
}

TEST(ImagePlane, NearestResizeDoublesPixels) {
  const BYTE src[4] = {10, 20, 30, 40};  // 2 x 2
  BYTE dst[16] = {};
  ASSERT_TRUE(ResizePlane8(src, 2, 2, 2, dst, 4, 4, 4, Interpolation::Nearest));
  const BYTE expected[16] = {10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
}

TEST(ImagePlane, RemapInterpolatesAndSkipsPointsOutsideTheSource) {
  const BYTE src[4] = {0, 100, 200, 50};  // 2 x 2
  const float xs[5] = {0.0f, 1.0f, 0.5f, 0.5f, 2.5f};
  const float ys[5] = {0.0f, 1.0f, 0.0f, 0.5f, 0.0f};
  BYTE dst[5] = {1, 1, 1, 1, 1};
  ASSERT_TRUE(RemapPlane8Linear(src, 2, 2, 2, xs, 5, ys, 5, dst, 5, 5, 1));
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], 50);
  EXPECT_EQ(dst[2], 50);
  EXPECT_EQ(dst[3], 88);  // (0 + 100 + 200 + 50) / 4 = 87.5
  EXPECT_EQ(dst[4], 1);   // outside: untouched
}

TEST(ImagePlane, DeinterlaceReplacesCombingOnlyAboveTheThreshold) {
  // Column 0: the odd row is a spike (combing); column 1: within threshold.
  const BYTE src[5 * 2] = {10, 10, 200, 14, 12, 12, 10, 10, 12, 12};
  BYTE dst[5 * 2];
  std::fill(std::begin(dst), std::end(dst), 99);
  ASSERT_TRUE(DeinterlaceMedianThreshold8(src, 2, dst, 2, 2, 5, 5, 1, false));
  EXPECT_EQ(dst[0], 99);  // border row not written
  EXPECT_EQ(dst[8], 99);
  EXPECT_EQ(dst[2], 12);  // median(10, 200, 12)
  EXPECT_EQ(dst[3], 14);  // |14 - 12| <= 5: kept
  EXPECT_EQ(dst[4], 12);  // even row of the other field: copied
  EXPECT_EQ(dst[6], 10);  // odd row, median(12, 10, 12) = 12, |10 - 12| <= 5
  ASSERT_TRUE(DeinterlaceMedianThreshold8(src, 2, dst, 2, 2, 5, 5, 1, true));
  EXPECT_EQ(dst[0], 10);
  EXPECT_EQ(dst[8], 12);
}

namespace {

struct Yuv {
  int w, h;
  std::vector<BYTE> y, u, v;
  Yuv(int width, int height)
      : w(width), h(height), y(width * height), u(((width + 1) / 2) * ((height + 1) / 2)), v(u.size()) {}
  int cw() const { return (w + 1) / 2; }
};

}  // namespace

TEST(ImagePlane, Pixels32NearestCopiesWholePixels) {
  // 2 x 2 pixels of four distinct 32-bit values, doubled in each direction.
  const std::uint32_t src[4] = {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u};
  std::uint32_t dst[16] = {};
  ASSERT_TRUE(ResizePixels32Nearest(reinterpret_cast<const BYTE*>(src), 8, 2, 2, reinterpret_cast<BYTE*>(dst), 16, 4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst[y * 4 + x], src[(y / 2) * 2 + x / 2]) << x << "," << y;
  // Reduced to one pixel: one of the four, whole.
  std::uint32_t one = 0;
  ASSERT_TRUE(ResizePixels32Nearest(reinterpret_cast<const BYTE*>(src), 8, 2, 2, reinterpret_cast<BYTE*>(&one), 4, 1, 1));
  EXPECT_NE(std::find(std::begin(src), std::end(src), one), std::end(src));
  EXPECT_FALSE(ResizePixels32Nearest(nullptr, 8, 2, 2, reinterpret_cast<BYTE*>(dst), 16, 4, 4));
  EXPECT_FALSE(ResizePixels32Nearest(reinterpret_cast<const BYTE*>(src), 8, 2, 2, reinterpret_cast<BYTE*>(dst), 16, 0, 4));
}

TEST(ColorConvert, RoundTripThroughBgrStaysWithinTwo) {
  for (auto [w, h] : {std::pair{64, 48}, std::pair{35, 17}}) {
    Yuv in(w, h);
    // A smooth picture with saturated corners kept inside the RGB gamut.
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) in.y[r * w + c] = static_cast<BYTE>(60 + (c * 100) / w + (r * 40) / h);
    for (int r = 0; r < (h + 1) / 2; ++r)
      for (int c = 0; c < in.cw(); ++c) {
        in.u[r * in.cw() + c] = static_cast<BYTE>(110 + (c * 30) / in.cw());
        in.v[r * in.cw() + c] = static_cast<BYTE>(140 - (r * 30) / ((h + 1) / 2));
      }
    const int stride = (w * 3 + 3) & ~3;
    std::vector<BYTE> bgr(stride * h);
    ASSERT_TRUE(Yuv420ToBgr24(in.y.data(), w, in.u.data(), in.cw(), in.v.data(), in.cw(), bgr.data(), stride, w, h));
    Yuv out(w, h);
    ASSERT_TRUE(Bgr24ToYuv420(bgr.data(), stride, out.y.data(), w, out.u.data(), out.cw(), out.v.data(), out.cw(), w, h));
    for (size_t i = 0; i < in.y.size(); ++i) ASSERT_LE(std::abs(in.y[i] - out.y[i]), 2) << "y " << i;
    for (size_t i = 0; i < in.u.size(); ++i) {
      ASSERT_LE(std::abs(in.u[i] - out.u[i]), 2) << "u " << i;
      ASSERT_LE(std::abs(in.v[i] - out.v[i]), 2) << "v " << i;
    }
  }
}

// The true bounds of the colour round trips, over every colour, each as a
// flat 2 x 2 block (so 4:2:0 averages nothing away): a BGR picture through
// 4:2:0 and back (what a photo saved as JPEG and loaded again goes through
// before the compression's own loss) comes back within 5 per channel; 4 and
// 5 are rare (0.6% and 0.02% of the channel values) and only where studio
// range's 220 luma levels and the chroma rounding add up. A 4:2:0 picture
// through BGR and back keeps luma within 1 and chroma within 2 wherever its
// colour lies inside the RGB cube. docs/media-imaging.md states these.
TEST(ColorConvert, RoundTripBoundsOverEveryColour) {
  // BGR -> 4:2:0 -> BGR: 4096 colours per strip of two rows, 4096 strips.
  constexpr int kW = 8192, kH = 2, kStride = kW * 3;
  std::vector<BYTE> bgr(kStride * kH), back(kStride * kH);
  Yuv mid(kW, kH);
  int worst = 0;
  std::array<long, 256> seen{};
  for (int strip = 0; strip < 4096; ++strip) {
    for (int block = 0; block < kW / 2; ++block) {
      const unsigned colour = static_cast<unsigned>(strip) * 4096 + static_cast<unsigned>(block);
      for (int r = 0; r < kH; ++r)
        for (int dx = 0; dx < 2; ++dx) {
          BYTE* p = &bgr[r * kStride + (2 * block + dx) * 3];
          p[0] = static_cast<BYTE>(colour);
          p[1] = static_cast<BYTE>(colour >> 8);
          p[2] = static_cast<BYTE>(colour >> 16);
        }
    }
    ASSERT_TRUE(Bgr24ToYuv420(bgr.data(), kStride, mid.y.data(), kW, mid.u.data(), mid.cw(), mid.v.data(), mid.cw(), kW, kH));
    ASSERT_TRUE(Yuv420ToBgr24(mid.y.data(), kW, mid.u.data(), mid.cw(), mid.v.data(), mid.cw(), back.data(), kStride, kW, kH));
    for (size_t i = 0; i < bgr.size(); ++i) {
      const int d = std::abs(bgr[i] - back[i]);
      worst = std::max(worst, d);
      ++seen[static_cast<size_t>(d)];
    }
  }
  EXPECT_EQ(worst, 5) << "the bound docs/media-imaging.md states";
  EXPECT_GT(seen[4], 0);

  // 4:2:0 -> BGR -> 4:2:0 over every studio-range triple inside the cube:
  // one luma row of 225 x 225 chroma pairs at a time.
  constexpr int kPairs = 225 * 225;
  Yuv in(2 * kPairs, 2), out(2 * kPairs, 2);
  const int stride = 2 * kPairs * 3;
  std::vector<BYTE> rgb(static_cast<size_t>(stride) * 2);
  int worstY = 0, worstC = 0;
  for (int luma = 16; luma <= 235; ++luma) {
    std::fill(in.y.begin(), in.y.end(), static_cast<BYTE>(luma));
    for (int k = 0; k < kPairs; ++k) {
      in.u[k] = static_cast<BYTE>(16 + k / 225);
      in.v[k] = static_cast<BYTE>(16 + k % 225);
    }
    ASSERT_TRUE(Yuv420ToBgr24(in.y.data(), in.w, in.u.data(), in.cw(), in.v.data(), in.cw(), rgb.data(), stride, in.w, 2));
    ASSERT_TRUE(Bgr24ToYuv420(rgb.data(), stride, out.y.data(), out.w, out.u.data(), out.cw(), out.v.data(), out.cw(), out.w, 2));
    for (int k = 0; k < kPairs; ++k) {
      // Inside the cube: the exact colour needs no clipping.
      const double y = 1.164 * (luma - 16), cb = in.u[k] - 128.0, cr = in.v[k] - 128.0;
      const double r = y + 1.596 * cr, g = y - 0.392 * cb - 0.813 * cr, b = y + 2.017 * cb;
      if (std::min({r, g, b}) < 0.5 || std::max({r, g, b}) > 254.5)
        continue;
      for (int dx = 0; dx < 2; ++dx)
        worstY = std::max(worstY, std::abs(in.y[2 * k + dx] - out.y[2 * k + dx]));
      worstC = std::max({worstC, std::abs(in.u[k] - out.u[k]), std::abs(in.v[k] - out.v[k])});
    }
  }
  EXPECT_EQ(worstY, 1);
  EXPECT_EQ(worstC, 2);
}

TEST(ColorConvert, Bgr32GivesTheSameColoursAsBgr24AndAnOpaqueFourthByte) {
  for (auto [w, h] : {std::pair{64, 48}, std::pair{35, 17}, std::pair{1, 1}}) {
    Yuv in(w, h);
    for (size_t i = 0; i < in.y.size(); ++i) in.y[i] = static_cast<BYTE>(16 + (i * 7) % 220);
    for (size_t i = 0; i < in.u.size(); ++i) {
      in.u[i] = static_cast<BYTE>(40 + (i * 13) % 180);
      in.v[i] = static_cast<BYTE>(200 - (i * 11) % 160);
    }
    const int stride24 = (w * 3 + 3) & ~3;
    std::vector<BYTE> bgr24(static_cast<size_t>(stride24 * h));
    std::vector<BYTE> bgr32(static_cast<size_t>(w * 4 * h), 0x5A);
    ASSERT_TRUE(Yuv420ToBgr24(in.y.data(), w, in.u.data(), in.cw(), in.v.data(), in.cw(), bgr24.data(), stride24, w, h));
    ASSERT_TRUE(Yuv420ToBgr32(in.y.data(), w, in.u.data(), in.cw(), in.v.data(), in.cw(), bgr32.data(), w * 4, w, h));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const BYTE* p24 = &bgr24[static_cast<size_t>(r * stride24 + c * 3)];
        const BYTE* p32 = &bgr32[static_cast<size_t>((r * w + c) * 4)];
        ASSERT_EQ(p32[0], p24[0]) << w << "x" << h << " at " << c << "," << r;
        ASSERT_EQ(p32[1], p24[1]);
        ASSERT_EQ(p32[2], p24[2]);
        ASSERT_EQ(p32[3], 0xFF);
      }
  }
  BYTE out[4] = {};
  const BYTE plane[1] = {128};
  EXPECT_FALSE(Yuv420ToBgr32(plane, 1, plane, 1, nullptr, 1, out, 4, 1, 1));
  EXPECT_FALSE(Yuv420ToBgr32(plane, 1, plane, 1, plane, 1, out, 4, 0, 1));
}

TEST(ColorConvert, StudioRangeBlackAndWhiteAndBottomUpTarget) {
  // Two rows: Y 16 (black) on top, Y 235 (white) below; neutral chroma.
  const BYTE y[4] = {16, 16, 235, 235};
  const BYTE c[1] = {128};
  BYTE bgr[2 * 8];
  // Bottom-up: pointer at the last row, negative stride.
  ASSERT_TRUE(Yuv420ToBgr24(y, 2, c, 1, c, 1, bgr + 8, -8, 2, 2));
  for (int i = 0; i < 6; ++i) {
    EXPECT_LE(bgr[8 + i], 2) << "the top row is the last one in memory";
    EXPECT_GE(bgr[i], 253);
  }
}

TEST(ColorConvert, Yuy2PacksLumaAndChromaPairs) {
  const BYTE y[4] = {10, 20, 30, 40};
  const BYTE cb[1] = {100};
  const BYTE cr[1] = {200};
  BYTE out[8] = {};
  ASSERT_TRUE(Yuv420ToYuy2(y, 2, cb, 1, cr, 1, out, 4, 2, 2));
  const BYTE expected[8] = {10, 100, 20, 200, 30, 100, 40, 200};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  EXPECT_FALSE(Yuv420ToYuy2(y, 2, nullptr, 1, cr, 1, out, 4, 2, 2));
}
