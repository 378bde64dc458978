/*
 * Builds a 24-bit picture with an optional caption from one source image. Compose checks the
 * source, lets CopyRgb or ScaleYv12 fill m_header and m_bits, and then DrawCaption paints text on
 * a separate surface and copies it over the picture. The order matters, because the caption takes
 * its width from the header that the first step has just written.
 */
#include "client/display/ExportFrame.h"

#include "client/media/PlanarPicture.h"
#include "framework/DateTimeText.h"
#include "framework/ZureIni.h"
#include "platform/ui/Font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Larger pictures than any camera sends are refused rather than allocated.
constexpr int kMaxSourceSide = 16384;
constexpr int kCaptionMargin = 5;

// The four widths are tested first, so the setting is read only for other widths.
bool ScalesTo4x3(int width)
{
    return width == 768 || width == 720 || width == 704 || width == 640 ||
           GetZureServerInt("snapshot.scale_always", 0) != 0;
}

int RoundDown8(int v)
{
    return v / 8 * 8;
}

}  // namespace

CExportFrame::CExportFrame() : m_captionFont(MakeFont(18, FW_BOLD, "Tahoma", NONANTIALIASED_QUALITY)) {}

CExportFrame::~CExportFrame() = default;

const BITMAPINFOHEADER* CExportFrame::GetHeader() const
{
    return (m_header.biWidth == 0 || m_header.biHeight == 0) ? nullptr : &m_header;
}

int CExportFrame::Compose(const BITMAPINFOHEADER* source, const BYTE* bits, const std::string& caption, INT64 time,
                          bool withCaption)
{
    if (!source || !bits)
        return 1;
    // A negative biHeight marks a top-down DIB; the size checks and the copying work with its
    // absolute value.
    const int height = std::abs(source->biHeight);
    if (source->biWidth <= 0 || source->biWidth > kMaxSourceSide || height == 0 || height > kMaxSourceSide)
        return 1;
    if (IsRgbHeader(*source) && source->biBitCount == 24)
        CopyRgb(*source, bits);
    else if (IsYv12Header(*source))
        ScaleYv12(*source, bits);
    else
        return 1;
    if (withCaption)
        DrawCaption(caption, time);
    return 1;
}

void CExportFrame::CopyRgb(const BITMAPINFOHEADER& source, const BYTE* bits)
{
    const int srcWidth = source.biWidth;
    const int srcHeight = std::abs(source.biHeight);
    const int width = std::max(srcWidth, kMinimumSize);
    const int height = std::max(srcHeight, kMinimumSize);
    MakeDibHeader24(&m_header, width, height);
    // Columns that a narrow source does not reach are black, not what an
    // earlier composition left there.
    m_bits.assign(m_header.biSizeImage, 0);
    const size_t rowBytes = static_cast<size_t>(srcWidth) * 3;
    for (int y = 0; y < height; ++y) {
        // A source at least 8 rows high is copied row for row. A lower one has rows repeated: with
        // 3 rows stretched to 8, y = 0..7 reads rows 0, 0, 0, 1, 1, 1, 2, 2.
        const int srcY = static_cast<int>(static_cast<LONGLONG>(srcHeight) * y / height);
        const BYTE* from = DibPixelAddress(&source, const_cast<BYTE*>(bits), 0, srcY);
        std::memcpy(DibPixelAddress(&m_header, m_bits.data(), 0, y), from, rowBytes);
    }
}

void CExportFrame::ScaleYv12(const BITMAPINFOHEADER& source, const BYTE* bits)
{
    const int srcWidth = source.biWidth;
    const int srcHeight = std::abs(source.biHeight);
    int width, height;
    if (ScalesTo4x3(srcWidth)) {
        // A 720 x 576 source becomes 720 x 536: 720 * 75 / 100 is 540, cut to a multiple of 8. The
        // source height plays no part here.
        width = std::max(RoundDown8(srcWidth), kMinimumSize);
        height = std::max(RoundDown8(srcWidth * 75 / 100), kMinimumSize);
    } else {
        width = std::max(srcWidth, kMinimumSize);
        height = std::max(srcHeight, kMinimumSize);
    }
    MakeDibHeader24(&m_header, width, height);
    m_bits.assign(m_header.biSizeImage, 0);
    BYTE* planes[3];
    int strides[3];
    Yv12PlaneSet(const_cast<BYTE*>(bits), srcWidth, srcHeight, planes, strides);
    const BYTE* const srcPlanes[3] = {planes[0], planes[1], planes[2]};
    const int stride = DibStride24(width);
    // From the last row with a negative stride: the result is bottom-up.
    m_scaler.ScaleToBgr(srcWidth, srcHeight, srcPlanes, strides, width, height,
                        m_bits.data() + static_cast<size_t>(stride) * (height - 1), -stride, TRUE);
}

void CExportFrame::DrawCaption(const std::string& caption, INT64 time)
{
    const int width = m_header.biWidth;
    // If the surface cannot be made, the picture stays as composed, without a caption.
    if (m_captionSurface.Width() != width && !m_captionSurface.Create(width, kCaptionHeight))
        return;
    CDrawContext* dc = m_captionSurface.GetDC();
    if (!dc)
        return;
    // The surface is reused: start from the colour key, so that nothing of
    // an earlier caption is copied again.
    dc->FillSolidRect(RECT{0, 0, width, kCaptionHeight}, 0);
    const QFont oldFont = dc->SelectFont(m_captionFont);
    // OPAQUE fills the text's own cells with kCaptionBackground; pixels beyond them stay at the
    // key 0, and the copy leaves the picture visible there.
    const int oldMode = dc->SetBkMode(OPAQUE);
    const COLORREF oldBack = dc->SetBkColor(kCaptionBackground);
    const COLORREF oldText = dc->SetTextColor(RGB(255, 255, 255));
    const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(kCaptionMargin, kCaptionMargin, caption);
    if (time != 0) {
        // With TA_RIGHT the x passed to TextOut is the text's right edge.
        dc->SetTextAlign(TA_RIGHT | TA_TOP);
        dc->TextOut(width - kCaptionMargin, kCaptionMargin, FormatFileTimeText(static_cast<ULONGLONG>(time)));
    }
    // The surface outlives this call, so what was selected into its context is put back.
    dc->SetTextAlign(oldAlign);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
    dc->SetBkMode(oldMode);
    dc->SelectFont(oldFont);
    m_captionSurface.CopyTo(0, 0, &m_header, m_bits.data(), 0);
}
