/*
 * Reads screen divisions from ini text and serves them by index. CDisplayPatternSet::Load walks
 * the file's sections, lets ScanPatternSectionName pick the pattern ones, and has each
 * CDisplayPattern load itself, then replaces the geometry of those that IsUsable turns down.
 * Points and rectangles pass through CScanner, which yields zeros for text that does not fit, and
 * a rectangle without extent ends the list of areas. Lookups with a bad index get a default
 * instead of failing.
 */
#include "client/display/DisplayPattern.h"

#include "framework/IniFile.h"
#include "framework/LogWrapper.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// A cursor over text that must outlive it, as only a view is held. The position never passes the
// end. A failed Literal leaves it in place, while a failed Int may already have consumed blanks
// and a sign, so callers give up after a failure.
class CScanner {
public:
    explicit CScanner(std::string_view text) : m_text(text) {}

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    // Does not skip blanks, unlike Int; callers do so first wherever blanks are allowed.
    bool Literal(char c)
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    bool Literal(std::string_view word)
    {
        // When less text remains than the word is long, the shorter piece compares unequal, so no
        // length check is needed.
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }
    // As scanf's %d (or %<width>d): blanks, a sign, at least one digit; the
    // width counts the sign. Saturates at the int range.
    bool Int(int& out, size_t width = SIZE_MAX)
    {
        // Blanks do not count towards the width.
        SkipBlanks();
        size_t used = 0;
        bool negative = false;
        if (m_pos < m_text.size() && used < width && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) {
            negative = m_text[m_pos] == '-';
            ++m_pos;
            ++used;
        }
        int64_t value = 0;
        bool any = false;
        while (m_pos < m_text.size() && used < width && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // Capped at 2147483648, one above INT_MAX, so that the smallest int can still be
            // reached with a minus sign. The cap also keeps the next step far inside 64 bits,
            // however many digits follow.
            value = std::min<int64_t>(value * 10 + (m_text[m_pos] - '0'), int64_t{INT_MAX} + 1);
            any = true;
            ++m_pos;
            ++used;
        }
        if (!any)
            return false;
        // Only the positive side needs the second limit: "2147483648" becomes 2147483647, while
        // "-2147483649" was capped above and becomes -2147483648.
        value = negative ? -value : std::min<int64_t>(value, INT_MAX);
        out = static_cast<int>(value);
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

POINT ReadPoint(const CIniSection& section, const std::string& key)
{
    std::string text;
    section.GetString(text, key, "");
    return ParsePatternPoint(text);
}

RECT ReadRect(const CIniSection& section, const std::string& key)
{
    std::string text;
    section.GetString(text, key, "");
    return ParsePatternRect(text);
}

// Two digits are a minimum: index 7 gives AREA_07, index 100 gives AREA_100.
std::string AreaKey(size_t index)
{
    char key[32];
    std::snprintf(key, sizeof(key), "AREA_%02zu", index);
    return key;
}

// Each far edge is limited to the lattice and then raised to its near edge, which must be clamped
// first, so width and height never come out negative. With 2 columns, left 3 and right 1 both
// become 2: an empty area.
RECT ClampIntoLattice(RECT r, int columns, int rows)
{
    r.left = std::max(std::min<LONG>(columns, r.left), 0);
    r.right = std::max(r.left, std::min<LONG>(columns, r.right));
    r.top = std::max(std::min<LONG>(rows, r.top), 0);
    r.bottom = std::max(r.top, std::min<LONG>(rows, r.bottom));
    return r;
}

} // namespace

POINT ParsePatternPoint(std::string_view text)
{
    CScanner scan(text);
    int x = 0, y = 0;
    scan.SkipBlanks();
    if (!scan.Literal('('))
        return POINT{};
    if (!scan.Int(x))
        return POINT{};
    scan.SkipBlanks();
    if (!scan.Literal(','))
        return POINT{};
    if (!scan.Int(y))
        return POINT{};
    return POINT{x, y};
}

RECT ParsePatternRect(std::string_view text)
{
    const size_t semicolon = text.find(';');
    // The second search rejects text with more than one semicolon.
    if (semicolon == std::string_view::npos || text.find(';', semicolon + 1) != std::string_view::npos)
        return RECT{};
    // A half that does not parse counts as (0, 0), so "(1,1);x" gives right and bottom of 0, which
    // ClampIntoLattice turns into an empty area.
    const POINT topLeft = ParsePatternPoint(text.substr(0, semicolon));
    const POINT bottomRight = ParsePatternPoint(text.substr(semicolon + 1));
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

bool ScanPatternSectionName(std::string_view name, int* number)
{
    CScanner scan(name);
    scan.SkipBlanks();
    int value = 0;
    // At most two characters are read and the rest is ignored: PATTERN_123 scans as 12.
    if (!scan.Literal(std::string_view("PATTERN_")) || !scan.Int(value, 2))
        return false;
    if (number)
        *number = value;
    return true;
}

CDisplayPattern::CDisplayPattern() = default;

// The base is built afresh rather than copied; only the pattern's own fields come from the other
// object.
CDisplayPattern::CDisplayPattern(const CDisplayPattern& other) : TComImpl<IDisplayPattern>()
{
    CopyFields(other);
}

CDisplayPattern& CDisplayPattern::operator=(const CDisplayPattern& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

// Serves both copy operations, so a field added to the class has to be added here or copies lose
// it.
void CDisplayPattern::CopyFields(const CDisplayPattern& other)
{
    m_icon = other.m_icon;
    m_columns = other.m_columns;
    m_rows = other.m_rows;
    m_name = other.m_name;
    m_panel = other.m_panel;
    m_areas = other.m_areas;
    m_minCameras = other.m_minCameras;
    m_maxCameras = other.m_maxCameras;
}

void CDisplayPattern::Reset()
{
    m_icon = 0;
    m_name = "L1";
    ResetGeometry();
}

void CDisplayPattern::ResetGeometry()
{
    m_columns = 1;
    m_rows = 1;
    m_panel = RECT{};
    m_areas.assign(1, RECT{0, 0, 1, 1});
    m_minCameras = 0;
    m_maxCameras = 0;
}

bool CDisplayPattern::Load(const std::string& path, const std::string& sectionName)
{
    Reset();
    // Reset leaves one area behind; without this a failed load would still show a cell, and a good
    // one would start with an extra area.
    m_areas.clear();
    CIniSection section;
    // A section holding only comment or blank lines counts as having no keys.
    if (!CIniFile(path).ReadSection(sectionName, section) || section.IsEmpty())
        return false;

    m_icon = section.GetInt("ICON", 0);
    section.GetString(m_name, "NAME", "L1");
    const POINT lattice = ReadPoint(section, "LATTICE");
    m_panel = ReadRect(section, "PANEL");
    const POINT sidebar = ReadPoint(section, "SIDEBAR");
    m_minCameras = sidebar.x;
    // Turning -1 into the largest int lets AcceptsCameraCount use a plain range test:
    // SIDEBAR=(2,-1) accepts 2 and upwards.
    m_maxCameras = sidebar.y == -1 ? kNoMaximum : sidebar.y;

    // Negative sizes become 0, which gives no units below and so no areas.
    m_columns = std::max<LONG>(lattice.x, 0);
    m_rows = std::max<LONG>(lattice.y, 0);
    // Multiplied in 64 bits, as two large int sizes would overflow. The product caps the number of
    // areas at one per unit: a 2 x 2 lattice reads AREA_00 to AREA_03 at most.
    const int64_t units = int64_t{m_columns} * m_rows;
    for (int64_t i = 0; i < units; ++i) {
        const RECT area = ClampIntoLattice(ReadRect(section, AreaKey(static_cast<size_t>(i))), m_columns, m_rows);
        // Stopping at the first empty area also keeps a huge lattice from running through billions
        // of absent keys.
        if (area.Width() == 0 || area.Height() == 0)
            break;
        m_areas.push_back(area);
    }
    return true;
}

bool CDisplayPattern::IsWide(const RECT& area)
{
    // Widened before subtracting, since edges at opposite ends of the int range differ by more
    // than an int holds.
    const int64_t width = int64_t{area.right} - area.left;
    const int64_t height = int64_t{area.bottom} - area.top;
    // An area of 2 x 1 is wide, one of 3 x 2 is not, as 3 is less than 4.
    return width > 0 && height > 0 && width >= 2 * height;
}

bool CDisplayPattern::IsUsable() const
{
    return m_columns >= 1 && m_columns <= kMaxLatticeUnits && m_rows >= 1 && m_rows <= kMaxLatticeUnits &&
           !m_areas.empty();
}

bool CDisplayPattern::HasWideArea() const
{
    return std::any_of(m_areas.begin(), m_areas.end(), [](const RECT& a) { return IsWide(a); });
}

bool CDisplayPattern::AcceptsCameraCount(int count) const
{
    // A zero at either end means the pattern is not offered at all, which is how ResetGeometry
    // withdraws a replaced one.
    return m_minCameras != 0 && m_maxCameras != 0 && m_minCameras <= count && count <= m_maxCameras;
}

void CDisplayPattern::GetLattice(POINT* lattice)
{
    if (lattice)
        *lattice = POINT{m_columns, m_rows};
}

void CDisplayPattern::GetPanel(RECT* panel)
{
    if (panel)
        *panel = m_panel;
}

int CDisplayPattern::GetAreaCount()
{
    return static_cast<int>(std::min<size_t>(m_areas.size(), INT_MAX));
}

// A bad index writes an empty rectangle, so the caller's variable does not keep an old value.
void CDisplayPattern::GetArea(RECT* area, int index)
{
    if (!area)
        return;
    *area = index >= 0 && static_cast<size_t>(index) < m_areas.size() ? m_areas[index] : RECT{};
}

BOOL CDisplayPattern::IsWideArea(int index)
{
    return index >= 0 && static_cast<size_t>(index) < m_areas.size() && IsWide(m_areas[index]);
}

int CDisplayPattern::GetIcon()
{
    return m_icon;
}

HRESULT CDisplayPattern::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IDisplayPattern, static_cast<IDisplayPattern*>(this)}});
}

