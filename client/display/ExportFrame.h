#pragma once
// CExportFrame: turns the picture of a camera cell (a packed planar "yv12"
// picture as the display surface hands it out, or a 24-bit DIB) into the
// 24-bit bottom-up picture that the photo viewer shows, saves and prints,
// optionally with a 20-pixel caption band carrying the camera text and the
// time.
//
// The usual analogue video widths (768, 720, 704, 640) have pixels that are
// not square; their pictures are scaled to 4:3 (width x 3/4 high, both
// rounded down to multiples of 8). The setting "snapshot.scale_always" of
// section ZURE in zure.ini applies that to every planar picture.
//
// Not thread-safe: one frame per viewer, used on its thread. The caption
// surface is kept between compositions of the same width.

#include "client/media/DibSurface.h"
#include "client/media/ImageScaler.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Types.h"

#include <QFont>

#include <string>
#include <vector>

class CExportFrame {
public:
    // Height of the caption band and its background, RGB(1, 1, 1): near
    // black, but not the colour key 0 that the band is copied with.
    static constexpr int kCaptionHeight = 20;
    static constexpr COLORREF kCaptionBackground = 0x00010101;
    // Pictures smaller than this in either direction are made this large.
    static constexpr int kMinimumSize = 8;

    CExportFrame();
    virtual ~CExportFrame();
    CExportFrame(const CExportFrame&) = delete;
    CExportFrame& operator=(const CExportFrame&) = delete;

    // Composes the picture and, withCaption, the band with the text at the
    // left and, when time is not 0, the time at the right. A source of
    // another kind (or an unusable size) leaves the frame as it was.
    // Returns 1.
    int Compose(const BITMAPINFOHEADER* source, const BYTE* bits, const std::string& caption, INT64 time,
                bool withCaption);
    // The composed picture's header; null while nothing was composed.
    const BITMAPINFOHEADER* GetHeader() const;
    const BYTE* GetBits() const { return m_bits.data(); }
    BYTE* GetBits() { return m_bits.data(); }

private:
    void CopyRgb(const BITMAPINFOHEADER& source, const BYTE* bits);
    void ScaleYv12(const BITMAPINFOHEADER& source, const BYTE* bits);
    void DrawCaption(const std::string& caption, INT64 time);

    QFont m_captionFont;
    CDibSurface m_captionSurface;
    CImageScaler m_scaler;
    BITMAPINFOHEADER m_header{};
    std::vector<BYTE> m_bits;
};
