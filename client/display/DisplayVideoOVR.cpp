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
    m_ready = false;
    if (!CheckGlWindow(m_target.glWindow, m_initError))
        return FALSE;
    const int width = std::max(WindowWidth(), 1);
    const int height = std::max(WindowHeight(), 1);
    m_canvas = CGlPicture{};
    GrowCanvas(SIZE{RoundUpEven(width), RoundUpEven(height)});
    m_shown = SIZE{};
    m_layer = QImage(width, height, QImage::Format_RGB32);
    if (m_layer.isNull()) {
        m_initError = "no memory for the window's layer";
        return FALSE;
    }
    m_layer.fill(QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
    m_layerChanged = true;
    m_ready = true;
    return TRUE;
}

void CDisplayVideoOVR::Close()
{
    m_ready = false;
    m_canvas = CGlPicture{};
    m_layer = QImage();
    m_shown = SIZE{};
}

void CDisplayVideoOVR::GrowCanvas(SIZE size)
{
    if (size.cx <= m_canvas.texture.cx && size.cy <= m_canvas.texture.cy)
        return;
    const SIZE grown{std::max(size.cx, m_canvas.texture.cx), std::max(size.cy, m_canvas.texture.cy)};
    m_canvas.Allocate(CGlPicture::kPlanar, grown);
    // Black in studio range until a picture comes.
    const size_t luma = static_cast<size_t>(grown.cx) * static_cast<size_t>(grown.cy);
    std::fill(m_canvas.pixels.begin(), m_canvas.pixels.begin() + static_cast<std::ptrdiff_t>(luma), BYTE{16});
    std::fill(m_canvas.pixels.begin() + static_cast<std::ptrdiff_t>(luma),
              m_canvas.pixels.begin() + static_cast<std::ptrdiff_t>(luma + luma / 2), BYTE{128});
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
        outside.Combine(CRegion(outside), CRegion::Rect(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1),
                        RGN_DIFF);
    }
    m_throttle.Reset();
    CDrawContext dc(m_layer);
    dc.FillRgn(outside, CBrush::Solid(m_background));
    m_layerChanged = true;
}

void CDisplayVideoOVR::SetLayout(int patternIndex, IDisplayPattern* pattern, const CellPairs& cells)
{
    m_single = patternIndex == 0;
    m_throttle.Reset();
    for (int i = 0; i < kMaxCells; ++i)
        m_cellMap.SetCell(i, cells[static_cast<size_t>(i)].camera, cells[static_cast<size_t>(i)].view);
    m_cellMap.Layout(pattern, m_target.rect);
}

void CDisplayVideoOVR::GetCellRects(RECT cells[kMaxCells], RECT* panel)
{
    if (cells)
        std::copy(m_cellMap.GetCellRects().begin(), m_cellMap.GetCellRects().end(), cells);
    if (panel)
        *panel = m_cellMap.GetPanelRect();
}

RECT CDisplayVideoOVR::GetCameraRect(int camera, int view) { return m_cellMap.GetCameraRect(camera, view); }

