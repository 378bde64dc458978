/*
 * Turns camera pictures and their decorations into per-cell tiles that a window later draws with
 * OpenGL. DrawPicture finds the cell, stages the picture through CGlPictureStager and redraws the
 * decoration layer when its key differs from the stored one. TakeFrame then moves what changed
 * into the window's CGlFrame, so the changed flags on the stages are the only link between the two
 * calls. Init must succeed before DrawPicture does anything, and SetLayout must have placed the
 * cells. The renderer id and the generation tell a window when the textures it holds belong to
 * something else.
 */
#include "client/display/DisplayVideoDX.h"

#include "client/media/PlanarPicture.h"
#include "platform/ui/DrawContext.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

bool IsPosition(int position) { return position >= 0 && position < kMaxCells; }

} // namespace

// Ids are unique within the process, whichever thread builds the renderer, because the counter is
// atomic. Counting starts at 1, so 0 is not handed out.
std::uint64_t NextGlRendererId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// On return error is empty after true and filled after false: a window that refuses without giving
// a reason gets a general text instead.
bool CheckGlWindow(IGlDisplayWindow* window, std::string& error)
{
    error.clear();
    if (!window) {
        error = "the window has no OpenGL surface";
        return false;
    }
    std::string reason;
    if (!window->CanRender(reason)) {
        error = reason.empty() ? std::string("the window cannot render with OpenGL") : reason;
        return false;
    }
    return true;
}

// Lists rectangles that together cover every pixel whose alpha is not zero. Parts may include
// transparent pixels but do not overlap. An empty image, or one that is not 32 bits deep, gives an
// empty list, since the rows are read as QRgb.
void OpaqueParts(const QImage& image, std::vector<RECT>& parts)
{
    parts.clear();
    // Bands of 8 rows; transparent gaps of fewer than 16 columns are drawn
    // rather than split (a quad costs more than a few blended pixels).
    constexpr int kBand = 8;
    constexpr int kGap = 16;
    const int width = image.width();
    const int height = image.height();
    if (width < 1 || height < 1 || image.depth() != 32)
        return;
    std::vector<bool> used(static_cast<size_t>(width));
    // A height of 20 gives the bands 0-8, 8-16 and 16-20; a column counts as used when one row of
    // the band has a visible pixel in it.
    for (int top = 0; top < height; top += kBand) {
        const int bottom = std::min(top + kBand, height);
        std::fill(used.begin(), used.end(), false);
        for (int y = top; y < bottom; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                if (qAlpha(row[x]) != 0)
                    used[static_cast<size_t>(x)] = true;
        }
        // Only parts that existed before this band can be extended downwards; those added below
        // already end at this band's bottom.
        const size_t bandFirst = parts.size();
        int x = 0;
        while (x < width) {
            if (!used[static_cast<size_t>(x)]) {
                ++x;
                continue;
            }
            // The run ends after its last used column that is followed by
            // at least kGap unused ones (or the row's end).
            int last = x;
            // The distance is measured from the last used column, so it is one more than the gap.
            // With columns 0 and 16 used, 15 lie between them and one part 0-17 results; with 0
            // and 17 used, 16 lie between them and the run ends at 1.
            for (int c = x + 1; c < width && c - last <= kGap; ++c)
                if (used[static_cast<size_t>(c)])
                    last = c;
            const int end = last + 1;
            // The same columns in the band above: one taller part.
            bool joined = false;
            for (size_t i = 0; i < bandFirst && !joined; ++i)
                if (parts[i].left == x && parts[i].right == end && parts[i].bottom == top) {
                    parts[i].bottom = bottom;
                    joined = true;
                }
            if (!joined)
                parts.push_back(RECT{x, top, end, bottom});
            x = end;
        }
    }
}

// Prepares the picture's own buffer and gives up a referenced frame, so that a picture has one
// source of pixels at a time. The buffer grows but does not shrink, which spares an allocation
// when sizes alternate. A 320 x 240 picture needs 76800 + 38400 = 115200 bytes.
void CGlPicture::Allocate(Format f, SIZE size)
{
    ReleaseFrame();
    format = f;
    texture = size;
    const size_t luma = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy);
    const size_t bytes = luma + luma / 2;
    if (pixels.size() < bytes)
        pixels.resize(bytes);
}

