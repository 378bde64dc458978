// cRegistry and the one-call helpers over the narrow registry calls.
#include "RegistryFixture.h"

#include "launcher/registry/Registry.h"

#include "platform/base/CodePage.h"

#include <cstdlib>

using namespace zem::launcher;

namespace {

using Bytes = std::vector<BYTE>;

// Builds the bytes the registry holds for a text: UTF-16, low byte first. Setting the high byte to
// zero is right for ASCII only, so expected texts must stay ASCII. Text("x") gives 78 00 00 00 in
// hex, the last two bytes being the terminating zero unit.
Bytes Text(const char* s, bool withZero = true)
{
    Bytes b;
    for (const char* p = s; *p; ++p) {
        b.push_back(static_cast<BYTE>(*p));
        b.push_back(0);
    }
    if (withZero) {
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

class cRegistryTest : public LauncherRegistryTest {};

// Each row is written through SetRegValue, checked as raw bytes through Stored, and then read
// through GetRegValue. The raw check in the middle matters: a plain round trip would also pass if
// writing and reading shared the same mistake.
TEST_F(cRegistryTest, WriteStoresByValueTypeAndReadBringsItBack)
{
    // Must be set before the loop, since the "reference" row is stored unexpanded and expects
    // "here" only on reading. The "shortRef" row relies on the opposite: no variable named b may
    // exist, so that a%b% comes back as it was written.
    setenv("ZEM_LAUNCHER_TEST", "here", 1);
    const struct {
        // Serves both as the value name in the registry and as the trace label, so a new row needs
        // a unique ASCII name.
        const char16_t* name;
        LONG valueType;
        Variant value;
        DWORD storedType; // REG_NONE: nothing stored
        // Numbers are listed low byte first: 0x01020304 is 4, 3, 2, 1. SHORT{-1} is widened with
        // its sign to 32 bits, hence four FF bytes and LONG{-1} on reading.
        Bytes stored;
        Variant readBack;
    } cases[] = {
        {u"plain", REG_SZ, std::u16string(u"plain"), REG_SZ, Text("plain"), std::u16string(u"plain")},
        {u"onePercent", REG_SZ, std::u16string(u"50% off"), REG_SZ, Text("50% off"), std::u16string(u"50% off")},
        {u"adjacent", REG_SZ, std::u16string(u"%%x"), REG_SZ, Text("%%x"), std::u16string(u"%%x")},
        // The "%" rule: a reference makes REG_EXPAND_SZ whatever the type said,
        // and no reference makes REG_SZ of a type-2 request.
        {u"reference", REG_SZ, std::u16string(u"%ZEM_LAUNCHER_TEST%"), REG_EXPAND_SZ, Text("%ZEM_LAUNCHER_TEST%"),
         std::u16string(u"here")},
        {u"shortRef", REG_SZ, std::u16string(u"a%b%"), REG_EXPAND_SZ, Text("a%b%"), std::u16string(u"a%b%")},
        {u"noRef", REG_EXPAND_SZ, std::u16string(u"no refs"), REG_SZ, Text("no refs"), std::u16string(u"no refs")},
        {u"long", REG_DWORD, LONG{7}, REG_DWORD, Bytes{7, 0, 0, 0}, LONG{7}},
        {u"integer", REG_DWORD, SHORT{-1}, REG_DWORD, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, LONG{-1}},
        // No byte reversal for type 5: a plain REG_DWORD.
        {u"bigEndian", REG_DWORD_BIG_ENDIAN, LONG{0x01020304}, REG_DWORD, Bytes{4, 3, 2, 1}, LONG{0x01020304}},
        {u"textAsDword", REG_DWORD, std::u16string(u"7"), REG_NONE, {}, VbEmpty{}},
        {u"binary", REG_BINARY, VbArray<BYTE>({1, 0, 255}), REG_BINARY, Bytes{1, 0, 255}, VbArray<BYTE>({1, 0, 255})},
        {u"emptyBinary", REG_BINARY, VbArray<BYTE>::Empty(), REG_BINARY, {}, VbArray<BYTE>::Empty()},
        {u"multi", REG_MULTI_SZ, std::u16string(u"x"), REG_NONE, {}, VbEmpty{}},
    };
    for (const auto& c : cases) {
        // Narrows each 16-bit unit to a char, which keeps the label readable only while the names
        // are ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        // For the rows that store nothing, this call must return quietly: an exception here would
        // end the test and skip the rows after it. cRegistry::SetValue differs, as a value that
        // doesn't fit its type raises there.
        SetRegValue(kHKeyCurrentUser, u"Software\\Launcher", c.name, c.value, c.valueType);
        DWORD type = REG_NONE;
        const Bytes stored = Stored(HKEY_CURRENT_USER, u"Software\\Launcher", c.name, &type);
        // The type tells an empty binary value from no value at all. Both have an empty byte list,
        // but the first expects REG_BINARY and the second REG_NONE.
        EXPECT_EQ(type, c.storedType);
        EXPECT_EQ(stored, c.stored);
        // REG_SZ is passed for every row, yet the number and binary rows expect a LONG or a byte
        // array back. The stored type decides the result, not this argument.
        EXPECT_EQ(GetRegValue(kHKeyCurrentUser, u"Software\\Launcher", c.name, REG_SZ), c.readBack);
    }
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run. Failed EXPECT checks don't leave the function, so they still reach this line.
    unsetenv("ZEM_LAUNCHER_TEST");
}

// The values are planted with direct registry calls because the write helper can't produce them:
// it stores type 5 as a plain REG_DWORD and stores nothing for REG_MULTI_SZ.
TEST_F(cRegistryTest, ReadTakesTheStoredTypeOrGivesDefault)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Read", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    // Most significant byte first, so the right answer is 0x01020304. A read that ignored the type
    // would give 0x04030201 on a little-endian machine.
    const BYTE be[4] = {0x01, 0x02, 0x03, 0x04};
    RegSetValueExW(h, u"be", 0, REG_DWORD_BIG_ENDIAN, be, 4);
    // The literal adds its own final zero, so sizeof covers five units, ten bytes. The character
    // after an inner \0 must not be an octal digit, or it would become part of the escape.
    const char16_t list[] = u"a\0b\0"; // a, zero, b, zero, zero
    RegSetValueExW(h, u"list", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list), sizeof(list));
    // Three bytes are no valid REG_QWORD, which is eight bytes long. They show that such a value
    // comes back as its raw bytes, whatever the length.
    const BYTE odd[3] = {9, 8, 7};
    RegSetValueExW(h, u"other", 0, REG_QWORD, odd, 3);
    RegCloseKey(h);

    // One object serves all the reads, with only the value name changing between them, so a result
    // kept from an earlier read would show up as a failure.
    cRegistry r;
    r.SetClassKey(kHKeyCurrentUser);
    r.SetSectionKey(u"Software\\Read");
    r.SetValueKey(u"be");
    EXPECT_EQ(r.Value(), Variant(LONG{0x01020304}));
    // No type was set on this object, so the one reported has to come from the stored value.
    EXPECT_EQ(r.ValueType(), static_cast<LONG>(REG_DWORD_BIG_ENDIAN));
    r.SetValueKey(u"list");
    // Five units were stored and four are expected: a, zero, b, zero. The explicit length is
    // needed because building the string from the pointer alone would stop at the first zero.
    EXPECT_EQ(r.Value(), Variant(std::u16string(u"a\0b\0", 4))); // inner zeros stay, the last one goes
    r.SetValueKey(u"other");
    EXPECT_EQ(r.Value(), Variant(VbArray<BYTE>({9, 8, 7})));
    r.SetValueKey(u"missing");
    EXPECT_EQ(r.Value(), Variant(VbEmpty{}));
    // The default stays with the object when the section changes, so it answers both for a missing
    // value and, further down, for a missing key.
    r.SetDefault(std::u16string(u"fallback"));
    EXPECT_EQ(r.Value(), Variant(std::u16string(u"fallback")));
    r.SetSectionKey(u"Software\\NoSuchKey");
    EXPECT_EQ(r.Value(), Variant(std::u16string(u"fallback")));
    EXPECT_FALSE(r.KeyExists());
}

TEST_F(cRegistryTest, FailuresRaise26001WithTheirTexts)
{
    // program_invocation_short_name is glibc's name of the running executable without its
    // directory. Taking it from there keeps the expected error source right if the test binary is
    // renamed.
    const std::u16string program = AnsiToWide(program_invocation_short_name);
    cRegistry r;
    r.SetClassKey(kHKeyCurrentUser);
    r.SetSectionKey(u"Software\\Errors");
    r.SetValueKey(u"v");
    r.SetValueType(REG_BINARY);
    try {
        // A text is no byte array, so REG_BINARY can't take it. FAIL() leaves the test at once, so
        // a call that wrongly succeeds is reported here rather than by a later check.
        r.SetValue(std::u16string(u"not bytes"));
        FAIL() << "a text as REG_BINARY must raise";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 26001);
        EXPECT_EQ(e.Source(), program + u".cRegistry");
    }
    r.SetValueKey(u"missing");
    try {
        r.DeleteValue();
        FAIL() << "deleting a missing value must raise";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 26001);
        // The class key appears in the text as a signed 32-bit decimal: HKEY_CURRENT_USER is
        // 0x80000001, which prints as -2147483647. The machine hive, 0x80000002, prints as
        // -2147483646.
        EXPECT_EQ(e.Description(), u"Failed to delete registry Key: '-2147483647',Section: 'Software\\Errors',Key: "
                                   u"'missing");
    }
    r.SetSectionKey(u"Software\\Nope");
    EXPECT_THROW(r.DeleteKey(), RaisedError);

    // The machine hive as an ordinary user sees it: read-only.
    PlayOrdinaryUser();
    // The current-user checks are finished by now, because the switch to an ordinary user applies
    // to everything after it. From here on, the expected errors come from refused access to the
    // machine hive.
    cRegistry m;
    m.SetClassKey(kHKeyLocalMachine);
    m.SetSectionKey(u"Software\\KESTRO");
    m.SetValueKey(u"x");
    m.SetValueType(REG_SZ);
    try {
        m.SetValue(std::u16string(u"v"));
        FAIL() << "a write into a read-only hive must raise";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 26001);
        EXPECT_EQ(e.Description(), u"Failed to set registry value Key: '-2147483646',Section: 'Software\\KESTRO',"
                                   u"Key: 'x' to value: 'v'");
    }
    EXPECT_THROW(m.CreateKey(), RaisedError);
    EXPECT_THROW(m.DeleteValue(), RaisedError);
    try {
        m.DeleteKey();
        FAIL();
    } catch (const RaisedError& e) {
        // Deleting a whole key names only class and section. The text for a failed value deletion
        // starts the same way but goes on to the value name.
        EXPECT_EQ(e.Description(), u"Failed to delete registry Key: '-2147483646',Section: 'Software\\KESTRO");
    }
}

