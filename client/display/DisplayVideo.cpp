#include "client/display/DisplayVideo.h"

#include "framework/DateTimeText.h"
#include "framework/ZureIni.h"
#include "platform/base/CodePage.h"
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
    for (size_t i = 0; i < kCaptionColors.size(); ++i)
        m_captionPens[i] = QPen(ToQColor(kCaptionColors[i]));
    m_captionPens[kCaptionColors.size()] = QPen(ToQColor(kShadow));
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

namespace {

// The target as a picture, when it is one (its resolution is then known).
const QImage* TargetImage(const QPaintDevice* target)
{
    return target && target->devType() == QInternal::Image ? static_cast<const QImage*>(target) : nullptr;
}

} // namespace

const QFontMetrics& CDisplayVideo::CaptionMetrics(int fontIndex, const QPaintDevice* target)
{
    CCaptionCanvas& canvas = m_captionCanvases[static_cast<size_t>(fontIndex - 1)];
    const QImage* image = TargetImage(target);
    // Kept for a target picture's resolution; another kind of target gets
    // new metrics every time. The canvas goes with the old resolution.
    const QPoint resolution = image ? QPoint(image->dotsPerMeterX(), image->dotsPerMeterY()) : QPoint(-1, -1);
    if (!canvas.metrics || resolution != canvas.resolution || !image) {
        canvas.metrics.emplace(m_fonts[static_cast<size_t>(fontIndex - 1)], const_cast<QPaintDevice*>(target));
        canvas.resolution = resolution;
        if (canvas.painter.isActive())
            canvas.painter.end();
        canvas.image = QImage();
    }
    return *canvas.metrics;
}

CDisplayVideo::CCaptionCanvas& CDisplayVideo::CaptionCanvas(int fontIndex, const QPaintDevice* target, int width,
                                                             int height)
{
    CCaptionCanvas& canvas = m_captionCanvases[static_cast<size_t>(fontIndex - 1)];
    const QImage* image = TargetImage(target);
    if (canvas.image.isNull() || canvas.image.width() != width || canvas.image.height() != height) {
        if (canvas.painter.isActive())
            canvas.painter.end();
        canvas.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (canvas.image.isNull())
            return canvas;
        if (image) {
            canvas.image.setDotsPerMeterX(image->dotsPerMeterX());
            canvas.image.setDotsPerMeterY(image->dotsPerMeterY());
        }
        // The painter stays open on the picture from caption to caption,
        // with CDrawContext's settings for text: no antialiasing, the font,
        // drawing over, a transparent background.
        if (!canvas.painter.begin(&canvas.image)) {
            canvas.image = QImage();
            return canvas;
        }
        canvas.painter.setRenderHint(QPainter::Antialiasing, false);
        canvas.painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        canvas.painter.setFont(m_fonts[static_cast<size_t>(fontIndex - 1)]);
        canvas.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        canvas.painter.setBackgroundMode(Qt::TransparentMode);
    }
    // Premultiplied transparent is all zero.
    std::memset(canvas.image.bits(), 0, static_cast<size_t>(canvas.image.sizeInBytes()));
    return canvas;
}

