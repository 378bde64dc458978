#include "client/media/ImageScaler.h"

#include "client/media/PlanarPicture.h"
#include "platform/media/ColorConvert.h"

#include <cstdint>

using imagekit::Interpolation;

namespace {

// Grows a work buffer to what the kit asks for, plus some slack; never
// shrinks it.
BYTE* WorkBuffer(std::vector<BYTE>& buffer, std::size_t needed) {
  needed += 100;
  if (buffer.size() < needed) buffer.resize(needed);
  return buffer.data();
}

}  // namespace

CImageScaler::~CImageScaler() = default;

Interpolation CImageScaler::InterpolationFor(int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                                             BOOL smooth) {
  if (!smooth || srcHeight == 0 || srcWidth == 0) return Interpolation::Nearest;
  const double fx = static_cast<double>(dstWidth) / srcWidth;
  const double fy = static_cast<double>(dstHeight) / srcHeight;
  return fx < 0.3 && fy < 0.3 ? Interpolation::Supersample : Interpolation::Linear;
}

void CImageScaler::Resize(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                          int dstWidth, int dstHeight, BYTE* const dstPlanes[3], const int dstStrides[3],
                          BOOL smooth) {
  ResizePlanes(srcWidth, srcHeight, srcPlanes, srcStrides, dstWidth, dstHeight, dstWidth / 2, dstHeight / 2,
               dstPlanes, dstStrides, smooth);
}

void CImageScaler::ResizePlanes(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3],
                                const int srcStrides[3], int dstWidth, int dstHeight, int dstChromaWidth,
                                int dstChromaHeight, BYTE* const dstPlanes[3], const int dstStrides[3],
                                BOOL smooth) {
  if (dstWidth <= 0 || srcWidth <= 0 || dstHeight <= 0 || srcHeight <= 0) return;
  const Interpolation mode = InterpolationFor(srcWidth, srcHeight, dstWidth, dstHeight, smooth);
  // Nearest-neighbour reductions pick the same samples as the kit's (libyuv's)
  // plane scaler, sixteen at a time instead of one.
  const bool pick = mode == Interpolation::Nearest;
  if (!pick || !m_lumaPicker.Pick(srcPlanes[0], srcStrides[0], srcWidth, srcHeight, dstPlanes[0], dstStrides[0],
                                  dstWidth, dstHeight)) {
    BYTE* work =
        WorkBuffer(m_lumaWork, imagekit::ResizePlane8WorkSize(srcWidth, srcHeight, dstWidth, dstHeight, mode));
    imagekit::ResizePlane8(srcPlanes[0], srcStrides[0], srcWidth, srcHeight, dstPlanes[0], dstStrides[0], dstWidth,
                           dstHeight, mode, work);
  }
  const int cw = srcWidth / 2;
  const int ch = srcHeight / 2;
  if (cw <= 0 || ch <= 0 || dstChromaWidth <= 0 || dstChromaHeight <= 0) return;
  for (int i = 1; i <= 2; ++i) {
    if (pick && m_chromaPicker.Pick(srcPlanes[i], srcStrides[i], cw, ch, dstPlanes[i], dstStrides[i],
                                    dstChromaWidth, dstChromaHeight))
      continue;
    BYTE* work =
        WorkBuffer(m_chromaWork, imagekit::ResizePlane8WorkSize(cw, ch, dstChromaWidth, dstChromaHeight, mode));
    imagekit::ResizePlane8(srcPlanes[i], srcStrides[i], cw, ch, dstPlanes[i], dstStrides[i], dstChromaWidth,
                           dstChromaHeight, mode, work);
  }
}

