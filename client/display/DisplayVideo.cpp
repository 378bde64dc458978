#include "client/display/DisplayVideo.h"

#include "framework/DateTimeText.h"
#include "framework/ZureIni.h"
#include "platform/media/ImagePlane.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Region.h"
#include "platform/ui/Font.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kLogoWidth = 300;
constexpr int kLogoHeight = 200;

int ReadAtLeastOne(const char* key, int defaultValue)
{
    return std::max(1, GetZureServerInt(key, defaultValue));
}

// The logo at 300 x 200, each pixel the mean of up to 4 x 4 samples of the
// part of the source it covers. Done here rather than with QImage's
// conversion and smooth scaling, which hand larger pictures to Qt's thread
// pool; a renderer is built under the display surface's lock.
QImage ScaleLogo(const QImage& logo)
{
    QImage out(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (logo.isNull())
        return out;
    const int w = logo.width();
    const int h = logo.height();
    for (int y = 0; y < kLogoHeight; ++y) {
        const int y0 = y * h / kLogoHeight;
        const int y1 = std::max(y0 + 1, (y + 1) * h / kLogoHeight);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < kLogoWidth; ++x) {
            const int x0 = x * w / kLogoWidth;
            const int x1 = std::max(x0 + 1, (x + 1) * w / kLogoWidth);
            int r = 0, g = 0, b = 0, n = 0;
            for (int j = 0; j < 4; ++j) {
                const int sy = y0 + (y1 - y0) * j / 4;
                for (int i = 0; i < 4; ++i) {
                    const QRgb p = logo.pixel(x0 + (x1 - x0) * i / 4, sy);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                    ++n;
                }
            }
            row[x] = qRgb(r / n, g / n, b / n);
        }
    }
    return out;
}

} // namespace

const QImage& CDisplayVideo::LogoForCell(int width, int height)
{
    if (width <= 0 || height <= 0) {
        m_cellLogo = QImage();
        return m_cellLogo;
    }
    if (m_cellLogo.width() != width || m_cellLogo.height() != height) {
        m_cellLogo = QImage(width, height, QImage::Format_RGB32);
        imagekit::ResizePixels32Nearest(m_logo.constBits(), static_cast<int>(m_logo.bytesPerLine()), m_logo.width(),
                                        m_logo.height(), m_cellLogo.bits(), static_cast<int>(m_cellLogo.bytesPerLine()),
                                        width, height);
    }
    return m_cellLogo;
}

CDisplayVideo::CDisplayVideo(const CRenderTarget& target, COLORREF background, const QImage* logo,
                             const char* fpsFormat)
    : m_target(target), m_background(background),
      m_fpsFormat(fpsFormat && IsFrameRateFormat(fpsFormat) ? fpsFormat : "%d")
{
    m_logo = ScaleLogo(logo ? *logo : QImage());
    m_cellSizeX = ReadAtLeastOne("display.cell.size.x", 150);
    m_cellSizeY = ReadAtLeastOne("display.cell.size.y", 15);
    m_fontSizes = {ReadAtLeastOne("display.font.size.1", 15), ReadAtLeastOne("display.font.size.2", 15),
                   ReadAtLeastOne("display.font.size.3", 18)};
    const char* keys[3] = {"display.font.name.1", "display.font.name.2", "display.font.name.3"};
    const char* faces[3] = {"Tahoma", "Tahoma", "Lucida Console"};
    for (size_t i = 0; i < 3; ++i) {
        std::string face;
        GetZureServerString(face, keys[i], faces[i]);
        face.resize(std::min<size_t>(face.size(), kMaxFaceLength));
        m_fonts[i] = MakeFont(m_fontSizes[i], FW_NORMAL, face.c_str(), NONANTIALIASED_QUALITY);
    }
}

bool CDisplayVideo::IsFrameRateFormat(std::string_view format)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i < format.size() && format[i] == '%')
            continue;
        // Flags and a width may stand before the one "d".
        while (i < format.size() && std::strchr("-+ #0123456789", format[i]))
            ++i;
        if (i >= format.size() || format[i] != 'd')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

