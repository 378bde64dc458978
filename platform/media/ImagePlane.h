#pragma once
// Operations on one 8-bit picture plane: copy, fill, resize, remap through
// float coordinate maps and median-threshold deinterlacing. Strides are in
// bytes and may be negative (pointer at the first row that is processed).
// A call with a width or height that is not above 0 or a null plane does
// nothing and answers false.

#include "platform/base/Types.h"

#include <cstddef>

namespace imagekit {

bool CopyPlane8(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int width, int height);
bool FillPlane8(BYTE value, BYTE* dst, int dstStride, int width, int height);

enum class Interpolation {
  Nearest,
  Linear,
  Supersample,  // area averaging, for strong reductions
};

// Scales the whole source plane onto the whole destination plane. 'work',
// when given, is a buffer of at least ResizePlane8WorkSize bytes that the
// caller keeps between calls; without it the call allocates what it needs.
bool ResizePlane8(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride,
                  int dstWidth, int dstHeight, Interpolation mode, BYTE* work = nullptr);
std::size_t ResizePlane8WorkSize(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Interpolation mode);

// Nearest-neighbour scaling of a picture of 4-byte pixels onto the whole
// destination; each target pixel is one source pixel, taken as it is.
bool ResizePixels32Nearest(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride,
                           int dstWidth, int dstHeight);
// The same scaling onto dstWidth x dstHeight, of which only the top-left
// clipWidth x clipHeight pixels are written (1 .. the destination's size):
// those pixels are the ones the whole scaling gives there.
bool ResizePixels32NearestPart(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride,
                               int dstWidth, int dstHeight, int clipWidth, int clipHeight);

// dst(x, y) = src(xMap(x, y), yMap(x, y)) with bilinear interpolation; map
// strides are in floats. A destination pixel whose source point lies outside
// the source plane is left unchanged.
bool RemapPlane8Linear(const BYTE* src, int srcStride, int srcWidth, int srcHeight, const float* xMap,
                       int xMapStride, const float* yMap, int yMapStride, BYTE* dst, int dstStride, int width,
                       int height);

// Median-threshold deinterlacing: the rows of the given field (0: even rows,
// 1: odd rows) are rebuilt; each of their pixels becomes the median of
// itself and the pixels above and below when it differs from that median by
// more than the threshold (combing), and stays as it is otherwise. The rows
// of the other field are copied. The first and the last row have no
// neighbour on one side: with copyBorder they are copied unchanged, without
// it they are not written.
bool DeinterlaceMedianThreshold8(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int width,
                                 int height, int threshold, int field, bool copyBorder);

}  // namespace imagekit
