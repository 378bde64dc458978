// Keys and values of one process: paths, case, types, sizes, enumeration,
// deletion and the Windows error numbers callers test for.
#include "RegTestSupport.h"

#include "platform/base/WString.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST_F(RegistryTest, CreateMakesMissingParentsAndReportsDisposition)
{
    HKEY h = nullptr;
    DWORD disposition = 0;
    // None of the four levels exists yet in the empty hive, so one call has to create them all.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KESTRO\\Zemora-C\\1.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(h);
    // The identical call now finds the key and must say so instead of creating a second one.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KESTRO\\Zemora-C\\1.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(h);
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KESTRO", 0, KEY_READ, &parent), ERROR_SUCCESS);
    // Exactly one child here shows that the path was split at the right places and that the second
    // call added nothing.
    EXPECT_EQ(SubKeys(parent), std::vector<std::string>{"Zemora-C"});
    RegCloseKey(parent);
}

TEST_F(RegistryTest, ConsecutiveSeparatorsCountAsOne)
{
    // The path as the registry sees it has two separators after KESTRO and one at its end.
    HKEY a = Create(HKEY_CURRENT_USER, "Software\\KESTRO\\\\Zemora-C\\1.0\\");
    SetDword(a, "x", 42);
    // The first spelling is the plain one, the second adds separators at the front, in the middle
    // and at the end. Both must reach the value written above.
    for (const char* path : {"Software\\KESTRO\\Zemora-C\\1.0", "\\Software\\\\\\KESTRO\\Zemora-C\\1.0\\\\"}) {
        HKEY b = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &b), ERROR_SUCCESS) << path;
        DWORD v = 0;
        EXPECT_EQ(GetDword(b, "x", &v), ERROR_SUCCESS);
        EXPECT_EQ(v, 42u);
        RegCloseKey(b);
    }
    RegCloseKey(a);
}

TEST_F(RegistryTest, CaseInsensitiveLookupKeepsStoredCase)
{
    HKEY a = Create(HKEY_CURRENT_USER, "Software\\MixedCase\\AddressBook");
    SetString(a, "Address1", "first");
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase\\ADDRESSBOOK", 0, KEY_ALL_ACCESS, &b),
              ERROR_SUCCESS);
    // A write through another spelling replaces the value and keeps its name.
    SetString(b, "ADDRESS1", "second");
    // The value is read through the first handle in a third spelling, so the write through b must
    // have reached the same key and the same value.
    char buf[32] = {};
    DWORD size = sizeof(buf);
    ASSERT_EQ(RegQueryValueExA(a, "address1", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "second");
    // A single name in its first spelling proves that the second write replaced the value rather
    // than adding one beside it.
    EXPECT_EQ(ValueNames(a), std::vector<std::string>{"Address1"});
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\MIXEDCASE", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(parent), std::vector<std::string>{"AddressBook"});
    // Creating with another spelling opens the same key.
    DWORD disposition = 0;
    HKEY c = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\mixedcase\\addressbook", 0, nullptr, 0, KEY_READ, nullptr,
                              &c, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Letters beyond ASCII fold too (Windows-1252 "Ä" and "ä").
    SetDword(a, "\xC4rger", 1);
    // Byte 0xC4 in the written name and 0xE4 in the queried one are the two cases of one letter,
    // while the ASCII letters differ in case the other way round.
    DWORD v = 0;
    EXPECT_EQ(GetDword(a, "\xE4RGER", &v), ERROR_SUCCESS);
    for (HKEY h : {a, b, c, parent})
        RegCloseKey(h);
}

