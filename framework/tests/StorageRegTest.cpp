/*
 * Checks how CStorageReg keeps a settings object in the registry. An object's name selects a key
 * below the settings root, with dots as key separators, and Exchange then moves each member to or
 * from a value of that key. Saving clamps a value and leaves the clamped one in the object, while
 * loading ignores a stored value that breaks its limits. Many tests use a CRegStorage on the same
 * key to plant values no save would write, or to see what was really stored.
 */
#include "framework/StorageReg.h"

#include "framework/tests/SettingsObjectFixture.h"
#include "framework/tests/SettingsTestEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

class StorageReg : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Has to follow the base SetUp, which resets the root. With no settings_key stored, mode 1
        // puts the keys in the user hive.
        SelectSettingsRoot(1);
    }
    // Takes a non-const object because saving writes clamped values back into it.
    static void Save(CBaseObject& object)
    {
        CStorageReg store(CStorage::kModeWrite);
        object.Exchange(store);
    }
    static void Load(CBaseObject& object)
    {
        CStorageReg store(CStorage::kModeRead);
        object.Exchange(store);
    }
    // The object's key, for writing stored values past the store.
    static CRegStorage Key(const char* subkey) { return CRegStorage(subkey); }
};

// Fills every value from the seed so that different seeds give different objects. Seeds 0 to 10
// stay within all limits, so a save changes nothing; from 11 on the array elements would be
// clamped. Seed 4, for example, gives dword 5, word 9, int 14, double 1.0 and mask8 0x84.
void Change(CSampleSettings& s, int seed)
{
    s.m_dword = 1 + seed % 10;
    s.m_word = static_cast<WORD>(5 + seed % 5);
    s.m_long = -seed;
    s.m_int = 10 + seed;
    s.m_uint = 5 + seed % 5;
    // Quarter steps are exact in binary, so the loaded double can be compared with plain equality.
    s.m_double = 2.0 - 0.25 * seed;
    s.m_flag = seed % 2;
    s.m_text = "set" + std::to_string(seed);
    // Differs from the default "n", so a load that skips this value is noticed.
    s.m_note = "";
    s.m_mask8 = static_cast<DWORD>(0x80 | seed);
    s.m_mask32 = 0xF0000000u | static_cast<DWORD>(seed);
    s.m_list = {static_cast<DWORD>(seed), 0xFFFFFFFFu};
    s.m_blob = std::vector<BYTE>(static_cast<size_t>(seed) + 1, static_cast<BYTE>(seed));
    s.m_sealed = std::vector<BYTE>(static_cast<size_t>(seed) + 2, static_cast<BYTE>(0xA0 + seed));
    s.m_array[0] = seed;
    s.m_array[1] = -seed;
    s.m_array[2] = 10;
}

// The name is left out on purpose of the comparison: it says where an object is stored, not what
// it holds. A new member of CSampleSettings needs a line here and in Change to be covered.
void ExpectSame(const CSampleSettings& a, const CSampleSettings& b, const std::string& where)
{
    EXPECT_EQ(a.m_dword, b.m_dword) << where;
    EXPECT_EQ(a.m_word, b.m_word) << where;
    EXPECT_EQ(a.m_long, b.m_long) << where;
    EXPECT_EQ(a.m_int, b.m_int) << where;
    EXPECT_EQ(a.m_uint, b.m_uint) << where;
    EXPECT_EQ(a.m_double, b.m_double) << where;
    EXPECT_EQ(a.m_flag, b.m_flag) << where;
    EXPECT_EQ(a.m_text, b.m_text) << where;
    EXPECT_EQ(a.m_note, b.m_note) << where;
    EXPECT_EQ(a.m_mask8, b.m_mask8) << where;
    EXPECT_EQ(a.m_mask32, b.m_mask32) << where;
    EXPECT_EQ(a.m_list, b.m_list) << where;
    EXPECT_EQ(a.m_blob, b.m_blob) << where;
    EXPECT_EQ(a.m_sealed, b.m_sealed) << where;
    EXPECT_EQ(std::memcmp(a.m_array, b.m_array, sizeof(a.m_array)), 0) << where;
}

