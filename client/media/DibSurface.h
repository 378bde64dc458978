#pragma once
// 24-bit DIBs: the header, pixel addresses, and CDibSurface, a 24-bit
// picture with its own drawing context that the snapshot composer and the
// photo thumbnails draw into and copy from.
//
// Pictures of this platform are Qt images, stored top-down; a surface
// therefore describes itself with a top-down header (negative height), and
// every function here takes the sign of the height into account, as Windows
// does. Files and the photo store use bottom-up DIBs (positive height).

#include "platform/base/Bitmap.h"
#include "platform/base/Types.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/DrawContext.h"

#include <memory>

// Size 40, the width and height (positive: bottom-up), 1 plane, 24 bits,
// uncompressed, image size = stride x height, all other fields 0.
void MakeDibHeader24(BITMAPINFOHEADER* out, int width, int height);

// Address of the pixel at column x, row y counted from the top:
// bits + 3 x + stride (height - y - 1) for a bottom-up picture,
// bits + 3 x + stride y for a top-down one.
BYTE* DibPixelAddress(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y);

// A 24-bit picture (the stand-in of a DIB section); bits is set to its
// pixels (top-down rows) or null when it could not be made.
CDibImage CreateDibSection24(int width, int height, BYTE** bits);

// Colour key value of CopyTo that copies every pixel.
inline constexpr DWORD kCopyAllPixels = 0xFFFFFFFFu;

class CDibSurface {
 public:
  CDibSurface() = default;
  ~CDibSurface();
  CDibSurface(const CDibSurface&) = delete;
  CDibSurface& operator=(const CDibSurface&) = delete;

  // Frees what it holds; with both sizes above 0 makes a picture of that
  // size, all bytes zero (black). False leaves the surface empty.
  bool Create(int width, int height);
  void Free();
  // Hands the picture to the caller, who then owns it; the surface is empty.
  CDibImage Detach();

  // The drawing context on the picture, made on first use; null when empty.
  // It stays valid until Free, Detach or Create.
  CDrawContext* GetDC();
  BYTE* GetBits() { return m_bits; }
  const BITMAPINFOHEADER& Header() const { return m_header; }
  int Width() const { return m_header.biWidth; }
  int Height() const { return m_header.biHeight < 0 ? -m_header.biHeight : m_header.biHeight; }

  // Copies the surface into the target picture with its top-left corner at
  // (x, y), clipped to the target. With key kCopyAllPixels every pixel is
  // copied; otherwise a pixel whose bytes b0, b1, b2 (memory order) give
  // b0 * 65536 + b1 * 256 + b2 == key leaves the target unchanged.
  void CopyTo(int x, int y, const BITMAPINFOHEADER* dst, BYTE* dstBits, DWORD key) const;

 private:
  CDibImage m_image;
  std::unique_ptr<CDrawContext> m_dc;
  BITMAPINFOHEADER m_header{};
  BYTE* m_bits = nullptr;
};