bool CDisplayVideo::IsLargeCell(const RECT& cell)
{
    return cell.right - cell.left > 140 && cell.bottom - cell.top > 110;
}

int CDisplayVideo::FontIndexFor(int windowWidth, int cellWidth)
{
    const int r = windowWidth / std::max(cellWidth, 1);
    return r >= 3 ? 1 : (r == 2 ? 2 : 3);
}

RECT CDisplayVideo::PictureArea(const RECT& cell, int pictureFormat)
{
    RECT area = cell;
    if (pictureFormat == 1) {
        const int e = (cell.bottom - cell.top) / 10;
        area.top += e;
        area.bottom -= e;
    } else if (pictureFormat == 2) {
        const int d = (cell.right - cell.left) / 10;
        area.left += d;
        area.right -= d;
    }
    return area;
}

RECT CDisplayVideo::MapFromTenThousandths(const RECT& r, const RECT& area)
{
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    return RECT{area.left + MulDiv(r.left, w, 10000), area.top + MulDiv(r.top, h, 10000),
                area.left + MulDiv(r.right, w, 10000), area.top + MulDiv(r.bottom, h, 10000)};
}

void CDisplayVideo::ScrambleOverlayText(BYTE* data, size_t length)
{
    constexpr BYTE kKey = 0xA7;
    for (size_t i = 0; data && i < length; ++i)
        data[i] ^= static_cast<BYTE>(kKey ^ static_cast<BYTE>(i * 13 + 5));
}

std::u16string CDisplayVideo::UnscrambleOverlayText(const BYTE* data, int length, int maxBytes)
{
    if (!data || length <= 0)
        return {};
    std::vector<BYTE> plain(data, data + std::min(length, maxBytes));
    ScrambleOverlayText(plain.data(), plain.size());
    std::u16string text(plain.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(plain[2 * i] | (plain[2 * i + 1] << 8));
    return text;
}

std::vector<std::u16string> CDisplayVideo::SplitOverlayLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t bar = std::min(text.find(u'|', start), text.size());
        lines.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return lines;
}

void CDisplayVideo::ShadowText(CDrawContext& dc, int x, int y, const std::u16string& text, int colourIndex)
{
    const int saved = dc.SaveDC();
    dc.SetTextColor(kShadow);
    dc.TextOut(x + 1, y + 1, text);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kCaptionColors[static_cast<size_t>(std::clamp(colourIndex, 0, 9))]);
    dc.TextOut(x, y, text);
    dc.RestoreDC(saved);
}

void CDisplayVideo::ShadowText(CDrawContext& dc, int x, int y, const std::string& text, int colourIndex)
{
    const int saved = dc.SaveDC();
    dc.SetTextColor(kShadow);
    dc.TextOut(x + 1, y + 1, text);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kCaptionColors[static_cast<size_t>(std::clamp(colourIndex, 0, 9))]);
    dc.TextOut(x, y, text);
    dc.RestoreDC(saved);
}

void CDisplayVideo::SetCaptionCache(bool on)
{
    m_captionCache = on;
    m_captions.clear();
}

