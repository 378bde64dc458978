/*
 * Converts in memory between JPEG files and 24-bit DIBs, with a fresh codec object per call.
 * Decoding reads the picture size first, sizes the buffer from it, then decodes straight into that
 * buffer. Encoding sets aside room first and hands it to the encoder as a hard limit.
 */
#include "client/media/JpegConversion.h"

#include "client/media/DibSurface.h"
#include "client/media/JpegDecoder.h"
#include "client/media/JpegEncoder.h"
#include "client/media/PlanarPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

bool JpegFileToDib(BITMAPINFOHEADER* header, std::vector<BYTE>& buffer, const BYTE* data, std::size_t size,
                   DWORD markValue) {
  int width = 0, height = 0;
  // GetImageSize answers true with 0 x 0 when EOI comes before a frame header, hence the separate
  // zero tests.
  if (!CJpegDecoder::GetImageSize(data, size, width, height) || width == 0 || height == 0) return false;
  // Up to 65536 x 65536 pixels: the image size is worked out in 64 bits,
  // and a picture whose size the header's 32-bit field cannot hold is
  // refused rather than given a wrapped, too small buffer.
  const std::uint64_t image = static_cast<std::uint64_t>(DibStride24(width)) * static_cast<std::uint64_t>(height);
  if (image > std::numeric_limits<DWORD>::max()) return false;
  BITMAPINFOHEADER dib;
  MakeDibHeader24(&dib, width, height);
  const std::size_t offset = header ? 0 : sizeof(BITMAPINFOHEADER);
  try {
    buffer.resize(offset + dib.biSizeImage);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (header) {
    *header = dib;
  } else {
    std::memcpy(buffer.data(), &dib, sizeof dib);
  }
  CJpegDecoder decoder;
  if (!decoder.DecodeToDib(data, size, width, height, buffer.data() + offset, markValue)) return false;
  // A missing mark fails the call only after decoding, so the header and buffer are already filled
  // when false comes back.
  return decoder.MarkResult();
}

bool PictureToJpeg(std::vector<BYTE>& out, const BITMAPINFOHEADER& header, const BYTE* bits, int& outSize,
                   int quality, DWORD markValue) {
  outSize = 0;
  if (!bits || header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth <= 0 ||
      header.biHeight <= 0) {
    return false;
  }
  const std::size_t image = static_cast<std::size_t>(DibStride24(header.biWidth)) * header.biHeight;
  try {
    // Small pictures need the floor: 8 x 8 pixels are 192 bytes, less than the JPEG headers alone.
    out.resize(std::max<std::size_t>(image, 10000));
  } catch (const std::bad_alloc&) {
    return false;
  }
  CJpegEncoder encoder;
  int size = static_cast<int>(std::min<std::size_t>(out.size(), 0x7FFFFFFF));
  if (!encoder.EncodeBgr24(quality, header.biWidth, header.biHeight, bits, out.data(), size, markValue)) return false;
  // The vector keeps its full size; only the first outSize bytes are the file.
  outSize = size;
  return true;
}
