// Feeds arbitrary bytes to the JPEG decoder: size probe, planar decode (with
// and without a mark check) and the DIB path. Pictures are bounded so that a
// forged header cannot ask for gigabytes.
#include "client/media/JpegDecoder.h"
#include "client/media/PlanarPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int width = 0, height = 0;
  if (!CJpegDecoder::GetImageSize(data, size, width, height)) return 0;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > 2048 * 2048) return 0;
  std::vector<BYTE> buffer(static_cast<std::size_t>(width) * height * 3 / 2);
  BYTE* planes[3];
  int strides[3];
  Yv12PlaneSet(buffer.data(), width, height, planes, strides);
  CJpegDecoder decoder;
  int w = 0, h = 0;
  decoder.DecodeToPlanes(data, size, w, h, planes, strides, size > 0 ? data[size - 1] : 0);
  std::vector<BYTE> dib(static_cast<std::size_t>(DibStride24(width)) * height);
  w = width;
  h = height;
  decoder.DecodeToDib(data, size, w, h, dib.data());
  return 0;
}
