/*
 * Works on caller-owned 8-bit planes, and on 4-byte pixels for the nearest-neighbour scalers,
 * keeping no state between calls. Each public function checks its pointers and sizes first and
 * answers false before writing anything, so the loops and the libyuv calls below can rely on
 * positive sizes. ResizePlane8 picks between two paths: reductions in Supersample mode go to the
 * averaging code here, and the rest goes to libyuv. A caller that supplies scratch memory must
 * size it with ResizePlane8WorkSize for the same sizes and mode, because both functions make that
 * choice through UsesBoxReduce.
 */
#include "platform/media/ImagePlane.h"

#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace imagekit {
namespace {

bool ValidSize(int width, int height) { return width > 0 && height > 0; }

// Both dimensions must stay equal or shrink; if either one grows, Supersample falls through to
// libyuv's bilinear filter.
bool UsesBoxReduce(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Interpolation mode) {
  return mode == Interpolation::Supersample && dstWidth <= srcWidth && dstHeight <= srcHeight;
}

// Area averaging over whole source pixels: each target pixel takes the mean
// of the source rectangle it covers (rounded), so flat areas stay flat.
// 'work' holds dstWidth + 1 column starts and dstWidth sums.
void BoxReduce(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride, int dstWidth,
               int dstHeight, BYTE* work) {
  // The memory is used as int and then as unsigned, so 'work' must be aligned for int, not merely
  // large enough.
  int* x0 = reinterpret_cast<int*>(work);
  unsigned* sums = reinterpret_cast<unsigned*>(x0 + dstWidth + 1);
  // Column x covers the source columns x0[x] up to but not including x0[x + 1]. Reducing 5 columns
  // to 2 gives the starts 0, 2, 5, so the targets average 2 and 3 columns. The product is formed
  // in long long so that large widths do not overflow.
  for (int x = 0; x <= dstWidth; ++x) x0[x] = static_cast<int>(static_cast<long long>(x) * srcWidth / dstWidth);
  for (int y = 0; y < dstHeight; ++y) {
    const int top = static_cast<int>(static_cast<long long>(y) * srcHeight / dstHeight);
    // At least one row is always covered, which keeps the area below from becoming zero and the
    // division valid.
    const int bottom = std::max(top + 1, static_cast<int>(static_cast<long long>(y + 1) * srcHeight / dstHeight));
    std::fill(sums, sums + dstWidth, 0u);
    for (int sy = top; sy < std::min(bottom, srcHeight); ++sy) {
      const BYTE* row = src + static_cast<std::ptrdiff_t>(sy) * srcStride;
      for (int x = 0; x < dstWidth; ++x) {
        const int end = std::max(x0[x] + 1, x0[x + 1]);
        for (int sx = x0[x]; sx < std::min(end, srcWidth); ++sx) sums[x] += row[sx];
      }
    }
    BYTE* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
    const int rows = std::min(bottom, srcHeight) - top;
    for (int x = 0; x < dstWidth; ++x) {
      const unsigned area = static_cast<unsigned>(rows * (std::min(std::max(x0[x] + 1, x0[x + 1]), srcWidth) - x0[x]));
      // Adding half the area rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3,
      // where plain division would give 2.
      out[x] = static_cast<BYTE>((sums[x] + area / 2) / area);
    }
  }
}

// For 10, 200, 20 the inner results are min 10 and min(200, 20) = 20, and the larger of them, 20,
// is the median.
BYTE Median3(BYTE a, BYTE b, BYTE c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

bool CopyPlane8(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int width, int height) {
  if (!src || !dst || !ValidSize(width, height)) return false;
  for (int row = 0; row < height; ++row) {
    // The row offset is computed in ptrdiff_t, so large planes do not overflow int and a negative
    // stride steps backwards. Source and destination rows must not overlap, as memcpy requires.
    std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * dstStride,
                src + static_cast<std::ptrdiff_t>(row) * srcStride, static_cast<size_t>(width));
  }
  return true;
}

bool FillPlane8(BYTE value, BYTE* dst, int dstStride, int width, int height) {
  if (!dst || !ValidSize(width, height)) return false;
  for (int row = 0; row < height; ++row) {
    std::memset(dst + static_cast<std::ptrdiff_t>(row) * dstStride, value, static_cast<size_t>(width));
  }
  return true;
}

std::size_t ResizePlane8WorkSize(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Interpolation mode) {
  if (dstWidth <= 0 || !UsesBoxReduce(srcWidth, srcHeight, dstWidth, dstHeight, mode)) return 0;
  // Room for dstWidth + 1 column starts and dstWidth sums: a target width of 4 needs 9 ints. A
  // result of 0 means that no scratch memory is used.
  return (2 * static_cast<std::size_t>(dstWidth) + 1) * sizeof(int);
}

bool ResizePlane8(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride,
                  int dstWidth, int dstHeight, Interpolation mode, BYTE* work) {
  if (!src || !dst || !ValidSize(srcWidth, srcHeight) || !ValidSize(dstWidth, dstHeight)) return false;
  if (UsesBoxReduce(srcWidth, srcHeight, dstWidth, dstHeight, mode)) {
    // libyuv's box filter truncates its fixed-point mean and darkens flat
    // areas by one level; reductions are averaged here instead.
    std::vector<int> own;
    // Allocated as ints, the fallback has the alignment BoxReduce needs, and it lives until the
    // call returns.
    if (!work) {
      own.resize(ResizePlane8WorkSize(srcWidth, srcHeight, dstWidth, dstHeight, mode) / sizeof(int));
      work = reinterpret_cast<BYTE*>(own.data());
    }
    BoxReduce(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight, work);
    return true;
  }
  // Supersample arrives here only when a dimension grows, and is then handled like Linear.
  const libyuv::FilterMode filter = mode == Interpolation::Nearest ? libyuv::kFilterNone : libyuv::kFilterBilinear;
  libyuv::ScalePlane(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight, filter);
  return true;
}

// ValidSize matters beyond empty pictures: libyuv takes a negative source height as a request to
// flip the picture, which this check rules out. libyuv reports success as 0, hence the comparison.
bool ResizePixels32Nearest(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride,
                           int dstWidth, int dstHeight) {
  if (!src || !dst || !ValidSize(srcWidth, srcHeight) || !ValidSize(dstWidth, dstHeight)) return false;
  // libyuv's ARGB scaler copies whole 4-byte pixels; their meaning is the
  // caller's.
  return libyuv::ARGBScale(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight,
                           libyuv::kFilterNone) == 0;
}

bool ResizePixels32NearestPart(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride,
                               int dstWidth, int dstHeight, int clipWidth, int clipHeight) {
  // The clip rectangle must fit inside the full target. dstWidth and dstHeight still set the
  // scale, so passing the clip size in their place would change which source pixels are picked.
  if (!src || !dst || !ValidSize(srcWidth, srcHeight) || !ValidSize(dstWidth, dstHeight) ||
      !ValidSize(clipWidth, clipHeight) || clipWidth > dstWidth || clipHeight > dstHeight)
    return false;
  // The clipped scaler steps through the source as for the whole target and
  // stops early, so the written pixels equal the whole scaling's.
  return libyuv::ARGBScaleClip(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight, 0, 0,
                               clipWidth, clipHeight, libyuv::kFilterNone) == 0;
}

bool RemapPlane8Linear(const BYTE* src, int srcStride, int srcWidth, int srcHeight, const float* xMap,
                       int xMapStride, const float* yMap, int yMapStride, BYTE* dst, int dstStride, int width,
                       int height) {
  if (!src || !xMap || !yMap || !dst || !ValidSize(width, height) || !ValidSize(srcWidth, srcHeight)) {
    return false;
  }
  // The last valid coordinate is the centre of the last pixel, so a plane 640 wide accepts x from
  // 0 to 639 inclusive.
  const float maxX = static_cast<float>(srcWidth - 1);
  const float maxY = static_cast<float>(srcHeight - 1);
  for (int row = 0; row < height; ++row) {
    const float* mx = xMap + static_cast<std::ptrdiff_t>(row) * xMapStride;
    const float* my = yMap + static_cast<std::ptrdiff_t>(row) * yMapStride;
    BYTE* out = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
    for (int col = 0; col < width; ++col) {
      const float fx = mx[col];
      const float fy = my[col];
      // The negated test also rejects NaN coordinates.
      if (!(fx >= 0.0f && fx <= maxX && fy >= 0.0f && fy <= maxY)) continue;
      // Truncation equals rounding down here because negative coordinates have already been
      // skipped.
      const int x0 = static_cast<int>(fx);
      const int y0 = static_cast<int>(fy);
      // On the last column or row the neighbour is the pixel itself, which avoids a read past the
      // plane; the fraction is 0 there anyway.
      const int x1 = std::min(x0 + 1, srcWidth - 1);
      const int y1 = std::min(y0 + 1, srcHeight - 1);
      const float ax = fx - static_cast<float>(x0);
      const float ay = fy - static_cast<float>(y0);
      const BYTE* r0 = src + static_cast<std::ptrdiff_t>(y0) * srcStride;
      const BYTE* r1 = src + static_cast<std::ptrdiff_t>(y1) * srcStride;
      // Blends along x in both rows, then along y between the results. With fx = 2.25 and
      // neighbours 100 and 140, top is 100 + 40 * 0.25 = 110.
      const float top = r0[x0] + (r0[x1] - r0[x0]) * ax;
      const float bottom = r1[x0] + (r1[x1] - r1[x0]) * ax;
      out[col] = static_cast<BYTE>(std::lround(std::clamp(top + (bottom - top) * ay, 0.0f, 255.0f)));
    }
  }
  return true;
}

bool DeinterlaceMedianThreshold8(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int width,
                                 int height, int threshold, int field, bool copyBorder) {
  if (!src || !dst || !ValidSize(width, height) || (field != 0 && field != 1)) return false;
  for (int row = 0; row < height; ++row) {
    const BYTE* in = src + static_cast<std::ptrdiff_t>(row) * srcStride;
    BYTE* out = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
    // Border rows must leave the loop before the neighbour pointers are used, since one of them
    // would lie outside the plane. With a height of 1 or 2 every row is a border row.
    const bool border = row == 0 || row == height - 1;
    if (border) {
      if (copyBorder) std::memcpy(out, in, static_cast<size_t>(width));
      continue;
    }
    if ((row & 1) != field) {
      std::memcpy(out, in, static_cast<size_t>(width));
      continue;
    }
    const BYTE* above = in - srcStride;
    const BYTE* below = in + srcStride;
    for (int col = 0; col < width; ++col) {
      const BYTE m = Median3(above[col], in[col], below[col]);
      // With threshold 10, the column 50, 90, 54 has median 54 and differs by 36, so it becomes
      // 54; 50, 60, 54 differs by only 6 and keeps 60.
      out[col] = std::abs(in[col] - m) > threshold ? m : in[col];
    }
  }
  return true;
}

}  // namespace imagekit
