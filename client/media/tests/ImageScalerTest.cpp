/*
 * Checks scaling of planar 4:2:0 pictures: the choice of interpolation, the resize of the three
 * planes, and the conversion to 24-bit and 32-bit BGR rows. Picture supplies sources and targets
 * whose planes lie in one buffer, and BlockPicture paints such a source with blocks of distinct
 * colours. The 32-bit tests hold no colour constants for B, G and R. They take the output of
 * ScaleToBgr as reference, so a change to the 24-bit conversion moves their expected values too.
 */
#include "client/media/ImageScaler.h"
#include "client/media/PlanarPicture.h"

#include <gtest/gtest.h>

#include <vector>

using imagekit::Interpolation;

// The factor is target over source in each direction: 320 x 180 gives 1/6 twice and supersamples,
// 960 x 540 gives 1/2 and stays linear. A source height of 0 must yield Nearest even with
// smoothing on.
TEST(ImageScaler, ChoosesTheInterpolationBySmoothAndFactor) {
  struct Case {
    int sw, sh, dw, dh;
    BOOL smooth;
    Interpolation expected;
  } cases[] = {
      {1920, 1080, 320, 180, TRUE, Interpolation::Supersample},
      {1920, 1080, 960, 540, TRUE, Interpolation::Linear},
      {1920, 1080, 320, 540, TRUE, Interpolation::Linear},  // only one direction below 0.3
      {1920, 1080, 320, 180, FALSE, Interpolation::Nearest},
      {352, 288, 704, 576, FALSE, Interpolation::Nearest},
      {352, 0, 704, 576, TRUE, Interpolation::Nearest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CImageScaler::InterpolationFor(c.sw, c.sh, c.dw, c.dh, c.smooth), c.expected)
        << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

namespace {

// The plane pointers refer into 'data'. Moving a Picture keeps them valid because the vector hands
// over its buffer, but a copy would still point into the original.
struct Picture {
  int w, h;
  std::vector<BYTE> data;
  BYTE* planes[3];
  int strides[3];
  // Both dimensions must be even, since the chroma fills take width * height / 4 bytes: 64 x 48
  // gives 3072 + 768 + 768 = 4608 bytes.
  Picture(int width, int height, BYTE y, BYTE u, BYTE v) : w(width), h(height), data(width * height * 3 / 2) {
    Yv12PlaneSet(data.data(), width, height, planes, strides);
    std::fill(planes[0], planes[0] + width * height, y);
    std::fill(planes[1], planes[1] + width * height / 4, u);
    std::fill(planes[2], planes[2] + width * height / 4, v);
  }
  const BYTE* const* in() const { return planes; }
};

}  // namespace

TEST(ImageScaler, ResizesEachPlaneToItsOwnSize) {
  Picture src(64, 48, 100, 90, 160);
  // A bright square in the luma plane's top-left quarter.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) src.planes[0][y * 64 + x] = 200;
  Picture dst(32, 24, 0, 0, 0);
  CImageScaler scaler;
  for (BOOL smooth : {FALSE, TRUE}) {
    scaler.Resize(64, 48, src.in(), src.strides, 32, 24, dst.planes, dst.strides, smooth);
    EXPECT_EQ(dst.planes[0][0], 200);
    // The samples sit in far corners, away from the square's edge at (16, 12) in the target, so
    // smoothing cannot blend them. The chroma planes are 16 x 12, which makes 11 * 16 + 15 their
    // last byte.
    EXPECT_EQ(dst.planes[0][23 * 32 + 31], 100);
    EXPECT_EQ(dst.planes[1][11 * 16 + 15], 90);
    EXPECT_EQ(dst.planes[2][0], 160);
  }
}

TEST(ImageScaler, EmptySizesLeaveTheTargetUntouched) {
  Picture src(16, 16, 50, 50, 50);
  Picture dst(8, 8, 7, 7, 7);
  CImageScaler scaler;
  scaler.Resize(0, 16, src.in(), src.strides, 8, 8, dst.planes, dst.strides, TRUE);
  scaler.Resize(16, 16, src.in(), src.strides, 0, 8, dst.planes, dst.strides, TRUE);
  for (BYTE b : dst.data) EXPECT_EQ(b, 7);
  BYTE bgr[3] = {1, 2, 3};
  scaler.ScaleToBgr(16, 16, src.in(), src.strides, 1, 0, bgr, 3, TRUE);
  EXPECT_EQ(bgr[0], 1);
}

TEST(ImageScaler, ScaleToBgrFillsABottomUpTarget) {
  // Y 235 with neutral chroma is white; odd target sizes included.
  Picture src(40, 30, 235, 128, 128);
  for (int y = 15; y < 30; ++y)
    for (int x = 0; x < 40; ++x) src.planes[0][y * 40 + x] = 16;  // bottom half black
  CImageScaler scaler;
  for (auto [w, h] : {std::pair{20, 14}, std::pair{7, 5}}) {
    const int stride = DibStride24(w);
    std::vector<BYTE> dib(stride * h, 0x55);
    // Starting at the last row with a negative stride puts the picture's top row at the end of
    // memory. For width 7 the stride is 24: 21 bytes of pixels and 3 of padding.
    scaler.ScaleToBgr(40, 30, src.in(), src.strides, w, h, dib.data() + stride * (h - 1), -stride, FALSE);
    EXPECT_GE(dib[stride * (h - 1)], 250) << "top row (last in memory) is white";
    EXPECT_LE(dib[0], 5) << "bottom row is black";
    EXPECT_LE(dib[3 * (w - 1) + 2], 5);
  }
}

// 40 x 32 in 8 x 8 blocks of their own colour (luma and chroma constant
// over each block).
Picture BlockPicture() {
  Picture src(40, 32, 0, 0, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 40; ++x) {
      // Blocks run from 0 to 19, so luma peaks at 30 + 19 * 9 = 201 and no value wraps. Pixel (17,
      // 9) is in block 7: luma 93, then 111 and 171 in the chroma planes.
      const int block = (y / 8) * 5 + x / 8;
      src.planes[0][y * 40 + x] = static_cast<BYTE>(30 + block * 9);
      src.planes[1][(y / 2) * 20 + x / 2] = static_cast<BYTE>(70 + (block * 23) % 120);
      src.planes[2][(y / 2) * 20 + x / 2] = static_cast<BYTE>(180 - (block * 17) % 110);
    }
  return src;
}

TEST(ImageScaler, ScaleToBgr32PicksSourceColoursNearestNeighbour) {
  const Picture src = BlockPicture();
  // The colour of each source pixel, as the 24-bit conversion gives it.
  std::vector<BYTE> reference(static_cast<size_t>(DibStride24(40) * 32));
  CImageScaler scaler;
  // Equal sizes make this a pure colour conversion, stored top-down because the stride is
  // positive.
  scaler.ScaleToBgr(40, 32, src.in(), src.strides, 40, 32, reference.data(), DibStride24(40), FALSE);
  auto sourceColour = [&](int x, int y, int k) { return reference[static_cast<size_t>(y * DibStride24(40) + x * 3 + k)]; };
  // Up to a reduction to a quarter of the pixels.
  for (auto [w, h] : {std::pair{80, 64}, std::pair{25, 19}, std::pair{40, 32}, std::pair{20, 16}}) {
    std::vector<BYTE> bgr32(static_cast<size_t>(4 * w * h), 0x11);
    scaler.ScaleToBgr32(40, 32, src.in(), src.strides, w, h, bgr32.data(), 4 * w, FALSE);
    int checked = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The source pixel under the target pixel's centre, give or take
        // one: only pixels whose whole neighbourhood is one block are
        // unambiguous.
        const int sx = (2 * x + 1) * 40 / (2 * w), sy = (2 * y + 1) * 32 / (2 * h);
        // At width 20, x = 3 gives sx = 7 with neighbours 6 and 8 in different blocks, so it is
        // skipped; x = 2 gives sx = 5 and is compared.
        const int x0 = std::max(sx - 1, 0), x1 = std::min(sx + 1, 39);
        const int y0 = std::max(sy - 1, 0), y1 = std::min(sy + 1, 31);
        if (x0 / 8 != x1 / 8 || y0 / 8 != y1 / 8) continue;
        ++checked;
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(bgr32[static_cast<size_t>((y * w + x) * 4 + k)], k < 3 ? sourceColour(sx, sy, k) : 0xFF)
              << w << "x" << h << " at " << x << "," << y << " byte " << k;
      }
    // Guards against a loop that skips nearly everything and so proves nothing. At 40 x 32, 832 of
    // 1280 pixels are compared.
    EXPECT_GT(checked, w * h / 4) << w << "x" << h;
  }
}

// Smoothing, and strong reductions, scale the planes first, as ScaleToBgr
// does: the same colours, in 32 bits.
TEST(ImageScaler, SmoothOrStronglyReducedScaleToBgr32GivesTheColoursOfScaleToBgr) {
  const Picture src = BlockPicture();
  CImageScaler scaler;
  struct Case {
    int w, h;
    BOOL smooth;
  };
  // Without smoothing, 19 x 15 is 285 pixels, just under a quarter of the source's 1280; the 20 x
  // 16 of the previous test is exactly 320.
  for (const Case c : {Case{64, 48, TRUE}, Case{21, 13, TRUE}, Case{19, 15, FALSE}, Case{7, 5, FALSE}}) {
    const int w = c.w, h = c.h;
    // The 24-bit rows are padded (width 19 takes 60 bytes, not 57) while the 32-bit rows are
    // packed, so the two buffers need separate index arithmetic.
    const int stride24 = DibStride24(w);
    std::vector<BYTE> bgr24(static_cast<size_t>(stride24 * h));
    std::vector<BYTE> bgr32(static_cast<size_t>(4 * w * h), 0x11);
    scaler.ScaleToBgr(40, 32, src.in(), src.strides, w, h, bgr24.data(), stride24, c.smooth);
    scaler.ScaleToBgr32(40, 32, src.in(), src.strides, w, h, bgr32.data(), 4 * w, c.smooth);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(bgr32[static_cast<size_t>((y * w + x) * 4 + k)],
                    k < 3 ? bgr24[static_cast<size_t>(y * stride24 + x * 3 + k)] : 0xFF)
              << w << "x" << h << " at " << x << "," << y << " byte " << k;
  }
}
