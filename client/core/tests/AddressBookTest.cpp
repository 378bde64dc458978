// The address book and the server groups: the stored forms other programs
// read, the load that keeps every readable entry once, the save that leaves
// no stale entries, storage modes and the branding defaults.

#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/core/FormatInt.h"
#include "framework/Md5.h"
#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"
#include "framework/Uuid.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/sys/Privileges.h"
#include "platform/sys/testing/FileSearch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

// Gives the bytes a save would store, for planting directly as a registry value. SaveImage turns
// the password into its digest, so an image made here never carries the typed text.
std::vector<BYTE> ImageOf(const CAddress1& record)
{
    std::vector<BYTE> image;
    record.SaveImage(image);
    return image;
}

CAddress1 MakeRecord(const std::string& name, int i = 0)
{
    CAddress1 r;
    UuidNew(&r.m_id);
    r.m_name = name;
    r.m_login = "user" + std::to_string(i);
    r.m_password = "secret" + std::to_string(i);
    r.m_host = "10.0.0." + std::to_string(i);
    r.m_port = std::to_string(9000 + 10 * i);
    r.m_speed = 8;
    r.m_synopticCheck = i % 2;
    return r;
}

// Gives each test a settings root with no default entries and no administrator override. The
// helpers write and look below m_root, where the address book keeps its own values, so a test can
// plant raw data and then load it through the real classes.
class AddressBookTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SetUserAnAdminOverride(-1);
        CAddressBook1::SetDefaultEntrySource(nullptr);
        SelectSettingsRoot(1);
        GetSettingsRoot(m_hive, m_root);
    }
    void TearDown() override
    {
        SetUserAnAdminOverride(-1);
        // A test may install a source that refers to its own local variables. Dropping it here
        // keeps a later test from calling into variables that are gone.
        CAddressBook1::SetDefaultEntrySource(nullptr);
        SettingsTest::TearDown();
    }
    // Stores the storage mode under the fixed settings key and then selects the root again. m_hive
    // and m_root must be fetched anew afterwards, or PutValue and HasValue would go on using the
    // root of the previous mode.
    void SetMode(DWORD mode)
    {
        CRegStorage fixed(HKEY_CURRENT_USER, kClientSettingsKey, "");
        fixed.WriteDword("settings_key", mode);
        SelectSettingsRoot(1);
        GetSettingsRoot(m_hive, m_root);
    }
    // Writes the bytes as they are, with any type, so that tests can plant values the address book
    // would never write itself. The key is created if it is missing. A failed assertion leaves
    // only this helper, and the calling test goes on.
    void PutValue(HKEY hive, const std::string& key, const std::string& name, DWORD type,
                  const std::vector<BYTE>& data)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExA(hive, (m_root + "\\" + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(h, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
        RegCloseKey(h);
    }
    // Asks for neither type nor data, so a damaged value counts as present. A key that does not
    // exist counts as a missing value.
    bool HasValue(HKEY hive, const std::string& key, const std::string& name)
    {
        HKEY h = nullptr;
        if (RegOpenKeyExA(hive, (m_root + "\\" + key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return false;
        const bool found = RegQueryValueExA(h, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(h);
        return found;
    }

    HKEY m_hive = nullptr;
    std::string m_root;
};

} // namespace

// Pins the layout byte by byte. Login and password are empty (00 00), the port is 04 and "9000",
// host and name are empty, and 24 hex is 36, the length of the id text. After it come the
// one-character text "0", an empty text and the speed 2 as four little-endian bytes: 10 + 36 + 7 =
// 53.
TEST(Address1, DefaultRecordImageIsTheFiftyThreeBytesOtherProgramsRead)
{
    const std::vector<BYTE> image = ImageOf(CAddress1());
    std::vector<BYTE> expected = {0x00, 0x00, 0x04, '9', '0', '0', '0', 0x00, 0x00, 0x24};
    const std::string nil = "00000000-0000-0000-0000-000000000000";
    expected.insert(expected.end(), nil.begin(), nil.end());
    for (BYTE b : {0x01, 0x30, 0x00, 0x02, 0x00, 0x00, 0x00})
        expected.push_back(b);
    ASSERT_EQ(expected.size(), 53u);
    EXPECT_EQ(image, expected);
}

// The login option is not part of the image. The writer has 5 and the reader 77, so the reader
// keeping 77 shows both that nothing was stored and that loading does not reset it.
TEST(Address1, ImageRoundTripKeepsEveryStoredFieldAndTheReadersLoginOption)
{
    CAddress1 original = MakeRecord("Depot", 3);
    original.m_loginOption = 5;
    CAddress1 read;
    read.m_loginOption = 77;
    const std::vector<BYTE> image = ImageOf(original);
    ASSERT_TRUE(read.LoadImage(image.data(), image.size()));
    EXPECT_EQ(read.m_name, "Depot");
    EXPECT_EQ(read.m_login, original.m_login);
    EXPECT_EQ(read.m_password, MakePasswordDigestRecord(original.m_password)) << "kept as its digest";
    EXPECT_EQ(read.m_port, original.m_port);
    EXPECT_EQ(read.m_host, original.m_host);
    EXPECT_EQ(read.m_id, original.m_id);
    EXPECT_EQ(read.m_speed, 8u);
    EXPECT_EQ(read.m_synopticCheck, 1);
    EXPECT_EQ(read.m_loginOption, 77);
}

// The images are built by hand because the id text must be one that a normal record may not have.
// Neither text makes the load fail; the record gets an id of its own instead.
TEST(Address1, NilOrMalformedIdBecomesAFreshId)
{
    for (const char* idText : {"00000000-0000-0000-0000-000000000000", "not a guid"}) {
        std::vector<BYTE> image;
        for (const char* s : {"", "", "9000", "", "Srv"})
            AppendArchiveString(image, s);
        AppendArchiveString(image, idText);
        AppendArchiveString(image, "0");
        AppendArchiveString(image, "");
        // The speed, 2, as four bytes with the lowest first.
        for (BYTE b : {2, 0, 0, 0})
            image.push_back(b);
        CAddress1 read;
        ASSERT_TRUE(read.LoadImage(image.data(), image.size())) << idText;
        EXPECT_FALSE(UuidIsNilValue(&read.m_id)) << idText;
    }
}

// The length prefix grows in steps. Up to 254 it is one byte; FF announces a 16-bit length, so 300
// (012C hex) becomes FF 2C 01. The length FFFE hex moves on to the 32-bit form although it fits 16
// bits, because FF FE FF is the mark of a Unicode string and the reader would take it for one.
TEST(Address1, ArchiveStringPrefixes)
{
    struct Case {
        size_t length;
        std::vector<BYTE> prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> out;
        const std::string text(c.length, 'x');
        AppendArchiveString(out, text);
        ASSERT_EQ(out.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), out.begin())) << c.length;
        CArchiveReader reader(out.data(), out.size());
        std::string back;
        ASSERT_TRUE(reader.ReadString(back));
        EXPECT_EQ(back, text);
    }
}

// After the mark FF FE FF the length counts characters, not bytes: 3 stands for the six bytes that
// follow, two per character.
TEST(Address1, ReaderAcceptsTheUnicodeMarkedForm)
{
    const std::vector<BYTE> data = {0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0, 'c', 0};
    CArchiveReader reader(data.data(), data.size());
    std::string text;
    ASSERT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, "abc");
}

// Cuts the image at every length from 0 to one byte short, so each field is broken off once,
// including the speed at the end. The unchanged name and id show that a failed load does not leave
// a half-filled record.
TEST(Address1, TruncatedImageFailsAndLeavesTheRecord)
{
    const CAddress1 original = MakeRecord("Full", 2);
    const std::vector<BYTE> image = ImageOf(original);
    for (size_t cut = 0; cut < image.size(); ++cut) {
        CAddress1 record = MakeRecord("Before", 4);
        const CAddress1 before = record;
        EXPECT_FALSE(record.LoadImage(image.data(), cut)) << cut;
        EXPECT_EQ(record.m_name, before.m_name);
        EXPECT_EQ(record.m_id, before.m_id);
    }
}

// The fields are name, login, password, host and port, separated by semicolons. What follows the
// fifth is ignored, and a missing field becomes empty: "OnlyName" leaves the port empty and not at
// the default 9000.
TEST(Address1, TextForm)
{
    struct Case {
        const char* text;
        const char* name;
        const char* login;
        const char* password;
        const char* host;
        const char* port;
    } cases[] = {
        {";", "", "", "", "", ""},
        {"Main;;;192.168.1.5;9000", "Main", "", "", "192.168.1.5", "9000"},
        {"A;u;p;h;1;extra", "A", "u", "p", "h", "1"},
        {"OnlyName", "OnlyName", "", "", "", ""},
    };
    for (const Case& c : cases) {
        CAddress1 r;
        r.m_speed = 8;
        r.m_synopticCheck = 1;
        r.FromText(c.text);
        EXPECT_EQ(r.m_name, c.name) << c.text;
        EXPECT_EQ(r.m_login, c.login) << c.text;
        EXPECT_EQ(r.m_password, c.password) << c.text;
        EXPECT_EQ(r.m_host, c.host) << c.text;
        EXPECT_EQ(r.m_port, c.port) << c.text;
        // Reading the text puts the speed back from 8 to the default, while the check flag set
        // above survives.
        EXPECT_EQ(r.m_speed, 2u);
        EXPECT_EQ(r.m_synopticCheck, 1);
    }
}

TEST(FormatInt, DecimalTextAndBack)
{
    // The smallest int is written as a subtraction because 2147483648 does not fit an int; its
    // negation would have a wider type and the list would no longer hold one type.
    for (int v : {0, 7, -1, 2147483647, -2147483647 - 1})
        EXPECT_EQ(ParseIntText(FormatInt(v)), v);
    EXPECT_EQ(FormatInt(-42), "-42");
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is no digit. Text without a number gives 0, and a number that is too large is held at the
    // largest int.
    EXPECT_EQ(ParseIntText("  +12x"), 12);
    EXPECT_EQ(ParseIntText("abc"), 0);
    EXPECT_EQ(ParseIntText("99999999999"), 2147483647);
}

// A group's text has 67 fields: name, dial-up entry, number and 64 slots, hence 66 line breaks.
// The six fields given here fill slots 0 to 2, the middle one with an empty text, and the slots
// that are not mentioned stay empty.
TEST(AddressGroup, TextFormFromSixFieldsAndBackToSixtySevenFields)
{
    CAddressGroup group;
    group.FromText("Office\n\n3\nSrvA\n\nSrvB");
    EXPECT_EQ(group.GetName(), "Office");
    EXPECT_EQ(group.GetDialupEntry(), "");
    EXPECT_EQ(group.GetNumber(), 3);
    EXPECT_EQ(group.GetItem(0), "SrvA");
    EXPECT_EQ(group.GetItem(1), "");
    EXPECT_EQ(group.GetItem(2), "SrvB");
    for (int slot = 3; slot < 64; ++slot)
        EXPECT_EQ(group.GetItem(slot), "");
    const std::string text = group.ToText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 66);
    CAddressGroup back;
    back.FromText(text);
    EXPECT_EQ(back.ToText(), text);

    // Removing a server empties its slot without closing up the list, so SrvB keeps slot 2.
    group.RemoveItem("SrvA");
    EXPECT_EQ(group.GetItem(0), "");
    EXPECT_EQ(group.GetItem(2), "SrvB");
}

