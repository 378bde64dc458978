#pragma once
// Colour conversions between planar YCbCr 4:2:0, packed YUY2 and 24-bit and
// 32-bit BGR.
// All of them use ITU-R BT.601 in studio range (Y 16..235, chroma 16..240),
// the convention of the pictures the system exchanges with its codecs and
// stores in its photos. BGR24 means the bytes B, G, R per pixel in memory
// order, as in a 24-bit DIB. Strides are in bytes; a negative destination
// stride with the pointer at the last row writes a bottom-up picture.
// Odd widths and heights are allowed: the last chroma sample covers the
// single remaining column or row.
//
// Each function answers false on an empty or negative size or a null plane,
// and writes nothing then.

#include "platform/base/Types.h"

namespace imagekit {

bool Yuv420ToBgr24(const BYTE* y, int yStride, const BYTE* cb, int cbStride, const BYTE* cr, int crStride,
                   BYTE* dst, int dstStride, int width, int height);

// B, G, R, 0xFF per pixel: a 32-bit DIB, and Qt's RGB32 on a little-endian
// machine, so the picture paints onto a screen without another conversion.
bool Yuv420ToBgr32(const BYTE* y, int yStride, const BYTE* cb, int cbStride, const BYTE* cr, int crStride,
                   BYTE* dst, int dstStride, int width, int height);

// Packed Y0 Cb Y1 Cr, two pixels in four bytes.
bool Yuv420ToYuy2(const BYTE* y, int yStride, const BYTE* cb, int cbStride, const BYTE* cr, int crStride,
                  BYTE* dst, int dstStride, int width, int height);

// Chroma is the average of each 2 x 2 block of pixels.
bool Bgr24ToYuv420(const BYTE* src, int srcStride, BYTE* y, int yStride, BYTE* cb, int cbStride, BYTE* cr,
                   int crStride, int width, int height);

}  // namespace imagekit