// Lays the three planes out back to back in the buffer of Allocate. Both texture sides must be
// even for the quarter-size planes to fit: at 320 x 240 they start at 0, 76800 and 96000, with
// strides of 320, 160 and 160. The pointers hold until the buffer is resized.
void CGlPicture::PlanarPlanes(BYTE* planes[3], int strides[3])
{
    const size_t luma = static_cast<size_t>(texture.cx) * static_cast<size_t>(texture.cy);
    planes[0] = pixels.data();
    planes[1] = planes[0] + luma;
    planes[2] = planes[1] + luma / 4;
    strides[0] = texture.cx;
    strides[1] = strides[2] = texture.cx / 2;
}

// The rectangles are passed on even without a new picture, so a cell that lost its picture gives
// the window an empty target.
void HandOverPicture(CGlTile& staged, CGlTile& window)
{
    window.rect = staged.rect;
    window.target = staged.target;
    if (!staged.pictureChanged)
        return;
    // The picture the window uploads is nobody else's once the lock is left.
    std::swap(window.picture, staged.picture);
    // After the swap the staged side holds the window's previous picture. Its frame is let go
    // here, while its pixel buffer stays for the next Allocate.
    staged.picture.ReleaseFrame();
    window.pictureChanged = true;
    staged.pictureChanged = false;
}

// The plane pointers point into the frame's memory, so they are kept together with the reference
// that keeps it alive. Format, texture and shown size are left to the caller.
void CGlPicture::Refer(IFrame* source, const BYTE* const planes[3], const int strides[3])
{
    frame = TComPtr<IFrame>(source);
    std::copy(planes, planes + 3, framePlanes);
    std::copy(strides, strides + 3, frameStrides);
}

// Pointers and strides are cleared with the reference, so none outlives the frame. The picture's
// own buffer and its format stay as they are.
void CGlPicture::ReleaseFrame()
{
    frame.Reset();
    std::fill(std::begin(framePlanes), std::end(framePlanes), nullptr);
    std::fill(std::begin(frameStrides), std::end(frameStrides), 0);
}

CDisplayVideoDX::CDisplayVideoDX(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                 const char* fpsFormat)
    : CDisplayVideo(target, background, logo, fpsFormat), m_id(NextGlRendererId())
{
}

BOOL CDisplayVideoDX::Init()
{
    // Cleared first, so that after a failed repeat of Init DrawPicture ignores pictures.
    m_ready = false;
    if (!CheckGlWindow(m_target.glWindow, m_initError))
        return FALSE;
    m_stager.SetMaxSide(m_target.glWindow->MaxTextureSide());
    m_ready = true;
    return TRUE;
}

void CDisplayVideoDX::Close()
{
    m_ready = false;
    ResetStages();
}

// Drops staged pictures and layers and empties the stored keys. A real key is never empty, so the
// next DrawPicture of a cell draws its layer anew; the raised generation makes TakeFrame reset the
// window's side.
void CDisplayVideoDX::ResetStages()
{
    for (CStage& stage : m_stages) {
        stage.tile = CGlTile{};
        stage.texture = SIZE{kInitialPictureWidth, kInitialPictureHeight};
        stage.decorations.clear();
    }
    ++m_generation;
}

void CDisplayVideoDX::SetLayout(int /*patternIndex*/, IDisplayPattern* pattern, const CellPairs& cells)
{
    for (int i = 0; i < kMaxCells; ++i)
        m_cellMap.SetCell(i, cells[static_cast<size_t>(i)].camera, cells[static_cast<size_t>(i)].view);
    m_cellMap.Layout(pattern, m_target.rect);
    ClearCaptionCache();
    // Tiles of the old layout are dropped with their textures; the caller
    // draws every cell of the new one.
    ResetStages();
}

void CDisplayVideoDX::GetCellRects(RECT cells[kMaxCells], RECT* panel)
{
    if (cells)
        std::copy(m_cellMap.GetCellRects().begin(), m_cellMap.GetCellRects().end(), cells);
    if (panel)
        *panel = m_cellMap.GetPanelRect();
}

RECT CDisplayVideoDX::GetCameraRect(int camera, int view) { return m_cellMap.GetCameraRect(camera, view); }

SIZE CDisplayVideoDX::GetTextureSize(int position) const
{
    if (!IsPosition(position))
        return SIZE{};
    return m_stages[static_cast<size_t>(position)].texture;
}

