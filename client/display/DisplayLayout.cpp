/*
 * Keeps the camera and view of each screen cell and moves them to and from a store. Changes to
 * single cells go through SetCell, which relies on FindCameraCell to locate the pair's present
 * cell and swaps instead of duplicating. MakeForConnection builds on the same swap, so the order
 * of its two loops decides the result.
 */
#include "client/display/DisplayLayout.h"

#include "framework/Storage.h"

#include <algorithm>

CDisplayLayout::CDisplayLayout(int patternIndex, int firstCamera) : m_patternIndex(patternIndex)
{
    for (int i = 0; i < kMaxCells; ++i) {
        // The sum is taken in 64 bits so that a large firstCamera cannot overflow. Starting at
        // 2040, cell 10 gets 2050 mod 2048 = 2; a start of -1 leaves remainder -1, which the next
        // line turns into 2047.
        const int camera = static_cast<int>((static_cast<long long>(firstCamera) + i) % kCameraCount);
        m_cells[i] = CameraView{camera < 0 ? camera + kCameraCount : camera, 0};
    }
}

int CDisplayLayout::PatternForCameraCount(int n)
{
    if (n == 1)
        return 0;
    // Zero and negative counts land here too.
    if (n < 5)
        return 1;
    if (n <= 8)
        return 4;
    if (n <= 16)
        return 7;
    if (n <= 25)
        return 8;
    return 9;
}

CDisplayLayout CDisplayLayout::MakeForConnection(int connection, int cameraCount, DWORD enabledMask)
{
    CDisplayLayout layout(PatternForCameraCount(cameraCount), 0);
    const int base = connection * kCamerasPerConnection;
    // Past the connection's last camera the same camera is asked for again, and SetCell's swap
    // moves it on one cell while the displaced pair takes the cell it left.
    for (int i = 0; i < kMaxCells; ++i)
        layout.SetCell(i, base + std::min(i, kCamerasPerConnection - 1), 0);
    int position = 0;
    for (int k = 0; k < kCamerasPerConnection; ++k) {
        // Position advances only for enabled cameras: mask 5 puts base into cell 0 and base + 2
        // into cell 1, and what cell 1 held goes to the cell base + 2 left.
        if (enabledMask & (DWORD{1} << k))
            layout.SetCell(position++, base + k, 0);
    }
    return layout;
}

CameraView CDisplayLayout::GetCell(int cell) const
{
    return cell >= 0 && cell < kMaxCells ? m_cells[cell] : CameraView{0, 0};
}

CameraView CDisplayLayout::SetCell(int cell, int camera, int view)
{
    if (cell < 0 || cell >= kMaxCells)
        return CameraView{0, 0};
    // Looked up before the write; afterwards the search could stop at the new cell and miss the
    // old holder.
    const int holder = FindCameraCell(camera, view);
    const CameraView previous = m_cells[cell];
    m_cells[cell] = CameraView{camera, view};
    if (holder >= 0 && holder != cell)
        m_cells[holder] = previous;
    return previous;
}

void CDisplayLayout::ClearCell(int cell)
{
    if (cell >= 0 && cell < kMaxCells)
        m_cells[cell] = kEmptyCell;
}

int CDisplayLayout::FindCameraCell(int camera, int view) const
{
    const auto it = std::find(m_cells.begin(), m_cells.end(), CameraView{camera, view});
    return it == m_cells.end() ? -1 : static_cast<int>(it - m_cells.begin());
}

void CDisplayLayout::SetTime(int seconds)
{
    m_time = std::clamp(seconds, kMinTime, kMaxTime);
}

void CDisplayLayout::Exchange(CStorage& store, bool withPattern)
{
    int cameras[kMaxCells];
    int views[kMaxCells];
    // The current values go in first, so an entry the store leaves alone comes back unchanged.
    for (int i = 0; i < kMaxCells; ++i) {
        cameras[i] = m_cells[i].camera;
        views[i] = m_cells[i].view;
    }
    // -1 keeps an empty cell empty; clamped to 0 it would show camera 0.
    store.ExchangeIntArray("cameras", cameras, kMaxCells, kEmptyCell.camera, kCameraCount - 1, "Cameras");
    store.ExchangeIntArray("cameras_sub", views, kMaxCells, 0, kViewCount - 1, "Cameras sub");
    if (!store.IsWriting()) {
        for (int i = 0; i < kMaxCells; ++i)
            m_cells[i] = CameraView{cameras[i], views[i]};
    }
    store.ExchangeInt("time", m_time, kMinTime, kMaxTime, "");
    store.ExchangeString("name", m_name, 0, kMaxNameLength, "");
    store.ExchangeInt("selected", m_selected.camera, -1, kCameraCount - 1, "");
    store.ExchangeInt("selected_sub", m_selected.view, 0, kViewCount - 1, "");
    if (withPattern)
        store.ExchangeInt("pattern", m_patternIndex, 0, kMaxPatternIndex, "Pattern.");
}