// The valid slots are 0 to 63. Comparing the text with that of a new group shows that the two
// refused writes did not land in some other slot or field.
TEST(AddressGroup, SlotsOutsideTheRangeAreRefusedAtBothEnds)
{
    CAddressGroup group;
    group.SetItem(-1, "X");
    group.SetItem(64, "Y");
    EXPECT_EQ(group.GetItem(-1), "");
    EXPECT_EQ(group.GetItem(64), "");
    EXPECT_EQ(group.ToText(), CAddressGroup().ToText());
}

// The result has one record per slot, whether or not a server was found, so an index into it is
// also the slot number. A slot without a match holds a default record: empty name, port 9000.
TEST(AddressGroup, ResolveServersGivesSixtyFourRecordsInSlotOrder)
{
    CAddressBook1 book;
    book.Add(MakeRecord("SrvA", 1));
    book.Add(MakeRecord("SrvB", 2));
    CAddressGroup group;
    group.SetItem(0, "SrvB");
    group.SetItem(5, "srva"); // other case: no match
    group.SetItem(9, "SrvA");
    std::vector<CAddress1> out;
    group.ResolveServers(book, out);
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out[0].m_name, "SrvB");
    EXPECT_EQ(out[5].m_name, "");
    EXPECT_EQ(out[5].m_port, "9000");
    EXPECT_EQ(out[9].m_host, "10.0.0.1");
}

