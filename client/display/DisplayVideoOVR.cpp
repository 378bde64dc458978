/*
 * Turns decoded pictures and GDI-style captions into the tiles of an OpenGL frame. Drawing calls
 * fill two stores: one staged tile per cell, and one opaque layer for the whole window with a
 * record of its changed part. TakeFrame later moves both into the window's frame, and a renderer
 * id plus a generation number tell it whether that frame still belongs to this renderer and
 * layout. Init must succeed before FillBackground or DrawPicture has any effect.
 */
#include "client/display/DisplayVideoOVR.h"

#include "client/media/PlanarPicture.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Region.h"

#include <algorithm>
#include <cstring>

CDisplayVideoOVR::CDisplayVideoOVR(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                   const char* fpsFormat)
    : CDisplayVideo(target, background, logo, fpsFormat), m_id(NextGlRendererId())
{
}

BOOL CDisplayVideoOVR::Init()
{
    // Cleared first, so an Init that fails halfway leaves the drawing methods switched off.
    m_ready = false;
    if (!CheckGlWindow(m_target.glWindow, m_initError))
        return FALSE;
    m_stager.SetMaxSide(m_target.glWindow->MaxTextureSide());
    // At least one pixel each way: a QImage of zero width or height is null and would be reported
    // below as a lack of memory.
    const int width = std::max(WindowWidth(), 1);
    const int height = std::max(WindowHeight(), 1);
    ResetStages();
    m_layer = QImage(width, height, QImage::Format_RGB32);
    if (m_layer.isNull()) {
        m_initError = "no memory for the window's layer";
        return FALSE;
    }
    m_layer.fill(QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
    LayerChanged(RECT{});
    m_ready = true;
    return TRUE;
}

void CDisplayVideoOVR::Close()
{
    // ResetStages runs while the layer still exists, so the layer may stay marked as changed after
    // it is dropped; TakeFrame therefore also tests for a null layer.
    m_ready = false;
    ResetStages();
    m_layer = QImage();
}

void CDisplayVideoOVR::ResetStages()
{
    for (CStage& stage : m_stages) {
        stage.tile = CGlTile{};
        stage.texture = SIZE{kInitialPictureWidth, kInitialPictureHeight};
    }
    // The new number makes the next TakeFrame see a mismatch and clear the frame's tiles, so no
    // picture of the old layout stays on screen.
    ++m_generation;
    m_layerChanged = !m_layer.isNull();
    m_layerDirty = RECT{};
}

// Adds part to what must be sent again; an empty rectangle means the whole layer. With (1,1,99,79)
// pending, adding (101,1,199,79) gives (1,1,199,79). Once either side is empty the result stays
// empty, because UnionRect would ignore the empty one and shrink "all" to a part.
void CDisplayVideoOVR::LayerChanged(const RECT& part)
{
    if (!m_layerChanged)
        m_layerDirty = part;
    else if (!IsRectEmpty(&m_layerDirty) && !IsRectEmpty(&part))
        UnionRect(&m_layerDirty, &m_layerDirty, &part);
    else
        m_layerDirty = RECT{};
    m_layerChanged = true;
}

void CDisplayVideoOVR::FillBackground()
{
    if (!m_ready)
        return;
    const POINT origin{m_target.rect.left, m_target.rect.top};
    CRegion outside = CRegion::Rect(0, 0, m_layer.width(), m_layer.height());
    for (int i = 0; i < kMaxCells; ++i) {
        RECT cell = m_cellMap.GetCellRect(i);
        // A cell that shows no camera is background too.
        if (IsRectEmpty(&cell) || m_cellMap.GetCell(i) == kEmptyCell)
            continue;
        OffsetRect(&cell, -origin.x, -origin.y);
        // Only the inside is cut out, so a one-pixel ring of each cell is painted as background: a
        // cell (0,0,100,80) leaves the hole (1,1,99,79). DrawPicture draws its captions within the
        // same inset.
        outside.Combine(CRegion(outside), CRegion::Rect(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1),
                        RGN_DIFF);
    }
    m_throttle.Reset();
    CDrawContext dc(m_layer);
    dc.FillRgn(outside, CBrush::Solid(m_background));
    LayerChanged(RECT{});
}

void CDisplayVideoOVR::SetLayout(int patternIndex, IDisplayPattern* pattern, const CellPairs& cells)
{
    m_single = patternIndex == 0;
    m_throttle.Reset();
    for (int i = 0; i < kMaxCells; ++i)
        m_cellMap.SetCell(i, cells[static_cast<size_t>(i)].camera, cells[static_cast<size_t>(i)].view);
    m_cellMap.Layout(pattern, m_target.rect);
    // The pictures of the old layout are dropped; the caller draws every
    // cell of the new one.
    ResetStages();
}

void CDisplayVideoOVR::GetCellRects(RECT cells[kMaxCells], RECT* panel)
{
    if (cells)
        std::copy(m_cellMap.GetCellRects().begin(), m_cellMap.GetCellRects().end(), cells);
    if (panel)
        *panel = m_cellMap.GetPanelRect();
}

RECT CDisplayVideoOVR::GetCameraRect(int camera, int view) { return m_cellMap.GetCameraRect(camera, view); }

void CDisplayVideoOVR::DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3],
                                   const int strides[3], const CCellDrawInfo* info)
{
    const int position = m_cellMap.FindCameraCell(camera, view);
    if (!m_ready || !info || position < 0 || position >= kMaxCells)
        return;
    RECT cell = m_cellMap.GetCellRect(position);
    if (IsRectEmpty(&cell))
        return;
    // The layer's origin is the target's top left corner, so the cell is moved there; the tile's
    // rectangle is moved back below.
    OffsetRect(&cell, -m_target.rect.left, -m_target.rect.top);
    const bool hasPicture = planes && planes[0] && planes[1] && planes[2] && width >= 1 && height >= 1;
    // A single camera is stretched over the window, a cell of several into
    // its place from the even column and row at or before it.
    const RECT window{0, 0, std::max(WindowWidth(), 1), std::max(WindowHeight(), 1)};
    const RECT r = m_single ? window : OverlayCellRect(cell, WindowWidth(), WindowHeight());
    CStage& stage = m_stages[static_cast<size_t>(position)];
    // If staging fails, the tile keeps its earlier picture and place, and the captions are still
    // handled.
    if (hasPicture && !IsRectEmpty(&r) &&
        m_stager.Stage(stage.tile.picture, stage.texture, SIZE{r.right - r.left, r.bottom - r.top}, width, height,
                       planes, strides, info->pictureFrame)) {
        stage.tile.rect = r;
        OffsetRect(&stage.tile.rect, m_target.rect.left, m_target.rect.top);
        stage.tile.target = stage.tile.rect;
        stage.tile.pictureChanged = true;
    }
    // Tested after staging, so the throttle holds back captions but not pictures.
    if (!m_throttle.Due(position, m_tick(), info->drawNow != FALSE))
        return;
    // Captions and frames on the cell less its outermost pixels; the
    // picture part becomes the key colour.
    const RECT inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    if (IsRectEmpty(&inner))
        return;
    CDrawContext dc(m_layer);
    DrawCellDecorations(dc, camera, view, inner, *info, hasPicture ? TRUE : FALSE, CGlFrame::kKeyColour);
    LayerChanged(inner);
    ++m_captionDraws;
}

