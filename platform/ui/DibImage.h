#pragma once
// CDibImage: the stand-in for a DIB section. A top-down picture of 24-bit
// (B, G, R bytes) or 32-bit (B, G, R, unused) pixels with rows padded to
// 4 bytes, whose bytes the owner may write directly (decoders, scalers) and
// which the drawing helper can paint into and blit from.
//
// Threads: the image has no lock of its own. A video thread may draw into
// it while the GUI thread paints from it only when both hold the lock of the
// object that owns the image (the display surface's back buffer). Do not keep
// QImage copies of Image() across that lock: QImage shares its bytes, and a
// later write through Bits() would then detach or race.

#include "platform/base/Bitmap.h"
#include "platform/ui/GdiTypes.h"

#include <QImage>


// Bytes of one padded row of a DIB of that width and bit count.
constexpr int DibStride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

class CDibImage {
public:
    CDibImage() = default;
    CDibImage(int width, int height, int bitCount = 24) { Create(width, height, bitCount); }

    // Frees what it holds; with width and height above 0 and a bit count of 24
    // or 32 allocates a zeroed (black) image. FALSE leaves the image null.
    bool Create(int width, int height, int bitCount = 24);
    void Free() { m_image = QImage(); }

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    int BitCount() const { return IsNull() ? 0 : m_image.depth(); }
    int Stride() const { return static_cast<int>(m_image.bytesPerLine()); }
    SIZE Size() const { return SIZE{Width(), Height()}; }

    // Top row first. Null for a null image.
    BYTE* Bits() { return IsNull() ? nullptr : m_image.bits(); }
    const BYTE* Bits() const { return IsNull() ? nullptr : m_image.constBits(); }
    // Address of pixel (x, y), y counted from the top; null outside the image.
    BYTE* PixelAddress(int x, int y);

    // CLR_INVALID outside the image.
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF c);
    void Fill(COLORREF c);

    // A top-down header of this image (negative height), for code that
    // speaks DIB headers.
    BITMAPINFOHEADER Header() const;

    // The Qt view of the same bytes (Format_BGR888 or Format_RGB32), for the
    // drawing helper and for painting a widget.
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

// Reads a packed DIB (24 or 32 bits, BI_RGB, bottom-up or top-down) into a
// QImage copy; null for any other format or a null pointer.
QImage ImageFromDib(const BITMAPINFOHEADER* header, const void* bits);
