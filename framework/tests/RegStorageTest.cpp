/*
 * Checks the registry store from two sides: values written through it are read back through it,
 * and also straight from the registry to pin down their stored type and size. Raw values planted
 * past the store show what its reads refuse. The cases share one root key under the current user,
 * each with its own subkey, and one case uses the machine hive. A rule running through them is
 * that a failed read leaves the caller's variable as it was, so defaults survive. The rest covers
 * opening, clearing and deleting keys and the COM side of the store.
 */
#include "framework/RegStorage.h"

#include "framework/Buffer.h"
#include "framework/CheckedRecord.h"
#include "framework/ComPtr.h"
#include "framework/InterfaceIds.h"
#include "framework/StringW.h"
#include "framework/tests/SettingsTestEnv.h"

#include <cstring>

namespace {

const char kRoot[] = "Software\\KESTRO\\Test";

// Type 0 with no bytes is what a missing key or value looks like.
struct RawValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// The value as the registry holds it, read past the store.
RawValue Raw(const std::string& path, const char* name)
{
    RawValue v;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    // The first query has no buffer and only fetches type and size; the second fills a buffer of
    // that size. An empty value ends with its type set and no bytes.
    if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.bytes.resize(size);
        RegQueryValueExA(key, name, nullptr, &v.type, v.bytes.data(), &size);
    }
    RegCloseKey(key);
    return v;
}

