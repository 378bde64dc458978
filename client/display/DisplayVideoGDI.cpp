#include "client/display/DisplayVideoGDI.h"

#include "client/display/UploadPlan.h"
#include "framework/LinearMap.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Region.h"

#include <algorithm>
#include <cstring>

CDisplayVideoGDI::CDisplayVideoGDI(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                   const char* fpsFormat)
    : CDisplayVideo(target, background, logo, fpsFormat)
{
}

CDisplayVideoGDI::~CDisplayVideoGDI() { Close(); }

BOOL CDisplayVideoGDI::Init()
{
    if (!m_target.backBuffer || m_target.backBuffer->IsNull())
        return FALSE;
    // The memory picture is made when a cell first needs it: a 32-bit back
    // buffer without the preview's grid composes every cell in place, and a
    // window-sized picture per renderer (remade at every resize) was
    // megabytes held for nothing.
    m_memory.Free();
    return TRUE;
}

bool CDisplayVideoGDI::MakeMemoryImage()
{
    if (!m_memory.IsNull())
        return true;
    const int width = RoundUpEven(std::max(WindowWidth(), 1));
    const int height = RoundUpEven(std::max(WindowHeight(), 1));
    // 32 bits like the back buffer, so the blit into it is a plain copy.
    return m_memory.Create(width, height, kMemoryBits) && m_memory.Bits();
}

void CDisplayVideoGDI::Close() { m_memory.Free(); }

void CDisplayVideoGDI::FillBackground()
{
    if (!m_target.backBuffer || m_target.backBuffer->IsNull())
        return;
    CRegion outside = CRegion::Rect(m_target.rect);
    // A cell that shows no camera is never drawn: it is background too, or
    // it would keep the picture of whatever camera stood there before.
    for (int i = 0; i < kMaxCells; ++i) {
        const RECT& cell = m_cellMap.GetCellRects()[static_cast<size_t>(i)];
        if (!IsRectEmpty(&cell) && m_cellMap.GetCell(i) != kEmptyCell)
            outside.Combine(CRegion(outside), CRegion::Rect(cell), RGN_DIFF);
    }
    CDrawContext dc(*m_target.backBuffer);
    dc.FillRgn(outside, CBrush::Solid(m_background));
}

bool CDisplayVideoGDI::ComposesInPlace(const RECT& cell) const
{
    // The preview's grid is hatched, and a hatch lines up with the origin of
    // the picture drawn on: it stays composed in the memory picture, whose
    // origin is the cell's.
    const CDibImage* window = m_target.backBuffer;
    return !m_composeInMemory && m_grid.flags == 0 && window && !window->IsNull() && window->BitCount() == kMemoryBits &&
           cell.left >= 0 && cell.top >= 0 && cell.right <= window->Width() && cell.bottom <= window->Height();
}

void CDisplayVideoGDI::DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3],
                                   const int strides[3], const CCellDrawInfo* info)
{
    const RECT cell = m_cellMap.GetCameraRect(camera, view);
    if (!m_target.backBuffer || m_target.backBuffer->IsNull() || IsRectEmpty(&cell) || !info)
        return;
    const bool hasPicture = planes && planes[0] && planes[1] && planes[2] && width >= 1 && height >= 1;
    // A cell inside a back buffer of the memory picture's pixel form is
    // composed right where it is shown, clipped to the cell: the same pixels
    // as composing it in the memory picture and copying it over, without the
    // copy. Otherwise the memory picture and a converting blit.
    const bool inPlace = ComposesInPlace(cell);
    if (!inPlace && !MakeMemoryImage())
        return;
    CDibImage& canvas = inPlace ? *m_target.backBuffer : m_memory;
    const RECT area = inPlace ? cell : RECT{0, 0, cell.right - cell.left, cell.bottom - cell.top};
    if (hasPicture)
        ScalePicture(canvas, area, width, height, planes, strides, info->pictureFormat);
    // Without grid and areas, a picture whose only decorations are kept
    // captions and frames gets them copied and drawn: no painter opened for it.
    const RECT clip = inPlace ? area : RECT{0, 0, m_memory.Width(), m_memory.Height()};
    if (m_grid.flags != 0 || !m_areas.empty() ||
        !DecorateWithoutPainter(canvas, clip, camera, view, area, *info, hasPicture ? TRUE : FALSE)) {
        CDrawContext decor(canvas);
        if (inPlace)
            decor.IntersectClipRect(area);
        DrawCellDecorations(decor, camera, view, area, *info, hasPicture ? TRUE : FALSE, 0);
        DrawOverlays(decor, area, hasPicture ? info->gridColor : info->captionColor);
    }
    if (!inPlace)
        BlitCell(cell);
}