// Each server gets a group of its own name with itself in slot 0. The second call returns 3 again
// and the count stays 3, not 6, because the list already has entries.
TEST(AddressGroupList, CreateFromAddressBookOnlyWhenEmpty)
{
    CAddressBook1 book;
    for (const char* n : {"A", "B", "C"})
        book.Add(MakeRecord(n));
    CAddressGroupList groups;
    EXPECT_EQ(groups.CreateFromAddressBook(book), 3);
    EXPECT_EQ(groups.CreateFromAddressBook(book), 3);
    ASSERT_EQ(groups.GetCount(), 3);
    EXPECT_EQ(groups.GetAt(1).GetName(), "B");
    EXPECT_EQ(groups.GetAt(1).GetItem(0), "B");
}

// With one group only index 0 is valid. GetAt and SetAt throw for an index outside the list, while
// RemoveAt ignores it and removes nothing.
TEST(AddressGroupList, NegativeAndPastTheEndIndexes)
{
    CAddressGroupList groups;
    CAddressGroup g;
    g.SetName("G");
    groups.Add(g);
    EXPECT_THROW(groups.GetAt(-1), std::out_of_range);
    EXPECT_THROW(groups.GetAt(1), std::out_of_range);
    EXPECT_THROW(groups.SetAt(g, -1), std::out_of_range);
    groups.RemoveAt(-1);
    groups.RemoveAt(1);
    EXPECT_EQ(groups.GetCount(), 1);
    CAddressBook1 book;
    EXPECT_THROW(book.GetAt(-1), std::out_of_range);
    EXPECT_EQ(book.FindByName("x"), -1);
}