// Creates the key if needed and writes type and size as given, even pairs that do not fit, such as
// a REG_DWORD of two bytes. It returns void because ASSERT_EQ leaves the function with a plain
// return.
void PutRaw(const std::string& path, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Opens for reading only, so asking never creates the key, which matters after Clear and
// DeleteKey.
bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

class RegStorage : public SettingsTest {
protected:
    // Full path below HKEY_CURRENT_USER for the raw helpers, matching a store opened with kRoot
    // and the same subkey.
    std::string Path(const char* sub) const { return std::string(kRoot) + "\\" + sub; }
};

TEST_F(RegStorage, EveryValueKindRoundTripsWithItsStoredForm)
{
    {
        // Lives in its own block so its key is closed before the values are examined and a second
        // store reads them.
        CRegStorage store(HKEY_CURRENT_USER, kRoot, "values");
        ASSERT_TRUE(store.IsOpen());
        EXPECT_TRUE(store.WriteDword("dword", 0xDEADBEEFu));
        EXPECT_TRUE(store.WriteWord("word", 0xBEEF));
        EXPECT_TRUE(store.WriteLong("long", -5));
        EXPECT_TRUE(store.WriteInt("int", -6));
        EXPECT_TRUE(store.WriteUInt("uint", 7));
        // Needs more than 32 bits and is negative, so both a cut to 32 bits and a lost sign would
        // show.
        EXPECT_TRUE(store.WriteInt64("int64", -0x123456789LL));
        EXPECT_TRUE(store.WriteUInt64("uint64", 0xFEDCBA9876543210ull));
        // Any nonzero value is stored as 1; the raw bytes below are 1, 0, 0, 0 and not 42.
        EXPECT_TRUE(store.WriteBool("bool", 42));
        EXPECT_TRUE(store.WriteString("string", "caf\xe9"));
        EXPECT_TRUE(store.WriteBstr("bstr", u"wide \u00e9"));
        CImplStringW<16> text(u"from IStringW");
        EXPECT_TRUE(store.WriteStringW("stringw", &text));
        const BYTE blob[] = {0, 1, 2, 0xFF};
        EXPECT_TRUE(store.WriteBinary("binary", blob, sizeof(blob)));
        EXPECT_TRUE(store.WriteBinaryChecked("checked", blob, sizeof(blob)));
        TComPtr<CBuffer> buffer = ComNew<CBuffer>();
        buffer->SetSize(3);
        std::memcpy(buffer->GetData(), "xyz", 3);
        EXPECT_TRUE(store.WriteBuffer("buffer", buffer.Get()));
    }

    // The stored form of each value. "string" takes 5 bytes, four characters and the terminator.
    // "checked" takes 8: the 4-byte payload and 4 bytes the checked form adds. 16-bit and 64-bit
    // integers are REG_BINARY of 2 and 8 bytes, since REG_DWORD holds four.
    struct Form {
        const char* name;
        DWORD type;
        size_t size;
    } forms[] = {
        {"dword", REG_DWORD, 4},  {"word", REG_BINARY, 2},   {"long", REG_DWORD, 4},     {"int", REG_DWORD, 4},
        {"uint", REG_DWORD, 4},   {"int64", REG_BINARY, 8},  {"uint64", REG_BINARY, 8},  {"bool", REG_DWORD, 4},
        {"string", REG_SZ, 5},    {"binary", REG_BINARY, 4}, {"checked", REG_BINARY, 8}, {"buffer", REG_BINARY, 3},
    };
    for (const Form& f : forms) {
        const RawValue raw = Raw(Path("values"), f.name);
        EXPECT_EQ(raw.type, f.type) << f.name;
        EXPECT_EQ(raw.bytes.size(), f.size) << f.name;
    }
    EXPECT_EQ(Raw(Path("values"), "word").bytes, (std::vector<BYTE>{0xEF, 0xBE})) << "little-endian";
    EXPECT_EQ(Raw(Path("values"), "bool").bytes, (std::vector<BYTE>{1, 0, 0, 0}));

    CRegStorage store(HKEY_CURRENT_USER, kRoot, "values");
    DWORD dw = 0;
    WORD w = 0;
    LONG l = 0;
    int i = 0;
    UINT u = 0;
    INT64 i64 = 0;
    UINT64 u64 = 0;
    BOOL b = FALSE;
    EXPECT_TRUE(store.ReadDword("dword", &dw));
    EXPECT_EQ(dw, 0xDEADBEEFu);
    EXPECT_TRUE(store.ReadWord("word", &w));
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_TRUE(store.ReadLong("long", &l));
    EXPECT_EQ(l, -5);
    EXPECT_TRUE(store.ReadInt("int", &i));
    EXPECT_EQ(i, -6);
    EXPECT_TRUE(store.ReadUInt("uint", &u));
    EXPECT_EQ(u, 7u);
    EXPECT_TRUE(store.ReadInt64("int64", &i64));
    EXPECT_EQ(i64, -0x123456789LL);
    EXPECT_TRUE(store.ReadUInt64("uint64", &u64));
    EXPECT_EQ(u64, 0xFEDCBA9876543210ull);
    EXPECT_TRUE(store.ReadBool("bool", &b));
    EXPECT_EQ(b, 1);

    std::string s;
    EXPECT_TRUE(store.ReadString("string", s));
    EXPECT_EQ(s, "caf\xe9");
    BSTR bstr = nullptr;
    ASSERT_TRUE(store.ReadBstr("bstr", &bstr));
    // The length comes from the BSTR itself, in 16-bit units. The string belongs to the caller
    // after a successful read, hence the SysFreeString that follows.
    EXPECT_EQ(std::u16string(bstr, SysStringLen(bstr)), u"wide \u00e9");
    SysFreeString(bstr);
    CImplStringW<16> text;
    EXPECT_TRUE(store.ReadStringW("stringw", &text));
    EXPECT_EQ(text.View(), u"from IStringW");

    BYTE blob[4] = {};
    EXPECT_TRUE(store.ReadBinary("binary", blob, sizeof(blob), nullptr));
    EXPECT_EQ(blob[3], 0xFF);
    // Wiped so the next comparison cannot pass on bytes left by the plain binary read.
    std::memset(blob, 0, sizeof(blob));
    EXPECT_TRUE(store.ReadBinaryChecked("checked", blob, sizeof(blob), nullptr));
    EXPECT_EQ(blob[3], 0xFF);
    TComPtr<CBuffer> buffer = ComNew<CBuffer>();
    EXPECT_TRUE(store.ReadBuffer("buffer", buffer.Get()));
    ASSERT_EQ(buffer->GetSize(), 3);
    EXPECT_EQ(std::memcmp(buffer->GetData(), "xyz", 3), 0);
}

TEST_F(RegStorage, ReadDwordTakesOnlyAFourByteDword)
{
    const BYTE four[] = {1, 2, 3, 4};
    const BYTE two[] = {1, 2};
    const BYTE eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Near misses planted raw: the right size with the wrong type, the right type with the wrong
    // size, and text that would parse as a number. None of them may be converted.
    PutRaw(Path("dw"), "binary4", REG_BINARY, four, 4);
    PutRaw(Path("dw"), "binary2", REG_BINARY, two, 2);
    PutRaw(Path("dw"), "binary8", REG_BINARY, eight, 8);
    PutRaw(Path("dw"), "dword2", REG_DWORD, two, 2);
    PutRaw(Path("dw"), "text", REG_SZ, "12", 3);

    CRegStorage store(HKEY_CURRENT_USER, kRoot, "dw");
    for (const char* name : {"binary4", "binary2", "binary8", "dword2", "text", "missing"}) {
        // A recognisable start value, since a failed read must leave the variable alone. ReadBool
        // and ReadInt below follow the same rule.
        DWORD dw = 0x55555555u;
        EXPECT_FALSE(store.ReadDword(name, &dw)) << name;
        EXPECT_EQ(dw, 0x55555555u) << name << " changed the variable";
        BOOL b = 7;
        EXPECT_FALSE(store.ReadBool(name, &b)) << name;
        EXPECT_EQ(b, 7);
        int i = 9;
        EXPECT_FALSE(store.ReadInt(name, &i)) << name;
        EXPECT_EQ(i, 9);
    }
}

TEST_F(RegStorage, FixedSizeReadsNeedTheirExactSize)
{
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "sizes");
    store.WriteDword("dword", 5);
    WORD w = 3;
    // WriteWord stores two bytes of REG_BINARY, so a four-byte DWORD is refused even though 5
    // would fit into a WORD.
    EXPECT_FALSE(store.ReadWord("dword", &w)) << "a 16-bit value stored as a DWORD";
    EXPECT_EQ(w, 3);
    UINT64 u = 4;
    EXPECT_FALSE(store.ReadUInt64("dword", &u));
    EXPECT_EQ(u, 4u);

    // The value is written as a plain 5, so the 1 that ReadBool returns shows it normalises on
    // reading as well as on writing.
    store.WriteDword("five", 5);
    BOOL b = 0;
    EXPECT_TRUE(store.ReadBool("five", &b));
    EXPECT_EQ(b, 1);

    const BYTE six[] = {1, 2, 3, 4, 5, 6};
    store.WriteBinary("six", six, sizeof(six));
    BYTE out[8] = {};
    DWORD count = 99;
    // The count goes from 99 to 0 on failure, so unlike the fixed-size variables it is overwritten
    // even when nothing is read.
    EXPECT_FALSE(store.ReadBinary("six", out, 4, &count)) << "longer than the buffer";
    EXPECT_EQ(count, 0u);
    // Without a count the caller could not learn that only 6 of 8 bytes were filled, so the size
    // must match exactly. With a count a shorter value is accepted and its length reported.
    EXPECT_FALSE(store.ReadBinary("six", out, 8, nullptr)) << "without a count exactly size bytes";
    EXPECT_TRUE(store.ReadBinary("six", out, 8, &count));
    EXPECT_EQ(count, 6u);
    EXPECT_TRUE(store.ReadBinary("six", out, 6, nullptr));
}

