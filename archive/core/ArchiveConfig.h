#pragma once
// The archive configuration the tool edits (CArchiveConfig: index folder,
// storage locations with their sizes, preallocation and retention) and the
// choices the wizards collect (CArchiveSettings). Plain values, no module
// object is kept; Load copies what a module's location list says.
//
// Locations are matched by path: the searched path is trimmed of white
// space at both ends and compared exactly with the stored paths (paths on
// this system are case-sensitive). Stored paths are never trimmed.
//
// GUI thread only, like every window of the tool.

#include "framework/interfaces/ArchiveModule.h"

#include <string>
#include <vector>

struct ArchiveLocation {
    std::string path;
    LONGLONG sizeMb = 0;
};

class CArchiveConfig {
public:
    static constexpr int kDefaultPreallocate = 1;

    const std::string& GetIndexFolder() const { return m_indexFolder; }
    void SetIndexFolder(const std::string& folder) { m_indexFolder = folder; }
    int GetPreallocate() const { return m_preallocate; }
    void SetPreallocate(int flag) { m_preallocate = flag; }
    int GetRetentionDays() const { return m_retentionDays; }
    void SetRetentionDays(int days) { m_retentionDays = days; }

    // Empties the index folder and the list; the flags stay.
    void Clear();
    void ClearLocations() { m_locations.clear(); }

    int GetLocationCount() const { return static_cast<int>(m_locations.size()); }
    const std::vector<ArchiveLocation>& Locations() const { return m_locations; }
    // Copies; the index must lie inside the list.
    std::string GetLocationPath(int index) const { return m_locations.at(static_cast<size_t>(index)).path; }
    LONGLONG GetLocationSize(int index) const { return m_locations.at(static_cast<size_t>(index)).sizeMb; }

    // The index of the first location matching path, or -1.
    int FindLocation(const std::string& path) const;
    // Appends only when no location matches path; true when it appended.
    bool AddLocation(const std::string& path, LONGLONG sizeMb);
    void RemoveLocation(int index);
    // Replaces the path only when no location matches the new one.
    bool SetLocationPath(int index, const std::string& path);
    void SetLocationSize(int index, LONGLONG sizeMb);

    // Same retention, preallocation, index folder (exactly) and the same
    // locations in the same order with the same sizes.
    bool Equals(const CArchiveConfig& other) const;
    // Clears; false without another configuration, else copies it.
    bool CopyFrom(const CArchiveConfig* other);
    // Clears; false without a list, else takes the list's index folder and
    // locations (a path named twice is kept once, with its first size) and
    // the two values.
    bool Load(IArchiveLocationList* list, int retentionDays, int preallocate);
    // Load from a module object's own configuration.
    bool LoadFrom(IArchiveInfo* info);
    bool LoadFrom(IArchiveBuilder* builder);

private:
    std::string m_indexFolder;
    std::vector<ArchiveLocation> m_locations;
    int m_preallocate = kDefaultPreallocate;
    int m_retentionDays = 0;
};

// The path-choice modes of the wizards.
enum ArchivePathMode : int {
    kPathModeKeep = 0,
    kPathModeAutomatic = 1,
    kPathModeExisting = 2,
    kPathModeOwn = 3,
};

class CArchiveSettings {
public:
    static constexpr int kDefaultIndexReserveMb = 1500;
    static constexpr int kDefaultMaxLocationMb = 1048576;
    static constexpr const char* kIniFile = "zure.ini";
    static constexpr const char* kIniSection = "ZEMX_MODULE_ARCH";

    // Reads the two reserves from zure.ini beside the program.
    CArchiveSettings();
    // Reads them from the ini file at that path (tests).
    explicit CArchiveSettings(const std::string& iniPath);

    int preallocate = 0;
    int pathMode = kPathModeKeep;
    std::string chosenPath;
    int indexReserveMb = kDefaultIndexReserveMb;
    // Above 0: a location of no size would make automatic selection add
    // locations without end, so 0 and below read as the default.
    int maxLocationMb = kDefaultMaxLocationMb;

private:
    void ReadIni(const std::string& path);
};

// The path trimmed of blanks, tabs and line breaks at both ends.
std::string TrimPath(const std::string& path);