TEST_F(StorageReg, DefaultPassAndSettingsSetsKeepTheirOwnValues)
{
    // The default pass names the object plainly; a settings set puts
    // "set%03d" in front, so each lives in its own key.
    std::vector<std::string> names{"sample"};
    for (int set = 0; set < 3; ++set) {
        char name[32];
        std::snprintf(name, sizeof(name), "set%03d.sample", set);
        names.push_back(name);
    }
    // Everything is saved before anything is loaded, so two names that shared a key would show up
    // as overwritten values in the second loop.
    for (size_t i = 0; i < names.size(); ++i) {
        CSampleSettings s;
        Change(s, static_cast<int>(i) + 1);
        s.m_name = names[i];
        Save(s);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        CSampleSettings loaded;
        loaded.m_name = names[i];
        Load(loaded);
        CSampleSettings expected;
        Change(expected, static_cast<int>(i) + 1);
        ExpectSame(loaded, expected, names[i]);
    }
    // "set001.sample" is the key set001\sample below the root.
    CRegStorage key("set001\\sample");
    // set001.sample is names[2] and was saved with seed 3, so its int is 10 + 3 = 13.
    int stored = 0;
    EXPECT_TRUE(key.ReadInt("int", &stored));
    EXPECT_EQ(stored, 10 + 3) << "set001 is the third name saved";
}

TEST_F(StorageReg, LoadingOutOfRangeValuesKeepsTheObjectsValues)
{
    // Writes values just outside the limits straight into the key, because a save would clamp them
    // first.
    CRegStorage key("sample");
    key.WriteDword("dword", 0);
    key.WriteUInt("uint", 20);
    key.WriteInt("int", 101);
    key.WriteWord("word", 4);
    key.WriteDword("mask8", 256);
    key.WriteDword("mask32", 0xFFFFFFFFu);
    double nan = std::nan("");
    // The double is planted as its raw 64 bits; memcpy copies them without breaking the aliasing
    // rules.
    UINT64 bits;
    std::memcpy(&bits, &nan, 8);
    key.WriteUInt64("double", bits);
    key.WriteString("text", "");
    key.WriteString("note", "123456789");

    CSampleSettings s;
    Load(s);
    const CSampleSettings defaults;
    EXPECT_EQ(s.m_dword, defaults.m_dword);
    EXPECT_EQ(s.m_uint, defaults.m_uint);
    EXPECT_EQ(s.m_int, defaults.m_int);
    EXPECT_EQ(s.m_word, defaults.m_word);
    EXPECT_EQ(s.m_mask8, defaults.m_mask8) << "8 bits hold at most 255";
    EXPECT_EQ(s.m_mask32, 0xFFFFFFFFu) << "32 bits take every value";
    EXPECT_EQ(s.m_double, defaults.m_double) << "not a number is never assigned";
    EXPECT_EQ(s.m_text, defaults.m_text);
    EXPECT_EQ(s.m_note, defaults.m_note);

    // 0 was below the range of 1 to 10 and 11 is above it, so both ends are covered.
    key.WriteDword("dword", 11);
    Load(s);
    EXPECT_EQ(s.m_dword, defaults.m_dword);
    key.WriteDword("mask8", 255);
    Load(s);
    EXPECT_EQ(s.m_mask8, 255u);
}

// Unlike a load, a save pulls each value to the nearest limit: 12 becomes 10, -4 becomes 0, 200
// becomes 9 and 99.0 becomes 2.5.
TEST_F(StorageReg, SavingClampsAndLeavesTheClampedValue)
{
    CSampleSettings s;
    s.m_dword = 12;
    s.m_int = -4;
    s.m_word = 200;
    s.m_double = 99.0;
    s.m_mask8 = 0x1FF;
    Save(s);
    EXPECT_EQ(s.m_dword, 10u);
    EXPECT_EQ(s.m_int, 0);
    EXPECT_EQ(s.m_word, 9);
    EXPECT_EQ(s.m_double, 2.5);
    EXPECT_EQ(s.m_mask8, 255u);
    CRegStorage key("sample");
    DWORD stored = 0;
    EXPECT_TRUE(key.ReadDword("dword", &stored));
    EXPECT_EQ(stored, 10u);
}