// Saves five records and reads them with a second book, so that nothing can come from memory. The
// passwords are compared as digests, since that is the form the registry holds.
TEST_F(AddressBookTest, BookRoundTripThroughTheRegistry)
{
    CAddressBook1 book;
    for (int i = 0; i < 5; ++i)
        book.Add(MakeRecord("Server" + std::to_string(i), i));
    book.Save();
    CAddressBook1 loaded;
    loaded.Load();
    ASSERT_EQ(loaded.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(loaded.GetAt(i).m_name, book.GetAt(i).m_name);
        EXPECT_EQ(loaded.GetAt(i).m_password, MakePasswordDigestRecord(book.GetAt(i).m_password));
        EXPECT_EQ(loaded.GetAt(i).m_id, book.GetAt(i).m_id);
    }
    CRegStorage root;
    DWORD version = 0;
    ASSERT_TRUE(root.ReadDword("Version", &version));
    EXPECT_EQ(version, 8u);
    // Names are compared with case, so "server1" does not find "Server1".
    EXPECT_EQ(loaded.FindByName("server1"), -1);
    EXPECT_EQ(loaded.FindByName("Server1"), 1);
}

// Every user reads the machine hive, where the book may be kept: a server's
// password is stored only as the digest its login needs, and an entry an
// older version stored with the password as typed is rewritten with the
// digest by the first load that may write it. The load keeps the typed
// password in memory for the session. No file of the registry holds it.
TEST_F(AddressBookTest, ServerPasswordsAreKeptAsTheirDigestAndOldOnesRewrittenAtLoad)
{
    // Builds the old form, with the password as typed, by hand; ImageOf cannot serve here because
    // saving a record already turns the password into its digest.
    auto oldImage = [](const std::string& password) {
        std::vector<BYTE> image;
        for (const char* text : {"operator", password.c_str(), "9000", "10.0.0.9", "Old", "", "0", ""})
            AppendArchiveString(image, text);
        for (BYTE b : {0x02, 0x00, 0x00, 0x00})
            image.push_back(b);
        return image;
    };
    // Reads the first entry straight from the registry, past the book, since the book's copy in
    // memory may still hold the typed password.
    auto stored = [&](HKEY hive) {
        CAddress1 record;
        CRegSerialize<CAddress1> reader(&record);
        EXPECT_EQ(reader.Read(hive, m_root + "\\" + kAddressBookKey, "Address0"),
                  CRegSerialize<CAddress1>::Result::Ok);
        return record.m_password;
    };
    SetUserAnAdminOverride(1);
    const std::vector<std::string> passwords = {"Typed-Server-Pw-1", "Old-Machine-Pw-2", "Old-User-Pw-3"};
    // Mode 0 keeps the book in the machine hive and mode 2 in the user's, so the rewriting is
    // checked in both.
    for (DWORD mode : {0u, 2u}) {
        SetMode(mode);
        const HKEY hive = GetAddressBookHive(static_cast<int>(mode));
        CAddressBook1 book;
        CAddress1 typed = MakeRecord("Typed");
        typed.m_password = passwords[0];
        book.Add(typed);
        ASSERT_TRUE(book.Save());
        EXPECT_EQ(stored(hive), MakePasswordDigestRecord(passwords[0]));

        const std::string old = passwords[mode == 0 ? 1 : 2];
        // Replaces the entry just saved, so the load finds this one record in the old form.
        PutValue(hive, kAddressBookKey, "Address0", REG_BINARY, oldImage(old));
        CAddressBook1 loaded;
        loaded.Load();
        ASSERT_EQ(loaded.GetCount(), 1);
        EXPECT_EQ(loaded.GetAt(0).m_password, old) << "the session keeps it for the logins that need it";
        EXPECT_EQ(loaded.GetAt(0).m_name, "Old");
        EXPECT_EQ(stored(hive), MakePasswordDigestRecord(old)) << "rewritten at the load";
        // The digest taken from the stored form equals the MD5 of the typed password, so rewriting
        // the entry loses nothing that a login by digest needs.
        EXPECT_EQ(PasswordMd5Hex(stored(hive)), Md5HexA(old.c_str()));
    }
    // The search below reads the registry's files, so the hives are closed first. The two old
    // passwords were written there in clear by PutValue and must be gone from the files after the
    // rewriting.
    RegCloseAllHives();
    for (const std::string& pw : passwords)
        EXPECT_EQ(zem::testing::FilesHoldingText(m_registry.Path(), pw), std::vector<std::string>{}) << pw;
}

