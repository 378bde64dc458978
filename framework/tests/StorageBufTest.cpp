/*
 * Checks how settings values turn into text and back. CSampleSettings is used one value at a time
 * through DescribeValue, GetValueText and SetValueText, or as a whole through a CStorageBuf: in
 * write mode an exchange fills the buffer with texts, in read mode it consumes texts put there
 * beforehand. A text that does not parse or breaks a limit leaves the member as it was, and the
 * buffer records the refusal. No registry is involved, so these tests need no fixture.
 */
#include "framework/Storage.h"

#include "framework/tests/SettingsObjectFixture.h"

#include <gtest/gtest.h>

namespace {

// The limits passed to Exchange come in front of the help text. Doubles show six decimals, a mask
// its number of bits, and a list its largest count.
TEST(StorageBuf, DescribesEveryValueWithItsLimits)
{
    CSampleSettings s;
    struct Case {
        const char* key;
        const char* description;
    } cases[] = {
        {"int", "<0,100> an int"},
        {"long", "<-50,50> a long"},
        {"uint", "<5,9> an unsigned"},
        {"dword", "<1,10> a dword"},
        {"word", "<5,9> a word"},
        {"double", "<-1.500000,2.500000> a double"},
        {"flag", "[On,Off] a flag"},
        {"text", "[1 to 8 characters] a text"},
        {"mask8", "[List<0,8>] eight bits"},
        {"list", "[List<0,4>] a list"},
        {"blob", "[binary data] a blob"},
        {"sealed", "[binary data] a sealed blob"},
        {"array", "[Array[3]] three ints"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_TRUE(s.DescribeValue(c.key, text)) << c.key;
        EXPECT_EQ(text, c.description) << c.key;
    }
    // A failed lookup also clears the caller's text, hence the non-empty start value.
    std::string text = "old";
    EXPECT_FALSE(s.DescribeValue("nothing", text));
    EXPECT_EQ(text, "");
}

// Masks are written as bit numbers: 0x05 has bits 0 and 2 set and gives "0,2". Bytes become two
// lower-case hex digits each, so 00 0A FF gives "000aff".
TEST(StorageBuf, ValueTextsOfEveryKind)
{
    CSampleSettings s;
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"int", "42"},       {"long", "-7"},        {"uint", "7"},        {"dword", "3"},
        {"word", "6"},       {"double", "0.500000"}, {"flag", "Off"},     {"text", "abc"},
        {"mask8", "0,2"},    {"mask32", "0,31"},    {"list", "1,2,3"},    {"blob", "000aff"},
        {"array", "1,-2,3"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_TRUE(s.GetValueText(c.key, text)) << c.key;
        EXPECT_EQ(text, c.text) << c.key;
    }
}

TEST(StorageBuf, SetValueTextAcceptsValidTexts)
{
    CSampleSettings s;
    EXPECT_TRUE(s.SetValueText("int", " 77 "));
    EXPECT_EQ(s.m_int, 77);
    EXPECT_TRUE(s.SetValueText("int", "12 apples")) << "text after the number is ignored";
    EXPECT_EQ(s.m_int, 12);
    // -50, and 9 and the eight characters further down, lie exactly on a limit, which is still
    // valid.
    EXPECT_TRUE(s.SetValueText("long", "-50"));
    EXPECT_EQ(s.m_long, -50);
    EXPECT_TRUE(s.SetValueText("word", "9"));
    EXPECT_EQ(s.m_word, 9);
    EXPECT_TRUE(s.SetValueText("double", "2.25"));
    EXPECT_DOUBLE_EQ(s.m_double, 2.25);
    EXPECT_TRUE(s.SetValueText("flag", " ON "));
    EXPECT_EQ(s.m_flag, TRUE);
    EXPECT_TRUE(s.SetValueText("flag", "oFf"));
    EXPECT_EQ(s.m_flag, FALSE);
    EXPECT_TRUE(s.SetValueText("text", "12345678"));
    EXPECT_EQ(s.m_text, "12345678");
    EXPECT_TRUE(s.SetValueText("note", ""));
    EXPECT_EQ(s.m_note, "");
    // Bits 1 and 7 are 0x02 and 0x80, together 0x82.
    EXPECT_TRUE(s.SetValueText("mask8", "1,7"));
    EXPECT_EQ(s.m_mask8, 0x82u);
    EXPECT_TRUE(s.SetValueText("list", "4,5,"));
    EXPECT_EQ(s.m_list, (std::vector<DWORD>{4, 5})) << "a trailing empty piece does not count";
    EXPECT_TRUE(s.SetValueText("list", ""));
    EXPECT_TRUE(s.m_list.empty());
    EXPECT_TRUE(s.SetValueText("blob", "0aFf"));
    EXPECT_EQ(s.m_blob, (std::vector<BYTE>{0x0A, 0xFF}));
    // Array elements outside -10 to 10 are pulled to the nearest limit, while a single int outside
    // its range is refused.
    EXPECT_TRUE(s.SetValueText("array", "5,-99,99"));
    EXPECT_EQ(s.m_array[0], 5);
    EXPECT_EQ(s.m_array[1], -10) << "elements are clamped";
    EXPECT_EQ(s.m_array[2], 10);
}

TEST(StorageBuf, InvalidTextsChangeNothing)
{
    // Some cases guard against a particular slip. 65541 is 65536 + 5 and would pass as 5 if cut to
    // 16 bits; 99999999999 does not fit 32 bits; bit 8 is one past the last bit of mask8. An empty
    // piece is refused inside a list, though one at the end is accepted, and an array needs
    // exactly three elements.
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"int", "101"},    {"int", "abc"},        {"int", ""},           {"int", "99999999999"},
        {"uint", "4"},     {"uint", "-1"},        {"dword", "0"},        {"dword", "11"},
        {"word", "65541"}, {"double", "2.6"},     {"double", "nan"},     {"flag", "yes"},
        {"flag", "1"},     {"text", ""},          {"text", "123456789"}, {"mask8", "8"},
        {"mask8", "1,x"},  {"list", "1,2,3,4,5"}, {"list", "7,x,8"},     {"list", "7,-1"},     {"list", "4,,5"},
        {"blob", "abc"},   {"blob", "00zz"},      {"array", "1,2"},      {"array", "1,x,3"},
        {"array", "1,2,3,4"}, {"sealed", "00"},   {"sealed", "0102030405060708090a0b0c"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so one wrongly accepted text cannot hide the next.
        CSampleSettings s;
        const CSampleSettings before;
        EXPECT_FALSE(s.SetValueText(c.key, c.text)) << c.key << "=" << c.text;
        // Comparing the texts lets one check serve values of every kind.
        std::string a, b;
        s.GetValueText(c.key, a);
        const_cast<CSampleSettings&>(before).GetValueText(c.key, b);
        EXPECT_EQ(a, b) << c.key << "=" << c.text << " changed the value";
    }
}