TEST_F(StorageReg, MissingValuesAndStringMinimums)
{
    CSampleSettings s;
    // Neither text is the built-in default, so the checks show what happens to the value the
    // caller set.
    s.m_text = "default";
    s.m_note = "default";
    Load(s);
    EXPECT_EQ(s.m_text, "default") << "minimum length 1 keeps the default";
    EXPECT_EQ(s.m_note, "") << "minimum length 0 empties the variable";
    const CSampleSettings defaults;
    EXPECT_EQ(s.m_int, defaults.m_int);
    EXPECT_EQ(s.m_list, defaults.m_list);
    EXPECT_EQ(s.m_blob, defaults.m_blob);
}

TEST_F(StorageReg, BlocksOf4000BytesOrMoreAreNotLoaded)
{
    CRegStorage key("sample");
    // One block on the limit and one a byte below it; the different fill bytes tell them apart
    // after loading.
    const std::vector<BYTE> big(4000, 1), fits(3999, 2);
    key.WriteBinary("blob", big.data(), 4000);
    key.WriteBinary("list", big.data(), 4000);
    key.WriteBinaryChecked("sealed", big.data(), 4000);
    CSampleSettings s;
    Load(s);
    const CSampleSettings defaults;
    EXPECT_EQ(s.m_blob, defaults.m_blob);
    EXPECT_EQ(s.m_list, defaults.m_list);
    EXPECT_EQ(s.m_sealed, defaults.m_sealed);

    key.WriteBinary("blob", fits.data(), 3999);
    key.WriteBinary("list", fits.data(), 3999);
    key.WriteBinaryChecked("sealed", fits.data(), 3999);
    Load(s);
    EXPECT_EQ(s.m_blob, fits);
    // 3999 bytes hold 999 whole DWORDs of 4 bytes; the 3 bytes left over are dropped.
    EXPECT_EQ(s.m_list.size(), 999u);
    EXPECT_EQ(s.m_sealed, fits);
}

TEST_F(StorageReg, IntArrayNeedsItsExactSizeAndIsClamped)
{
    CRegStorage key("sample");
    // Two ints are 8 bytes where 12 are needed, so none of them is used. The second element shows
    // it, since the first is 1 either way: a partial load would give 2 instead of -2.
    const int two[2] = {1, 2};
    key.WriteBinary("array", two, sizeof(two));
    CSampleSettings s;
    Load(s);
    EXPECT_EQ(s.m_array[0], 1);
    EXPECT_EQ(s.m_array[1], -2);

    const int three[3] = {-50, 4, 50};
    key.WriteBinary("array", three, sizeof(three));
    Load(s);
    EXPECT_EQ(s.m_array[0], -10);
    EXPECT_EQ(s.m_array[1], 4);
    EXPECT_EQ(s.m_array[2], 10);
}

TEST_F(StorageReg, DamagedSealedBlockIsNotLoaded)
{
    CSampleSettings s;
    Save(s);
    CRegStorage key("sample");
    BYTE record[64];
    DWORD n = 0;
    ASSERT_TRUE(key.ReadBinary("sealed", record, sizeof(record), &n));
    // Flipping one bit and writing the record back at its old length leaves only its content
    // wrong, so it is the check on the content that refuses it.
    record[0] ^= 1;
    key.WriteBinary("sealed", record, n);
    CSampleSettings loaded;
    // 42 is neither the saved value nor the default, so it can only remain if the load leaves the
    // member alone.
    loaded.m_sealed = {42};
    Load(loaded);
    EXPECT_EQ(loaded.m_sealed, std::vector<BYTE>{42});
}

TEST_F(StorageReg, ClearBeforeSaveRemovesStaleValues)
{
    {
        CRegStorage key("sample\\old");
        key.WriteDword("stale", 1);
        CRegStorage top("sample");
        top.WriteDword("stale", 1);
    }
    CSampleSettings s;
    CStorageReg store(CStorage::kModeWrite);
    // Clear works on the group the store is on, so the name comes first. It also has to run before
    // Exchange, or it would remove the values just saved.
    store.SetName(s.GetName());
    store.Clear();
    s.Exchange(store);
    CRegStorage top("sample");
    DWORD v = 0;
    EXPECT_FALSE(top.ReadDword("stale", &v));
    EXPECT_TRUE(top.ReadDword("dword", &v));

    // The same calls on a store in read mode must leave the saved dword in place.
    CStorageReg reading(CStorage::kModeRead);
    reading.SetName("sample");
    reading.Clear();
    EXPECT_TRUE(top.ReadDword("dword", &v)) << "a reading store clears nothing";
}