TEST_F(cRegistryTest, KeysAndValuesAreCreatedEnumeratedAndDeleted)
{
    cRegistry r;
    r.SetClassKey(kHKeyCurrentUser);
    // Only the deepest key is named, so CreateKey has to make the missing parents as well. The
    // values below are then written into the parent, Software\Enum.
    r.SetSectionKey(u"Software\\Enum\\Child");
    EXPECT_TRUE(r.CreateKey());
    EXPECT_TRUE(r.KeyExists());
    SetRegValue(kHKeyCurrentUser, u"Software\\Enum", u"first", LONG{1}, REG_DWORD);
    SetRegValue(kHKeyCurrentUser, u"Software\\Enum", u"second", std::u16string(u"2"), REG_SZ);
    r.SetSectionKey(u"Software\\Enum");
    // Both outputs start with wrong contents, so the checks prove that the call replaces the list
    // rather than appending to it, and that it sets the count.
    std::vector<std::u16string> names{u"stale"};
    LONG count = -1;
    EXPECT_TRUE(r.EnumerateValues(names, count));
    EXPECT_EQ(count, 2);
    // The vector comparison also fixes the order of the names: "first" was written before
    // "second".
    EXPECT_EQ(names, (std::vector<std::u16string>{u"first", u"second"}));
    EXPECT_TRUE(r.EnumerateSections(names, count));
    EXPECT_EQ(names, std::vector<std::u16string>{u"Child"});
    r.SetValueKey(u"first");
    EXPECT_TRUE(r.DeleteValue());
    EXPECT_EQ(GetRegValue(kHKeyCurrentUser, u"Software\\Enum", u"first", 0), Variant(VbEmpty{}));
    r.SetSectionKey(u"Software\\Enum\\Child");
    EXPECT_TRUE(r.DeleteKey());
    EXPECT_FALSE(r.KeyExists());
}

