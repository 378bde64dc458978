#pragma once
// One screen division laid out in pixels: the rectangle of each of the 64
// cells inside a window rectangle, the panel rectangle, which cells are wide
// (fisheye panoramas), and the (camera, view) pair each cell shows. Hit
// tests, drawing and window placement work on it.
//
// Cell rectangles are the pattern's areas mapped from the lattice onto the
// target with rounding to the nearest pixel, then shortened by the gap on
// the right and bottom, so that neighbouring cells keep a gap-wide seam of
// background between them. No lock: the owner serialises access.

#include "client/display/CameraView.h"
#include "platform/ui/GdiTypes.h"

#include <array>

struct IDisplayPattern;

class CCellMap {
public:
    // Pairs (i, 0) in cell i, laid out from the default pattern in
    // (0, 0, 10, 10).
    explicit CCellMap(int gap);

    // Recomputes every rectangle and wide flag from the pattern; the pairs
    // stay. An empty target or a null pattern leaves every cell empty.
    // Areas beyond the 64th are not laid out.
    void Layout(IDisplayPattern* pattern, const RECT* target);
    void Layout(IDisplayPattern* pattern, RECT target) { Layout(pattern, &target); }

    // The pair of the first cell (in cell order) whose rectangle holds the
    // point (left and top inclusive), else (-1, 0). The panel is not tested.
    CameraView CellFromPoint(POINT point) const;
    // The first cell holding the pair, else -1.
    int FindCameraCell(int camera, int view) const;
    // (-1, 0) for a cell outside 0..63.
    CameraView GetCell(int cell) const;
    // Puts a pair into a cell as it is (the owner keeps pairs unique).
    void SetCell(int cell, int camera, int view);
    // All zero for a cell outside 0..63.
    RECT GetCellRect(int cell) const;
    // The rectangle of the cell holding the pair; all zero when none does.
    RECT GetCameraRect(int camera, int view) const;
    // The wide flag of the cell holding the pair; false when none does.
    bool IsCellWide(int camera, int view) const;
    RECT GetPanelRect() const { return m_panel; }
    const std::array<RECT, kMaxCells>& GetCellRects() const { return m_rects; }
    // Bit k set when camera connection x 32 + k stands in a cell whose
    // rectangle is not empty; 0 for a connection outside 0..63.
    DWORD GetVisibleCameraMask(int connection) const;
    int GetGap() const { return m_gap; }

private:
    static bool IsCellIndex(int cell) { return cell >= 0 && cell < kMaxCells; }

    int m_gap;
    RECT m_panel{};
    std::array<CameraView, kMaxCells> m_cells{};
    std::array<RECT, kMaxCells> m_rects{};
    std::array<bool, kMaxCells> m_wide{};
};