CDisplayPatternSet::CDisplayPatternSet()
{
    m_patterns.push_back(std::make_unique<CDisplayPattern>());
}

int CDisplayPatternSet::Load(const std::string& path)
{
    // Destroys the old patterns, so pointers taken from GetPattern for listed patterns must not be
    // used after a reload.
    m_patterns.clear();
    const CIniFile file(path);
    std::vector<std::string> names;
    file.ReadSectionNames(names);
    for (const std::string& name : names) {
        // Skipped sections take no index, nor do those without keys below: PATTERN_01, another
        // section and PATTERN_02 give indices 0 and 1.
        if (!ScanPatternSectionName(name))
            continue;
        auto pattern = std::make_unique<CDisplayPattern>();
        if (!pattern->Load(path, name))
            continue;
        if (!pattern->IsUsable()) {
            POINT lattice{};
            pattern->GetLattice(&lattice);
            // Laid out as it stands it would leave the window without a
            // cell, and every camera of its layouts hidden without a word.
            GetAppLog().LogAlwaysF("Display: pattern %s of %s is out of range (lattice %d x %d, %d areas); "
                                   "one cell over the whole window stands in for it.",
                                   name.c_str(), path.c_str(), static_cast<int>(lattice.x),
                                   static_cast<int>(lattice.y), pattern->GetAreaCount());
            pattern->ResetGeometry();
        }
        // A replaced pattern is added as well; leaving it out would shift the index of each later
        // one, and stored layouts would name the wrong division.
        m_patterns.push_back(std::move(pattern));
    }
    if (m_patterns.empty())
        GetAppLog().LogAlwaysF("Display: no screen division could be read from %s; "
                               "one cell over the whole window stands in for every layout.",
                               path.c_str());
    return 1;
}

int CDisplayPatternSet::CopyFrom(const CDisplayPatternSet* other)
{
    m_patterns.clear();
    if (!other)
        return 0;
    // Copies the objects, not the pointers, so either set can be reloaded without touching the
    // other's patterns.
    for (const auto& pattern : other->m_patterns)
        m_patterns.push_back(std::make_unique<CDisplayPattern>(*pattern));
    return 1;
}

// Never null. The set keeps ownership, and bad indices share the one m_default, so a change made
// through that pointer shows for all of them.
CDisplayPattern* CDisplayPatternSet::GetPattern(int index)
{
    return index >= 0 && index < GetCount() ? m_patterns[index].get() : &m_default;
}

const CDisplayPattern* CDisplayPatternSet::GetPattern(int index) const
{
    return index >= 0 && index < GetCount() ? m_patterns[index].get() : &m_default;
}