void CDisplayVideoDX::DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3],
                                  const int strides[3], const CCellDrawInfo* info)
{
    const int position = m_cellMap.FindCameraCell(camera, view);
    if (!m_ready || !info || !IsPosition(position))
        return;
    const RECT cell = m_cellMap.GetCellRect(position);
    if (IsRectEmpty(&cell))
        return;
    const bool hasPicture = planes && planes[0] && planes[1] && planes[2] && width >= 1 && height >= 1;
    CStage& stage = m_stages[static_cast<size_t>(position)];
    stage.tile.rect = cell;
    // Stays empty unless this call stages a picture, so a disabled camera or a missing picture
    // leaves no picture area in the tile.
    stage.tile.target = RECT{};
    if (hasPicture && info->cameraEnabled) {
        const RECT target = info->pictureFormat != 0 ? PictureArea(cell, info->pictureFormat) : cell;
        const SIZE size{target.right - target.left, target.bottom - target.top};
        // The stager also updates stage.texture, which is carried from picture to picture until
        // the stages are reset.
        if (size.cx > 0 && size.cy > 0 &&
            m_stager.Stage(stage.tile.picture, stage.texture, size, width, height, planes, strides, info->pictureFrame)) {
            stage.tile.target = target;
            stage.tile.pictureChanged = true;
        }
    }
    DecorationKey(camera, view, cell, *info, hasPicture, m_key);
    if (m_key != stage.decorations) {
        DrawLayer(stage, camera, view, cell, *info, hasPicture);
        stage.decorations.assign(m_key);
    }
}

void CDisplayVideoDX::DecorationKey(int camera, int view, const RECT& cell, const CCellDrawInfo& info, bool hasPicture,
                                    std::string& key)
{
    // Written into a string the renderer keeps: a picture costs no
    // allocation once the string has the room of the longest key.
    key.clear();
    // Room for the longest case: nine ints of 11 characters, twelve 64-bit longs of 20, the flag
    // and 22 separators make 362, plus the terminator.
    char numbers[384];
    const int written = std::snprintf(
        numbers, sizeof numbers, "%d:%d:%c,%d,%d,%d,%d,%d,%d,%d;%ld,%ld,%ld,%ld;%ld,%ld,%ld,%ld;%ld,%ld,%ld,%ld;", camera,
        view, hasPicture ? '1' : '0', info.captionColor, info.indicator, info.highlight, info.selected,
        static_cast<int>(info.captionFlags), info.cameraEnabled, info.pictureFormat, static_cast<long>(cell.left),
        static_cast<long>(cell.top), static_cast<long>(cell.right), static_cast<long>(cell.bottom),
        static_cast<long>(info.viewRect.left), static_cast<long>(info.viewRect.top),
        static_cast<long>(info.viewRect.right), static_cast<long>(info.viewRect.bottom),
        static_cast<long>(info.zoomRect.left), static_cast<long>(info.zoomRect.top),
        static_cast<long>(info.zoomRect.right), static_cast<long>(info.zoomRect.bottom));
    // snprintf returns a negative value on failure and the untruncated length when the buffer is
    // short; the clamp keeps both inside the buffer.
    key.append(numbers, static_cast<size_t>(std::clamp(written, 0, static_cast<int>(sizeof numbers) - 1)));
    key += info.cameraName ? info.cameraName : "";
    // The separator keeps neighbouring texts apart: "AB" followed by "" must not give the same key
    // as "A" followed by "B".
    key += '\x1f';
    key += info.pictureText ? info.pictureText : "";
    key += '\x1f';
    // The caption texts as they would be drawn: the clock and the frame
    // rate change them, a new picture of the same second does not.
    const int count = hasPicture ? CaptionLines(camera, cell, info, m_lines) : 0;
    for (int i = 0; i < count; ++i) {
        key += m_lines[static_cast<size_t>(i)].text;
        key += '\x1f';
    }
    if (hasPicture && info.overlayText && info.overlayTextLength > 0)
        key.append(reinterpret_cast<const char*>(info.overlayText),
                   static_cast<size_t>(std::min(info.overlayTextLength, kMaxOverlayBytes)));
}