TEST_F(RegStorage, CheckedRecordSizesAndRefusalOfDamage)
{
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "checked");
    const BYTE payload[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(store.WriteBinaryChecked("rec", payload, sizeof(payload)));
    const RawValue raw = Raw(Path("checked"), "rec");
    // The 10 payload bytes plus the 4 added by the checked form.
    ASSERT_EQ(raw.bytes.size(), 14u);
    EXPECT_NE(std::memcmp(raw.bytes.data(), payload, 10), 0) << "the record is scrambled";

    BYTE out[12] = {};
    DWORD count = 0;
    EXPECT_TRUE(store.ReadBinaryChecked("rec", out, 10, nullptr));
    EXPECT_EQ(std::memcmp(out, payload, 10), 0);
    EXPECT_FALSE(store.ReadBinaryChecked("rec", out, 12, nullptr));
    EXPECT_TRUE(store.ReadBinaryChecked("rec", out, 12, &count));
    EXPECT_EQ(count, 10u);
    // Only the payload has to fit, not the 14 stored bytes: 10 is enough for the buffer and 9 is
    // not.
    EXPECT_FALSE(store.ReadBinaryChecked("rec", out, 9, &count)) << "payload larger than the buffer";

    // Flips one bit in each of the 14 stored bytes in turn, so damage to the added bytes has to be
    // noticed as well as damage to the payload.
    for (size_t i = 0; i < raw.bytes.size(); ++i) {
        std::vector<BYTE> damaged = raw.bytes;
        damaged[i] ^= 0x04;
        store.WriteBinary("bad", damaged.data(), static_cast<DWORD>(damaged.size()));
        BYTE target[10];
        // The fill shows whether a refused record was still written to the caller's buffer: the
        // check comes before the copy.
        std::memset(target, 0xCC, sizeof(target));
        count = 77;
        EXPECT_FALSE(store.ReadBinaryChecked("bad", target, 10, &count)) << "byte " << i;
        EXPECT_EQ(target[0], 0xCC) << "nothing is copied";
        EXPECT_EQ(count, 0u);
    }
    // Three bytes cannot even hold the 4 bytes a checked record adds, so this must be refused by
    // its length alone.
    const BYTE three[] = {1, 2, 3};
    store.WriteBinary("short", three, 3);
    EXPECT_FALSE(store.ReadBinaryChecked("short", out, 12, &count));
}

