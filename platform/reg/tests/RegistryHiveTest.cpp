// Hive files: save, restore, load and unload, copies between keys.
#include "RegTestSupport.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

using Entry = std::tuple<std::u16string, std::u16string, DWORD, std::vector<BYTE>>;

// Every value below a key as (relative path, name, type, bytes), in order.
void Dump(HKEY h, const std::u16string& path, std::vector<Entry>* out)
{
    // Each value is read in two calls: the first passes no data buffer and learns the size, the
    // second fetches exactly that many bytes.
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameSize = 256, type = 0, size = 0;
        if (RegEnumValueW(h, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        // The first call left the name's length here, without room for the zero, so the full
        // capacity is set again.
        nameSize = 256;
        ASSERT_EQ(RegEnumValueW(h, i, name, &nameSize, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        out->emplace_back(path, std::u16string(name, nameSize), type, data);
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameSize = 256;
        if (RegEnumKeyExW(h, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        ASSERT_EQ(RegOpenKeyExW(h, name, 0, KEY_READ, &child), ERROR_SUCCESS);
        // A key gets an entry of its own, with a type that no test value uses, so that keys
        // without values count in a comparison too. It comes before the key's contents.
        out->emplace_back(path + u"\\" + name, u"", 0xFFFFFFFFu, std::vector<BYTE>{});
        Dump(child, path + u"\\" + name, out);
        RegCloseKey(child);
    }
}

// The recursive form returns void because ASSERT_EQ may only be used in such functions; this one
// hands its list back as a result.
std::vector<Entry> Dump(HKEY h)
{
    std::vector<Entry> out;
    Dump(h, u"", &out);
    return out;
}

void SetRaw(HKEY h, const char16_t* name, DWORD type, std::vector<BYTE> bytes)
{
    ASSERT_EQ(RegSetValueExW(h, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
}

// One value of every type, with the awkward shapes: empty, odd lengths,
// embedded zeros, strings without their terminator, unknown types.
void FillEveryType(HKEY h)
{
    // Every possible byte value once, so a conversion of binary data would show.
    std::vector<BYTE> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<BYTE>(i);
    SetRaw(h, u"none", REG_NONE, {});
    SetRaw(h, u"sz", REG_SZ, {'a', 0, 'b', 0, 0, 0});
    // Three bytes end in the middle of a UTF-16 character; the half must survive as well.
    SetRaw(h, u"sz_odd", REG_SZ, {'a', 0, 'b'});
    SetRaw(h, u"sz_bare", REG_SZ, {'x', 0});
    SetRaw(h, u"expand", REG_EXPAND_SZ, {'%', 0, 'P', 0, '%', 0, 0, 0});
    // The list holds "a", the single unit 0xFFFF and "b", each with its zero, and then the closing
    // zero.
    SetRaw(h, u"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 0xFF, 0xFF, 0, 0, 'b', 0, 0, 0, 0, 0});
    SetRaw(h, u"dword", REG_DWORD, {1, 2, 3, 4});
    SetRaw(h, u"dword_short", REG_DWORD, {9});
    SetRaw(h, u"big", REG_DWORD_BIG_ENDIAN, {4, 3, 2, 1});
    SetRaw(h, u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80});
    SetRaw(h, u"binary", REG_BINARY, all);
    SetRaw(h, u"binary_empty", REG_BINARY, {});
    SetRaw(h, u"odd_type", 0x12345, {0, 0, 0});
    // The empty name makes this the key's default value.
    SetRaw(h, u"", REG_SZ, {'d', 0, 0, 0});
    SetRaw(h, u"\u00C4\u20AC name", REG_SZ, {0xAC, 0x20, 0, 0});
}

} // namespace

TEST_F(RegistryTest, SaveAndRestoreRoundTripEveryTypeByteExactly)
{
    HKEY src = Create(HKEY_CURRENT_USER, "Software\\KESTRO");
    FillEveryType(src);
    HKEY deep = Create(src, "Zemora-C\\1.0\\AddressBook");
    FillEveryType(deep);
    RegCloseKey(Create(src, "Empty"));
    const auto before = Dump(src);
    // Each fill writes 15 values, and the keys Zemora-C, 1.0, AddressBook and Empty add 4 entries,
    // 34 in all. More than 30 means that keys were listed as well as values.
    ASSERT_GT(before.size(), 30u);

    const std::string file = m_dir + "/saved.hive";
    ASSERT_EQ(RegSaveKeyA(src, file.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegSaveKeyA(src, file.c_str(), nullptr), ERROR_ALREADY_EXISTS);

    // Restore replaces whatever the target held.
    HKEY dst = Create(HKEY_CURRENT_USER, "Software\\Restored");
    // A key and a value that the saved tree lacks; both must be gone after the restore.
    RegCloseKey(Create(dst, "stale"));
    SetRaw(dst, u"stale", REG_DWORD, {1, 0, 0, 0});
    ASSERT_EQ(RegRestoreKeyA(dst, file.c_str(), REG_FORCE_RESTORE), ERROR_SUCCESS);
    // Dump records paths relative to the handle it starts from, so trees under different keys can
    // be compared directly.
    EXPECT_EQ(Dump(dst), before);

    // And into the source again after it was emptied.
    ASSERT_EQ(RegDeleteTreeA(src, nullptr), ERROR_SUCCESS);
    // An empty dump makes sure that what is found after the next restore came out of the file.
    ASSERT_TRUE(Dump(src).empty());
    ASSERT_EQ(RegRestoreKeyA(src, file.c_str(), 0), ERROR_SUCCESS);
    EXPECT_EQ(Dump(src), before);
    for (HKEY h : {src, deep, dst})
        RegCloseKey(h);
}

TEST_F(RegistryTest, RestoreRefusesMissingAndForeignFiles)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\R");
    SetRaw(h, u"keep", REG_DWORD, {1, 0, 0, 0});
    EXPECT_EQ(RegRestoreKeyA(h, (m_dir + "/missing.hive").c_str(), 0), ERROR_FILE_NOT_FOUND);
    const std::string junk = m_dir + "/junk.hive";
    // The unnamed stream is destroyed at the end of this statement, which writes the text out
    // before the restore reads it.
    std::ofstream(junk) << "this is not a registry hive, just text that happens to be here\n";
    EXPECT_EQ(RegRestoreKeyA(h, junk.c_str(), 0), ERROR_NOT_REGISTRY_FILE);
    // Nothing was lost on the way.
    EXPECT_EQ(ValueNames(h), std::vector<std::string>{"keep"});
    RegCloseKey(h);
}

TEST_F(RegistryTest, CopyKeyMergesTreeIntoDestination)
{
    HKEY src = Create(HKEY_CURRENT_USER, "Software\\From");
    FillEveryType(src);
    RegCloseKey(Create(src, "sub\\deeper"));
    // Source and destination lie in different hives, so the copy has to cross from one database to
    // another.
    HKEY dst = Create(HKEY_LOCAL_MACHINE, "Software\\To");
    SetRaw(dst, u"own", REG_DWORD, {5, 0, 0, 0});
    ASSERT_EQ(SHCopyKeyA(HKEY_CURRENT_USER, "Software\\From", dst, 0), ERROR_SUCCESS);
    auto got = Dump(dst);
    ASSERT_FALSE(got.empty());
    // Values enumerate in creation order and Dump lists values before subkeys, so the value that
    // was there before the copy comes first. With it removed, the rest must equal the source.
    EXPECT_EQ(std::get<1>(got[0]), u"own");
    got.erase(got.begin());
    EXPECT_EQ(got, Dump(src));
    RegCloseKey(src);
    RegCloseKey(dst);
}

TEST_F(RegistryTest, LoadedHiveIsReachableUntilUnloaded)
{
    HKEY src = Create(HKEY_CURRENT_USER, "Software\\ToLoad");
    SetRaw(src, u"v", REG_DWORD, {7, 0, 0, 0});
    const std::string file = m_dir + "/user.hive";
    ASSERT_EQ(RegSaveKeyA(src, file.c_str(), nullptr), ERROR_SUCCESS);

    ASSERT_EQ(RegLoadKeyA(HKEY_USERS, "Mounted", file.c_str()), ERROR_SUCCESS);
    // Mount names ignore case like other key names, so "mounted" is already taken.
    EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "mounted", file.c_str()), ERROR_ALREADY_EXISTS);
    // Only HKEY_USERS and HKEY_LOCAL_MACHINE accept a mounted hive.
    EXPECT_EQ(RegLoadKeyA(HKEY_CURRENT_USER, "Mounted2", file.c_str()), ERROR_INVALID_PARAMETER);
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, "MOUNTED", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    DWORD v = 0;
    EXPECT_EQ(GetDword(h, "v", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    SetDword(h, "written", 9);
    // The handle h still points into the mounted hive, which blocks the unload until it is closed.
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "Mounted"), ERROR_ACCESS_DENIED);
    RegCloseKey(h);
    ASSERT_EQ(RegUnLoadKeyA(HKEY_USERS, "Mounted"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "Mounted", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "Mounted"), ERROR_FILE_NOT_FOUND);

    // Writes made while loaded went into the file.
    HKEY back = Create(HKEY_CURRENT_USER, "Software\\Back");
    // The file is read again after the unload, so the value 9 can only have come from what was
    // written to it while mounted.
    ASSERT_EQ(RegRestoreKeyA(back, file.c_str(), 0), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(back, "written", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 9u);
    RegCloseKey(back);
    RegCloseKey(src);
}

TEST_F(RegistryTest, HiveOperationsNeedAWritableHive)
{
    // /dev/null is not a folder, so nothing can be created below it, not even by a superuser.
    setenv("ZEM_REGISTRY_DIR", "/dev/null/registry", 1);
    RegCloseAllHives();
    const std::string file = m_dir + "/x.hive";
    // The file was never created and nothing is mounted as X, yet the answer is the missing
    // privilege: write access to the hive is checked before either of them.
    EXPECT_EQ(RegLoadKeyA(HKEY_USERS, "X", file.c_str()), ERROR_PRIVILEGE_NOT_HELD);
    EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, "X"), ERROR_PRIVILEGE_NOT_HELD);
    EXPECT_EQ(RegRestoreKeyA(HKEY_CURRENT_USER, file.c_str(), REG_FORCE_RESTORE), ERROR_PRIVILEGE_NOT_HELD);
}

TEST_F(RegistryTest, CraftedHiveFilesAreRefusedWithoutHarm)
{
    HKEY src = Create(HKEY_CURRENT_USER, "Software\\Craft\\a\\b");
    SetRaw(src, u"v", REG_DWORD, {1, 0, 0, 0});
    // The parent of the nested keys is what gets saved, so each file holds a small tree below its
    // root.
    HKEY top = Create(HKEY_CURRENT_USER, "Software\\Craft");
    const std::string good = m_dir + "/good.hive";
    ASSERT_EQ(RegSaveKeyA(top, good.c_str(), nullptr), ERROR_SUCCESS);

    // Variants of the saved file, each broken one way.
    const char* const edits[] = {
        "UPDATE keys SET parent=(SELECT max(id) FROM keys) WHERE id=1",      // the tree loops back to its root
        "UPDATE keys SET name=zeroblob(600) WHERE id=(SELECT max(id) FROM keys)", // an overlong key name
        "UPDATE keys SET name=x'' WHERE id=(SELECT max(id) FROM keys)",      // an empty key name
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
        " INSERT INTO keys(parent, name, fold, mtime) SELECT (SELECT max(id) FROM keys), x'7800', CAST(i AS BLOB), 0 FROM n",
    };
    HKEY dst = Create(HKEY_CURRENT_USER, "Software\\Target");
    SetRaw(dst, u"keep", REG_DWORD, {2, 0, 0, 0});
    int index = 0;
    // Each edit is made to a fresh copy of the good file. The overlong name has 600 bytes, which
    // is 300 UTF-16 characters against the limit of 255.
    for (const char* sql : edits) {
        const std::string file = m_dir + "/bad" + std::to_string(index++) + ".hive";
        std::filesystem::copy_file(good, file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        // The connection is closed before the restore opens the same file.
        sqlite3_close(db);
        // The file name above has already counted index up, so 4 means the fourth and last edit.
        // Its insert put 600 keys side by side under one parent, with equal names but a different
        // fold each.
        if (index == 4) {
            // 600 keys in one chain: deeper than the registry allows.
            db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            // The new rows are recognised by their mtime of 0. Each is hung below the row with the
            // id before it, except the first, which keeps its parent and so ties the chain to the
            // tree.
            ASSERT_EQ(sqlite3_exec(db,
                                   "UPDATE keys SET parent=id-1 WHERE id>(SELECT min(id) FROM keys WHERE mtime=0)",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        EXPECT_EQ(RegRestoreKeyA(dst, file.c_str(), REG_FORCE_RESTORE), ERROR_BADDB) << sql;
        // A refused restore must leave the target as it was, even with REG_FORCE_RESTORE.
        EXPECT_EQ(ValueNames(dst), std::vector<std::string>{"keep"}) << sql;
    }
    for (HKEY h : {src, top, dst})
        RegCloseKey(h);
}