void CDisplayVideo::RenderCaption(CCaption& caption, const QPaintDevice* target)
{
    caption.usable = false;
    caption.image = QImage();
    const QFont& font = m_fonts[static_cast<size_t>(caption.font - 1)];
    const QFontMetrics fm(font, const_cast<QPaintDevice*>(target));
    // Room for any glyph's overhang around the text's box, and for the
    // shadow; the picture is cut to the drawn pixels afterwards.
    const int pad = fm.height() + 4;
    const int width = fm.maxWidth() * (static_cast<int>(caption.text.size()) + 1) + 2 * pad;
    const int height = 3 * fm.height() + 2 * pad;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return;
    if (target && target->devType() == QInternal::Image) {
        const auto* image = static_cast<const QImage*>(target);
        canvas.setDotsPerMeterX(image->dotsPerMeterX());
        canvas.setDotsPerMeterY(image->dotsPerMeterY());
    }
    canvas.fill(Qt::transparent);
    const int anchorX = (caption.align & TA_CENTER) == TA_RIGHT ? width - pad : pad;
    const int anchorY = (caption.align & TA_BASELINE) == TA_BOTTOM ? pad + 2 * fm.height() : pad;
    {
        CDrawContext dc(canvas);
        dc.SelectFont(font);
        dc.SetTextAlign(caption.align);
        dc.SetBkMode(TRANSPARENT);
        ShadowText(dc, anchorX, anchorY, caption.text, caption.colour);
    }
    // Keep the drawn box. Text drawn without antialiasing covers a pixel
    // wholly or not at all; a partly covered pixel (a font that smooths
    // anyway) would blend differently copied than drawn: then the text is
    // drawn every time.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = qAlpha(row[x]);
            if (alpha == 0)
                continue;
            if (alpha != 255)
                return;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A caption that draws no pixel at all but does not touch the edge is
    // fine too: an empty picture.
    if (right >= 0 && (left == 0 || top == 0 || right == width - 1 || bottom == height - 1))
        return;
    if (right >= 0) {
        caption.image = canvas.copy(left, top, right - left + 1, bottom - top + 1);
        caption.origin = QPoint(left - anchorX, top - anchorY);
    }
    caption.usable = true;
}

CDisplayVideo::CCaption& CDisplayVideo::KeptCaption(const CCaptionLine& line, int colourIndex, int fontIndex,
                                                    int camera, int view, const QPaintDevice* target)
{
    CCaption& caption = m_captions[(camera * kViewCount + view) * 4 + line.line];
    if (caption.text != line.text || caption.colour != colourIndex || caption.font != fontIndex ||
        caption.align != line.align) {
        caption.text = line.text;
        caption.colour = colourIndex;
        caption.font = fontIndex;
        caption.align = line.align;
        RenderCaption(caption, target);
    }
    return caption;
}

void CDisplayVideo::CaptionText(CDrawContext& dc, const CCaptionLine& line, int colourIndex, int fontIndex,
                                int camera, int view)
{
    colourIndex = std::clamp(colourIndex, 0, 9);
    if (!m_captionCache || !dc.IsValid()) {
        ShadowText(dc, line.x, line.y, line.text, colourIndex);
        return;
    }
    const CCaption& caption = KeptCaption(line, colourIndex, fontIndex, camera, view, dc.Painter().device());
    if (!caption.usable) {
        ShadowText(dc, line.x, line.y, line.text, colourIndex);
        return;
    }
    if (caption.image.isNull())
        return;
    QPainter& painter = dc.Painter();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(line.x + caption.origin.x(), line.y + caption.origin.y()), caption.image);
}

int CDisplayVideo::CaptionLines(int camera, const RECT& cell, const CCellDrawInfo& info,
                                std::array<CCaptionLine, 4>& lines) const
{
    if (!IsLargeCell(cell))
        return 0;
    const int font = FontIndexFor(WindowWidth(), cell.right - cell.left);
    const int lineStep = GetFontSize(font) * m_cellSizeY / GetFontSize(1) + 5;
    int count = 0;
    if (info.captionFlags & 1) {
        const std::string name = info.cameraName ? info.cameraName : "";
        lines[static_cast<size_t>(count++)] = {cell.left + 5, cell.top + 5,
                                               "C" + std::to_string(camera % 32 + 1) + " " + name, TA_LEFT | TA_TOP, 0};
    }
    if (info.captionFlags & 2) {
        char clock[64] = {};
        char date[64] = {};
        FileTimeToTimeText(FileTimeToU64(info.time), clock, sizeof clock);
        FileTimeToDateText(FileTimeToU64(info.time), date, sizeof date);
        lines[static_cast<size_t>(count++)] = {cell.right - 5, cell.top + 5, clock, TA_RIGHT | TA_TOP, 1};
        lines[static_cast<size_t>(count++)] = {cell.right - 5, cell.top + lineStep, date, TA_RIGHT | TA_TOP, 2};
    }
    if ((info.captionFlags & 4) && info.frameRate > 0.0) {
        char fps[50] = {};
        std::snprintf(fps, sizeof fps, m_fpsFormat.c_str(), static_cast<int>(info.frameRate + 0.5));
        lines[static_cast<size_t>(count++)] = {cell.left + 10, cell.bottom - 5, fps, TA_LEFT | TA_BOTTOM, 3};
    }
    return count;
}