// Looks at the real key path, since a save and a load through the store would agree on any mapping
// of the dot.
TEST_F(StorageReg, DottedNamesAreNestedKeys)
{
    CSampleSettings s;
    s.m_name = "display.spot";
    s.m_int = 77;
    Save(s);
    CRegStorage key("display\\spot");
    int v = 0;
    EXPECT_TRUE(key.ReadInt("int", &v));
    EXPECT_EQ(v, 77);
}

} // namespace

namespace {

// Looks below the current settings root with RegOpenKeyExA, which never creates a key, so asking
// does not change the answer.
bool KeyExists(const std::string& subkey)
{
    HKEY hive = nullptr;
    std::string root;
    GetSettingsRoot(hive, root);
    HKEY key = nullptr;
    if (RegOpenKeyExA(hive, (root + "\\" + subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A load over groups that were never saved (a display reads the views of
// every camera, say) keeps the defaults and leaves the registry as it was;
// saving still creates the key.
TEST_F(StorageReg, ReadingAnAbsentGroupCreatesNoKey)
{
    CSampleSettings absent;
    absent.m_name = "views.fisheye17";
    CSampleSettings defaults;
    defaults.m_name = absent.m_name;
    // A missing text with a minimum length of 0 reads as empty, key or no key.
    defaults.m_note.clear();
    Load(absent);
    ExpectSame(absent, defaults, "absent group");
    EXPECT_FALSE(KeyExists("views\\fisheye17"));
    // The parent is checked too, since creating a nested key would create views on the way.
    EXPECT_FALSE(KeyExists("views"));

    Change(absent, 3);
    Save(absent);
    // Saving creates the key. Seed 3 is within all limits, so the object is unchanged by the save
    // and can serve as the expected value below.
    EXPECT_TRUE(KeyExists("views\\fisheye17"));
    CSampleSettings loaded;
    loaded.m_name = "views.fisheye17";
    Load(loaded);
    ExpectSame(loaded, absent, "saved group");
}

// The groups below a group are listed as stored; a group never saved has
// none and is not created by asking.
TEST_F(StorageReg, ListsTheGroupsStoredBelowAGroup)
{
    CSampleSettings sample;
    Change(sample, 4);
    for (const char* name : {"views.fisheye3", "views.Fisheye12", "views.layout0.cells"}) {
        sample.m_name = name;
        Save(sample);
    }
    CStorageReg store(CStorage::kModeRead);
    // The old entry must be gone afterwards: the call replaces the list and does not append to it.
    std::vector<std::string> groups{"left over"};
    ASSERT_TRUE(store.ListGroups("views", groups));
    // Sorting makes the check independent of the order of the listing. Capital letters sort before
    // small ones, so Fisheye12 comes first. Only direct children count: views.layout0.cells adds
    // layout0, not cells.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::string>{"Fisheye12", "fisheye3", "layout0"}));
    ASSERT_TRUE(store.ListGroups("views.layout0", groups));
    EXPECT_EQ(groups, std::vector<std::string>{"cells"});
    // An absent group is not an error: the call succeeds with an empty list.
    ASSERT_TRUE(store.ListGroups("absent.group", groups));
    EXPECT_TRUE(groups.empty());
    EXPECT_FALSE(KeyExists("absent"));
    // The store stays on the group it was on.
    store.SetName("views.fisheye3");
    ASSERT_TRUE(store.ListGroups("views", groups));
    // Reads from views.fisheye3, where seed 4 stored 14. The start value 0 would remain if listing
    // had moved the store to views.
    int value = 0;
    store.ExchangeInt("int", value, 0, 100, "");
    EXPECT_EQ(value, sample.m_int);

    // The in-memory store cannot tell.
    CStorageBuf buffer(CStorage::kModeRead);
    // groups still holds the three names from the last listing, so the check below shows that a
    // refusal empties it too.
    EXPECT_FALSE(buffer.ListGroups("views", groups));
    EXPECT_TRUE(groups.empty());
}

} // namespace
