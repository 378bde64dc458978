/*
 * Holds a picture in a QImage whose memory has the layout of a top-down DIB, and converts foreign
 * DIB memory into such a QImage. Create fixes the size and depth; the pixel methods then write B,
 * G, R bytes straight into the rows, and Header describes the same memory. The methods here accept
 * a null image.
 */
#include "platform/ui/DibImage.h"

#include <cstring>

bool CDibImage::Create(int width, int height, int bitCount)
{
    Free();
    if (width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 32))
        return false;
    // Both formats keep blue in the lowest byte, as a DIB does; for RGB32 this holds on
    // little-endian machines.
    QImage image(width, height, bitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // Qt pads every row to 4 bytes, as a DIB does; the offsets below rely on it.
    Q_ASSERT(image.bytesPerLine() == DibStride(width, bitCount));
    // A new QImage has undefined contents, so it is cleared before it is taken over.
    std::memset(image.bits(), 0, static_cast<size_t>(image.sizeInBytes()));
    m_image = std::move(image);
    return true;
}

BYTE* CDibImage::PixelAddress(int x, int y)
{
    if (IsNull() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return nullptr;
    // The pointer goes into m_image's own memory and is dead after the next Create or Free.
    return m_image.scanLine(y) + x * (m_image.depth() / 8);
}

COLORREF CDibImage::GetPixel(int x, int y) const
{
    if (IsNull() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return CLR_INVALID;
    return FromQRgb(m_image.pixel(x, y));
}

void CDibImage::SetPixel(int x, int y, COLORREF c)
{
    BYTE* p = PixelAddress(x, y);
    if (!p)
        return;
    // Byte order is B, G, R, the reverse of the COLORREF's red-first order.
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
    if (m_image.depth() == 32)
        p[3] = 0xFF;
}

void CDibImage::Fill(COLORREF c)
{
    // Written byte by byte: QImage::fill paints 24-bit images with a painter
    // of its own, which does nothing while a drawing context is open on them.
    if (IsNull())
        return;
    const BYTE b = GetBValue(c), g = GetGValue(c), r = GetRValue(c);
    const bool wide = m_image.depth() == 32;
    for (int y = 0; y < Height(); ++y) {
        BYTE* p = m_image.scanLine(y);
        for (int x = 0; x < Width(); ++x, p += wide ? 4 : 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
            if (wide)
                p[3] = 0xFF;
        }
    }
}

BITMAPINFOHEADER CDibImage::Header() const
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biPlanes = 1;
    h.biWidth = Width();
    // A negative height marks the rows as stored top first.
    h.biHeight = -Height();
    h.biBitCount = static_cast<WORD>(BitCount());
    h.biCompression = BI_RGB;
    // Padding counts: 5 x 2 pixels at 24 bits have a stride of 16 and a size of 32, not 30.
    h.biSizeImage = static_cast<DWORD>(Stride()) * static_cast<DWORD>(Height());
    return h;
}

QImage ImageFromDib(const BITMAPINFOHEADER* header, const void* bits)
{
    // Width must be positive, while a negative height is valid and means top-down.
    if (!header || !bits || header->biCompression != BI_RGB || header->biWidth <= 0 || header->biHeight == 0)
        return {};
    const int bitCount = header->biBitCount;
    if (bitCount != 24 && bitCount != 32)
        return {};
    const int width = header->biWidth;
    const bool bottomUp = header->biHeight > 0;
    const int height = bottomUp ? header->biHeight : -header->biHeight;
    const int stride = DibStride(width, bitCount);
    QImage out(width, height, bitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const auto* src = static_cast<const BYTE*>(bits);
    const int rowBytes = width * bitCount / 8;
    for (int y = 0; y < height; ++y) {
        // For a bottom-up DIB 3 rows high, output row 0 reads stored row 2 and row 2 reads stored
        // row 0.
        const BYTE* row = src + static_cast<std::ptrdiff_t>(stride) * (bottomUp ? height - 1 - y : y);
        // Copies the pixels without the row padding.
        std::memcpy(out.scanLine(y), row, rowBytes);
    }
    if (bitCount == 32) {
        // The fourth byte of a BI_RGB pixel is unused, not alpha.
        for (int y = 0; y < height; ++y) {
            auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < width; ++x)
                p[x] |= 0xFF000000u;
        }
    }
    return out;
}
