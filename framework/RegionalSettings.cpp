/*
 * Reads and writes a few values that live under one registry key in both the user's and the
 * machine's hive. The work is done on a CRegStorage local to the call, pointed at one hive after
 * the other, so nothing is kept between calls. Which hive wins depends on the value: the machine's
 * for language and date, the user's for time and the display format.
 */
#include "framework/RegionalSettings.h"

#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"
#include "framework/ZureIni.h"

namespace {

// Reads a DWORD from the common key of one hive; false when missing.
bool ReadCommonInt(CRegStorage& store, HKEY hive, const char* name, int& value)
{
    store.OpenKeyAt(hive, kCommonSettingsKey, std::string());
    DWORD v = 0;
    if (!store.ReadDword(name, &v))
        return false;
    // SaveBothHives casts the other way, so -1 is stored as 0xFFFFFFFF and comes back here as -1.
    value = static_cast<int>(v);
    return true;
}

// A value of the machine's hive replaces the user's.
void LoadBothHives(const char* name, int& value)
{
    CRegStorage store;
    // The machine's hive has to be read last because a hit overwrites value: user 2 and machine 5
    // give 5, while a miss in the machine's hive leaves the 2.
    ReadCommonInt(store, HKEY_CURRENT_USER, name, value);
    ReadCommonInt(store, HKEY_LOCAL_MACHINE, name, value);
}

void SaveBothHives(const char* name, int value)
{
    CRegStorage store;
    store.OpenKeyAt(HKEY_CURRENT_USER, kCommonSettingsKey, std::string());
    store.WriteDword(name, static_cast<DWORD>(value));
    store.OpenKeyAt(HKEY_LOCAL_MACHINE, kCommonSettingsKey, std::string());
    store.WriteDword(name, static_cast<DWORD>(value));
}

constexpr const char kDisplayFormatValue[] = "zure_display";
constexpr const char kDefaultDisplayFormat[] = "4x3";

} // namespace

void LoadRegionalLanguage(int& index)
{
    LoadBothHives("language", index);
}

void LoadRegionalDate(int& code)
{
    LoadBothHives("date", code);
}

bool LoadRegionalTime(int& code)
{
    CRegStorage store;
    // The || stops at a value found for the user, so the machine's hive is opened only after a
    // miss.
    return ReadCommonInt(store, HKEY_CURRENT_USER, "time", code) ||
           ReadCommonInt(store, HKEY_LOCAL_MACHINE, "time", code);
}

void SaveRegionalLanguage(int index)
{
    SaveBothHives("language", index);
}

void SaveRegionalDate(int code)
{
    SaveBothHives("date", code);
}

void SaveRegionalTime(int code)
{
    SaveBothHives("time", code);
}

bool LoadDisplayFormat(std::string& out)
{
    out.clear();
    CRegStorage store;
    store.OpenKeyAt(HKEY_CURRENT_USER, kCommonSettingsKey, std::string());
    if (!store.ReadString(kDisplayFormatValue, out)) {
        store.OpenKeyAt(HKEY_LOCAL_MACHINE, kCommonSettingsKey, std::string());
        store.ReadString(kDisplayFormatValue, out);
    }
    if (out.empty()) {
        out = kDefaultDisplayFormat;
        return false;
    }
    return true;
}

bool IsDisplayFormatSet()
{
    std::string format;
    return LoadDisplayFormat(format);
}

bool SaveDisplayFormat(const std::string& format)
{
    CRegStorage store;
    store.OpenKeyAt(HKEY_CURRENT_USER, kCommonSettingsKey, std::string());
    // Both writes run before their results are combined, so a failed user write does not keep the
    // machine's hive from being written.
    const bool user = store.WriteString(kDisplayFormatValue, format);
    store.OpenKeyAt(HKEY_LOCAL_MACHINE, kCommonSettingsKey, std::string());
    const bool machine = store.WriteString(kDisplayFormatValue, format);
    return user || machine;
}

void GetDisplayIniPath(std::string& out, bool useDefault)
{
    std::string format;
    // The result can be ignored: when it is false, format already holds the default.
    LoadDisplayFormat(format);
    // A stored "16x9" gives "zemx_display_16x9.ini"; with useDefault the stored format plays no
    // part.
    out = GetProgramIniPath(("zemx_display_" + (useDefault ? std::string(kDefaultDisplayFormat) : format) + ".ini").c_str());
}