// The doomed tree has a branch two levels deep and a second branch beside it, so deletion must
// both go down and carry on with the siblings. Software\Tree\Kept shows that it stops at the named
// key.
TEST_F(cRegistryTest, DeleteKeyAndSubKeysRemovesTheTreeOnly)
{
    for (const char16_t* path : {u"Software\\Tree\\Doomed\\A\\Deep", u"Software\\Tree\\Doomed\\B", u"Software\\Tree\\Kept"})
        SetRegValue(kHKeyCurrentUser, path, u"v", LONG{1}, REG_DWORD);
    DeleteKeyAndSubKeys(kHKeyCurrentUser, u"Software\\Tree\\Doomed\\"); // the trailing "\" is dropped
    cRegistry r;
    r.SetClassKey(kHKeyCurrentUser);
    r.SetSectionKey(u"Software\\Tree\\Doomed");
    EXPECT_FALSE(r.KeyExists());
    r.SetSectionKey(u"Software\\Tree\\Kept");
    EXPECT_TRUE(r.KeyExists());
    DeleteKeyAndSubKeys(kHKeyCurrentUser, u"Software\\Tree\\Missing"); // nothing happens
    SetRegValue(kHKeyCurrentUser, u"TopLevel\\Sub", u"v", LONG{1}, REG_DWORD);
    // This path has no backslash: the key sits directly under the hive and has no parent section
    // to split off. It has a subkey, so the recursion is needed here too.
    DeleteKeyAndSubKeys(kHKeyCurrentUser, u"TopLevel");
    r.SetSectionKey(u"TopLevel");
    EXPECT_FALSE(r.KeyExists());
}