void CDisplayVideo::RenderCaption(CCaption& caption, const QPaintDevice* target)
{
    // What ShadowText draws through a CDrawContext on a transparent picture,
    // with the picture, painter, metrics and pens kept from caption to
    // caption: a clock turning over each second draws its text and copies
    // the drawn box, and allocates nothing of its own.
    caption.usable = false;
    const QFontMetrics& fm = CaptionMetrics(caption.font, target);
    // Room for any glyph's overhang around the text's box, and for the
    // shadow; the picture is cut to the drawn pixels afterwards.
    const int pad = fm.height() + 4;
    const int width = fm.maxWidth() * (static_cast<int>(caption.text.size()) + 1) + 2 * pad;
    const int height = 3 * fm.height() + 2 * pad;
    CCaptionCanvas& canvas = CaptionCanvas(caption.font, target, width, height);
    if (canvas.image.isNull() || !canvas.painter.isActive()) {
        caption.image = QImage();
        return;
    }
    const int anchorX = (caption.align & TA_CENTER) == TA_RIGHT ? width - pad : pad;
    const int anchorY = (caption.align & TA_BASELINE) == TA_BOTTOM ? pad + 2 * fm.height() : pad;
    AnsiToWideInto(caption.text, m_captionWide);
    const QString text =
        QString::fromRawData(reinterpret_cast<const QChar*>(m_captionWide.data()), static_cast<qsizetype>(m_captionWide.size()));
    // Placed as CDrawContext::TextOut places text with the alignment.
    const int advance = CDrawContext::TextAlignNeedsWidth(caption.align) ? fm.horizontalAdvance(text) : 0;
    canvas.painter.setPen(m_captionPens[static_cast<size_t>(std::clamp(caption.colour, 0, 9))]);
    canvas.painter.drawText(CDrawContext::TextBaseline(fm, caption.align, anchorX, anchorY, advance), text);
    // The shadow is the same text one pixel right and down, under it. Text
    // drawn without antialiasing at whole pixels only moves when moved by a
    // whole pixel, so the shadow is the text's pixels shifted, where the text
    // itself is not: one shaping pass instead of two. From the last pixel
    // back, so that each pixel's upper-left neighbour is still as drawn.
    QImage& drawn = canvas.image;
    const QRgb shadow = qRgb(GetRValue(kShadow), GetGValue(kShadow), GetBValue(kShadow));
    for (int y = height - 1; y > 0; --y) {
        auto* row = reinterpret_cast<QRgb*>(drawn.scanLine(y));
        const auto* above = reinterpret_cast<const QRgb*>(drawn.constScanLine(y - 1));
        for (int x = width - 1; x > 0; --x)
            if (qAlpha(row[x]) == 0 && qAlpha(above[x - 1]) != 0)
                row[x] = shadow;
    }
    // Keep the drawn box. Text drawn without antialiasing covers a pixel
    // wholly or not at all; a partly covered pixel (a font that smooths
    // anyway) would blend differently copied than drawn: then the text is
    // drawn every time.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = qAlpha(row[x]);
            if (alpha == 0)
                continue;
            if (alpha != 255) {
                caption.image = QImage();
                return;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A caption that draws no pixel at all but does not touch the edge is
    // fine too: an empty picture.
    if (right >= 0 && (left == 0 || top == 0 || right == width - 1 || bottom == height - 1)) {
        caption.image = QImage();
        return;
    }
    if (right >= 0) {
        const int boxWidth = right - left + 1;
        const int boxHeight = bottom - top + 1;
        // The last text's picture is written over when the box has its size
        // (the next second of a clock mostly has).
        if (caption.image.width() == boxWidth && caption.image.height() == boxHeight &&
            caption.image.format() == drawn.format()) {
            for (int y = 0; y < boxHeight; ++y)
                std::memcpy(caption.image.scanLine(y), drawn.constScanLine(top + y) + static_cast<size_t>(left) * 4,
                            static_cast<size_t>(boxWidth) * 4);
        } else {
            caption.image = drawn.copy(left, top, boxWidth, boxHeight);
        }
        caption.origin = QPoint(left - anchorX, top - anchorY);
    } else {
        caption.image = QImage();
    }
    // The drawn runs, so that a copy is a few row copies; the list keeps its
    // room from text to text.
    caption.spans.clear();
    for (int y = 0; y < caption.image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(caption.image.constScanLine(y));
        for (int x = 0; x < caption.image.width();) {
            if (qAlpha(row[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < caption.image.width() && qAlpha(row[x]) != 0)
                ++x;
            caption.spans.push_back({y, start, x});
        }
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
    // The texts are written into the lines' own strings, which keep their
    // room from picture to picture: a caption costs no allocation per frame.
    int count = 0;
    const auto put = [&](int x, int y, UINT align, int number) -> std::string& {
        CCaptionLine& line = lines[static_cast<size_t>(count++)];
        line.x = x;
        line.y = y;
        line.align = align;
        line.line = number;
        return line.text;
    };
    if (info.captionFlags & 1) {
        char number[16] = {};
        std::snprintf(number, sizeof number, "C%d ", camera % 32 + 1);
        std::string& text = put(cell.left + 5, cell.top + 5, TA_LEFT | TA_TOP, 0);
        text.assign(number);
        text.append(info.cameraName ? info.cameraName : "");
    }
    if (info.captionFlags & 2) {
        char clock[64] = {};
        char date[64] = {};
        FileTimeToTimeText(FileTimeToU64(info.time), clock, sizeof clock);
        FileTimeToDateText(FileTimeToU64(info.time), date, sizeof date);
        put(cell.right - 5, cell.top + 5, TA_RIGHT | TA_TOP, 1).assign(clock);
        put(cell.right - 5, cell.top + lineStep, TA_RIGHT | TA_TOP, 2).assign(date);
    }
    if ((info.captionFlags & 4) && info.frameRate > 0.0) {
        char fps[50] = {};
        std::snprintf(fps, sizeof fps, m_fpsFormat.c_str(), static_cast<int>(info.frameRate + 0.5));
        put(cell.left + 10, cell.bottom - 5, TA_LEFT | TA_BOTTOM, 3).assign(fps);
    }
    return count;
}

namespace {

// Fills r, cut to bounds, with an opaque colour: what a painter's fillRect
// without antialiasing gives in a 32-bit picture.
void FillCanvasRect(CDibImage& canvas, const RECT& r, const RECT& bounds, COLORREF colour)
{
    RECT part{};
    if (!IntersectRect(&part, &r, &bounds))
        return;
    const QRgb pixel = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    BYTE* first = canvas.PixelAddress(part.left, part.top);
    for (int y = part.top; y < part.bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(first + static_cast<std::ptrdiff_t>(y - part.top) * canvas.Stride());
        std::fill(row, row + (part.right - part.left), pixel);
    }
}

// CDrawContext::FrameRect's one-pixel frame inside r.
void FrameCanvasRect(CDibImage& canvas, const RECT& r, const RECT& bounds, COLORREF colour)
{
    if (IsRectEmpty(&r))
        return;
    FillCanvasRect(canvas, RECT{r.left, r.top, r.right, r.top + 1}, bounds, colour);
    FillCanvasRect(canvas, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bounds, colour);
    FillCanvasRect(canvas, RECT{r.left, r.top, r.left + 1, r.bottom}, bounds, colour);
    FillCanvasRect(canvas, RECT{r.right - 1, r.top, r.right, r.bottom}, bounds, colour);
}

} // namespace

void CDisplayVideo::FillRectWithoutPainter(CDibImage& canvas, const RECT& r, const RECT& clip, COLORREF colour)
{
    RECT bounds{};
    const RECT whole{0, 0, canvas.Width(), canvas.Height()};
    if (canvas.BitCount() == 32 && IntersectRect(&bounds, &clip, &whole))
        FillCanvasRect(canvas, r, bounds, colour);
}

bool CDisplayVideo::DecorateWithoutPainter(CDibImage& canvas, const RECT& clip, int camera, int view, const RECT& cell,
                                           const CCellDrawInfo& info, BOOL hasPicture)
{
    // A picture whose decorations are kept captions and frames: no overlay
    // text or dot (those need the painter).
    if (!hasPicture || !info.cameraEnabled || !m_captionCache || canvas.BitCount() != 32 || info.indicator ||
        (info.overlayText && info.overlayTextLength > 0))
        return false;
    std::array<CCaptionLine, 4>& lines = m_lines;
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
    // The pixels are reached from the first row's address: asking the
    // picture for each row would check it for sharing every time.
    BYTE* const pixels = canvas.Bits();
    const std::ptrdiff_t stride = canvas.Stride();
    for (int i = 0; i < count; ++i) {
        const CCaption& caption = *kept[static_cast<size_t>(i)];
        if (caption.image.isNull())
            continue;
        const int left = lines[static_cast<size_t>(i)].x + caption.origin.x();
        const int top = lines[static_cast<size_t>(i)].y + caption.origin.y();
        for (const CCaption::CSpan& span : caption.spans) {
            const int y = top + span.y;
            const int x0 = std::max<int>(left + span.left, bounds.left);
            const int x1 = std::min<int>(left + span.right, bounds.right);
            if (y < bounds.top || y >= bounds.bottom || x0 >= x1)
                continue;
            std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x0) * 4,
                        caption.image.constScanLine(span.y) + static_cast<size_t>(x0 - left) * 4,
                        static_cast<size_t>(x1 - x0) * 4);
        }
    }
    // The frames over the captions.
    std::array<CCellFrame, 4> frames;
    const int frameCount = CellFrames(cell, info, frames);
    for (int i = 0; i < frameCount; ++i)
        FrameCanvasRect(canvas, frames[static_cast<size_t>(i)].rect, bounds, frames[static_cast<size_t>(i)].colour);
    return true;
}

int CDisplayVideo::CellFrames(const RECT& cell, const CCellDrawInfo& info, std::array<CCellFrame, 4>& frames)
{
    int count = 0;
    if (info.selected)
        frames[static_cast<size_t>(count++)] = {cell, kRed};
    if (info.highlight)
        frames[static_cast<size_t>(count++)] = {cell, kGrey};
    const RECT area = PictureArea(cell, info.pictureFormat);
    const RECT viewRect = MapFromTenThousandths(info.viewRect, area);
    const RECT zoomRect = MapFromTenThousandths(info.zoomRect, area);
    if (!IsRectEmpty(&info.viewRect) && !IsRectEmpty(&viewRect))
        frames[static_cast<size_t>(count++)] = {viewRect, kWhite};
    if (!IsRectEmpty(&info.zoomRect) && !IsRectEmpty(&zoomRect))
        frames[static_cast<size_t>(count++)] = {zoomRect, kYellow};
    return count;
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
        std::array<CCaptionLine, 4>& lines = m_lines;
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

    std::array<CCellFrame, 4> frames;
    const int frameCount = CellFrames(cell, info, frames);
    for (int i = 0; i < frameCount; ++i)
        dc.FrameRect(frames[static_cast<size_t>(i)].rect, CBrush::Solid(frames[static_cast<size_t>(i)].colour));
    dc.RestoreDC(saved);
}
