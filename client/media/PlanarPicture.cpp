/*
 * Computes headers, strides and plane addresses for planar 4:2:0 pictures and passes the pixel
 * work to imagekit. The functions share no state: a caller gets plane pointers and strides from
 * the layout helpers and gives them to a copy or conversion. What the wrappers add is the order of
 * the chroma planes, the direction of the rows and the size of the chroma planes.
 */
#include "client/media/PlanarPicture.h"

#include "platform/media/ColorConvert.h"
#include "platform/media/ImagePlane.h"

BITMAPINFOHEADER MakeYv12Header(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 12;
  h.biCompression = BI_YV12;
  // Multiplied as long long so that a large picture does not overflow int before the division.
  h.biSizeImage = static_cast<DWORD>(static_cast<long long>(width) * height * 3 / 2);
  return h;
}

// Adding 3 and clearing the low two bits rounds up: width 5 needs 15 bytes and gets 16.
int DibStride24(int width) { return (width * 3 + 3) & ~3; }

BYTE* Yv12PlaneY(BYTE* base, int, int) { return base; }
BYTE* Yv12PlaneSecond(BYTE* base, int width, int height) {
  return base + static_cast<std::ptrdiff_t>(width) * height;
}
BYTE* Yv12PlaneThird(BYTE* base, int width, int height) {
  // For even sizes a quarter of the luma equals one chroma plane: at 1920x1080 the third plane
  // starts at 2073600 + 518400 = 2592000.
  const std::ptrdiff_t luma = static_cast<std::ptrdiff_t>(width) * height;
  return base + luma + luma / 4;
}

bool IsRgbHeader(const BITMAPINFOHEADER& header) { return header.biCompression == BI_RGB; }
bool IsYv12Header(const BITMAPINFOHEADER& header) { return header.biCompression == BI_YV12; }

void Yv12PlaneSet(BYTE* base, int stride, int height, BYTE* planes[3], int strides[3]) {
  planes[0] = base;
  planes[1] = base + static_cast<std::ptrdiff_t>(stride) * height;
  planes[2] = planes[1] + static_cast<std::ptrdiff_t>(height / 2) * (stride / 2);
  strides[0] = stride;
  strides[1] = stride / 2;
  strides[2] = stride / 2;
}

bool Bgr24ToYv12(int width, int height, const BYTE* bits, BYTE* dst) {
  if (!bits || !dst || width <= 0 || height <= 0) return false;
  const int stride = DibStride24(width);
  // Rounded up so that an odd last column or row still has a chroma sample: a 5x3 picture gets
  // chroma planes of 3x2.
  const int cw = (width + 1) / 2;
  const int ch = (height + 1) / 2;
  BYTE* y = dst;
  BYTE* cb = y + static_cast<std::ptrdiff_t>(width) * height;
  BYTE* cr = cb + static_cast<std::ptrdiff_t>(cw) * ch;
  // Read the bottom-up DIB from its last row upwards: top-down for the planes.
  const BYTE* top = bits + static_cast<std::ptrdiff_t>(stride) * (height - 1);
  return imagekit::Bgr24ToYuv420(top, -stride, y, width, cb, cw, cr, cw, width, height);
}

bool Yv12ToBgr24(int width, int height, const BYTE* const planes[3], const int strides[3], BYTE* dst,
                 int dstStride) {
  return imagekit::Yuv420ToBgr24(planes[0], strides[0], planes[1], strides[1], planes[2], strides[2], dst,
                                 dstStride, width, height);
}

bool Yv12ToYuy2(int width, int height, const BYTE* const planes[3], const int strides[3], BYTE* dst,
                int dstStride) {
  // The second and third planes are swapped here because the input has Cr before Cb, while
  // Yv12ToBgr24 passes its Cb, Cr input on unchanged.
  return imagekit::Yuv420ToYuy2(planes[0], strides[0], planes[2], strides[2], planes[1], strides[1], dst,
                                dstStride, width, height);
}

bool CopyYv12ToBuffer(int width, int height, const BYTE* const planes[3], const int strides[3], BYTE* dst) {
  if (!dst) return false;
  BYTE* out[3] = {Yv12PlaneY(dst, width, height), Yv12PlaneSecond(dst, width, height),
                  Yv12PlaneThird(dst, width, height)};
  const int outStrides[3] = {width, width / 2, width / 2};
  return CopyYv12(width, height, planes, strides, out, outStrides);
}

bool CopyYv12(int width, int height, const BYTE* const src[3], const int srcStrides[3], BYTE* const dst[3],
              const int dstStrides[3]) {
  if (!imagekit::CopyPlane8(src[0], srcStrides[0], dst[0], dstStrides[0], width, height)) return false;
  // A picture one pixel wide or high has no chroma samples in this layout, so the luma copy alone
  // counts as success.
  if (width / 2 == 0 || height / 2 == 0) return true;
  return imagekit::CopyPlane8(src[1], srcStrides[1], dst[1], dstStrides[1], width / 2, height / 2) &&
         imagekit::CopyPlane8(src[2], srcStrides[2], dst[2], dstStrides[2], width / 2, height / 2);
}
