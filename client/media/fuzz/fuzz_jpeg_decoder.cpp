// Feeds the JPEG decoder: size probe, planar decode (with and without a mark
// check) and the DIB path. Inputs that start with 'E' are turned into a
// valid file first (our encoder, picture and quality taken from the input)
// and then changed at positions the input gives, so that the fuzzer reaches
// the scan decoder from an empty corpus; its low bit set, the fourth byte
// also cuts the file at a point of its own and ends it with EOI there (data
// that stops early at a marker). Pictures are bounded so that a
// forged header cannot ask for gigabytes.
#include "client/media/JpegDecoder.h"
#include "client/media/JpegEncoder.h"
#include "client/media/PlanarPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Decode(const BYTE* data, std::size_t size, DWORD mark) {
  int width = 0, height = 0;
  if (!CJpegDecoder::GetImageSize(data, size, width, height)) return;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > 2048 * 2048) return;
  std::vector<BYTE> buffer(static_cast<std::size_t>(width) * height * 3 / 2);
  BYTE* planes[3];
  int strides[3];
  Yv12PlaneSet(buffer.data(), width, height, planes, strides);
  CJpegDecoder decoder;
  int w = 0, h = 0;
  decoder.DecodeToPlanes(data, size, w, h, planes, strides, mark);
  std::vector<BYTE> dib(static_cast<std::size_t>(DibStride24(width)) * height);
  w = width;
  h = height;
  decoder.DecodeToDib(data, size, w, h, dib.data(), mark);
}

std::vector<BYTE> Synthesise(const std::uint8_t* data, std::size_t size) {
  const int width = 1 + data[1] % 48;
  const int height = 1 + data[2] % 48;
  const int quality = data[3];
  std::vector<BYTE> dib(static_cast<std::size_t>(DibStride24(width)) * height);
  for (std::size_t i = 0; i < dib.size(); ++i) dib[i] = data[4 + i % (size - 4)];
  std::vector<BYTE> jpeg(64 * 1024);
  int jpegSize = static_cast<int>(jpeg.size());
  CJpegEncoder encoder;
  if (!encoder.EncodeBgr24(quality, width, height, dib.data(), jpeg.data(), jpegSize, data[4])) return {};
  jpeg.resize(static_cast<std::size_t>(jpegSize));
  // Pairs of (position, value) from the tail of the input overwrite bytes.
  for (std::size_t i = 5; i + 2 < size && i < 5 + 2 * 16; i += 3) {
    const std::size_t at = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % jpeg.size();
    jpeg[at] = data[i + 2];
  }
  if (data[3] & 1) {
    const std::size_t cut = jpeg.size() * data[3] / 256;
    jpeg.resize(cut);
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
  }
  return jpeg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 6 && data[0] == 'E') {
    const auto jpeg = Synthesise(data, size);
    Decode(jpeg.data(), jpeg.size(), data[4]);
    return 0;
  }
  Decode(data, size, size > 0 ? data[size - 1] : 0);
  return 0;
}