// A value that is present but unreadable does not end the list: 1, 2 and 4 are passed over and A,
// B and C take the indexes 0 to 2. The missing Address6 does end it, so AfterGap at 7 is not
// loaded.
TEST_F(AddressBookTest, GapEndsTheListAndAValueThatCannotBeReadIsSkippedOnce)
{
    PutValue(m_hive, kAddressBookKey, "Address0", REG_BINARY, ImageOf(MakeRecord("A", 1)));
    PutValue(m_hive, kAddressBookKey, "Address1", REG_DWORD, {1, 0, 0, 0});       // wrong type
    // The length byte promises five characters and only two follow.
    PutValue(m_hive, kAddressBookKey, "Address2", REG_BINARY, {0x05, 'a', 'b'}); // truncated image
    PutValue(m_hive, kAddressBookKey, "Address3", REG_BINARY, ImageOf(MakeRecord("B", 2)));
    PutValue(m_hive, kAddressBookKey, "Address4", REG_BINARY, std::vector<BYTE>(5000, 0)); // too long
    PutValue(m_hive, kAddressBookKey, "Address5", REG_BINARY, ImageOf(MakeRecord("C", 3)));
    PutValue(m_hive, kAddressBookKey, "Address7", REG_BINARY, ImageOf(MakeRecord("AfterGap", 4)));
    CAddressBook1 book;
    book.Load();
    ASSERT_EQ(book.GetCount(), 3);
    EXPECT_EQ(book.GetAt(0).m_name, "A");
    EXPECT_EQ(book.GetAt(1).m_name, "B");
    EXPECT_EQ(book.GetAt(2).m_name, "C");
}

