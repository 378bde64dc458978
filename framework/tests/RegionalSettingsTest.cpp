/*
 * Checks which hive wins when the regional settings are read, what a load does when no value is
 * stored, and where a save writes. Each test puts raw values under kCommonSettingsKey, calls the
 * load, save or path functions and compares the results. Language and date prefer the machine
 * hive, time and the display format the user hive.
 */
#include "framework/RegionalSettings.h"

#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"

namespace {

class RegionalSettings : public SettingsTest {
protected:
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, and it needs the void
    // return type.
    static void Put(HKEY hive, const char* name, DWORD value)
    {
        CRegStorage store(hive, kCommonSettingsKey, "");
        ASSERT_TRUE(store.WriteDword(name, value));
    }
    static bool Get(HKEY hive, const char* name, DWORD& value)
    {
        CRegStorage store(hive, kCommonSettingsKey, "");
        return store.ReadDword(name, &value);
    }
};

TEST_F(RegionalSettings, MachineHiveWinsForLanguageAndDate)
{
    Put(HKEY_CURRENT_USER, "date", 1);
    Put(HKEY_LOCAL_MACHINE, "date", 2);
    int date = 0;
    LoadRegionalDate(date);
    EXPECT_EQ(date, 2);

    Put(HKEY_CURRENT_USER, "language", 4);
    int language = 0;
    LoadRegionalLanguage(language);
    EXPECT_EQ(language, 4) << "the user's value when the machine has none";
}

TEST_F(RegionalSettings, UserHiveWinsForTime)
{
    Put(HKEY_CURRENT_USER, "time", 1);
    Put(HKEY_LOCAL_MACHINE, "time", 0);
    // 5 is neither of the stored values, so the 1 expected below can only come from the user hive.
    int time = 5;
    EXPECT_TRUE(LoadRegionalTime(time));
    EXPECT_EQ(time, 1);
}

TEST_F(RegionalSettings, MissingValuesLeaveTheCallersValue)
{
    int language = 17, date = 2, time = 1;
    LoadRegionalLanguage(language);
    LoadRegionalDate(date);
    EXPECT_FALSE(LoadRegionalTime(time));
    EXPECT_EQ(language, 17);
    EXPECT_EQ(date, 2);
    EXPECT_EQ(time, 1);

    // A stored 0 counts as found: the call returns true and replaces the caller's 1.
    Put(HKEY_LOCAL_MACHINE, "time", 0);
    EXPECT_TRUE(LoadRegionalTime(time));
    EXPECT_EQ(time, 0);
}

TEST_F(RegionalSettings, SavesGoToBothHives)
{
    SaveRegionalLanguage(3);
    SaveRegionalDate(1);
    SaveRegionalTime(1);
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // v is not reset between the reads. Date and time are both 1, so only the result of Get
        // shows that time was stored.
        DWORD v = 0;
        EXPECT_TRUE(Get(hive, "language", v));
        EXPECT_EQ(v, 3u);
        EXPECT_TRUE(Get(hive, "date", v));
        EXPECT_EQ(v, 1u);
        EXPECT_TRUE(Get(hive, "time", v));
        EXPECT_EQ(v, 1u);
    }
}

TEST_F(RegionalSettings, DisplayFormatAndItsDefinitionFile)
{
    std::string path;
    GetDisplayIniPath(path, false);
    EXPECT_EQ(path, m_program.Path() + "/zemx_display_4x3.ini");
    std::string format;
    // The result is false because nothing is stored, yet format is still filled with 4x3.
    EXPECT_FALSE(LoadDisplayFormat(format));
    EXPECT_EQ(format, "4x3");
    EXPECT_FALSE(IsDisplayFormatSet());

    EXPECT_TRUE(SaveDisplayFormat("16x9"));
    EXPECT_TRUE(IsDisplayFormatSet());
    EXPECT_TRUE(LoadDisplayFormat(format));
    EXPECT_EQ(format, "16x9");
    GetDisplayIniPath(path, false);
    EXPECT_EQ(path, m_program.Path() + "/zemx_display_16x9.ini");
    // With true the path names the 4x3 file although 16x9 is saved.
    GetDisplayIniPath(path, true);
    EXPECT_EQ(path, m_program.Path() + "/zemx_display_4x3.ini");
}

TEST_F(RegionalSettings, DisplayFormatFallsBackToTheMachineHive)
{
    CRegStorage machine(HKEY_LOCAL_MACHINE, kCommonSettingsKey, "");
    machine.WriteString("zure_display", "5x4");
    std::string format;
    EXPECT_TRUE(LoadDisplayFormat(format));
    EXPECT_EQ(format, "5x4");

    CRegStorage user(HKEY_CURRENT_USER, kCommonSettingsKey, "");
    // format still holds 5x4 here, so the 4x3 expected below shows that the load overwrites it and
    // does not go on to the machine value.
    user.WriteString("zure_display", "");
    EXPECT_FALSE(LoadDisplayFormat(format)) << "an empty user value is found and is empty";
    EXPECT_EQ(format, "4x3");
}

} // namespace
