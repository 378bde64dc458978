#include "client/media/DibSurface.h"

#include "client/media/PlanarPicture.h"

void MakeDibHeader24(BITMAPINFOHEADER* out, int width, int height) {
  *out = BITMAPINFOHEADER{};
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biWidth = width;
  out->biHeight = height;
  out->biPlanes = 1;
  out->biBitCount = 24;
  out->biCompression = BI_RGB;
  out->biSizeImage = static_cast<DWORD>(static_cast<long long>(DibStride24(width)) * height);
}

BYTE* DibPixelAddress(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y) {
  const int stride = DibStride24(header->biWidth);
  return bits + 3 * static_cast<std::ptrdiff_t>(x) +
         static_cast<std::ptrdiff_t>(stride) * (header->biHeight - y - 1);
}
