/*
 * Checks how the settings root, a hive and a path shared by the whole process, follows from the
 * selected mode. Mode 0 gives the server key in the machine hive, mode 1 the client key in a hive
 * chosen by the stored settings_key value, and mode 2 the common key in the user hive. A
 * CRegStorage made with only a subkey opens below the current root, and OpenRoot moves it to
 * another one. SettingsTest resets the root around each test, so no selection carries over.
 */
#include "framework/SettingsRoot.h"

#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"

namespace {

class SettingsRoot : public SettingsTest {
protected:
    // Writes to the fixed client key in the user hive, where ReadSettingsKeyMode looks, whatever
    // root is selected.
    static void PutSettingsKey(const void* data, DWORD type, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kClientSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "settings_key", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    static void Root(HKEY& hive, std::string& path) { GetSettingsRoot(hive, path); }
};

TEST_F(SettingsRoot, StartsAtTheServerKeyOfInstanceZeroInTheMachineHive)
{
    HKEY hive = nullptr;
    std::string path;
    Root(hive, path);
    EXPECT_EQ(hive, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(path, "Software\\KESTRO\\Zemora-S\\2.0");
}

TEST_F(SettingsRoot, SettingsKeyChoosesTheClientHive)
{
    // 0, 2 and 3 are kept as modes and lead to the machine hive. Other values, such as 7 or -1,
    // and a missing value count as mode 1 and lead to the user hive. The path is the client key in
    // every case.
    struct Case {
        const char* what;
        bool present;
        DWORD value;
        HKEY hive;
        int mode;
    } cases[] = {
        {"1", true, 1, HKEY_CURRENT_USER, 1},
        {"0", true, 0, HKEY_LOCAL_MACHINE, 0},
        {"2", true, 2, HKEY_LOCAL_MACHINE, 2},
        {"3", true, 3, HKEY_LOCAL_MACHINE, 3},
        {"7", true, 7, HKEY_CURRENT_USER, 1},
        {"-1", true, 0xFFFFFFFFu, HKEY_CURRENT_USER, 1},
        {"missing", false, 0, HKEY_CURRENT_USER, 1},
    };
    for (const Case& c : cases) {
        RegCloseAllHives();
        // A folder for each case keeps the settings_key of the case before out of the "missing"
        // case.
        CTempFolder fresh;
        setenv("ZEM_REGISTRY_DIR", fresh.Path().c_str(), 1);
        if (c.present)
            PutSettingsKey(&c.value, REG_DWORD, 4);
        EXPECT_EQ(ReadSettingsKeyMode(), c.mode) << c.what;
        SelectSettingsRoot(1);
        HKEY hive = nullptr;
        std::string path;
        Root(hive, path);
        EXPECT_EQ(hive, c.hive) << c.what;
        EXPECT_EQ(path, kClientSettingsKey) << c.what;
        // The hives are closed while the folder still exists, since fresh removes it at the end of
        // this pass.
        RegCloseAllHives();
    }
}

TEST_F(SettingsRoot, ReadingTheModeCreatesAMissingClientKey)
{
    EXPECT_EQ(ReadSettingsKeyMode(), 1);
    HKEY key = nullptr;
    // RegOpenKeyExA never creates a key, so success proves that the read above made it.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kClientSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(SettingsRoot, CommonAndServerModesAndUnknownModes)
{
    SelectSettingsRoot(2);
    HKEY hive = nullptr;
    std::string path;
    Root(hive, path);
    EXPECT_EQ(hive, HKEY_CURRENT_USER);
    EXPECT_EQ(path, kCommonSettingsKey);

    // Mode 2 left the user hive selected. Mode 5 keeps that hive but sets the server path.
    SelectSettingsRoot(5);
    Root(hive, path);
    EXPECT_EQ(hive, HKEY_CURRENT_USER) << "an unknown mode keeps the hive";
    EXPECT_EQ(path, "Software\\KESTRO\\Zemora-S\\2.0");

    // The instance number becomes the last part of the server key, so 2.0 turns into 2.2.
    WriteZureIni("[ZURE]\nzure.instance=2\n");
    SelectSettingsRoot(0);
    Root(hive, path);
    EXPECT_EQ(hive, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(path, "Software\\KESTRO\\Zemora-S\\2.2");
    EXPECT_EQ(GetServerSettingsKey(), "Software\\KESTRO\\Zemora-S\\2.2");
}

TEST_F(SettingsRoot, ReplacedClientKeyServesModeOneButNotTheModeValue)
{
    const DWORD user = 1;
    PutSettingsKey(&user, REG_DWORD, 4);
    // The pieces join to two backslashes before site7. GetSettingsRoot returns the path with both,
    // and the store further down reaches the same key through a single one.
    const std::string replaced = std::string("Software\\KESTRO\\Zemora-C\\") + "\\" + "site7";
    SetClientSettingsKey(replaced);
    {
        // The replaced key says "machine", but only the fixed key counts.
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, replaced.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        const DWORD machine = 0;
        RegSetValueExA(key, "settings_key", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&machine), 4);
        RegCloseKey(key);
    }
    SelectSettingsRoot(1);
    HKEY hive = nullptr;
    std::string path;
    Root(hive, path);
    EXPECT_EQ(hive, HKEY_CURRENT_USER);
    EXPECT_EQ(path, replaced);

    CRegStorage store("archives");
    EXPECT_TRUE(store.WriteString("path", "/srv/archive"));
    CRegStorage same(HKEY_CURRENT_USER, "Software\\KESTRO\\Zemora-C\\site7", "archives");
    std::string text;
    EXPECT_TRUE(same.ReadString("path", text)) << "a doubled separator names the same key";
    EXPECT_EQ(text, "/srv/archive");
}

TEST_F(SettingsRoot, OpenRootReopensTheSubkeyBelowAnotherRoot)
{
    SelectSettingsRoot(2);
    CRegStorage store("archives");
    EXPECT_EQ(store.GetRootHive(), HKEY_CURRENT_USER);
    EXPECT_EQ(store.GetRootPath(), kCommonSettingsKey);

    // No settings_key is stored in this test, so mode 1 means the client key in the user hive.
    ASSERT_TRUE(store.OpenRoot(1));
    EXPECT_EQ(store.GetFullPath(), std::string(kClientSettingsKey) + "\\archives");
    EXPECT_TRUE(store.WriteString("path", "/a"));
    ASSERT_TRUE(store.OpenRoot(0));
    EXPECT_EQ(store.GetRootHive(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(store.GetFullPath(), "Software\\KESTRO\\Zemora-S\\2.0\\archives");
    std::string text;
    // "path" was written below the client key, so the server key must not show it.
    EXPECT_FALSE(store.ReadString("path", text));
    EXPECT_FALSE(store.OpenRoot(3)) << "other modes do nothing";
    EXPECT_EQ(store.GetFullPath(), "Software\\KESTRO\\Zemora-S\\2.0\\archives");
}

} // namespace