TEST_F(RegStorage, StringsAreRegSzOfAtMost4096Bytes)
{
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "strings");
    std::string s = "keep";
    store.WriteDword("dword", 1);
    EXPECT_FALSE(store.ReadString("dword", s));
    EXPECT_EQ(s, "keep");
    EXPECT_FALSE(store.ReadString("missing", s));
    EXPECT_EQ(s, "keep");

    // The limit includes the terminator: 4095 characters make 4096 bytes and can be read. The next
    // string, 4096 characters, makes 4097 bytes; writing it succeeds and only the read refuses it.
    EXPECT_TRUE(store.WriteString("long", std::string(4095, 'a')));
    EXPECT_TRUE(store.ReadString("long", s));
    EXPECT_EQ(s.size(), 4095u);
    EXPECT_TRUE(store.WriteString("toolong", std::string(4096, 'a')));
    s = "keep";
    EXPECT_FALSE(store.ReadString("toolong", s));
    EXPECT_EQ(s, "keep");

    // Six bytes with the final terminator. The read stops at the first zero, so "cd" is dropped
    // and the result is "ab".
    PutRaw(Path("strings"), "embedded", REG_SZ, "ab\0cd", 6);
    EXPECT_TRUE(store.ReadString("embedded", s));
    EXPECT_EQ(s, "ab");
    // An empty string is a stored value like any other: the read succeeds and overwrites what s
    // held, unlike the read of a missing value.
    EXPECT_TRUE(store.WriteString("empty", ""));
    EXPECT_TRUE(store.ReadString("empty", s));
    EXPECT_EQ(s, "");
}

