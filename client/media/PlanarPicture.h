#pragma once
// Planar 4:2:0 pictures and 24-bit DIBs as the display code hands them
// around. A planar picture is a luma plane of width x height and two chroma
// planes of (width / 2) x (height / 2); packed into one buffer ("yv12"
// layout) the luma plane comes first, the second plane at luma size and the
// third a quarter of the luma size after it. Pictures decoded from JPEG carry
// Cb in the second plane and Cr in the third; pictures of the video codecs
// come in YV12 order (Cr second, Cb third). 24-bit pictures are bottom-up
// DIBs with rows padded to 4 bytes. Colours are BT.601 studio range.

#include "platform/base/Bitmap.h"
#include "platform/base/Types.h"

// Compression tag of a planar picture header.
inline constexpr DWORD BI_YV12 = MAKEFOURCC('y', 'v', '1', '2');

// Size 40, planes 1, bit count 12, compression "yv12", image size w * h * 3 / 2.
BITMAPINFOHEADER MakeYv12Header(int width, int height);
// Bytes per row of a 24-bit DIB: 3 * width rounded up to a multiple of 4.
int DibStride24(int width);

BYTE* Yv12PlaneY(BYTE* base, int width, int height);
BYTE* Yv12PlaneSecond(BYTE* base, int width, int height);
BYTE* Yv12PlaneThird(BYTE* base, int width, int height);

bool IsRgbHeader(const BITMAPINFOHEADER& header);
bool IsYv12Header(const BITMAPINFOHEADER& header);

// Plane pointers of a packed picture with the given luma stride: base,
// base + stride * height, that + (height / 2) * (stride / 2); strides stride,
// stride / 2, stride / 2.
void Yv12PlaneSet(BYTE* base, int stride, int height, BYTE* planes[3], int strides[3]);

// Bottom-up BGR24 DIB (stride DibStride24(width)) to a packed planar picture
// (strides width, (width + 1) / 2); the second plane receives Cb. The destination
// holds width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2) bytes,
// which for even sizes is the yv12 image size.
bool Bgr24ToYv12(int width, int height, const BYTE* bits, BYTE* dst);

// Planes Y, Cb, Cr to BGR24; with dst at the last row of a DIB and a
// negative stride the result is a bottom-up DIB.
bool Yv12ToBgr24(int width, int height, const BYTE* const planes[3], const int strides[3], BYTE* dst,
                 int dstStride);

// Planes in YV12 order (Y, Cr, Cb) to packed YUY2.
bool Yv12ToYuy2(int width, int height, const BYTE* const planes[3], const int strides[3], BYTE* dst,
                int dstStride);

// Copies the three planes into a tightly packed yv12 buffer.
bool CopyYv12ToBuffer(int width, int height, const BYTE* const planes[3], const int strides[3], BYTE* dst);

// Copies luma width x height and both chroma planes (width / 2) x (height / 2).
bool CopyYv12(int width, int height, const BYTE* const src[3], const int srcStrides[3], BYTE* const dst[3],
              const int dstStrides[3]);
