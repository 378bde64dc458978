#include "platform/ui/BitmapDraw.h"
#include "client/media/DibSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(DibSurface, CreateFreeAndDetach) {
  CDibSurface surface;
  EXPECT_FALSE(surface.Create(0, 10));
  EXPECT_EQ(surface.GetBits(), nullptr);
  EXPECT_EQ(surface.GetDC(), nullptr);
  ASSERT_TRUE(surface.Create(5, 3));
  ASSERT_NE(surface.GetBits(), nullptr);
  EXPECT_EQ(surface.Header().biSizeImage, 16u * 3);  // a 5-pixel row takes 16 bytes
  EXPECT_EQ(surface.Header().biBitCount, 24);
  for (DWORD i = 0; i < surface.Header().biSizeImage; ++i) ASSERT_EQ(surface.GetBits()[i], 0);
  // The drawing context and the bits are the same pixels.
  surface.GetDC()->FillSolidRect(RECT{1, 0, 2, 1}, RGB(10, 20, 30));
  const BYTE* px = DibPixelAddress(&surface.Header(), surface.GetBits(), 1, 0);
  EXPECT_EQ(px[0], 30);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 10);
  CDibImage image = surface.Detach();
  EXPECT_EQ(surface.GetBits(), nullptr);
  EXPECT_EQ(image.Width(), 5);
  EXPECT_EQ(image.GetPixel(1, 0), RGB(10, 20, 30));
  surface.Free();  // harmless on an empty surface
}

TEST(DibSurface, PixelAddressesFollowTheRowOrder) {
  BITMAPINFOHEADER up;
  MakeDibHeader24(&up, 5, 3);
  EXPECT_EQ(up.biHeight, 3);
  EXPECT_EQ(up.biSizeImage, 48u);
  BYTE bits[48];
  EXPECT_EQ(DibPixelAddress(&up, bits, 2, 0), bits + 6 + 32);  // top row is last in memory
  EXPECT_EQ(DibPixelAddress(&up, bits, 0, 2), bits);
  BITMAPINFOHEADER down;
  MakeDibHeader24(&down, 5, -3);
  EXPECT_EQ(down.biSizeImage, 48u);
  EXPECT_EQ(DibPixelAddress(&down, bits, 2, 0), bits + 6);
}

TEST(DibSurface, CopyToClipsAndSkipsTheKeyColour) {
  CDibSurface surface;
  ASSERT_TRUE(surface.Create(4, 2));
  // Row 0: magenta key (bytes FF 00 FF), blue, key, green; row 1: all red.
  const BYTE row0[12] = {0xFF, 0x00, 0xFF, 0xFF, 0, 0, 0xFF, 0x00, 0xFF, 0, 0xFF, 0};
  std::memcpy(DibPixelAddress(&surface.Header(), surface.GetBits(), 0, 0), row0, 12);
  for (int x = 0; x < 4; ++x) std::memcpy(DibPixelAddress(&surface.Header(), surface.GetBits(), x, 1), "\0\0\xFF", 3);

  BITMAPINFOHEADER target;
  MakeDibHeader24(&target, 6, 3);  // bottom-up
  std::vector<BYTE> bits(target.biSizeImage, 0x11);
  surface.CopyTo(3, 2, &target, bits.data(), 0xFF00FF);
  // Only 3 columns and 1 row fit at (3, 2).
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 3, 2)[0], 0x11);  // key: left unchanged
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 4, 2)[0], 0xFF);  // blue copied
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 5, 2)[0], 0x11);  // key
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 2, 2)[0], 0x11);  // left of the copy
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 3, 1)[0], 0x11);  // above the copy
  // Row padding beyond the width stays as it was.
  EXPECT_EQ(bits[18], 0x11);
  EXPECT_EQ(bits[19], 0x11);

  std::fill(bits.begin(), bits.end(), 0x11);
  surface.CopyTo(0, 0, &target, bits.data(), kCopyAllPixels);
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 0, 0)[0], 0xFF);
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 0, 1)[2], 0xFF);  // red
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 4, 0)[0], 0x11);

  // Placed partly outside on the left and top: only the overlap is written.
  std::fill(bits.begin(), bits.end(), 0x11);
  surface.CopyTo(-3, -1, &target, bits.data(), kCopyAllPixels);
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 0, 0)[2], 0xFF);  // surface (3, 1): red
  EXPECT_EQ(DibPixelAddress(&target, bits.data(), 1, 0)[0], 0x11);
  surface.CopyTo(0, 0, nullptr, bits.data(), kCopyAllPixels);  // no target: nothing
}