TEST_F(RegStorage, KeyThatCannotBeOpenedIsReportedAndLogged)
{
    CLogCapture log;
    // A registry key name may have at most 255 characters, so this one can never be opened or
    // created.
    const std::string tooLong(300, 'k');
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "fine");
    EXPECT_TRUE(store.IsOpen());
    // The store had "fine" open before. A failed OpenKey gives that key up too, so later calls
    // fail instead of going to the wrong key.
    EXPECT_FALSE(store.OpenKey(tooLong.c_str()));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(log.Contains(tooLong)) << "the failure names the key";

    DWORD dw = 12;
    EXPECT_FALSE(store.ReadDword("x", &dw));
    EXPECT_EQ(dw, 12u);
    std::string s = "default";
    EXPECT_FALSE(store.ReadString("x", s));
    EXPECT_EQ(s, "default");
    EXPECT_FALSE(store.WriteDword("x", 1));
    EXPECT_FALSE(store.WriteString("x", "y"));
    EXPECT_FALSE(store.WriteBinaryChecked("x", "y", 1));
    // Returns the registry's status code where OpenKey returns a truth value, so it is compared
    // with ERROR_SUCCESS.
    EXPECT_NE(store.OpenKeyAt(HKEY_CURRENT_USER, kRoot, tooLong), static_cast<LSTATUS>(ERROR_SUCCESS));

    // The failures leave nothing behind: the same object can open a good key and write again.
    EXPECT_TRUE(store.OpenKey("fine"));
    EXPECT_TRUE(store.WriteDword("x", 1));
}

// Settings an administrator keeps in the machine hive are read by a user who
// may not write it: the key opens for reading and only writes are refused. A
// key missing there still leaves the store without a key.
TEST_F(RegStorage, AKeyOfAHiveThatCannotBeWrittenIsStillRead)
{
    {
        CRegStorage admin(HKEY_LOCAL_MACHINE, kRoot, "machine");
        ASSERT_TRUE(admin.WriteDword("port", 8123));
        ASSERT_TRUE(admin.WriteString("name", "gate"));
    }
    // Hives are closed on both sides of the change of environment, so none opened with the
    // administrator's rights is still in use by the ordinary user, or the other way round.
    RegCloseAllHives();
    setenv("ZEM_ORDINARY_USER", "1", 1);
    // Both ways of opening have to settle for read access when writing is denied.
    for (bool create : {true, false}) {
        CRegStorage store(HKEY_LOCAL_MACHINE, kRoot, "");
        EXPECT_TRUE(create ? store.OpenKey("machine") : store.OpenExistingKey("machine")) << create;
        DWORD port = 0;
        std::string name;
        EXPECT_TRUE(store.ReadDword("port", &port));
        EXPECT_EQ(port, 8123u);
        EXPECT_TRUE(store.ReadString("name", name));
        EXPECT_EQ(name, "gate");
        EXPECT_FALSE(store.WriteDword("port", 1)) << "writes are still refused";
        // OpenKey would create the key, but this user may not write to the hive, so it fails and
        // there is nothing to fall back on.
        EXPECT_FALSE(store.OpenKey("missing"));
    }
    unsetenv("ZEM_ORDINARY_USER");
    RegCloseAllHives();
    DWORD port = 0;
    // Still the administrator's 8123, so the refused writes of 1 changed nothing. The temporary
    // store lives until the read has returned.
    EXPECT_TRUE(CRegStorage(HKEY_LOCAL_MACHINE, kRoot, "machine").ReadDword("port", &port));
    EXPECT_EQ(port, 8123u);
}

TEST_F(RegStorage, SubkeyPathsAndDoubledSeparators)
{
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "");
    // No separator is added for an empty subkey, so the path is the root exactly.
    EXPECT_EQ(store.GetFullPath(), kRoot) << "an empty subkey opens the root";
    store.WriteDword("at_root", 1);
    EXPECT_EQ(Raw(kRoot, "at_root").type, REG_DWORD);

    ASSERT_TRUE(store.OpenKey("\\core\\network"));
    // The subkey's own leading backslash follows the one that joins it to the root, and the path
    // text keeps both. The registry key is the same as without the doubling, as the second store's
    // read of 2 shows.
    EXPECT_EQ(store.GetFullPath(), std::string(kRoot) + "\\\\core\\network");
    store.WriteDword("v", 2);
    CRegStorage same(HKEY_CURRENT_USER, kRoot, "core\\network");
    DWORD v = 0;
    EXPECT_TRUE(same.ReadDword("v", &v));
    EXPECT_EQ(v, 2u);
}