void CDisplayVideoGDI::BlitCell(const RECT& cell)
{
    CDibImage& window = *m_target.backBuffer;
    const int width = cell.right - cell.left;
    const int height = cell.bottom - cell.top;
    if (window.BitCount() != m_memory.BitCount()) {
        CDrawContext dc(window);
        dc.BitBlt(cell.left, cell.top, width, height, m_memory, 0, 0);
        return;
    }
    // The same pixel form: row copies, clipped to both pictures, without
    // opening a painter for every picture of every camera.
    const int left = std::max<int>(cell.left, 0);
    const int top = std::max<int>(cell.top, 0);
    const int right = std::min({static_cast<int>(cell.right), window.Width(), static_cast<int>(cell.left) + m_memory.Width()});
    const int bottom =
        std::min({static_cast<int>(cell.bottom), window.Height(), static_cast<int>(cell.top) + m_memory.Height()});
    if (right <= left || bottom <= top)
        return;
    const size_t bytes = static_cast<size_t>(right - left) * static_cast<size_t>(m_memory.BitCount() / 8);
    BYTE* to = window.PixelAddress(left, top);
    const BYTE* from = m_memory.PixelAddress(left - cell.left, top - cell.top);
    for (int y = top; y < bottom; ++y, to += window.Stride(), from += m_memory.Stride())
        std::memcpy(to, from, bytes);
}

void CDisplayVideoGDI::ScalePicture(CDibImage& canvas, const RECT& cell, int width, int height,
                                    const BYTE* const planes[3], const int strides[3], int pictureFormat)
{
    // The picture is scaled to the cell's size rounded up to even numbers
    // (less the picture format's bars) and cut at the cell's edges, which
    // the canvas holds (the memory picture is the window's size rounded up
    // to even numbers; the back buffer holds every cell drawn in place).
    RECT target{cell.left, cell.top, cell.left + RoundUpEven(cell.right - cell.left),
                cell.top + RoundUpEven(cell.bottom - cell.top)};
    const RECT limit{0, 0, std::min<LONG>(cell.right, canvas.Width()), std::min<LONG>(cell.bottom, canvas.Height())};
    if (pictureFormat != 0) {
        // The bars beside a picture that does not fill the cell.
        if (canvas.BitCount() == 32) {
            FillRectWithoutPainter(canvas, target, limit, 0x000000);
        } else {
            CDrawContext dc(canvas);
            dc.IntersectClipRect(limit);
            dc.FillSolidRect(target, 0x000000);
        }
        target = PictureArea(target, pictureFormat);
    }
    if (target.right <= target.left || target.bottom <= target.top)
        return;
    const int w = RoundUpEven(target.right - target.left);
    const int h = RoundUpEven(target.bottom - target.top);
    const int clipWidth = std::min<int>(w, limit.right - target.left);
    const int clipHeight = std::min<int>(h, limit.bottom - target.top);
    if (clipWidth <= 0 || clipHeight <= 0 || target.left < 0 || target.top < 0)
        return;
    m_scaler.ScaleToBgr32Part(width, height, planes, strides, w, h, clipWidth, clipHeight,
                              canvas.PixelAddress(target.left, target.top), canvas.Stride(), FALSE);
}

void CDisplayVideoGDI::SetLayout(int /*patternIndex*/, IDisplayPattern* pattern, const CellPairs& cells)
{
    for (int i = 0; i < kMaxCells; ++i)
        m_cellMap.SetCell(i, cells[static_cast<size_t>(i)].camera, cells[static_cast<size_t>(i)].view);
    m_cellMap.Layout(pattern, m_target.rect);
    ClearCaptionCache();
}