CImageScaler::CPlanes CImageScaler::ResizeToPicture(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3],
                                                    const int srcStrides[3], int dstWidth, int dstHeight,
                                                    BOOL smooth) {
  // The colour conversion reads (width + 1) / 2 chroma samples per row, so
  // odd target sizes get their last chroma column and row too.
  const int cw = (dstWidth + 1) / 2;
  const int ch = (dstHeight + 1) / 2;
  const std::size_t luma = static_cast<std::size_t>(dstWidth) * dstHeight;
  const std::size_t needed = luma + 2 * static_cast<std::size_t>(cw) * ch;
  if (m_picture.size() < needed) m_picture.resize(needed);
  BYTE* const planes[3] = {m_picture.data(), m_picture.data() + luma,
                           m_picture.data() + luma + static_cast<std::size_t>(cw) * ch};
  const CPlanes out{{planes[0], planes[1], planes[2]}, {dstWidth, cw, cw}};
  ResizePlanes(srcWidth, srcHeight, srcPlanes, srcStrides, dstWidth, dstHeight, cw, ch, planes, out.strides, smooth);
  return out;
}

void CImageScaler::ScaleToBgr(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                              int dstWidth, int dstHeight, BYTE* dst, int dstStride, BOOL smooth) {
  if (dstWidth <= 0 || dstHeight <= 0 || !dst) return;
  const CPlanes picture = ResizeToPicture(srcWidth, srcHeight, srcPlanes, srcStrides, dstWidth, dstHeight, smooth);
  Yv12ToBgr24(dstWidth, dstHeight, picture.planes, picture.strides, dst, dstStride);
}

void CImageScaler::ScaleToBgr32(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                                int dstWidth, int dstHeight, BYTE* dst, int dstStride, BOOL smooth) {
  ScaleToBgr32Part(srcWidth, srcHeight, srcPlanes, srcStrides, dstWidth, dstHeight, dstWidth, dstHeight, dst,
                   dstStride, smooth);
}

void CImageScaler::ScaleToBgr32Part(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3],
                                    const int srcStrides[3], int dstWidth, int dstHeight, int clipWidth,
                                    int clipHeight, BYTE* dst, int dstStride, BOOL smooth) {
  if (dstWidth <= 0 || dstHeight <= 0 || !dst) return;
  if (clipWidth <= 0 || clipHeight <= 0 || clipWidth > dstWidth || clipHeight > dstHeight) return;
  const bool evenSource = srcWidth > 0 && srcHeight > 0 && srcWidth % 2 == 0 && srcHeight % 2 == 0;
  const bool convertFirst = static_cast<std::int64_t>(srcWidth) * srcHeight <=
                            4 * static_cast<std::int64_t>(dstWidth) * dstHeight;
  if (!smooth && evenSource && convertFirst) {
    // Nearest neighbour picks whole source pixels, so the source is
    // converted once at its own size and its pixels are then copied to
    // their places: one vectorised pass each, where scaling three planes
    // first went sample by sample. Worth it while the source is not much
    // larger than the target; a large picture in a small cell is reduced
    // first. (An odd source size has chroma planes of the integer half,
    // which the conversion would read past.)
    const int stride = 4 * srcWidth;
    const std::size_t needed = static_cast<std::size_t>(stride) * srcHeight;
    if (m_pixels.size() < needed) m_pixels.resize(needed);
    if (imagekit::Yuv420ToBgr32(srcPlanes[0], srcStrides[0], srcPlanes[1], srcStrides[1], srcPlanes[2],
                                srcStrides[2], m_pixels.data(), stride, srcWidth, srcHeight))
      imagekit::ResizePixels32NearestPart(m_pixels.data(), stride, srcWidth, srcHeight, dst, dstStride, dstWidth,
                                          dstHeight, clipWidth, clipHeight);
    return;
  }
  // The planes at the whole target size; only the clip's part converted
  // (it starts at the top-left, so its chroma samples are the first ones).
  const CPlanes picture = ResizeToPicture(srcWidth, srcHeight, srcPlanes, srcStrides, dstWidth, dstHeight, smooth);
  imagekit::Yuv420ToBgr32(picture.planes[0], picture.strides[0], picture.planes[1], picture.strides[1],
                          picture.planes[2], picture.strides[2], dst, dstStride, clipWidth, clipHeight);
}
