// UniRegistry's typed values: what each member stores, and what comes back.
#include "RegistryFixture.h"

#include "platform/base/CodePage.h"
#include "platform/sys/SpecialFolder.h"

#include <cstring>
#include <functional>

using namespace zem::launcher;

namespace {

using Bytes = std::vector<BYTE>;

// The string's units as they lie in memory, without a terminator. Callers that expect a stored
// zero must put it in the string.
Bytes UnitBytes(const std::u16string& s)
{
    Bytes b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

// Copies the object's memory as it is, so T must be trivially copyable. It gives the expected
// bytes without going through the classes under test.
template <class T>
Bytes RawOf(const T& v)
{
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

class UniRegistryValuesTest : public LauncherRegistryTest {
protected:
    void SetUp() override
    {
        // Must run first: it points the registry at this test's folder, and UserKey would
        // otherwise open its key elsewhere.
        LauncherRegistryTest::SetUp();
        m_key = UserKey(u"Software\\Values");
    }
    Bytes StoredBytes(const char16_t* name, DWORD* type)
    {
        // Reads through a handle of its own, so a writer is checked against the registry and not
        // against the matching reader.
        return Stored(HKEY_CURRENT_USER, u"Software\\Values", name, type);
    }
    // Stores bytes under a type of the test's choosing, which lets tests set up data the class's
    // writers would not produce. A failed ASSERT leaves this helper but not the test that called
    // it.
    void Put(const char16_t* name, DWORD type, const Bytes& data)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Values", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
        RegCloseKey(h);
    }
    UniRegistry::Ptr m_key;
};

TEST_F(UniRegistryValuesTest, EachWriterStoresItsFormatAndDefaultType)
{
    const double d = 2.5;
    const float f = 1.5f;
    const std::int64_t money = 123456;
    // Each row pairs a writer with the type and bytes it must store and with what Value makes of
    // them. Value goes by the stored type and cannot know the writer: the float 1.5 is stored as
    // REG_DWORD and returns as the Long 0x3FC00000, and the double 2.5 is stored as REG_QWORD and
    // returns as a currency with the same 64 bits.
    const struct {
        const char16_t* name;
        std::function<bool(UniRegistry&)> write;
        DWORD type;
        // In lists, an empty string after the first place is stored as the unit 0xFFFF, because
        // two zeros in a row would end the list: a, empty, b becomes a 0 FFFF 0 b 0 0. An empty
        // first string is just its zero. Expected strings with zeros inside are built with an
        // explicit length, since a bare literal would stop at the first zero.
        Bytes bytes;
        Variant value; // what Value reads back
    } cases[] = {
        {u"long", [](UniRegistry& r) { return r.SetLong(1, u"long"); }, REG_DWORD, {1, 0, 0, 0}, LONG{1}},
        {u"bigEndian", [](UniRegistry& r) { return r.SetLongBigEndian(0x01020304, u"bigEndian"); },
         REG_DWORD_BIG_ENDIAN, {1, 2, 3, 4}, LONG{0x01020304}},
        {u"single", [&](UniRegistry& r) { return r.SetSingle(f, u"single"); }, REG_DWORD, RawOf(f),
         LONG{0x3FC00000}},
        {u"double", [&](UniRegistry& r) { return r.SetDouble(d, u"double"); }, REG_QWORD, RawOf(d),
         VbCurrency{0x4004000000000000}},
        {u"currency", [&](UniRegistry& r) { return r.SetCurrency(VbCurrency{money}, u"currency"); }, REG_QWORD,
         RawOf(money), VbCurrency{money}},
        {u"date", [&](UniRegistry& r) { return r.SetDate(VbDate{d}, u"date"); }, REG_QWORD, RawOf(d),
         VbCurrency{0x4004000000000000}},
        {u"string", [](UniRegistry& r) { return r.SetString(u"abc", u"string"); }, REG_SZ,
         UnitBytes(std::u16string(u"abc\0", 4)), std::u16string(u"abc")},
        {u"list", [](UniRegistry& r) { return r.SetStringArray(VbArray<std::u16string>({u"a", u"", u"b"}), u"list"); },
         REG_MULTI_SZ, UnitBytes(std::u16string(u"a\0\xFFFF\0b\0\0", 7)),
         VbArray<std::u16string>({u"a", u"", u"b"})},
        {u"leadingEmpty",
         [](UniRegistry& r) { return r.SetStringArray(VbArray<std::u16string>({u"", u"b"}), u"leadingEmpty"); },
         REG_MULTI_SZ, UnitBytes(std::u16string(u"\0b\0\0", 4)), VbArray<std::u16string>({u"", u"b"})},
        {u"noElements",
         [](UniRegistry& r) { return r.SetStringArray(VbArray<std::u16string>::Empty(), u"noElements"); },
         REG_MULTI_SZ, UnitBytes(std::u16string(u"\0\0", 2)), VbArray<std::u16string>({u""})},
        {u"longs", [](UniRegistry& r) { return r.SetLongArray(VbArray<LONG>({1, -1}), u"longs"); }, REG_BINARY,
         {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, VbArray<BYTE>({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {u"booleans",
         [](UniRegistry& r) { return r.SetBooleanArray(VbArray<VARIANT_BOOL>({VARIANT_TRUE, VARIANT_FALSE}), u"booleans"); },
         REG_BINARY, {0xFF, 0xFF, 0, 0}, VbArray<BYTE>({0xFF, 0xFF, 0, 0})},
        // The writers never check that data and type agree.
        {u"longAsBinary", [](UniRegistry& r) { return r.SetLong(7, u"longAsBinary", REG_BINARY); }, REG_BINARY,
         {7, 0, 0, 0}, VbArray<BYTE>({7, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        // Names the row in failure messages. The names are plain ASCII, so narrowing them unit by
        // unit loses nothing.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        ASSERT_TRUE(c.write(*m_key));
        DWORD type = 0;
        EXPECT_EQ(StoredBytes(c.name, &type), c.bytes);
        EXPECT_EQ(type, c.type);
        // Starts at a value no length can have, so a call that leaves it unset is noticed.
        LONG length = -1;
        EXPECT_EQ(m_key->ValueType(c.name, &length), static_cast<LONG>(c.type));
        // The length counts bytes and includes the terminator: "abc" gives 8.
        EXPECT_EQ(length, static_cast<LONG>(c.bytes.size()));
        LONG readType = -1;
        EXPECT_EQ(m_key->Value(c.name, &readType), c.value);
        EXPECT_EQ(readType, static_cast<LONG>(c.type));
    }
}

TEST_F(UniRegistryValuesTest, TypedReadersBringTheDataBack)
{
    ASSERT_TRUE(m_key->SetLongBigEndian(0x01020304, u"be"));
    LONG n = 0;
    EXPECT_TRUE(m_key->GetLongBigEndian(n, u"be"));
    EXPECT_EQ(n, 0x01020304);
    EXPECT_TRUE(m_key->GetLong(n, u"be"));
    // GetLong ignores the stored type and takes the bytes 1, 2, 3, 4 lowest first, hence the
    // reversed number.
    EXPECT_EQ(n, 0x04030201);

    ASSERT_TRUE(m_key->SetDouble(2.5, u"d"));
    double d = 0;
    EXPECT_TRUE(m_key->GetDouble(d, u"d"));
    EXPECT_EQ(d, 2.5);
    VbDate date{};
    // A date is stored as its double, so the value SetDouble wrote can be read as a date.
    EXPECT_TRUE(m_key->GetDate(date, u"d"));
    EXPECT_EQ(date.days, 2.5);
    float f = 0;
    EXPECT_FALSE(m_key->GetSingle(f, u"d")); // 8 stored bytes do not fit in 4
    // 234 is the system's number for more data than the buffer holds.
    EXPECT_EQ(m_key->LastErrorNumber(), 234);

    VbArray<std::u16string> list;
    ASSERT_TRUE(m_key->SetStringArray(VbArray<std::u16string>({u"a", u"", u"b"}), u"list"));
    EXPECT_TRUE(m_key->GetStringArray(list, u"list"));
    EXPECT_EQ(list, VbArray<std::u16string>({u"a", u"", u"b"}));

    std::u16string s;
    Put(u"noZero", REG_SZ, UnitBytes(u"abc")); // a REG_SZ without its terminating zero loses a character
    EXPECT_TRUE(m_key->GetString(s, u"noZero"));
    EXPECT_EQ(s, u"ab");
    // Seven bytes are three whole units and a half one. The third unit is zero and is taken off as
    // the terminator, leaving "ab".
    Put(u"odd", REG_SZ, {'a', 0, 'b', 0, 0, 0, 'x'}); // half a unit at the end is dropped
    EXPECT_TRUE(m_key->GetString(s, u"odd"));
    EXPECT_EQ(s, u"ab");
}

TEST_F(UniRegistryValuesTest, ShortListsAreEmptyAndUnallocatedByValue)
{
    // No data at all, or a single zero unit: both are shorter than the two zeros of the smallest
    // list the writer stores.
    for (const Bytes& data : {Bytes{}, Bytes{0, 0}}) {
        Put(u"short", REG_MULTI_SZ, data);
        // Starts with an element, so a reader that left the argument untouched would be caught.
        VbArray<std::u16string> list({u"stale"});
        EXPECT_TRUE(m_key->GetStringArray(list, u"short"));
        EXPECT_TRUE(list.IsAllocated());
        EXPECT_EQ(list.LBound(), 0);
        EXPECT_EQ(list.UBound(), -1);
        const Variant v = m_key->Value(u"short");
        ASSERT_TRUE(std::holds_alternative<VbArray<std::u16string>>(v));
        // The two ways of reading differ on the same data: GetStringArray gives an allocated array
        // without elements, Value one that was never allocated. Callers that test IsAllocated
        // depend on this.
        EXPECT_FALSE(std::get<VbArray<std::u16string>>(v).IsAllocated());
    }
    // An empty array and a list of one empty string are stored alike and read as one empty element.
    Put(u"one", REG_MULTI_SZ, {0, 0, 0, 0});
    VbArray<std::u16string> list;
    EXPECT_TRUE(m_key->GetStringArray(list, u"one"));
    EXPECT_EQ(list, VbArray<std::u16string>({u""}));
}

TEST_F(UniRegistryValuesTest, ArrayReadersTakeWholeElementsOnly)
{
    // Expected Longs for a given number of bytes: 12 / 4 = 3; 7 / 4 = 1, with three bytes dropped;
    // 3 / 4 = 0, yet allocated because data was there. Zero bytes alone give an unallocated array.
    const struct {
        size_t bytes;
        size_t elements;
        bool allocated;
    } cases[] = {{12, 3, true}, {7, 1, true}, {3, 0, true}, {0, 0, false}};
    for (const auto& c : cases) {
        Bytes data(c.bytes);
        // Bytes count up from 1, so the first Long is 0x04030201 and a wrong offset or byte order
        // would show.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<BYTE>(i + 1);
        Put(u"longs", REG_BINARY, data);
        // Longer than any of the results, so old elements left behind would change the count.
        VbArray<LONG> longs({99, 99, 99, 99, 99});
        EXPECT_TRUE(m_key->GetLongArray(longs, u"longs")) << c.bytes;
        EXPECT_EQ(longs.Count(), c.elements) << c.bytes;
        EXPECT_EQ(longs.IsAllocated(), c.allocated) << c.bytes;
        if (c.elements > 0) {
            EXPECT_EQ(longs.At(0), 0x04030201);
        }
        VbArray<double> doubles;
        EXPECT_TRUE(m_key->GetDoubleArray(doubles, u"longs"));
        // The same bytes read as doubles follow the same rule: 12 give one element, 7 give none.
        EXPECT_EQ(doubles.Count(), c.bytes / 8);
    }
    // Every element type comes back as written.
    ASSERT_TRUE(m_key->SetIntegerArray(VbArray<SHORT>({-2, 300}), u"i"));
    ASSERT_TRUE(m_key->SetSingleArray(VbArray<float>({0.5f}), u"s"));
    ASSERT_TRUE(m_key->SetCurrencyArray(VbArray<VbCurrency>({VbCurrency{-5}}), u"c"));
    ASSERT_TRUE(m_key->SetDateArray(VbArray<VbDate>({VbDate{40000.5}}), u"t"));
    ASSERT_TRUE(m_key->SetByteArray(VbArray<BYTE>({7}), u"b"));
    VbArray<SHORT> i;
    VbArray<float> s;
    VbArray<VbCurrency> cur;
    VbArray<VbDate> t;
    VbArray<BYTE> b;
    VbArray<VARIANT_BOOL> flags;
    // The Booleans are read from the value SetIntegerArray wrote. Both element types are 16 bits
    // wide and the reader does not ask who wrote the data; -2 and 300 are no proper Booleans, so
    // just their count is checked below.
    EXPECT_TRUE(m_key->GetIntegerArray(i, u"i") && m_key->GetSingleArray(s, u"s") &&
                m_key->GetCurrencyArray(cur, u"c") && m_key->GetDateArray(t, u"t") && m_key->GetByteArray(b, u"b") &&
                m_key->GetBooleanArray(flags, u"i"));
    EXPECT_EQ(i, VbArray<SHORT>({-2, 300}));
    EXPECT_EQ(s, VbArray<float>({0.5f}));
    EXPECT_EQ(cur, VbArray<VbCurrency>({VbCurrency{-5}}));
    EXPECT_EQ(t, VbArray<VbDate>({VbDate{40000.5}}));
    EXPECT_EQ(b, VbArray<BYTE>({7}));
    EXPECT_EQ(flags.Count(), 2u);
    // Nothing to write: False without a report.
    EXPECT_FALSE(m_key->SetLongArray(VbArray<LONG>(), u"none"));
    // An allocated array without elements is turned down like an unallocated one, although
    // SetStringArray stores such an array.
    EXPECT_FALSE(m_key->SetLongArray(VbArray<LONG>::Empty(), u"none"));
    EXPECT_FALSE(m_key->HasValue(u"none"));
    EXPECT_EQ(m_key->LastErrorNumber(), 0);
}

TEST_F(UniRegistryValuesTest, ExpandStringsStoreTheFolderReference)
{
    // A SystemRoot inherited from the surrounding environment must not decide what the reference
    // stands for.
    unsetenv("SystemRoot");
    const std::u16string windows = Utf8ToWide(GetSpecialFolderPath(CSIDL_WINDOWS));
    const std::u16string path = windows + u"/share/zemora/notes.txt";
    ASSERT_TRUE(m_key->SetExpandString(path, u"path"));
    DWORD type = 0;
    // The folder at the front is replaced by its variable and the rest of the path is kept. The
    // zero is appended by hand because the expected bytes include the terminator.
    EXPECT_EQ(StoredBytes(u"path", &type), UnitBytes(std::u16string(u"%SystemRoot%/share/zemora/notes.txt") + u'\0'));
    EXPECT_EQ(type, REG_EXPAND_SZ);
    std::u16string back;
    EXPECT_TRUE(m_key->GetExpandString(back, u"path"));
    EXPECT_EQ(back, path);
    // Value hands out the reference as stored; expanding it is left to GetExpandString.
    EXPECT_EQ(m_key->Value(u"path"), Variant(std::u16string(u"%SystemRoot%/share/zemora/notes.txt")));
    // No folder applies: stored as given.
    ASSERT_TRUE(m_key->SetExpandString(u"/srv/x", u"plain"));
    EXPECT_EQ(StoredBytes(u"plain", &type), UnitBytes(std::u16string(u"/srv/x") + u'\0'));
    EXPECT_EQ(type, REG_EXPAND_SZ);
}

TEST_F(UniRegistryValuesTest, ValueWritesByTheVariantsType)
{
    // The type goes in as a wish and comes out as what was used.
    LONG type = REG_DWORD_BIG_ENDIAN;
    m_key->SetValue(u"be", LONG{0x01020304}, &type);
    EXPECT_EQ(type, static_cast<LONG>(REG_DWORD_BIG_ENDIAN));
    DWORD stored = 0;
    EXPECT_EQ(StoredBytes(u"be", &stored), (Bytes{1, 2, 3, 4}));
    type = REG_SZ;
    m_key->SetValue(u"le", LONG{0x01020304}, &type);
    // REG_SZ does not suit a Long, so it is replaced by REG_DWORD without an error and the
    // caller's variable is changed.
    EXPECT_EQ(type, static_cast<LONG>(REG_DWORD));
    EXPECT_EQ(StoredBytes(u"le", &stored), (Bytes{4, 3, 2, 1}));

    m_key->SetValue(u"true", VbBoolean{true});
    // True is stored as a 32-bit -1, not as 1 and not in the 16 bits that SetBooleanArray uses for
    // an element.
    EXPECT_EQ(StoredBytes(u"true", &stored), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(stored, REG_DWORD);
    m_key->SetValue(u"byte", BYTE{200});
    // A Byte is widened to a REG_DWORD, so it comes back as a Long and loses its original type.
    EXPECT_EQ(m_key->Value(u"byte"), Variant(LONG{200}));
    type = REG_EXPAND_SZ;
    m_key->SetValue(u"expand", std::u16string(u"%HOME%"), &type);
    EXPECT_EQ(type, static_cast<LONG>(REG_EXPAND_SZ));
    // The text is expanded neither when written nor when read.
    EXPECT_EQ(m_key->Value(u"expand"), Variant(std::u16string(u"%HOME%")));
    m_key->SetValue(u"money", VbCurrency{10000});
    EXPECT_EQ(m_key->Value(u"money"), Variant(VbCurrency{10000}));
    // An allocated byte array may be empty; the table below shows that an unallocated one is
    // refused.
    m_key->SetValue(u"bytes", VbArray<BYTE>::Empty());
    EXPECT_EQ(m_key->Value(u"bytes"), Variant(VbArray<BYTE>())); // 0 bytes read as an unallocated array
    EXPECT_EQ(m_key->LastErrorNumber(), 0);

    // Types SetValue does not accept, even where a typed writer exists: SetDouble, SetDate and
    // SetLongArray store what is refused here.
    const struct {
        Variant value;
        const char16_t* text;
    } refused[] = {{2.5, u"Unsupported datatype for Value"},
                   {VbNull{}, u"Unsupported datatype for Value"},
                   {VbDate{1}, u"Unsupported datatype for Value"},
                   {VbArray<LONG>({1}), u"Unsupported datatype for Value"},
                   {VbArray<BYTE>(), u"Can't save uninitialized byte array."}};
    for (const auto& r : refused) {
        m_key->SetValue(u"refused", r.value);
        EXPECT_EQ(m_key->LastErrorNumber(), 5);
        EXPECT_EQ(m_key->LastError(), r.text);
        // A refusal happens before anything is written.
        EXPECT_FALSE(m_key->HasValue(u"refused"));
    }
}

TEST_F(UniRegistryValuesTest, EmptyDeletesAndMissingValuesReadAsEmpty)
{
    ASSERT_TRUE(m_key->SetLong(1, u"gone"));
    // Assigning Empty removes the value instead of storing an empty one.
    m_key->SetValue(u"gone", VbEmpty{});
    EXPECT_FALSE(m_key->HasValue(u"gone"));
    EXPECT_EQ(m_key->LastErrorNumber(), 0);
    m_key->SetValue(u"gone", VbEmpty{});
    // The second time there is nothing to delete, and that is reported as 2, not found.
    EXPECT_EQ(m_key->LastErrorNumber(), 2);

    // A new object, because successful calls do not clear the error the last one left on m_key.
    auto fresh = UserKey(u"Software\\Values");
    EXPECT_EQ(fresh->Value(u"missing"), Variant(VbEmpty{}));
    // Value answers a missing name with Empty and records nothing, whereas GetLong records error
    // 2.
    EXPECT_EQ(fresh->LastErrorNumber(), 0);
    LONG n = 42;
    EXPECT_FALSE(fresh->GetLong(n, u"missing"));
    // A failed read leaves the caller's variable as it was, so a default can be put there
    // beforehand.
    EXPECT_EQ(n, 42);
    EXPECT_EQ(fresh->LastErrorNumber(), 2);
    EXPECT_FALSE(fresh->HasValue(u"missing"));
    // A missing value has type 0.
    EXPECT_EQ(fresh->ValueType(u"missing"), 0);
    EXPECT_FALSE(fresh->DeleteValue(u"missing"));
}

TEST_F(UniRegistryValuesTest, PropertyBagTravelsAsItsContents)
{
    auto bag = std::make_shared<PropertyBag>();
    bag->WriteProperty(u"Caption", u"Avvio");
    bag->WriteProperty(u"Colour", u"255");
    m_key->SetPropertyBag(u"bag", bag);
    DWORD type = 0;
    // The bag's bytes are stored as they are, with nothing added around them.
    EXPECT_EQ(StoredBytes(u"bag", &type), bag->Contents().Items());
    EXPECT_EQ(type, REG_BINARY);
    auto back = m_key->PropertyBag(u"bag");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ReadProperty(u"Caption"), u"Avvio");
    // The second argument is returned when the bag has no such property.
    EXPECT_EQ(back->ReadProperty(u"Missing", u"dflt"), u"dflt");

    // A missing value gives a null pointer and error 2, unlike the damaged one below, so callers
    // must check the result before using it.
    EXPECT_EQ(m_key->PropertyBag(u"noBag"), nullptr);
    EXPECT_EQ(m_key->LastErrorNumber(), 2);

    // Damaged contents: silently an empty bag with the error recorded, else raised.
    Put(u"damaged", REG_BINARY, {'Z', 'P', 'B', '1', 9, 0, 0, 0});
    auto empty = m_key->PropertyBag(u"damaged");
    // With silent errors the caller gets a usable bag; LastErrorNumber is what tells it from a bag
    // that was stored empty.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0u);
    EXPECT_EQ(m_key->LastErrorNumber(), 5);
    // The same bytes now raise instead of giving an empty bag.
    m_key->SetSilentErrors(false);
    EXPECT_THROW(m_key->PropertyBag(u"damaged"), RaisedError);
}

// SplitText is static and needs no registry, so this test does without the fixture.
TEST(SplitText, PiecesBetweenDelimiters)
{
    // There is one piece more than there are delimiters, and empty pieces are kept: "," gives two.
    // Empty text still gives one empty piece, and an empty delimiter leaves the text whole.
    const struct {
        std::u16string text, delimiter;
        std::vector<std::u16string> parts;
    } cases[] = {
        {u"a,b,,c", u",", {u"a", u"b", u"", u"c"}},
        {u",", u",", {u"", u""}},
        {u"", u",", {u""}},
        {u"abc", u"", {u"abc"}},
        {u"a--b", u"--", {u"a", u"b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniRegistry::SplitText(c.text, c.delimiter).Items(), c.parts);
}

TEST(MultiString, DecodesWhatItEncodes)
{
    // The hard cases for the encoding: empty strings at the start, at the end and side by side,
    // and a string that merely contains 0xFFFF. The last must come back unchanged, since that unit
    // stands for an empty string only when it is alone.
    const std::vector<std::vector<std::u16string>> lists = {
        {u"a"}, {u"a", u"", u"b"}, {u"", u""}, {u"a", u"", u"", u"b"}, {u"", u"b", u""}, {u"x\xFFFFy"}};
    for (const auto& l : lists) {
        // The encoder returns units while the decoder takes bytes as stored, so UnitBytes bridges
        // the two.
        const std::u16string units = EncodeMultiString(VbArray<std::u16string>(l));
        EXPECT_EQ(DecodeMultiString(UnitBytes(units)).Items(), l) << l.size();
    }
}

} // namespace