TEST_F(RegStorage, DeleteKeyRemovesTheWholeTreeAndClearKeepsTheKey)
{
    {
        // Opening the deepest path creates the keys above it, so tree and tree\a exist from here
        // on.
        CRegStorage a(HKEY_CURRENT_USER, kRoot, "tree\\a\\b\\c");
        a.WriteDword("deep", 1);
        CRegStorage b(HKEY_CURRENT_USER, kRoot, "tree\\x");
        b.WriteString("s", "t");
        CRegStorage top(HKEY_CURRENT_USER, kRoot, "tree");
        top.WriteDword("v", 1);
        top.WriteDword("w", 2);
    }
    CRegStorage tree(HKEY_CURRENT_USER, kRoot, "tree");
    // Removes values and subkeys at every depth but keeps the key itself, so the store stays
    // attached to it.
    EXPECT_TRUE(tree.Clear());
    EXPECT_TRUE(KeyExists(Path("tree")));
    EXPECT_FALSE(KeyExists(Path("tree\\a")));
    EXPECT_FALSE(KeyExists(Path("tree\\x")));
    DWORD v = 0;
    EXPECT_FALSE(tree.ReadDword("v", &v));

    // Rebuilds a nested branch, so DeleteKey has a tree to remove and not just an empty key. The
    // root above it must survive.
    CRegStorage deep(HKEY_CURRENT_USER, kRoot, "tree\\a\\b\\c");
    deep.WriteDword("deep", 1);
    EXPECT_TRUE(tree.DeleteKey());
    EXPECT_FALSE(KeyExists(Path("tree")));
    EXPECT_TRUE(KeyExists(kRoot));
}

TEST_F(RegStorage, DeleteValue)
{
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "del");
    store.WriteDword("v", 1);
    EXPECT_TRUE(store.DeleteValue("v"));
    // The value is already gone, and deleting a missing value counts as a failure.
    EXPECT_FALSE(store.DeleteValue("v"));
    DWORD v = 0;
    EXPECT_FALSE(store.ReadDword("v", &v));
}

TEST_F(RegStorage, AnswersBothInterfacesAndIsNeverDestroyedByRelease)
{
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "com");
    IStorageRead* read = nullptr;
    IStorageWrite* write = nullptr;
    IUnknown* unknown = nullptr;
    ASSERT_EQ(store.QueryInterface(IID_IStorageRead, reinterpret_cast<void**>(&read)), S_OK);
    ASSERT_EQ(store.QueryInterface(IID_IStorageWrite, reinterpret_cast<void**>(&write)), S_OK);
    ASSERT_EQ(store.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // COM requires one fixed IUnknown pointer per object. Here it is the one of the read
    // interface, and comparing as void pointers compares the actual addresses.
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(read));
    EXPECT_TRUE(write->WriteDword("through_interface", 9));
    DWORD v = 0;
    EXPECT_TRUE(read->ReadDword("through_interface", &v));
    EXPECT_EQ(v, 9u);
    // Each successful QueryInterface added a reference, and three releases bring the count back to
    // 0. The store is a local variable, so reaching 0 must not delete it; it stays open and
    // usable.
    read->Release();
    write->Release();
    unknown->Release();
    EXPECT_EQ(store.GetRefCount(), 0);
    EXPECT_TRUE(store.IsOpen());
    // Starts non-null to show that a refused interface clears the caller's pointer, as COM
    // requires.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(store.QueryInterface(IID_IXmlNode, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(RegStorage, NullArgumentsFail)
{
    // The key itself is open, so these failures do not come from a missing key. Null objects and a
    // null destination have to give a plain failure.
    CRegStorage store(HKEY_CURRENT_USER, kRoot, "null");
    EXPECT_FALSE(store.ReadStringW("x", nullptr));
    EXPECT_FALSE(store.WriteStringW("x", nullptr));
    EXPECT_FALSE(store.ReadBuffer("x", nullptr));
    EXPECT_FALSE(store.WriteBuffer("x", nullptr));
    EXPECT_FALSE(store.ReadDword("x", nullptr));
}

} // namespace