bool CDisplayVideo::CopyCaptionsOnly(CDibImage& canvas, const RECT& clip, int camera, int view, const RECT& cell,
                                     const CCellDrawInfo& info, BOOL hasPicture)
{
    // Only a picture with nothing on it but captions: no overlay text, dot,
    // frame or rectangle (those need the painter).
    if (!hasPicture || !info.cameraEnabled || !m_captionCache || canvas.BitCount() != 32 || info.indicator ||
        info.selected || info.highlight || (info.overlayText && info.overlayTextLength > 0) ||
        !IsRectEmpty(&info.viewRect) || !IsRectEmpty(&info.zoomRect))
        return false;
    std::array<CCaptionLine, 4> lines;
    const int count = CaptionLines(camera, cell, info, lines);
    const int colour = std::clamp(info.captionColor % 10, 0, 9);
    const int font = FontIndexFor(WindowWidth(), cell.right - cell.left);
    std::array<const CCaption*, 4> kept{};
    for (int i = 0; i < count; ++i) {
        kept[static_cast<size_t>(i)] =
            &KeptCaption(lines[static_cast<size_t>(i)], colour, font, camera, view, &canvas.Image());
        if (!kept[static_cast<size_t>(i)]->usable)
            return false;
    }
    RECT bounds{};
    const RECT whole{0, 0, canvas.Width(), canvas.Height()};
    if (!IntersectRect(&bounds, &clip, &whole))
        return true;
    // The kept pixels are opaque (text or shadow) or fully transparent:
    // opaque ones replace the cell's pixel, as drawing them over it does.
    for (int i = 0; i < count; ++i) {
        const CCaption& caption = *kept[static_cast<size_t>(i)];
        if (caption.image.isNull())
            continue;
        const int left = lines[static_cast<size_t>(i)].x + caption.origin.x();
        const int top = lines[static_cast<size_t>(i)].y + caption.origin.y();
        const int x0 = std::max<int>(left, bounds.left);
        const int x1 = std::min<int>(left + caption.image.width(), bounds.right);
        const int y0 = std::max<int>(top, bounds.top);
        const int y1 = std::min<int>(top + caption.image.height(), bounds.bottom);
        for (int y = y0; y < y1; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(caption.image.constScanLine(y - top)) + (x0 - left);
            auto* dst = reinterpret_cast<QRgb*>(canvas.PixelAddress(x0, y));
            for (int x = x0; x < x1; ++x, ++src, ++dst)
                if (qAlpha(*src) != 0)
                    *dst = *src;
        }
    }
    return true;
}