// The missing Address2 ends the reading, so D in Address3 is not loaded although its value is
// sound.
TEST_F(AddressBookTest, ValuesZeroOneAndThreeGiveTwoRecords)
{
    PutValue(m_hive, kAddressBookKey, "Address0", REG_BINARY, ImageOf(MakeRecord("A")));
    PutValue(m_hive, kAddressBookKey, "Address1", REG_BINARY, ImageOf(MakeRecord("B")));
    PutValue(m_hive, kAddressBookKey, "Address3", REG_BINARY, ImageOf(MakeRecord("D")));
    CAddressBook1 book;
    book.Load();
    EXPECT_EQ(book.GetCount(), 2);
}

TEST_F(AddressBookTest, SaveRemovesEntriesLeftBehindAGap)
{
    // A stale value behind a gap must not come back when the book grows.
    PutValue(m_hive, kAddressBookKey, "Address0", REG_BINARY, ImageOf(MakeRecord("Old0")));
    // Stands behind the gap at 1 and 2. The save below writes Address0 to Address2 and closes that
    // gap, so without the clean-up the next load would take this value for a fourth server.
    PutValue(m_hive, kAddressBookKey, "Address3", REG_BINARY, ImageOf(MakeRecord("Stale")));
    PutValue(m_hive, kAddressBookKey, "Address7x", REG_BINARY, {1});
    CAddressBook1 book;
    for (const char* n : {"N0", "N1", "N2"})
        book.Add(MakeRecord(n));
    book.Save();
    EXPECT_FALSE(HasValue(m_hive, kAddressBookKey, "Address3"));
    EXPECT_TRUE(HasValue(m_hive, kAddressBookKey, "Address7x")); // not an entry value: left alone
    CAddressBook1 loaded;
    loaded.Load();
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_FALSE(loaded.ContainsName("Stale"));
}

TEST_F(AddressBookTest, BrandingDefaultsMergeUntilTheFirstSave)
{
    // One text for each case of the merge: 7 is new and gets added, 8 has no name and is dropped,
    // and 9 has the name of a stored server, which wins. That makes two records, Existing and
    // Demo.
    std::map<int, std::string> texts = {{7, "Demo;;;demo.example;9100"}, {8, ";;;nameless;1"}, {9, "Existing;u;p;h;1"}};
    CAddressBook1::SetDefaultEntrySource([&](int n, std::string& text) {
        auto it = texts.find(n);
        if (it == texts.end())
            return false;
        text = it->second;
        return true;
    });
    PutValue(m_hive, kAddressBookKey, "Address0", REG_BINARY, ImageOf(MakeRecord("Existing", 1)));
    CAddressBook1 book;
    book.Load();
    ASSERT_EQ(book.GetCount(), 2);
    EXPECT_EQ(book.GetAt(1).m_name, "Demo");
    EXPECT_EQ(book.GetAt(1).m_host, "demo.example");
    EXPECT_EQ(book.GetAt(1).m_port, "9100");
    // A text carries no id, so the merge must have given the record one.
    EXPECT_FALSE(UuidIsNilValue(&book.GetAt(1).m_id));

    // The source is still installed at the second load. That Demo stays away therefore shows that
    // the save ended the merging, and that a default the user deleted does not return.
    book.RemoveAt(1);
    book.Save();
    CAddressBook1 again;
    again.Load();
    EXPECT_EQ(again.GetCount(), 1);
}

// SetUp has removed the source and no value is planted, so the load of an empty key gives an empty
// book and not an error.
TEST_F(AddressBookTest, NoDefaultsWithoutBrandingTexts)
{
    CAddressBook1 book;
    book.Load();
    EXPECT_EQ(book.GetCount(), 0);
}

// A hive that cannot be written (the machine's, seen by an ordinary user in
// mode 0) makes both saves report the failure, so that the address editor
// keeps its changes instead of taking them for stored.
TEST_F(AddressBookTest, SaveReportsAHiveThatCannotBeWritten)
{
    SetMode(0);
    CAddressBook1 book;
    book.Add(MakeRecord("Machine"));
    CAddressGroupList groups;
    groups.CreateFromAddressBook(book);
    ASSERT_TRUE(book.Save());
    ASSERT_TRUE(groups.Save());

    // The hives are closed before and after the failing saves, so neither side works with a hive
    // opened under the other access.
    RegCloseAllHives();
    setenv("ZEM_ORDINARY_USER", "1", 1);
    book.Add(MakeRecord("Second", 1));
    // The results are kept and checked only after the variable is removed, so the load that
    // follows runs with normal access and the setting does not reach later tests.
    const bool bookSaved = book.Save();
    const bool groupsSaved = groups.Save();
    unsetenv("ZEM_ORDINARY_USER");
    RegCloseAllHives();
    EXPECT_FALSE(bookSaved);
    EXPECT_FALSE(groupsSaved);
    CAddressBook1 loaded;
    loaded.Load();
    EXPECT_EQ(loaded.GetCount(), 1) << "the stored book is the one saved before";
}