TEST_F(RegistryTest, QueryGivesTypeSizeAndMoreData)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Q");
    // The zeros in the middle would cut the data short if it were handled as a string.
    const BYTE blob[10] = {1, 2, 3, 0, 0, 6, 7, 8, 9, 10};
    ASSERT_EQ(RegSetValueExA(h, "blob", 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // Without a data buffer the call succeeds and only reports the type and the size needed.
    ASSERT_EQ(RegQueryValueExA(h, "blob", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 10u);
    BYTE buf[16] = {};
    // Four bytes cannot hold ten. The call fails but still puts the full size into size, so a
    // caller can allocate that much and ask again.
    size = 4;
    EXPECT_EQ(RegQueryValueExA(h, "blob", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    // size is both input and output, so it must be set to the buffer's real capacity before each
    // call.
    size = sizeof(buf);
    ASSERT_EQ(RegQueryValueExA(h, "blob", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(std::memcmp(buf, blob, 10), 0);
    EXPECT_EQ(RegQueryValueExA(h, "missing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, since the call could not know how much it may write.
    EXPECT_EQ(RegQueryValueExA(h, "blob", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(h);
}

TEST_F(RegistryTest, NarrowStringsAreStoredAsUtf16AndReadBackInTheCodePage)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\S");
    // The literal is in two pieces because the "e" would otherwise be read as another hex digit of
    // \xDF.
    SetString(h, "text", "Gr\xFC\xDF" "e \x80"); // "Grüße €" in Windows-1252
    BYTE wide[64] = {};
    DWORD size = sizeof(wide), type = 0;
    ASSERT_EQ(RegQueryValueExW(h, u"TEXT", nullptr, &type, wide, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    ASSERT_EQ(size, 16u); // seven characters and the zero, two bytes each
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide), 7), u"Gr\u00FC\u00DFe \u20AC");
    char narrow[16] = {};
    size = sizeof(narrow);
    ASSERT_EQ(RegQueryValueExA(h, "text", nullptr, &type, reinterpret_cast<BYTE*>(narrow), &size), ERROR_SUCCESS);
    // Read back through the narrow function, the same value takes seven bytes and the zero, half
    // of the 16 bytes stored.
    EXPECT_EQ(size, 8u);
    EXPECT_STREQ(narrow, "Gr\xFC\xDF" "e \x80");
    // A string written without its zero comes back without it.
    ASSERT_EQ(RegSetValueExA(h, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
    size = sizeof(wide);
    ASSERT_EQ(RegQueryValueExW(h, u"bare", nullptr, &type, wide, &size), ERROR_SUCCESS);
    // Three characters of two bytes each; a terminator added on the way would make it 8.
    EXPECT_EQ(size, 6u);
    RegCloseKey(h);
}

TEST_F(RegistryTest, DefaultValueHasTheEmptyName)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\D");
    // A null name on writing and an empty one on reading must both mean the default value.
    SetDword(h, nullptr, 7);
    DWORD v = 0;
    EXPECT_EQ(GetDword(h, "", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    RegCloseKey(h);
}

TEST_F(RegistryTest, EnumerateAndDeleteIndexZeroLoopsEndEmpty)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Loop");
    for (int i = 0; i < 25; ++i) {
        const std::string n = "item" + std::to_string(i);
        SetDword(h, n.c_str(), static_cast<DWORD>(i));
        // Each subkey has the same name as a value; the two kinds of names do not collide.
        RegCloseKey(Create(h, n.c_str()));
    }
    int deletedValues = 0;
    for (;;) {
        char name[256];
        DWORD size = sizeof(name);
        // Index 0 is asked for every time. Deleting the first entry moves the next one down to 0,
        // so the loop reaches all of them without counting.
        const LSTATUS e = RegEnumValueA(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueA(h, name), ERROR_SUCCESS);
        // The limit stops the test if a delete reports success but removes nothing, which would
        // otherwise loop for ever.
        ASSERT_LE(++deletedValues, 25);
    }
    int deletedKeys = 0;
    for (;;) {
        char name[256];
        DWORD size = sizeof(name);
        const LSTATUS e = RegEnumKeyExA(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        // RegDeleteKey is enough here because none of these keys has subkeys.
        ASSERT_EQ(RegDeleteKeyA(h, name), ERROR_SUCCESS);
        ASSERT_LE(++deletedKeys, 25);
    }
    EXPECT_EQ(deletedValues, 25);
    EXPECT_EQ(deletedKeys, 25);
    // Starting at 99 makes sure that the zeros expected below were written by the call.
    DWORD subKeys = 99, values = 99;
    ASSERT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    RegCloseKey(h);
}

TEST_F(RegistryTest, EnumerationOrderIsStableAndDense)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Order");
    // The order of creation differs from the sorted one, and the mixed case matters: comparing the
    // names as written would put "Gamma" before "beta".
    for (const char* n : {"zeta", "Alpha", "beta", "Gamma"})
        RegCloseKey(Create(h, n));
    for (const char* n : {"zeta", "Alpha", "beta", "Gamma"})
        SetDword(h, n, 1);
    // Subkeys by upper-cased name, values in the order they were created.
    EXPECT_EQ(SubKeys(h), (std::vector<std::string>{"Alpha", "beta", "Gamma", "zeta"}));
    EXPECT_EQ(ValueNames(h), (std::vector<std::string>{"zeta", "Alpha", "beta", "Gamma"}));
    SetDword(h, "ALPHA", 2); // rewriting keeps the place
    // The deleted entry is in the middle of both lists, so the ones after it have to move up.
    ASSERT_EQ(RegDeleteValueA(h, "beta"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(h, "beta"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(h), (std::vector<std::string>{"Alpha", "Gamma", "zeta"}));
    EXPECT_EQ(ValueNames(h), (std::vector<std::string>{"zeta", "Alpha", "Gamma"}));
    char name[256];
    DWORD size = sizeof(name);
    // Three subkeys are left at indexes 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(RegEnumKeyExA(h, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    size = 3; // "Gamma" does not fit
    // Index 1 is "Gamma", which needs room for five characters and the zero.
    EXPECT_EQ(RegEnumKeyExA(h, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(h);
}

TEST_F(RegistryTest, EnumValueHandsOutDataWithBufferRules)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\EV");
    SetString(h, "s", "hello");
    char name[8];
    // The name buffer is large enough and only the two bytes for the data are too few, so the
    // error must come from the data.
    DWORD nameSize = sizeof(name), type = 0, dataSize = 2;
    BYTE data[16];
    EXPECT_EQ(RegEnumValueA(h, 0, name, &nameSize, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    // The size is that of the narrow string, "hello" and its zero, and not the 12 bytes it takes
    // as UTF-16.
    EXPECT_EQ(dataSize, 6u);
    // The failed call may have changed both sizes, so both are set again before the retry.
    nameSize = sizeof(name);
    dataSize = sizeof(data);
    ASSERT_EQ(RegEnumValueA(h, 0, name, &nameSize, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "hello");
    RegCloseKey(h);
}

// The narrow functions see what the wide ones see, names and strings in the
// code page ("\xFC" is u-umlaut in Windows-1252), everything else as it is.
TEST_F(RegistryTest, NarrowAndWideEnumerationAgree)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Both");
    RegCloseKey(Create(h, "Gr\xFCn"));
    // Split like this because "b" and "e" are hex digits and would be taken into \xFC.
    SetString(h, "T\xFCr", "\xFC" "ber");
    SetDword(h, "n", 0x01020304);

    WCHAR wname[32];
    char name[32];
    DWORD wsize = 32, size = 32;
    FILETIME wtime{}, time{};
    ASSERT_EQ(RegEnumKeyExW(h, 0, wname, &wsize, nullptr, nullptr, nullptr, &wtime), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumKeyExA(h, 0, name, &size, nullptr, nullptr, nullptr, &time), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(wname, wsize), u"Gr\u00FCn");
    EXPECT_EQ(std::string(name, size), "Gr\xFCn");
    // Both calls read the same key, to which nothing is written in between, so the times must
    // match.
    EXPECT_EQ(wtime.dwLowDateTime, time.dwLowDateTime);

    // Names and string data are expected in two forms, wide and narrow, but there is one type for
    // both.
    struct Expected {
        std::u16string wideName;
        std::string name;
        DWORD type;
        std::vector<BYTE> wideData, data;
    };
    const DWORD number = 0x01020304;
    // The bytes are copied from the number in memory, so they have the machine's own byte order,
    // as SetDword stores them.
    const std::vector<BYTE> numberBytes(reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number) + 4);
    const Expected expected[] = {
        {u"T\u00FCr", "T\xFCr", REG_SZ, {0xFC, 0, 'b', 0, 'e', 0, 'r', 0, 0, 0}, {0xFC, 'b', 'e', 'r', 0}},
        {u"n", "n", REG_DWORD, numberBytes, numberBytes},
    };
    // Values come in creation order, so index 0 is the string and index 1 the number, as in
    // expected.
    for (DWORD i = 0; i < 2; ++i) {
        BYTE wdata[32], data[32];
        DWORD wtype = 0, type = 0, wdataSize = sizeof wdata, dataSize = sizeof data;
        // The calls before this one left the lengths of names here; the capacity is 32 characters
        // for both buffers.
        wsize = size = 32;
        ASSERT_EQ(RegEnumValueW(h, i, wname, &wsize, nullptr, &wtype, wdata, &wdataSize), ERROR_SUCCESS) << i;
        ASSERT_EQ(RegEnumValueA(h, i, name, &size, nullptr, &type, data, &dataSize), ERROR_SUCCESS) << i;
        EXPECT_EQ(std::u16string(wname, wsize), expected[i].wideName);
        EXPECT_EQ(std::string(name, size), expected[i].name);
        EXPECT_EQ(wtype, expected[i].type);
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(std::vector<BYTE>(wdata, wdata + wdataSize), expected[i].wideData) << i;
        EXPECT_EQ(std::vector<BYTE>(data, data + dataSize), expected[i].data) << i;
        // Query by name gives the same bytes as the enumeration.
        wdataSize = sizeof wdata;
        dataSize = sizeof data;
        ASSERT_EQ(RegQueryValueExW(h, expected[i].wideName.c_str(), nullptr, &wtype, wdata, &wdataSize), ERROR_SUCCESS);
        ASSERT_EQ(RegQueryValueExA(h, expected[i].name.c_str(), nullptr, &type, data, &dataSize), ERROR_SUCCESS);
        EXPECT_EQ(std::vector<BYTE>(wdata, wdata + wdataSize), expected[i].wideData) << i;
        EXPECT_EQ(std::vector<BYTE>(data, data + dataSize), expected[i].data) << i;
    }

    // The slots follow the order of the arguments: subkeys, longest subkey name, longest class,
    // values, longest value name and longest data.
    DWORD w[6] = {}, n[6] = {};
    // The class buffers start with an "x", so the zero expected in them later must have been
    // written by the call.
    WCHAR wclass[4] = {u'x'};
    char nclass[4] = {'x'};
    DWORD wclassSize = 4, nclassSize = 4;
    ASSERT_EQ(RegQueryInfoKeyW(h, wclass, &wclassSize, nullptr, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], nullptr,
                               nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKeyA(h, nclass, &nclassSize, nullptr, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], nullptr,
                               nullptr),
              ERROR_SUCCESS);
    // This includes the longest data: both forms must report the same number, although the string
    // reads as 10 bytes wide and 5 narrow.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w[i], n[i]) << i;
    // One subkey and two values were created above; comparing the two calls alone would not notice
    // if both were wrong in the same way.
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[3], 2u);
    EXPECT_EQ(wclassSize, 0u);
    EXPECT_EQ(nclassSize, 0u);
    EXPECT_EQ(wclass[0], u'\0');
    EXPECT_EQ(nclass[0], '\0');
    RegCloseKey(h);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndTreeDeletesAll)
{
    // The handle is for the innermost key c; a and b come into being as its parents.
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\T\\a\\b\\c");
    SetDword(h, "deep", 1);
    // Key a still contains b, so the plain delete must refuse and leave the tree alone for the
    // tree delete below.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\T\\a"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\T\\missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\T\\a"), ERROR_SUCCESS);
    HKEY t = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", 0, KEY_ALL_ACCESS, &t), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(t).empty());
    // A handle that outlived its key says so.
    DWORD v = 0;
    // The key c went with the tree while h was open. The handle itself is still valid, so the
    // answer is ERROR_KEY_DELETED and not ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetDword(h, "deep", &v), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExA(h, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
    HKEY child = nullptr;
    // Creating a subkey must not bring the deleted parent back.
    EXPECT_EQ(RegCreateKeyExA(h, "again", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_KEY_DELETED);
    // RegDeleteTree without a subkey empties the key and keeps it.
    RegCloseKey(Create(t, "x\\y"));
    SetDword(t, "v", 1);
    ASSERT_EQ(RegDeleteTreeA(t, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(t).empty());
    EXPECT_TRUE(ValueNames(t).empty());
    // A write through the same handle shows that the key itself outlived the emptying.
    EXPECT_EQ(RegSetValueExA(t, "alive", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(h);
    RegCloseKey(t);
}

TEST_F(RegistryTest, HandleRightsAreChecked)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\R"));
    HKEY ro = nullptr, wo = nullptr;
    // KEY_READ is 0x20019, which has the query bit 0x0001 and the enumeration bit 0x0008 but not
    // 0x0002 for setting values.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, KEY_READ, &ro), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, KEY_SET_VALUE, &wo), ERROR_SUCCESS);
    const DWORD v = 1;
    EXPECT_EQ(RegSetValueExA(ro, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExA(wo, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    DWORD got = 0;
    // The right to write does not include the right to read back, even for a value written through
    // the same handle.
    EXPECT_EQ(GetDword(wo, "x", &got), ERROR_ACCESS_DENIED);
    // The handle that was refused the write sees the value the other one stored, as both are for
    // one key.
    EXPECT_EQ(GetDword(ro, "x", &got), ERROR_SUCCESS);
    char name[16];
    DWORD size = sizeof(name);
    // Listing subkeys needs KEY_ENUMERATE_SUB_KEYS, which this handle was not opened with.
    EXPECT_EQ(RegEnumKeyExA(wo, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(ro);
    RegCloseKey(wo);
}

TEST_F(RegistryTest, BadHandlesAndMissingKeys)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\H");
    ASSERT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // A closed handle must be recognised as such on a second close and on a query.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    DWORD v = 0;
    EXPECT_EQ(GetDword(h, "x", &v), ERROR_INVALID_HANDLE);
    // It starts as something other than null so that the check below shows the failed open
    // clearing it.
    HKEY out = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(out, nullptr);
    // This root has a predefined value but no hive behind it, so it is treated as a bad handle.
    EXPECT_EQ(RegOpenKeyExA(HKEY_PERFORMANCE_DATA, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    // An empty subkey means the key of the handle itself, here a root, and a root cannot be
    // deleted.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, RootsAreSeparateHivesAndClassesRootLivesInLocalMachine)
{
    HKEY cu = Create(HKEY_CURRENT_USER, "Software\\Same");
    HKEY lm = Create(HKEY_LOCAL_MACHINE, "Software\\Same");
    SetDword(cu, "who", 1);
    SetDword(lm, "who", 2);
    DWORD v = 0;
    // The value is read only after the other hive got a 2 under the same path; still finding 1
    // shows that the two are separate.
    ASSERT_EQ(GetDword(cu, "who", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    HKEY cr = Create(HKEY_CLASSES_ROOT, ".zem");
    SetString(cr, nullptr, "Zemora.Layout");
    HKEY viaLm = nullptr;
    // The key was created through HKEY_CLASSES_ROOT and must be found under its real path in the
    // machine's hive.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.zem", 0, KEY_READ, &viaLm), ERROR_SUCCESS);
    // Only read access is asked for, yet the key and its parent are created: the access is that of
    // the resulting handle.
    HKEY users = Create(HKEY_USERS, "S-1-5-19\\Environment", KEY_READ);
    EXPECT_NE(users, nullptr);
    for (HKEY h : {cu, lm, cr, viaLm, users})
        RegCloseKey(h);
}

TEST_F(RegistryTest, UserDatabasesAreTheOwnersOnlyAndTheMachineHiveEveryonesToRead)
{
    // Whatever the umask: the modes are the hives', not the process's.
    for (mode_t mask : {mode_t(022), mode_t(077)}) {
        // The previous round's databases have to be closed before their folder is removed and a
        // new one is used.
        RegCloseAllHives();
        std::filesystem::remove_all(m_dir + "/h");
        // The folder does not exist yet, so the registry has to create it and its mode can be
        // checked as well.
        setenv("ZEM_REGISTRY_DIR", (m_dir + "/h").c_str(), 1);
        // A mask of 077 would turn 0644 into 0600 and 0755 into 0700, so the modes expected below
        // need more than the process's defaults.
        const mode_t old = umask(mask);
        RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\P"));
        RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\P"));
        RegCloseKey(Create(HKEY_USERS, "S-1-5-19"));
        // Restored before the checks, because a failing ASSERT leaves the test at once and later
        // tests would inherit the mask.
        umask(old);
        for (auto [f, mode] : {std::pair{"/h/current_user.db", 0600u}, {"/h/users.db", 0600u},
                               {"/h/local_machine.db", 0644u}, {"/h", 0755u}}) {
            struct stat st{};
            ASSERT_EQ(stat((m_dir + f).c_str(), &st), 0) << f;
            // st_mode also carries the file type; 0777 leaves the permission bits alone.
            EXPECT_EQ(st.st_mode & 0777, mode) << f << " umask " << mask;
        }
    }
}

TEST_F(RegistryTest, OrdinaryUserSeesTheMachineHiveReadOnlyAndNoOtherUsers)
{
    // The machine's and the users' hives are filled first, because neither can be written after
    // the switch below.
    HKEY lm = Create(HKEY_LOCAL_MACHINE, "Software\\Shared");
    SetString(lm, "who", "admin");
    RegCloseKey(lm);
    RegCloseKey(Create(HKEY_USERS, "S-1-5-19\\Environment"));
    setenv("ZEM_ORDINARY_USER", "1", 1);
    // Without this the hives would stay open as they were, writable, and the variable would have
    // no effect on them.
    RegCloseAllHives();
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_READ, &h), ERROR_SUCCESS);
    char buf[32] = {};
    DWORD size = sizeof(buf);
    EXPECT_EQ(RegQueryValueExA(h, "who", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "admin");
    const DWORD v = 1;
    // The handle was opened for reading, so the write is refused.
    EXPECT_EQ(RegSetValueExA(h, "who", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(h);
    // Asking for the right to write fails at the open already, so no handle is given out that
    // could not be used.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_SET_VALUE, &h), ERROR_ACCESS_DENIED);
    // The key exists and only read access is wanted, but HKEY_USERS is closed to an ordinary user
    // altogether.
    EXPECT_EQ(RegCreateKeyExA(HKEY_USERS, "S-1-5-19\\Environment", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    // The user's own hive stays his.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Mine"));
    unsetenv("ZEM_ORDINARY_USER");
}

TEST_F(RegistryTest, UnavailableHiveFindsNothingAndRefusesWrites)
{
    // A folder that cannot exist: the hive opens empty and read-only, which is
    // what HKEY_LOCAL_MACHINE looks like to an ordinary user.
    setenv("ZEM_REGISTRY_DIR", "/dev/null/registry", 1);
    RegCloseAllHives();
    HKEY h = nullptr;
    // Reading an unavailable hive gives the ordinary answer for a missing key, so callers can fall
    // back on their defaults.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // The access asked for is only KEY_READ, but the key would have to be created, and that is a
    // write.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
              ERROR_ACCESS_DENIED);
    // An empty path opens the root itself, which exists; it is the write access that is refused.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_WRITE, &h), ERROR_ACCESS_DENIED);
    const DWORD v = 1;
    // A predefined root can be used as a handle without opening it, and the same rule holds there.
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
    char name[16];
    DWORD size = sizeof(name);
    // An empty hive ends the enumeration at index 0 in the normal way.
    EXPECT_EQ(RegEnumKeyExA(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, LastWriteTimeFollowsWrites)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Time");
    FILETIME before{}, after{};
    ASSERT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &before),
              ERROR_SUCCESS);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    EXPECT_LE(FileTimeToU64(before), FileTimeToU64(now));
    // FILETIME counts steps of 100 nanoseconds, 10000000 to a second, so the key's time must lie
    // within the last 600 seconds. A time in another unit or from another epoch would fall
    // outside.
    EXPECT_GT(FileTimeToU64(before), FileTimeToU64(now) - 600ull * 10000000ull);
    SetDword(h, "x", 1);
    ASSERT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &after),
              ERROR_SUCCESS);
    // Equal times are accepted, since both writes may fall into the same tick of the clock.
    EXPECT_GE(FileTimeToU64(after), FileTimeToU64(before));
    RegCloseKey(h);
}

TEST_F(RegistryTest, ThreadsWritingOneKeyLoseNothing)
{
    HKEY h = Create(HKEY_CURRENT_USER, "Software\\Threads");
    std::vector<std::thread> threads;
    // All four threads share one handle. The thread number is captured by value because the loop
    // goes on changing it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([h, t] {
            for (int i = 0; i < 50; ++i) {
                // Names such as "t3_49" are used once each, so no write replaces another and a
                // lost one lowers the count.
                const std::string n = "t" + std::to_string(t) + "_" + std::to_string(i);
                const DWORD v = static_cast<DWORD>(t * 1000 + i);
                EXPECT_EQ(RegSetValueExA(h, n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
                          ERROR_SUCCESS);
            }
        });
    // The count is taken only after every thread has finished.
    for (auto& t : threads)
        t.join();
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Four threads with 50 values each.
    EXPECT_EQ(values, 200u);
    RegCloseKey(h);
}
