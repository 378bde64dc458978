/*
 * Checks the memory layout of CDibImage and the reading of foreign DIBs by ImageFromDib. Images
 * are written through SetPixel, Fill or a CDrawContext and then read back both as raw bytes and as
 * COLORREF values, so row padding, row order and channel order are pinned separately from the
 * accessors. The last test interleaves image calls with an open context, since both must see the
 * same pixels at once.
 */
#include "platform/ui/DibImage.h"
#include "platform/ui/DrawContext.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DibImage, StrideIsPaddedToFourBytes)
{
    // A row takes width * bits / 8 bytes, rounded up to a multiple of four: 5 pixels of 24 bits
    // are 15 bytes, so the stride is 16. Rows of 32-bit pixels need no padding.
    struct Case {
        int width, bits, stride;
    } cases[] = {{5, 24, 16}, {4, 24, 12}, {1, 24, 4}, {5, 32, 20}, {3, 32, 12}};
    for (const Case& c : cases) {
        CDibImage image(c.width, 3, c.bits);
        ASSERT_FALSE(image.IsNull());
        EXPECT_EQ(image.Stride(), c.stride) << c.width << "x" << c.bits;
        EXPECT_EQ(DibStride(c.width, c.bits), c.stride);
    }
}

TEST(DibImage, InvalidSizesLeaveTheImageNull)
{
    // Starts from a valid image, so a failed Create must also drop the picture that was there
    // before.
    CDibImage image(4, 4);
    EXPECT_FALSE(image.Create(0, 10));
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.Bits(), nullptr);
    EXPECT_FALSE(image.Create(4, 4, 16));
    EXPECT_EQ(image.GetPixel(0, 0), CLR_INVALID);
}

TEST(DibImage, PixelsAreTopDownBgrBytes)
{
    for (int bits : {24, 32}) {
        CDibImage image(3, 2, bits);
        image.SetPixel(2, 1, RGB(10, 20, 30));
        const BYTE* p = image.Bits() + image.Stride() * 1 + 2 * (bits / 8);
        EXPECT_EQ(p[0], 30) << bits;  // blue first in memory
        EXPECT_EQ(p[1], 20);
        EXPECT_EQ(p[2], 10);
        EXPECT_EQ(image.PixelAddress(2, 1), p);
        EXPECT_EQ(image.PixelAddress(3, 0), nullptr);
        EXPECT_EQ(image.GetPixel(2, 1), RGB(10, 20, 30));
        EXPECT_EQ(image.GetPixel(0, 0), RGB(0, 0, 0)) << "a new image is black";
        const BITMAPINFOHEADER h = image.Header();
        EXPECT_EQ(h.biHeight, -2) << "top-down";
        EXPECT_EQ(h.biSizeImage, static_cast<DWORD>(image.Stride() * 2));
    }
}

TEST(DibImage, BottomUpDibReadsWithItsFirstStoredRowAtTheBottom)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biPlanes = 1;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biBitCount = 24;
    std::vector<BYTE> bits(DibStride(2, 24) * 2, 0);
    // Row 0 in storage is y = 1 on screen while biHeight is positive; with -2 the same bytes
    // become y = 0.
    bits[0] = 0xFF;  // first stored row, pixel 0: blue
    const QImage image = ImageFromDib(&h, bits.data());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(FromQRgb(image.pixel(0, 1)), RGB(0, 0, 255));
    EXPECT_EQ(FromQRgb(image.pixel(0, 0)), RGB(0, 0, 0));

    h.biHeight = -2;
    EXPECT_EQ(FromQRgb(ImageFromDib(&h, bits.data()).pixel(0, 0)), RGB(0, 0, 255));
    h.biCompression = 0x32315659;  // planar: not a packed RGB picture
    EXPECT_TRUE(ImageFromDib(&h, bits.data()).isNull());
    EXPECT_TRUE(ImageFromDib(nullptr, bits.data()).isNull());
}

TEST(DibImage, FillAndPixelsWorkWhileADrawingContextIsOpen)
{
    for (int bits : {24, 32}) {
        CDibImage image(8, 4, bits);
        CDrawContext dc(image);
        image.Fill(RGB(1, 2, 3));
        EXPECT_EQ(image.GetPixel(7, 3), RGB(1, 2, 3)) << bits;
        dc.FillSolidRect(RECT{0, 0, 2, 2}, RGB(200, 100, 50));
        image.SetPixel(5, 0, RGB(9, 9, 9));
        EXPECT_EQ(dc.GetPixel(1, 1), RGB(200, 100, 50));
        EXPECT_EQ(dc.GetPixel(5, 0), RGB(9, 9, 9));
    }
}