bool CDisplayVideoOVR::WritePicture(const RECT& r, int width, int height, const BYTE* const planes[3],
                                    const int strides[3])
{
    const int windowWidth = std::max(WindowWidth(), 1);
    const int windowHeight = std::max(WindowHeight(), 1);
    if (m_single) {
        const COverlayPlan plan = PlanSingleCellOverlay(width, height, windowWidth, windowHeight, m_canvas.texture);
        GrowCanvas(plan.canvas);
        BYTE* dst[3];
        int dstStrides[3];
        m_canvas.PlanarPlanes(dst, dstStrides);
        m_shown = SIZE{plan.source.right, plan.source.bottom};
        if (!plan.scaled)
            return CopyYv12(width, height, planes, strides, dst, dstStrides);
        const BOOL smooth = OverlaySmoothing(width, height, m_canvas.texture.cx, m_canvas.texture.cy) ? TRUE : FALSE;
        m_scaler.Resize(width, height, planes, strides, m_canvas.texture.cx, m_canvas.texture.cy, dst, dstStrides,
                        smooth);
        return true;
    }
    const COverlayPlan plan = PlanMultiCellOverlay(windowWidth, windowHeight, m_canvas.texture);
    GrowCanvas(plan.canvas);
    m_shown = SIZE{plan.source.right, plan.source.bottom};
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w < 2 || h < 2 || r.right > m_canvas.texture.cx || r.bottom > m_canvas.texture.cy)
        return false;
    BYTE* base[3];
    int dstStrides[3];
    m_canvas.PlanarPlanes(base, dstStrides);
    BYTE* const dst[3] = {base[0] + r.top * dstStrides[0] + r.left, base[1] + (r.top / 2) * dstStrides[1] + r.left / 2,
                          base[2] + (r.top / 2) * dstStrides[2] + r.left / 2};
    m_scaler.Resize(width, height, planes, strides, w, h, dst, dstStrides,
                    OverlaySmoothing(width, height, w, h) ? TRUE : FALSE);
    return true;
}

void CDisplayVideoOVR::DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3],
                                   const int strides[3], const CCellDrawInfo* info)
{
    const int position = m_cellMap.FindCameraCell(camera, view);
    if (!m_ready || !info || position < 0 || position >= kMaxCells)
        return;
    RECT cell = m_cellMap.GetCellRect(position);
    if (IsRectEmpty(&cell))
        return;
    OffsetRect(&cell, -m_target.rect.left, -m_target.rect.top);
    const bool hasPicture = planes && planes[0] && planes[1] && planes[2] && width >= 1 && height >= 1;
    const RECT r = OverlayCellRect(cell, WindowWidth(), WindowHeight());
    if (hasPicture && !IsRectEmpty(&r) && WritePicture(r, width, height, planes, strides))
        m_pictureChanged = true;
    if (!m_throttle.Due(position, m_tick(), info->drawNow != FALSE))
        return;
    // Captions and frames on the cell less its outermost pixels; the
    // picture part becomes the key colour.
    const RECT inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    if (IsRectEmpty(&inner))
        return;
    CDrawContext dc(m_layer);
    DrawCellDecorations(dc, camera, view, inner, *info, hasPicture ? TRUE : FALSE, CGlFrame::kKeyColour);
    m_layerChanged = true;
    ++m_captionDraws;
}

void CDisplayVideoOVR::TakeFrame(CGlFrame& frame)
{
    if (frame.source != m_id) {
        // A window that drew another renderer: everything is sent again.
        m_pictureChanged = m_shown.cx > 0;
        m_layerChanged = !m_layer.isNull();
        for (CGlTile& tile : frame.tiles)
            tile = CGlTile{};
    }
    frame.source = m_id;
    frame.generation = 1;
    frame.width = m_target.rect.right;
    frame.height = m_target.rect.bottom;
    frame.background = m_background;
    CGlTile& tile = frame.tiles[0];
    tile.rect = m_target.rect;
    tile.target = m_shown.cx > 0 ? m_target.rect : RECT{};
    if (m_pictureChanged) {
        // Copied, not swapped: each cell updates its own part of the canvas
        // and the rest must stay.
        tile.picture.format = CGlPicture::kPlanar;
        tile.picture.texture = m_canvas.texture;
        tile.picture.shown = m_shown;
        const size_t luma = static_cast<size_t>(m_canvas.texture.cx) * static_cast<size_t>(m_canvas.texture.cy);
        tile.picture.pixels.assign(m_canvas.pixels.begin(),
                                   m_canvas.pixels.begin() + static_cast<std::ptrdiff_t>(luma + luma / 2));
        tile.pictureChanged = true;
        m_pictureChanged = false;
    }
    if (m_layerChanged) {
        // Shared: the next drawing into the layer detaches its own copy.
        tile.layer = m_layer;
        tile.layerKeyed = true;
        tile.layerChanged = true;
        m_layerChanged = false;
    }
}
