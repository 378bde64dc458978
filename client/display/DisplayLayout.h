#pragma once
// A screen layout: which pattern it uses and which (camera, view) pair each
// of the 64 cells shows, with a name, a dwell time for the sequencer and the
// selected pair. SetCell keeps every pair in at most one cell: putting a pair
// that stands elsewhere swaps the two cells. No lock: the owner serialises
// access.

#include "client/display/CameraView.h"
#include "platform/base/Types.h"

#include <array>
#include <string>

class CStorage;

class CDisplayLayout {
public:
    static constexpr int kMaxPatternIndex = 18;
    static constexpr int kMaxNameLength = 99;
    static constexpr int kMinTime = 1;
    static constexpr int kMaxTime = 99;

    // Cell i shows ((firstCamera + i) mod 2048, view 0).
    explicit CDisplayLayout(int patternIndex = 0, int firstCamera = 0);

    // The layout that shows a connection's enabled cameras, in camera order,
    // in the first cells of the pattern meant for that many cameras.
    static CDisplayLayout MakeForConnection(int connection, int cameraCount, DWORD enabledMask);
    // The pattern index meant for a camera count: 0 for one camera, 1 up to
    // 4, 4 up to 8, 7 up to 16, 8 up to 25, 9 beyond.
    static int PatternForCameraCount(int cameraCount);

    // (0, 0) for a cell outside 0..63.
    CameraView GetCell(int cell) const;
    // Puts the pair into the cell and returns the cell's previous pair; a
    // cell that held the pair before receives that previous pair. A cell
    // outside 0..63 changes nothing and gives (0, 0).
    CameraView SetCell(int cell, int camera, int view);
    // Empties the cell: it shows no camera (camera -1, view 0). Empty cells
    // are not pairs, so nothing is swapped. A cell outside 0..63 changes
    // nothing.
    void ClearCell(int cell);
    // The first cell holding the pair, else -1.
    int FindCameraCell(int camera, int view) const;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetTime() const { return m_time; }
    // Clamped to 1..99 seconds.
    void SetTime(int seconds);
    CameraView GetSelected() const { return m_selected; }
    void SetSelected(int camera, int view) { m_selected = CameraView{camera, view}; }
    int GetPatternIndex() const { return m_patternIndex; }
    void SetPatternIndex(int index) { m_patternIndex = index; }

    // Writes or reads (by the store's mode) the cells, dwell time, name and
    // selection, and the pattern index when asked. The caller names the
    // store's group first. Values the store refuses leave the field as it was.
    // An empty cell is stored as camera -1 and read back empty.
    void Exchange(CStorage& store, bool withPattern);

    friend bool operator==(const CDisplayLayout&, const CDisplayLayout&) = default;

private:
    std::string m_name;
    int m_time = 5;
    CameraView m_selected{-1, 0};
    int m_patternIndex;
    std::array<CameraView, kMaxCells> m_cells{};
};
