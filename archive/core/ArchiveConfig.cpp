/*
 * Holds an archive configuration as plain values and reads the wizards' two size limits from an
 * ini file. Load and its two LoadFrom forms turn a module's location list into such values, and
 * CopyFrom duplicates another configuration; each of them empties the old contents first.
 * Additions and path changes go through FindLocation, which keeps a path from being entered twice.
 */
#include "archive/core/ArchiveConfig.h"

#include "framework/ZureIni.h"
#include "platform/sys/PrivateProfile.h"

#include <array>

std::string TrimPath(const std::string& path)
{
    constexpr const char* kBlanks = " \t\r\n\v\f";
    const size_t first = path.find_first_not_of(kBlanks);
    // A text of blanks alone ends here; past this point a last non-blank surely exists. For " ab "
    // first is 1 and last is 2, which gives a length of 2.
    if (first == std::string::npos)
        return {};
    const size_t last = path.find_last_not_of(kBlanks);
    return path.substr(first, last - first + 1);
}

void CArchiveConfig::Clear()
{
    m_indexFolder.clear();
    m_locations.clear();
}

int CArchiveConfig::FindLocation(const std::string& path) const
{
    const std::string key = TrimPath(path);
    for (size_t i = 0; i < m_locations.size(); ++i)
        if (m_locations[i].path == key)
            return static_cast<int>(i);
    return -1;
}

bool CArchiveConfig::AddLocation(const std::string& path, LONGLONG sizeMb)
{
    if (FindLocation(path) >= 0)
        return false;
    m_locations.push_back({path, sizeMb});
    return true;
}

void CArchiveConfig::RemoveLocation(int index)
{
    // The index must lie inside the list: this erase does not check it, while the two setters
    // below go through at(), which throws.
    m_locations.erase(m_locations.begin() + index);
}

bool CArchiveConfig::SetLocationPath(int index, const std::string& path)
{
    // The location's own present path counts as a match too, so setting an unchanged path answers
    // false and alters nothing.
    if (FindLocation(path) >= 0)
        return false;
    m_locations.at(static_cast<size_t>(index)).path = path;
    return true;
}

void CArchiveConfig::SetLocationSize(int index, LONGLONG sizeMb)
{
    m_locations.at(static_cast<size_t>(index)).sizeMb = sizeMb;
}

bool CArchiveConfig::Equals(const CArchiveConfig& other) const
{
    if (m_retentionDays != other.m_retentionDays || m_preallocate != other.m_preallocate ||
        m_indexFolder != other.m_indexFolder || m_locations.size() != other.m_locations.size())
        return false;
    for (size_t i = 0; i < m_locations.size(); ++i)
        if (m_locations[i].path != other.m_locations[i].path || m_locations[i].sizeMb != other.m_locations[i].sizeMb)
            return false;
    return true;
}

bool CArchiveConfig::CopyFrom(const CArchiveConfig* other)
{
    Clear();
    if (!other)
        return false;
    m_indexFolder = other->m_indexFolder;
    m_locations = other->m_locations;
    m_preallocate = other->m_preallocate;
    m_retentionDays = other->m_retentionDays;
    return true;
}

bool CArchiveConfig::Load(IArchiveLocationList* list, int retentionDays, int preallocate)
{
    Clear();
    // Leaving here keeps the old retention and preallocation, since Clear does not touch them.
    if (!list)
        return false;
    std::array<char, kArchivePathMax> buffer{};
    // When the folder cannot be read, it stays empty from Clear and loading goes on.
    if (list->GetIndexFolder(buffer.data(), buffer.size()) == kArchiveOk)
        m_indexFolder = buffer.data();
    m_retentionDays = retentionDays;
    m_preallocate = preallocate;
    const LONG count = list->GetCount();
    for (LONG i = 0; i < count; ++i) {
        buffer.fill(0);
        // A path that does not fit the buffer is left out rather than cut.
        if (list->GetPath(i, buffer.data(), buffer.size()) != kArchiveOk)
            continue;
        // The refusal of a repeated path is ignored on purpose: the entry already stored keeps its
        // size.
        AddLocation(buffer.data(), list->GetSize(i));
    }
    return true;
}

bool CArchiveConfig::LoadFrom(IArchiveInfo* info)
{
    // Going through Load rather than returning at once empties the old contents here as well.
    if (!info)
        return Load(nullptr, 0, 0);
    IArchiveLocationList* list = info->GetLocations();
    return Load(list, info->GetRetentionDays(), info->GetPreallocate());
}

bool CArchiveConfig::LoadFrom(IArchiveBuilder* builder)
{
    if (!builder)
        return Load(nullptr, 0, 0);
    IArchiveLocationList* list = builder->GetLocations();
    return Load(list, builder->GetRetentionDays(), builder->GetPreallocate());
}

CArchiveSettings::CArchiveSettings()
{
    ReadIni(GetProgramIniPath(kIniFile));
}

CArchiveSettings::CArchiveSettings(const std::string& iniPath)
{
    ReadIni(iniPath);
}

void CArchiveSettings::ReadIni(const std::string& path)
{
    indexReserveMb = static_cast<int>(
        GetPrivateProfileIntA(kIniSection, "INDEX_MIN_FREE_SPACE_MB", kDefaultIndexReserveMb, path.c_str()));
    maxLocationMb = static_cast<int>(
        GetPrivateProfileIntA(kIniSection, "MAX_LOCATION_SIZE_MB", kDefaultMaxLocationMb, path.c_str()));
    // A missing key already yields the default; this catches an entry of 0, and a negative one
    // that the cast has made negative again.
    if (maxLocationMb <= 0)
        maxLocationMb = kDefaultMaxLocationMb;
}