// In mode 3 both lists live in the machine hive. The first pair of saves runs as an ordinary user
// and must write nothing yet report success; the second pair runs as an administrator with the
// same objects and must write.
TEST_F(AddressBookTest, ModeThreeWritesOnlyForAnAdministrator)
{
    SetMode(3);
    ASSERT_EQ(ReadSettingsKeyMode(), 3);
    CAddressBook1 book;
    book.Add(MakeRecord("Machine"));
    CAddressGroupList groups;
    groups.CreateFromAddressBook(book);

    SetUserAnAdminOverride(0);
    EXPECT_TRUE(book.Save()) << "a save skipped by the storage mode is no failure";
    EXPECT_TRUE(groups.Save());
    EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kAddressBookKey, "Address0"));
    EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kAddressGroupsKey, "item00"));

    SetUserAnAdminOverride(1);
    book.Save();
    groups.Save();
    EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kAddressBookKey, "Address0"));
    EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kAddressGroupsKey, "item00"));

    // A user who may not change the machine's book still reads it, and the
    // load never removes it.
    SetUserAnAdminOverride(0);
    CAddressBook1 loaded;
    loaded.Load();
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetAt(0).m_name, "Machine");
    CAddressGroupList loadedGroups;
    loadedGroups.Load();
    EXPECT_EQ(loadedGroups.GetCount(), 1);
    EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kAddressBookKey, "Address0"));
}

// Modes 0 and 3 use the machine hive, 1 and 2 the user's. The save in mode 2 then shows that the
// book really follows this choice and leaves no copy in the other hive.
TEST_F(AddressBookTest, HiveFollowsTheStorageMode)
{
    EXPECT_EQ(GetAddressBookHive(0), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(GetAddressBookHive(1), HKEY_CURRENT_USER);
    EXPECT_EQ(GetAddressBookHive(2), HKEY_CURRENT_USER);
    EXPECT_EQ(GetAddressBookHive(3), HKEY_LOCAL_MACHINE);
    SetMode(2);
    CAddressBook1 book;
    book.Add(MakeRecord("User"));
    book.Save();
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kAddressBookKey, "Address0"));
    EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kAddressBookKey, "Address0"));
}

// Value names have at least two digits and grow as needed, from item00 to item999, so a list
// longer than 100 must still be found in full and in order.
TEST_F(AddressBookTest, ThousandGroupsAllComeBackAndBadValuesAreSkipped)
{
    CAddressGroupList groups;
    for (int i = 0; i < 1000; ++i) {
        CAddressGroup g;
        g.SetName("Group" + std::to_string(i));
        g.SetNumber(i + 1);
        g.SetItem(i % 64, "Srv" + std::to_string(i));
        groups.Add(g);
    }
    groups.Save();
    EXPECT_TRUE(HasValue(m_hive, kAddressGroupsKey, "item999"));
    // Spoils a value in the middle of the list. It is skipped without ending the reading, so 999
    // groups remain and those behind it move down by one: index 5 holds Group6 and index 998 holds
    // Group999.
    PutValue(m_hive, kAddressGroupsKey, "item05", REG_DWORD, {1, 0, 0, 0});
    CAddressGroupList loaded;
    loaded.Load();
    ASSERT_EQ(loaded.GetCount(), 999);
    EXPECT_EQ(loaded.GetAt(4).GetName(), "Group4");
    EXPECT_EQ(loaded.GetAt(5).GetName(), "Group6");
    EXPECT_EQ(loaded.GetAt(998).GetName(), "Group999");
    EXPECT_EQ(loaded.GetAt(998).GetItem(999 % 64), "Srv999");
}