void CDisplayVideo::DrawCellDecorations(CDrawContext& dc, int camera, int view, const RECT& cell,
                                        const CCellDrawInfo& info, BOOL hasPicture, COLORREF keyColour)
{
    const int saved = dc.SaveDC();
    const bool large = IsLargeCell(cell);
    const int font = FontIndexFor(WindowWidth(), cell.right - cell.left);
    const int lineStep = GetFontSize(font) * m_cellSizeY / GetFontSize(1) + 5;
    dc.SelectFont(m_fonts[static_cast<size_t>(font - 1)]);
    dc.SelectPen(CPen::Null());
    dc.SelectBrush(CBrush::Solid(kRed));
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetBkColor(keyColour);
    dc.SetBkMode(keyColour ? OPAQUE : TRANSPARENT);
    const int colour = info.captionColor % 10;

    if (hasPicture && info.cameraEnabled) {
        // Captions on a transparent background are kept as pictures; a key
        // colour behind them (overlay renderers) draws them every time.
        std::array<CCaptionLine, 4> lines;
        const int count = CaptionLines(camera, cell, info, lines);
        // With a key colour, what the captions leave of the cell becomes the
        // key, so that the picture behind shows there and captions drawn
        // before (another clock second) are wiped.
        CRegion keyed = CRegion::Rect(cell);
        for (int i = 0; i < count; ++i) {
            const CCaptionLine& line = lines[static_cast<size_t>(i)];
            dc.SetTextAlign(line.align);
            if (!keyColour) {
                CaptionText(dc, line, colour, font, camera, view);
                continue;
            }
            ShadowText(dc, line.x, line.y, line.text, colour);
            const SIZE extent = dc.GetTextExtent(line.text);
            RECT box{line.x, line.y, line.x + extent.cx, line.y + extent.cy};
            if ((line.align & TA_CENTER) == TA_RIGHT)
                OffsetRect(&box, -extent.cx, 0);
            if ((line.align & TA_BASELINE) == TA_BOTTOM)
                OffsetRect(&box, 0, -extent.cy);
            keyed.Combine(CRegion(keyed), CRegion::Rect(box.left + 1, box.top + 1, box.right, box.bottom), RGN_DIFF);
        }
        if (keyColour)
            dc.FillRgn(keyed, CBrush::Solid(keyColour));
        if (info.overlayText && info.overlayTextLength > 0) {
            const std::u16string overlay = UnscrambleOverlayText(info.overlayText, info.overlayTextLength);
            dc.SetTextAlign(TA_LEFT | TA_TOP);
            int y = cell.top + 50;
            for (const std::u16string& line : SplitOverlayLines(overlay)) {
                ShadowText(dc, cell.left + 50, y, line, colour);
                y += lineStep;
            }
        }
        if (info.indicator) {
            dc.SelectBrush(CBrush::Solid(kRed));
            dc.Ellipse(cell.right - 15, cell.bottom - 15, cell.right - 6, cell.bottom - 6);
        }
    } else if (info.pictureText && info.pictureText[0] && info.cameraEnabled) {
        const COLORREF textColour = colour == 0 ? 0x808080 : kCaptionColors[static_cast<size_t>(colour)];
        dc.FillSolidRect(cell, 0x000000);
        RECT measured{cell.left, cell.top, cell.right - 40, cell.bottom - 40};
        dc.DrawText(info.pictureText, measured, DT_WORDBREAK | DT_CALCRECT);
        const int w = measured.right - measured.left;
        const int h = measured.bottom - measured.top;
        RECT centred{(cell.left + cell.right - w) / 2, (cell.top + cell.bottom - h) / 2, 0, 0};
        centred.right = centred.left + w;
        centred.bottom = centred.top + h;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(textColour);
        dc.DrawText(info.pictureText, centred, DT_WORDBREAK | DT_CENTER);
        if (large && (info.captionFlags & 1))
            dc.TextOut(cell.left + 5, cell.top + 5,
                       "C" + std::to_string(camera % 32 + 1) + " " + (info.cameraName ? info.cameraName : ""));
    } else {
        // Stretched nearest-neighbour (COLORONCOLOR) here, once per cell
        // size: a painter would hand a large stretch to Qt's thread pool.
        const QImage& logo = LogoForCell(cell.right - cell.left, cell.bottom - cell.top);
        if (!logo.isNull())
            dc.BitBlt(cell.left, cell.top, logo.width(), logo.height(), logo, 0, 0);
    }

    if (info.selected)
        dc.FrameRect(cell, CBrush::Solid(kRed));
    if (info.highlight)
        dc.FrameRect(cell, CBrush::Solid(kGrey));
    const RECT area = PictureArea(cell, info.pictureFormat);
    const RECT viewRect = MapFromTenThousandths(info.viewRect, area);
    const RECT zoomRect = MapFromTenThousandths(info.zoomRect, area);
    if (!IsRectEmpty(&info.viewRect) && !IsRectEmpty(&viewRect))
        dc.FrameRect(viewRect, CBrush::Solid(kWhite));
    if (!IsRectEmpty(&info.zoomRect) && !IsRectEmpty(&zoomRect))
        dc.FrameRect(zoomRect, CBrush::Solid(kYellow));
    dc.RestoreDC(saved);
}
