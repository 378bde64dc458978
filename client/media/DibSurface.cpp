/*
 * Builds 24-bit DIB headers, finds pixels in either row order, and manages a picture that can be
 * drawn on and copied out. Create makes the image, caches its pixel pointer and describes it with
 * a top-down header; GetDC and CopyTo work from that state. A null m_bits marks the surface as
 * empty. Free and Detach end the drawing context before they give up the image it paints on.
 */
#include "client/media/DibSurface.h"

#include "client/media/PlanarPicture.h"

#include <algorithm>
#include <cstring>

void MakeDibHeader24(BITMAPINFOHEADER* out, int width, int height) {
  *out = BITMAPINFOHEADER{};
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biWidth = width;
  out->biHeight = height;
  out->biPlanes = 1;
  out->biBitCount = 24;
  out->biCompression = BI_RGB;
  // The size counts rows whatever their direction: height -480 gives 480. Widening comes before
  // the minus because negating the lowest int would overflow.
  const long long rows = height < 0 ? -static_cast<long long>(height) : height;
  out->biSizeImage = static_cast<DWORD>(DibStride24(width) * rows);
}

BYTE* DibPixelAddress(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y) {
  const std::ptrdiff_t stride = DibStride24(header->biWidth);
  // With a bottom-up height of 4, y = 0 lands in stored row 3 and y = 3 in row 0.
  const std::ptrdiff_t row = header->biHeight < 0 ? y : header->biHeight - y - 1;
  return bits + 3 * static_cast<std::ptrdiff_t>(x) + stride * row;
}

CDibImage CreateDibSection24(int width, int height, BYTE** bits) {
  CDibImage image;
  image.Create(width, height, 24);
  if (bits) *bits = image.Bits();
  return image;
}

CDibSurface::~CDibSurface() { Free(); }

bool CDibSurface::Create(int width, int height) {
  Free();
  if (width <= 0 || height <= 0) return false;
  BYTE* bits = nullptr;
  CDibImage image = CreateDibSection24(width, height, &bits);
  if (!bits) return false;
  m_image = std::move(image);
  // Take the pointer once, before any drawing context exists: asking the
  // image for writable bits later must not find it shared.
  m_bits = m_image.Bits();
  // The negative height matches the image's top-down rows. biSizeImage still comes out positive,
  // and the clearing below depends on it.
  MakeDibHeader24(&m_header, width, -height);
  std::memset(m_bits, 0, m_header.biSizeImage);
  return true;
}

void CDibSurface::Free() {
  m_dc.reset();  // ends the painter before its image goes
  m_image.Free();
  m_header = BITMAPINFOHEADER{};
  m_bits = nullptr;
}

CDibImage CDibSurface::Detach() {
  m_dc.reset();
  CDibImage image = std::move(m_image);
  // A fresh image replaces the moved-from one, so the empty surface does not depend on what the
  // move left behind.
  m_image = CDibImage{};
  m_header = BITMAPINFOHEADER{};
  m_bits = nullptr;
  return image;
}

CDrawContext* CDibSurface::GetDC() {
  if (!m_bits) return nullptr;
  if (!m_dc) m_dc = std::make_unique<CDrawContext>(m_image);
  return m_dc.get();
}

void CDibSurface::CopyTo(int x, int y, const BITMAPINFOHEADER* dst, BYTE* dstBits, DWORD key) const {
  if (!m_bits || !dst || !dstBits || Width() <= 0 || Height() <= 0) return;
  if (dst->biBitCount != 24 || dst->biWidth <= 0 || dst->biHeight == 0) return;
  const int dstHeight = dst->biHeight < 0 ? -dst->biHeight : dst->biHeight;
  // Clipped on every side of the target: a surface placed partly outside
  // must not write outside the target's rows.
  const int left = std::max(0, -x);
  // All four limits are in surface coordinates. A surface 100 wide at x = -30 on a target 80 wide
  // gives left 30 and right min(100, 110) = 100: 70 columns, starting at target column 0.
  const int top = std::max(0, -y);
  const int right = std::min(Width(), dst->biWidth - x);
  const int bottom = std::min(Height(), dstHeight - y);
  if (left >= right || top >= bottom) return;
  BYTE* const ownBits = m_bits;
  for (int r = top; r < bottom; ++r) {
    // Both addresses are worked out afresh for each row, so a top-down surface can be copied into
    // a bottom-up target.
    const BYTE* in = DibPixelAddress(&m_header, ownBits, left, r);
    BYTE* out = DibPixelAddress(dst, dstBits, x + left, y + r);
    const int count = right - left;
    if (key == kCopyAllPixels) {
      std::memcpy(out, in, static_cast<std::size_t>(count) * 3);
      continue;
    }
    for (int c = 0; c < count; ++c, in += 3, out += 3) {
      // The first byte in memory becomes the highest: bytes 1, 2, 3 give 0x010203. No pixel value
      // exceeds 0xFFFFFF, so kCopyAllPixels cannot be mistaken for a colour.
      const DWORD value = (static_cast<DWORD>(in[0]) << 16) | (static_cast<DWORD>(in[1]) << 8) | in[2];
      if (value == key) continue;
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}
