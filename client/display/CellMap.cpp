/*
 * Scales a pattern's areas from its lattice to pixels and answers lookups by scanning the cells in
 * order. Rectangles and camera pairs sit in separate arrays joined by the cell index: Layout
 * rewrites the first, SetCell the second, so either can change without the other. A search that
 * finds no cell yields -1, which the index checks turn into an empty rectangle or false.
 */
#include "client/display/CellMap.h"

#include "client/display/DisplayPattern.h"
#include "framework/LinearMap.h"

#include <algorithm>

namespace {

// The lattice rectangle mapped onto the target, right and bottom shortened
// by the gap.
RECT MapArea(const RECT& area, const RECT& lattice, const RECT& target, int gap)
{
    RECT out;
    MapRectToRect(out, area.left, area.top, area.right, area.bottom, lattice, target);
    // With a gap of 2, two cells side by side in 100 pixels become 0..48 and 50..98; the outermost
    // cells are shortened too.
    out.right -= gap;
    out.bottom -= gap;
    return out;
}

} // namespace

CCellMap::CCellMap(int gap) : m_gap(gap)
{
    for (int i = 0; i < kMaxCells; ++i)
        m_cells[i] = CameraView{i, 0};
    CDisplayPattern defaultPattern;
    Layout(&defaultPattern, RECT{0, 0, 10, 10});
}

void CCellMap::Layout(IDisplayPattern* pattern, const RECT* target)
{
    // Cleared first, so that cells past the new pattern's count, or all of them on the early
    // return, keep no old rectangle.
    m_panel = RECT{};
    m_rects.fill(RECT{});
    m_wide.fill(false);
    if (!pattern || !target || IsRectEmpty(target))
        return;
    POINT lattice{};
    pattern->GetLattice(&lattice);
    const RECT source{0, 0, lattice.x, lattice.y};
    const int count = std::min(pattern->GetAreaCount(), kMaxCells);
    for (int i = 0; i < count; ++i) {
        RECT area{};
        pattern->GetArea(&area, i);
        m_rects[i] = MapArea(area, source, *target, m_gap);
        m_wide[i] = pattern->IsWideArea(i) != FALSE;
    }
    RECT panel{};
    pattern->GetPanel(&panel);
    m_panel = MapArea(panel, source, *target, m_gap);
}

CameraView CCellMap::CellFromPoint(POINT point) const
{
    // PtInRect is false for an empty rectangle, so cells that are not laid out are never hit.
    for (int i = 0; i < kMaxCells; ++i)
        if (PtInRect(&m_rects[i], point))
            return m_cells[i];
    return CameraView{-1, 0};
}

int CCellMap::FindCameraCell(int camera, int view) const
{
    const auto it = std::find(m_cells.begin(), m_cells.end(), CameraView{camera, view});
    return it == m_cells.end() ? -1 : static_cast<int>(it - m_cells.begin());
}

CameraView CCellMap::GetCell(int cell) const
{
    return IsCellIndex(cell) ? m_cells[cell] : CameraView{-1, 0};
}

void CCellMap::SetCell(int cell, int camera, int view)
{
    if (IsCellIndex(cell))
        m_cells[cell] = CameraView{camera, view};
}

RECT CCellMap::GetCellRect(int cell) const
{
    return IsCellIndex(cell) ? m_rects[cell] : RECT{};
}

RECT CCellMap::GetCameraRect(int camera, int view) const
{
    return GetCellRect(FindCameraCell(camera, view));
}

bool CCellMap::IsCellWide(int camera, int view) const
{
    const int cell = FindCameraCell(camera, view);
    return IsCellIndex(cell) && m_wide[cell];
}

DWORD CCellMap::GetVisibleCameraMask(int connection) const
{
    if (connection < 0 || connection >= kConnectionCount)
        return 0;
    DWORD mask = 0;
    for (int i = 0; i < kMaxCells; ++i) {
        // Camera 70 on connection 2 gives 70 - 64 = 6, so bit 6; an empty cell's -1 stays below 0
        // for every connection. The view is ignored, so a camera in several cells sets one bit.
        const int k = m_cells[i].camera - connection * kCamerasPerConnection;
        if (k >= 0 && k < kCamerasPerConnection && !IsRectEmpty(&m_rects[i]))
            mask |= DWORD{1} << k;
    }
    return mask;
}