namespace {

// A 5 x 2 bitmap whose columns have the colours (c, 0, 0) for c = 10, 20, ...
QImage Strip() {
  QImage image(5, 2, QImage::Format_BGR888);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 2; ++y) image.setPixel(x, y, qRgb(10 * (x + 1), 0, 0));
  return image;
}

int RedAt(const CDibImage& image, int x, int y) { return GetRValue(image.GetPixel(x, y)); }

}  // namespace

TEST(BitmapDraw, ThreeSliceFillStretchesTheEdgeColumn) {
  CDibImage target(12, 4);
  {
    CDrawContext dc(target);
    DrawBitmapStretchH(dc, Strip(), RECT{1, 1, 11, 3}, 2);
  }
  // Left: columns 0, 1; right: the last 5 - 2 - 1 = 2 columns at 9, 10;
  // middle: column 2 stretched over 3..8.
  const int expected[12] = {0, 10, 20, 30, 30, 30, 30, 30, 30, 40, 50, 0};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(RedAt(target, x, 1), expected[x]) << x;
  EXPECT_EQ(RedAt(target, 5, 0), 0);

  CDibImage noEdge(8, 2);
  {
    CDrawContext dc(noEdge);
    DrawBitmapStretchH(dc, Strip(), RECT{0, 0, 8, 2}, 0);
  }
  // No left part; right part the last 4 columns; column 0 stretched over 0..3.
  const int expected0[8] = {10, 10, 10, 10, 20, 30, 40, 50};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(RedAt(noEdge, x, 0), expected0[x]) << x;
}

TEST(BitmapDraw, WholePartAndStretchedCopies) {
  const QImage strip = Strip();
  EXPECT_EQ(GetBitmapSize(strip), (SIZE{5, 2}));
  CDibImage target(10, 6);
  CDrawContext dc(target);
  DrawBitmapAt(dc, strip, POINT{2, 0});
  EXPECT_EQ(RedAt(target, 2, 0), 10);
  EXPECT_EQ(RedAt(target, 6, 1), 50);
  DrawBitmapPart(dc, strip, POINT{0, 3}, RECT{3, 0, 5, 1});
  EXPECT_EQ(RedAt(target, 0, 3), 40);
  EXPECT_EQ(RedAt(target, 1, 3), 50);
  EXPECT_EQ(RedAt(target, 2, 3), 0);
  const int before = dc.SetStretchBltMode(HALFTONE);
  DrawBitmapStretch(dc, strip, RECT{0, 4, 10, 6}, COLORONCOLOR);
  EXPECT_EQ(dc.SetStretchBltMode(before), HALFTONE) << "the context's mode is restored";
  EXPECT_EQ(RedAt(target, 0, 5), 10);
  EXPECT_EQ(RedAt(target, 9, 5), 50);
}

TEST(BitmapDraw, VerticalThreeSliceFill) {
  QImage column(1, 4, QImage::Format_BGR888);
  for (int y = 0; y < 4; ++y) column.setPixel(0, y, qRgb(10 * (y + 1), 0, 0));
  CDibImage target(1, 7);
  {
    CDrawContext dc(target);
    DrawBitmapStretchV(dc, column, RECT{0, 0, 1, 7}, 1);
  }
  // Top: row 0; bottom: the last 2 rows at 5, 6; row 1 stretched over 1..4.
  const int expected[7] = {10, 20, 20, 20, 20, 30, 40};
  for (int y = 0; y < 7; ++y) EXPECT_EQ(RedAt(target, 0, y), expected[y]) << y;
}