void CDisplayVideoGDI::GetCellRects(RECT cells[kMaxCells], RECT* panel)
{
    if (cells)
        std::copy(m_cellMap.GetCellRects().begin(), m_cellMap.GetCellRects().end(), cells);
    if (panel)
        *panel = m_cellMap.GetPanelRect();
}

RECT CDisplayVideoGDI::GetCameraRect(int camera, int view) { return m_cellMap.GetCameraRect(camera, view); }

bool CGridMask::Test(int column, int row) const
{
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows)
        return false;
    const int bit = row * kColumns + column;
    return (bits[static_cast<size_t>(bit / 32)] >> (bit % 32)) & 1u;
}

void CGridMask::Set(int column, int row, bool on)
{
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows)
        return;
    const int bit = row * kColumns + column;
    DWORD& word = bits[static_cast<size_t>(bit / 32)];
    word = on ? (word | (DWORD{1} << (bit % 32))) : (word & ~(DWORD{1} << (bit % 32)));
}

void CDisplayVideoGDI::SetGrid(const CGridMask* grid)
{
    m_grid = grid ? *grid : CGridMask{};
}

void CDisplayVideoGDI::SetAreas(const std::vector<RECT>* areas, int selected)
{
    m_selectedArea = selected;
    m_areas = areas ? *areas : std::vector<RECT>{};
}

void CDisplayVideoGDI::DrawOverlays(CDrawContext& dc, const RECT& r, int colourIndex)
{
    const int saved = dc.SaveDC();
    if (m_grid.flags)
        DrawGrid(dc, r, kCaptionColors[static_cast<size_t>(((colourIndex % 10) + 10) % 10)]);
    DrawAreas(dc, r);
    dc.RestoreDC(saved);
}

void CDisplayVideoGDI::DrawGrid(CDrawContext& dc, const RECT& r, COLORREF colour)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const auto X = [&](int x) { return r.left + w * x / CGridMask::kColumns; };
    const auto Y = [&](int y) { return r.top + h * y / CGridMask::kRows; };
    const auto line = [&](int x0, int y0, int x1, int y1) {
        dc.MoveTo(x0, y0);
        dc.LineTo(x1, y1);
    };
    dc.SelectPen(CPen::Solid(colour));
    dc.SetBkMode(TRANSPARENT);
    const CBrush hatch = CBrush::Hatch(HS_DIAGCROSS, colour);
    // One beyond the grid on each axis, where cells count as clear, so that
    // every run is closed and every bottom edge drawn.
    for (int y = 0; y <= CGridMask::kRows; ++y) {
        POINT start{};
        for (int x = 0; x <= CGridMask::kColumns; ++x) {
            const bool cur = m_grid.Test(x, y);
            const bool left = m_grid.Test(x - 1, y);
            const bool up = m_grid.Test(x, y - 1);
            if (cur && !left)
                start = POINT{X(x), Y(y)};
            if (cur != up)
                line(X(x), Y(y), X(x + 1), Y(y));
            if (!cur && left) {
                const int bottom = Y(y + 1) + 1;
                dc.FillRect(RECT{start.x, start.y, X(x) + 1, bottom}, hatch);
                line(start.x, start.y, start.x, bottom);
                line(X(x) + 1 - 2, start.y, X(x) + 1 - 2, bottom);
            }
        }
    }
}

void CDisplayVideoGDI::DrawAreas(CDrawContext& dc, const RECT& r)
{
    constexpr COLORREF kGreen = 0x00FF00;
    const RECT unit{0, 0, 1000, 1000};
    for (size_t i = 0; i < m_areas.size(); ++i) {
        RECT a{};
        MapRectToRect(a, m_areas[i].left, m_areas[i].top, m_areas[i].right, m_areas[i].bottom, unit, r);
        const bool selected = static_cast<int>(i) == m_selectedArea;
        const CBrush brush = CBrush::Solid(selected ? kRed : kGreen);
        dc.FrameRect(a, brush);
        const RECT strip{a.left, a.top, a.right, std::min(a.bottom, a.top + 10)};
        if (selected) {
            dc.FillRect(strip, brush);
            dc.FrameRect(RECT{std::max(a.left, a.right - 10), std::max(a.top, a.bottom - 10), a.right, a.bottom},
                         brush);
        } else {
            dc.FrameRect(strip, brush);
        }
    }
}