// A small tree is saved to a file with the plain registry call and then restored into a missing
// key, over an existing key, and where it has to fail. The subkey in the source proves that the
// whole tree travels, not just the top values.
TEST_F(cRegistryTest, RestoreReplacesTheKeyFromASavedFile)
{
    SetRegValue(kHKeyCurrentUser, u"Software\\Source", u"note", std::u16string(u"saved"), REG_SZ);
    SetRegValue(kHKeyCurrentUser, u"Software\\Source\\Sub", u"n", LONG{5}, REG_DWORD);
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Source", 0, KEY_READ, &h), ERROR_SUCCESS);
    const std::u16string file = Utf8ToWide(m_dir + "/settings.hive");
    ASSERT_EQ(RegSaveKeyW(h, file.c_str(), nullptr), ERROR_SUCCESS);
    RegCloseKey(h);

    // Into a missing key: created first.
    EXPECT_TRUE(RestoreKeyFromFile(kHKeyCurrentUser, u"Software\\Target", file));
    EXPECT_EQ(GetRegValue(kHKeyCurrentUser, u"Software\\Target", u"note", 0), Variant(std::u16string(u"saved")));
    EXPECT_EQ(GetRegValue(kHKeyCurrentUser, u"Software\\Target\\Sub", u"n", 0), Variant(LONG{5}));
    // Replacing the whole content of an existing key.
    SetRegValue(kHKeyCurrentUser, u"Software\\Other", u"old", LONG{1}, REG_DWORD);
    EXPECT_TRUE(RestoreKeyFromFile(kHKeyCurrentUser, u"Software\\Other", file));
    EXPECT_EQ(GetRegValue(kHKeyCurrentUser, u"Software\\Other", u"old", 0), Variant(VbEmpty{}));
    // A missing file, and a machine hive the user may not change.
    EXPECT_FALSE(RestoreKeyFromFile(kHKeyCurrentUser, u"Software\\Other", file + u".missing"));
    // Written before the switch to the ordinary user, who couldn't create it. The value must
    // survive the refused restore, which reports false instead of raising.
    SetRegValue(kHKeyLocalMachine, u"Software\\Machine", u"old", LONG{1}, REG_DWORD);
    PlayOrdinaryUser();
    EXPECT_FALSE(RestoreKeyFromFile(kHKeyLocalMachine, u"Software\\Machine", file));
    EXPECT_EQ(GetRegValue(kHKeyLocalMachine, u"Software\\Machine", u"old", 0), Variant(LONG{1}));
}