void CDisplayVideoOVR::TakeFrame(CGlFrame& frame)
{
    if (frame.source != m_id || frame.generation != m_generation) {
        // A window that drew another renderer or layout drops its textures:
        // the layer is sent again. A picture already handed over is gone
        // from here; the cell's next picture brings it back.
        LayerChanged(RECT{});
        for (CGlTile& tile : frame.tiles)
            tile = CGlTile{};
        frame.overlay = CGlTile{};
    }
    frame.source = m_id;
    frame.generation = m_generation;
    // The right and bottom edges, not the target's size: tiles keep the target's offset, so the
    // frame is measured from the origin of those coordinates.
    frame.width = m_target.rect.right;
    frame.height = m_target.rect.bottom;
    frame.background = m_background;
    for (size_t i = 0; i < m_stages.size(); ++i)
        HandOverPicture(m_stages[i].tile, frame.tiles[i]);
    if (m_layerChanged && !m_layer.isNull()) {
        // Shared: the next drawing into the layer detaches its own copy.
        CGlTile& overlay = frame.overlay;
        overlay.rect = m_target.rect;
        overlay.layer = m_layer;
        overlay.layerKeyed = true;
        overlay.layerDirty = m_layerDirty;
        overlay.layerChanged = true;
        // Cleared on handing over, so the next LayerChanged starts a fresh rectangle instead of
        // growing the one already handed over.
        m_layerChanged = false;
        m_layerDirty = RECT{};
    }
}