TEST_F(AddressBookTest, SixtyFourGroupsWithRenamesAndDeletesRoundTrip)
{
    CAddressBook1 book;
    for (int i = 0; i < 64; ++i)
        book.Add(MakeRecord("Srv" + std::to_string(i), i));
    CAddressGroupList groups;
    for (int g = 0; g < 64; ++g) {
        CAddressGroup group;
        group.SetName("Group" + std::to_string(g));
        group.SetNumber(g + 1);
        group.SetDialupEntry(g % 3 == 0 ? "Dial" + std::to_string(g) : "");
        // Fills every fourth slot, 16 per group. The server number is slot plus group modulo 64,
        // so each group holds Srv0, Srv4 and so on up to Srv60 exactly once, and both the renamed
        // Srv8 and the deleted Srv12 occur in all groups.
        for (int slot = 0; slot < 64; ++slot)
            if ((slot + g) % 4 == 0)
                group.SetItem(slot, "Srv" + std::to_string((slot + g) % 64));
        groups.Add(group);
    }
    // The address editor renames one server and deletes another everywhere.
    const int renamed = book.FindByName("Srv8");
    // Groups refer to servers by name only, so a rename or removal has to be made in the book and
    // in the groups; with just one of them changed, slots would name a server that the book no
    // longer has.
    book.GetAt(renamed).m_name = "Renamed8";
    groups.RenameServer("Srv8", "Renamed8");
    book.RemoveAt(book.FindByName("Srv12"));
    groups.RemoveServer("Srv12");
    groups.RemoveAt(groups.FindByName("Group7"));
    book.Save();
    groups.Save();

    CAddressBook1 loadedBook;
    loadedBook.Load();
    CAddressGroupList loadedGroups;
    loadedGroups.Load();
    ASSERT_EQ(loadedBook.GetCount(), 63);
    ASSERT_EQ(loadedGroups.GetCount(), 63);
    EXPECT_EQ(loadedGroups.FindByName("Group7"), -1);
    int renamedSeen = 0;
    for (int g = 0; g < loadedGroups.GetCount(); ++g) {
        EXPECT_EQ(loadedGroups.GetAt(g).ToText(), groups.GetAt(g).ToText());
        for (int slot = 0; slot < 64; ++slot) {
            const std::string item = loadedGroups.GetAt(g).GetItem(slot);
            EXPECT_NE(item, "Srv12");
            EXPECT_NE(item, "Srv8");
            renamedSeen += item == "Renamed8";
            // Each slot that is still filled must name a server of the loaded book, which proves
            // that the two lists were stored in step.
            if (!item.empty())
                EXPECT_TRUE(loadedBook.ContainsName(item)) << item;
        }
    }
    EXPECT_GT(renamedSeen, 0);
    std::vector<CAddress1> resolved;
    // Group 0 has Srv0 in slot 0. Its record was made with i = 0, so its password was secret0, and
    // it comes back as the digest because the book was loaded from the registry.
    loadedGroups.GetAt(0).ResolveServers(loadedBook, resolved);
    EXPECT_EQ(resolved[0].m_name, "Srv0");
    EXPECT_EQ(resolved[0].m_password, MakePasswordDigestRecord("secret0"));
}

// The two entries fail for different reasons, one for its length and one for its type, and each
// must leave a log line with the name of its value. Neither the server's name nor its password may
// appear there, although the name stands in clear in the image.
TEST_F(AddressBookTest, SkippedEntriesAreLoggedByNameOnly)
{
    CLogCapture log;
    CAddress1 record = MakeRecord("Hidden", 1);
    record.m_password = "TopSecretPw";
    std::vector<BYTE> image = ImageOf(record);
    // The speed is the last field and has four bytes; with two of them gone, all the texts before
    // it can still be read when the load fails.
    image.resize(image.size() - 2); // truncated speed
    PutValue(m_hive, kAddressBookKey, "Address0", REG_BINARY, image);
    PutValue(m_hive, kAddressBookKey, "Address1", REG_SZ, image);
    CAddressBook1 book;
    book.Load();
    EXPECT_EQ(book.GetCount(), 0);
    EXPECT_TRUE(log.Contains("Address0"));
    EXPECT_TRUE(log.Contains("Address1"));
    EXPECT_FALSE(log.Contains("TopSecretPw"));
    EXPECT_FALSE(log.Contains("Hidden"));
}