void CDisplayVideoDX::DrawLayer(CStage& stage, int camera, int view, const RECT& cell, const CCellDrawInfo& info,
                                bool hasPicture)
{
    const int width = cell.right - cell.left;
    const int height = cell.bottom - cell.top;
    // A new image each time: the window may still hold the last one.
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and whatever is not drawn over must let the picture show
    // through.
    layer.fill(Qt::transparent);
    const RECT local{0, 0, width, height};
    if (hasPicture && info.cameraEnabled && info.pictureFormat != 0) {
        // The bars beside a picture that does not fill its cell.
        QPainter painter(&layer);
        painter.fillRect(0, 0, width, height, Qt::black);
        const RECT area = PictureArea(local, info.pictureFormat);
        // Clear mode erases the black where the picture goes; painting a transparent colour in the
        // default mode would change nothing. The area comes from the same PictureArea as the
        // tile's target, only relative to the cell.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), Qt::transparent);
    }
    {
        // The block closes the drawing context before OpaqueParts reads the pixels.
        CDrawContext dc(layer);
        DrawCellDecorations(dc, camera, view, local, info, hasPicture ? TRUE : FALSE, 0);
    }
    OpaqueParts(layer, stage.tile.layerParts);
    stage.tile.layer = layer;
    stage.tile.layerKeyed = false;
    stage.tile.layerClipped = true;
    stage.tile.layerChanged = true;
    ++m_decorationDraws;
}

void CDisplayVideoDX::TakeFrame(CGlFrame& frame)
{
    // Both values are needed: each renderer starts at generation 1, so the generation alone cannot
    // tell two renderers apart.
    if (frame.source != m_id || frame.generation != m_generation) {
        // A window that drew another renderer or layout drops its textures:
        // the layers are sent again. A picture already handed over is gone
        // from here; the cell's next picture brings it back.
        for (CStage& stage : m_stages)
            stage.tile.layerChanged = !stage.tile.layer.isNull();
        // This must come before the hand-over below, which may set the same flags again for
        // pictures staged since.
        for (CGlTile& tile : frame.tiles) {
            tile.pictureChanged = false;
            tile.picture.format = CGlPicture::kNone;
            tile.picture.ReleaseFrame();
        }
    }
    frame.source = m_id;
    frame.generation = m_generation;
    frame.width = m_target.rect.right;
    frame.height = m_target.rect.bottom;
    frame.background = m_background;
    for (size_t i = 0; i < m_stages.size(); ++i) {
        CStage& stage = m_stages[i];
        CGlTile& tile = frame.tiles[i];
        HandOverPicture(stage.tile, tile);
        // Assigning a QImage shares its pixels rather than copying them, which is why DrawLayer
        // starts a new image instead of painting into this one.
        if (stage.tile.layerChanged) {
            tile.layer = stage.tile.layer;
            tile.layerKeyed = stage.tile.layerKeyed;
            tile.layerClipped = stage.tile.layerClipped;
            tile.layerParts = stage.tile.layerParts;
            tile.layerChanged = true;
            stage.tile.layerChanged = false;
        }
    }
}

bool CGlPictureStager::Stage(CGlPicture& staged, SIZE& texture, SIZE target, int width, int height,
                             const BYTE* const planes[3], const int strides[3], IFrame* frame)
{
    const CUploadPlan plan = PlanYv12Upload(width, height, target, texture, m_maxSide);
    if (plan.skip)
        return false;
    texture = plan.texture;
    // Only an unscaled picture with even sides is passed by reference; one 321 wide is copied even
    // when it lies in a frame.
    if (frame && !plan.scaled && (width % 2) == 0 && (height % 2) == 0) {
        // The decoded frame itself goes to the window: the planes are read
        // once, by the upload.
        staged.format = CGlPicture::kPlanar;
        staged.texture = SIZE{RoundUpEven(texture.cx), RoundUpEven(texture.cy)};
        staged.shown = plan.shown;
        staged.Refer(frame, planes, strides);
        return true;
    }
    // The sides are rounded up to even numbers because PlanarPlanes halves them for the smaller
    // planes. Allocate also lets go of a frame staged earlier.
    staged.Allocate(CGlPicture::kPlanar, SIZE{RoundUpEven(texture.cx), RoundUpEven(texture.cy)});
    staged.shown = plan.shown;
    BYTE* dst[3];
    int dstStrides[3];
    staged.PlanarPlanes(dst, dstStrides);
    // Scaling writes only the shown size, at the top left of the texture, using the strides of the
    // whole texture.
    if (plan.scaled) {
        m_scaler.Resize(width, height, planes, strides, plan.shown.cx, plan.shown.cy, dst, dstStrides,
                        plan.smooth ? TRUE : FALSE);
        return true;
    }
    return CopyYv12(width, height, planes, strides, dst, dstStrides);
}