// One enable allows one reset. The second reset has nothing left to restore and must raise.
TEST_F(cRegistryTest, PrivilegeResetWithoutEnableRaises13805)
{
    EXPECT_NO_THROW(EnableBackupRestorePrivileges());
    EXPECT_NO_THROW(ResetBackupRestorePrivileges());
    try {
        ResetBackupRestorePrivileges();
        FAIL();
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 13805);
        EXPECT_EQ(e.Source(), u"CCSysRegistry:resetBackupAndRestorePriviliges");
        EXPECT_EQ(e.Description(), u"Resetting new privileges failed.");
    }
}

TEST_F(cRegistryTest, HexToDec)
{
    // Covers one and two digits, both letter cases and a leading zero. "1F" is 1 * 16 + 15 = 31.
    const struct {
        const char16_t* text;
        SHORT value;
    } cases[] = {{u"0", 0}, {u"7", 7}, {u"A", 10}, {u"f", 15}, {u"0a", 10}, {u"1F", 31}, {u"ff", 255}, {u"99", 153}};
    for (const auto& c : cases)
        EXPECT_EQ(cRegistry::HexToDec(c.text), c.value) << static_cast<char>(c.text[0]);
}

TEST_F(cRegistryTest, FileAssociations)
{
    cRegistry r;
    // The spaces around the path are there to be trimmed: the commands expect it bare inside
    // quotes. "zlay" gains its dot in the key name, and the final 2 ends up as the icon index in
    // DefaultIcon. The print and add verbs must appear, while new must not.
    r.CreateEXEAssociation(u"  /opt/zemora/ZEM-C ", u"Zemora.Layout", u"Zemora layout", u"zlay", u"", true, u"",
                           false, u"", true, u"", 2);
    const auto text = [](const char16_t* path) { return GetRegValue(kHKeyClassesRoot, path, u"", 0); };
    EXPECT_EQ(text(u".zlay"), Variant(std::u16string(u"Zemora.Layout")));
    EXPECT_EQ(text(u"Zemora.Layout"), Variant(std::u16string(u"Zemora layout")));
    EXPECT_EQ(text(u"Zemora.Layout\\shell\\open"), Variant(std::u16string(u"&Open")));
    EXPECT_EQ(text(u"Zemora.Layout\\shell\\open\\command"),
              Variant(std::u16string(u"\"/opt/zemora/ZEM-C\" \"%1\"")));
    EXPECT_EQ(text(u"Zemora.Layout\\shell\\print\\command"),
              Variant(std::u16string(u"\"/opt/zemora/ZEM-C\" /p \"%1\"")));
    EXPECT_EQ(text(u"Zemora.Layout\\shell\\add"), Variant(std::u16string(u"&Install zlay")));
    EXPECT_EQ(text(u"Zemora.Layout\\shell\\new"), Variant(VbEmpty{}));
    EXPECT_EQ(text(u"Zemora.Layout\\DefaultIcon"), Variant(std::u16string(u"\"/opt/zemora/ZEM-C\",2")));

    // The list is read in threes: verb, menu text, command. The command holds a single percent
    // sign, which is no variable reference, so it reads back unchanged.
    r.CreateAdditionalEXEAssociations(u"Zemora.Layout", {std::u16string(u"show"), std::u16string(u"&Show"),
                                                         std::u16string(u"zem-show \"%1\"")});
    EXPECT_EQ(text(u"Zemora.Layout\\shell\\show"), Variant(std::u16string(u"&Show")));
    EXPECT_EQ(text(u"Zemora.Layout\\shell\\show\\command"), Variant(std::u16string(u"zem-show \"%1\"")));
    try {
        r.CreateAdditionalEXEAssociations(u"Zemora.Layout", {std::u16string(u"one")});
        FAIL();
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Description(),
                  u"Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
    }
    try {
        // The list is empty, yet the call must still raise, because the class has to exist before
        // verbs can be added to it.
        r.CreateAdditionalEXEAssociations(u"No.Class", {});
        FAIL();
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Description(), u"Error - attempt to create additional associations before class defined.");
    }
}

} // namespace