TEST(StorageBuf, RejectedTextIsReportedOnceByObjectAndKey)
{
    CSampleSettings s;
    CStorageBuf store(CStorage::kModeRead);
    store.SetName("sample");
    // flag is put in first but reported second: errors follow the order of the calls in Exchange,
    // where int comes before flag.
    store.PutValueText("flag", "yes");
    store.PutValueText("int", "500");
    s.Exchange(store);
    EXPECT_EQ(store.GetErrors(), " INVALID VALUE sample.int\r\n INVALID VALUE sample.flag\r\n");
    EXPECT_FALSE(store.HasValue("flag")) << "the exchange takes the text out";
}

TEST(StorageBuf, UnknownKeyIsRefused)
{
    CSampleSettings s;
    EXPECT_FALSE(s.SetValueText("nothing", "1"));
    std::string text;
    EXPECT_FALSE(s.GetValueText("nothing", text));
}

TEST(StorageBuf, EveryValueTextReadsBackToTheSameValue)
{
    CSampleSettings source;
    // Edge values: all 32 bits set, an empty list and blob, and a negative fraction that six
    // decimals hold exactly.
    source.m_int = 99;
    source.m_mask32 = 0xFFFFFFFFu;
    source.m_list = {};
    source.m_blob = {};
    source.m_sealed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    source.m_double = -1.25;
    source.m_flag = TRUE;

    CStorageBuf out(CStorage::kModeWrite);
    source.Exchange(out);
    CStorageBuf in(CStorage::kModeRead);
    in.SetName(source.GetName());
    for (const char* key : {"dword", "word", "long", "int", "uint", "double", "flag", "text", "note", "mask8",
                            "mask32", "list", "blob", "sealed", "array"}) {
        std::string text;
        ASSERT_TRUE(out.GetValueText(key, text)) << key;
        in.PutValueText(key, text);
    }
    // The target must differ from the source before the exchange, or equality would prove nothing.
    // Its list and blob start with three entries each, so ending empty shows that empty texts were
    // read and not skipped.
    CSampleSettings target;
    target.m_int = 0;
    target.m_mask32 = 0;
    target.m_sealed.clear();
    target.Exchange(in);
    EXPECT_EQ(in.GetErrors(), "");
    EXPECT_EQ(target.m_int, 99);
    EXPECT_EQ(target.m_mask32, 0xFFFFFFFFu);
    EXPECT_TRUE(target.m_list.empty());
    EXPECT_TRUE(target.m_blob.empty());
    EXPECT_EQ(target.m_sealed, source.m_sealed);
    EXPECT_DOUBLE_EQ(target.m_double, -1.25);
    EXPECT_EQ(target.m_flag, TRUE);
}

TEST(StorageBuf, SealedTextRefusesADamagedRecord)
{
    CSampleSettings s;
    std::string text;
    ASSERT_TRUE(s.GetValueText("sealed", text));
    // The text holds the 3 data bytes and 8 more, with two digits for each byte, which makes 22
    // characters.
    ASSERT_EQ(text.size(), 2u * (3 + 8));
    // Replaces one digit with a different valid one, so the text still parses as hex and only the
    // check on the record can refuse it.
    text[6] = text[6] == '0' ? '1' : '0';
    // A value unlike the sealed one shows that the refusal leaves the member alone.
    s.m_sealed = {1};
    EXPECT_FALSE(s.SetValueText("sealed", text));
    EXPECT_EQ(s.m_sealed, std::vector<BYTE>{1});
}

TEST(StorageBuf, BaseObjectHasADefaultHelpText)
{
    // Overrides only the name and the exchange, so the description comes from the base class.
    struct CBare : CBaseObject {
        std::string GetName() const override { return "bare"; }
        void Exchange(CStorage& store) override { store.SetName(GetName()); }
    } bare;
    EXPECT_EQ(bare.GetDescription(), "There is no help for this object.");
}

} // namespace
