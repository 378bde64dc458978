#pragma once
// Screen divisions as pure geometry. A pattern (CDisplayPattern) is a lattice
// of equal units, the areas (cells) cut out of it in lattice units, a panel
// rectangle for an embedded window and the range of camera counts for which
// the division is offered. A pattern set (CDisplayPatternSet) holds the
// patterns of one pattern file in file order; a pattern's index is its place
// in that order, which stored layouts name.
//
// Pattern files are ini files beside the program ("zemx_display_4x3.ini" and
// the variants of other screen formats). Every section named PATTERN_nn is
// one pattern; the number is not used, only the section's place:
//
//   [PATTERN_01]
//   ICON=1
//   NAME=4
//   LATTICE=(2,2)            columns, rows
//   PANEL=(0,0);(1,1)        top-left; bottom-right (exclusive), lattice units
//   SIDEBAR=(2,-1)           camera counts offered for; -1: no upper bound
//   AREA_00=(0,0);(1,1)      cell 0, and so on; the first empty area ends the list
//
// A pattern file comes from the installation, not from the program: every
// value is checked and clamped into the lattice, malformed values read as
// empty. A pattern whose numbers leave nothing to show (a lattice without
// units or of more than 256 units a side, no area inside the lattice) would
// lay out a window without a cell: the set refuses its numbers as it would
// a damaged file, logs why and keeps it at its index, so the other patterns
// keep theirs, with the default geometry (one cell over the whole window)
// and offered for no camera count. Objects are not
// locked: one thread at a time, or under the owner's lock.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "framework/interfaces/DisplayPatternInterface.h"
#include "platform/ui/GdiTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// " ( %d , %d ) ": an opening parenthesis, x, a comma and y, blanks allowed
// anywhere between; what follows y is not read. Anything that does not give
// both numbers reads as (0, 0). Numbers beyond the int range saturate.
POINT ParsePatternPoint(std::string_view text);
// Two points separated by exactly one ";": top-left and bottom-right. Any
// other number of pieces reads as an empty (all-zero) rectangle.
RECT ParsePatternRect(std::string_view text);
// " PATTERN_%02d ": true (and the number) when the section name scans.
bool ScanPatternSectionName(std::string_view name, int* number = nullptr);

class CDisplayPattern : public TComImpl<IDisplayPattern> {
public:
    // No upper bound on the camera count (a SIDEBAR maximum of -1).
    static constexpr int kNoMaximum = 2147483647;
    // Columns and rows of the finest lattice a set takes: a unit of a finer
    // one is smaller than a few pixels of any window.
    static constexpr int kMaxLatticeUnits = 256;

    CDisplayPattern();
    // Copies every field; the copy has a reference count of its own.
    CDisplayPattern(const CDisplayPattern& other);
    CDisplayPattern& operator=(const CDisplayPattern& other);
    ~CDisplayPattern() override = default;

    // Loads the pattern of one section of a pattern file. False when the
    // section has no key line (the fields keep their defaults, without any
    // area). A lattice without units gives a pattern without areas.
    bool Load(const std::string& path, const std::string& section);
    // Every field back to its default: lattice 1 x 1 with the one area
    // (0, 0, 1, 1), name "L1", nothing else.
    void Reset();
    // The same for the geometry and the camera counts only: the pattern
    // keeps its name and icon.
    void ResetGeometry();

    // Whether the pattern lays out at least one cell that can be seen: a
    // lattice of 1..256 columns and rows and at least one area.
    bool IsUsable() const;
    bool HasWideArea() const;
    // True when both ends of the SIDEBAR range are set (non-zero) and the
    // count lies in it.
    bool AcceptsCameraCount(int count) const;

    const std::string& GetName() const { return m_name; }
    int GetMinCameraCount() const { return m_minCameras; }
    int GetMaxCameraCount() const { return m_maxCameras; }
    const std::vector<RECT>& GetAreas() const { return m_areas; }
    // Wide: not empty and at least twice as wide as high (in lattice units).
    // Wide cells show a fisheye camera as a panorama.
    static bool IsWide(const RECT& area);

    // IDisplayPattern
    void GetLattice(POINT* lattice) override;
    void GetPanel(RECT* panel) override;
    int GetAreaCount() override;
    void GetArea(RECT* area, int index) override;
    BOOL IsWideArea(int index) override;
    int GetIcon() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

private:
    void CopyFields(const CDisplayPattern& other);

    int m_icon = 0;
    int m_columns = 1;
    int m_rows = 1;
    std::string m_name = "L1";
    RECT m_panel{};
    std::vector<RECT> m_areas{RECT{0, 0, 1, 1}};
    int m_minCameras = 0;
    int m_maxCameras = 0;
};

// The patterns of one pattern file, in file order, and the default pattern
// that stands in for any index outside the list.
class CDisplayPatternSet {
public:
    // Holds one default pattern.
    CDisplayPatternSet();
    CDisplayPatternSet(const CDisplayPatternSet&) = delete;
    CDisplayPatternSet& operator=(const CDisplayPatternSet&) = delete;

    // Replaces the list by the patterns of the file; a missing or unreadable
    // file leaves it empty, a pattern that is not usable keeps only its name
    // and icon (ResetGeometry); both are logged. Always 1.
    int Load(const std::string& path);
    // Replaces the list by copies of the other set's patterns; null leaves
    // the list empty and gives 0.
    int CopyFrom(const CDisplayPatternSet* other);

    int GetCount() const { return static_cast<int>(m_patterns.size()); }
    // The pattern at that index, or the default pattern.
    CDisplayPattern* GetPattern(int index);
    const CDisplayPattern* GetPattern(int index) const;

private:
    CDisplayPattern m_default;
    // Patterns are handed out by pointer (as IDisplayPattern) and keep their
    // address while the list stands.
    std::vector<std::unique_ptr<CDisplayPattern>> m_patterns;
};

// The pattern file the display surfaces read, in the program folder
// (GetProgramIniPath of ZureIni.h gives its path).
inline constexpr const char* kDefaultPatternFileName = "zemx_display_4x3.ini";
