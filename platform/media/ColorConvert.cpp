#include "platform/media/ColorConvert.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>

namespace imagekit {
namespace {

bool ValidPlanes(const void* a, const void* b, const void* c, const void* d, int width, int height) {
  return a && b && c && d && width > 0 && height > 0;
}

}  // namespace

// libyuv's "RGB24" is B, G, R in memory, the byte order of a 24-bit DIB; its
// I420 matrices are BT.601 studio range.
bool Yuv420ToBgr24(const BYTE* y, int yStride, const BYTE* cb, int cbStride, const BYTE* cr, int crStride,
                   BYTE* dst, int dstStride, int width, int height) {
  if (!ValidPlanes(y, cb, cr, dst, width, height)) return false;
  return libyuv::I420ToRGB24(y, yStride, cb, cbStride, cr, crStride, dst, dstStride, width, height) == 0;
}

// libyuv's "ARGB" is B, G, R, A in memory; it writes A as 0xFF.
bool Yuv420ToBgr32(const BYTE* y, int yStride, const BYTE* cb, int cbStride, const BYTE* cr, int crStride,
                   BYTE* dst, int dstStride, int width, int height) {
  if (!ValidPlanes(y, cb, cr, dst, width, height)) return false;
  return libyuv::I420ToARGB(y, yStride, cb, cbStride, cr, crStride, dst, dstStride, width, height) == 0;
}

bool Yuv420ToYuy2(const BYTE* y, int yStride, const BYTE* cb, int cbStride, const BYTE* cr, int crStride,
                  BYTE* dst, int dstStride, int width, int height) {
  if (!ValidPlanes(y, cb, cr, dst, width, height)) return false;
  return libyuv::I420ToYUY2(y, yStride, cb, cbStride, cr, crStride, dst, dstStride, width, height) == 0;
}

bool Bgr24ToYuv420(const BYTE* src, int srcStride, BYTE* y, int yStride, BYTE* cb, int cbStride, BYTE* cr,
                   int crStride, int width, int height) {
  if (!ValidPlanes(src, y, cb, cr, width, height)) return false;
  return libyuv::RGB24ToI420(src, srcStride, y, yStride, cb, cbStride, cr, crStride, width, height) == 0;
}

}  // namespace imagekit
