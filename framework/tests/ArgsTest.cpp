/*
 * Exercises CArgs, a list of named, typed entries, from its setters through the converting getters
 * to its saved form. A getter converts the stored value on reading and falls back to the caller's
 * default when it cannot, reporting that through an optional failure flag. Save and Load pass the
 * list through a CBuffer used as a stream, so a saved list can itself be stored as a buffer entry
 * of another list. Streams are rewound between writing and loading, since both use the same
 * position.
 */
#include "framework/Args.h"
#include "framework/Buffer.h"
#include "framework/ComPtr.h"
#include "framework/Uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty vector may have a null data pointer, which CBuffer::Write refuses, so nothing is
// written for it.
TComPtr<CBuffer> BufferOf(std::vector<BYTE> bytes)
{
    TComPtr<CBuffer> b = ComNew<CBuffer>();
    if (!bytes.empty())
        b->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    return b;
}

// A null buffer and an empty one both give an empty vector; a test that must tell them apart has
// to compare pointers.
std::vector<BYTE> BytesOf(IBuffer* b)
{
    return b ? std::vector<BYTE>(b->GetData(), b->GetData() + b->GetSize()) : std::vector<BYTE>{};
}

const GUID kGuid = GuidLiteral("5f851341-c039-4d51-b910-c61f88f06dcd");

// A list with one entry of every type.
void FillAllTypes(CArgs& a)
{
    // A failed ASSERT leaves only this helper, and the calling test carries on with a partly
    // filled list.
    ASSERT_TRUE(a.SetInt(u"int", -7));
    ASSERT_TRUE(a.SetInt64(u"int64", 1LL << 40));
    ASSERT_TRUE(a.SetString(u"a long name beyond sixteen characters", u"Kamera \u00e9 \U0001F4F7"));
    // The temporary pointer lets go of the buffer at the end of the statement; the entry lives on
    // through the list's own reference.
    ASSERT_TRUE(a.SetBuffer(u"buf", BufferOf({0, 0x0A, 0xFF}).Get()));
    ASSERT_TRUE(a.SetGuid(u"id", &kGuid));
    ASSERT_TRUE(a.SetString(u"empty", u""));
}

} // namespace

TEST(Args, SettersRefuseMissingNamesAndValues)
{
    CArgs a;
    // A refused setter adds no entry, which the count of 0 below confirms.
    EXPECT_FALSE(a.SetInt(u"", 1));
    EXPECT_FALSE(a.SetInt(nullptr, 1));
    EXPECT_FALSE(a.SetInt64(u"", 1));
    EXPECT_FALSE(a.SetString(nullptr, u"x"));
    EXPECT_FALSE(a.SetBuffer(u"b", nullptr));
    EXPECT_FALSE(a.SetGuid(u"g", nullptr));
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_TRUE(a.SetString(u"s", nullptr)); // a null text is the empty string
    EXPECT_EQ(std::u16string(a.GetString(u"s", u"default")), u"");
}

TEST(Args, ReplacingAnEntryChangesItsType)
{
    CArgs a;
    a.SetString(u"a", u"x");
    // Setting an existing name replaces both value and type in place, so the count stays 1.
    a.SetInt(u"a", 3);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetType(u"a"), ARGS_TYPE_INT);
    EXPECT_EQ(std::u16string(a.GetString(u"a", nullptr)), u"3");
    EXPECT_EQ(a.GetType(u"a"), ARGS_TYPE_INT); // a conversion keeps the type
    EXPECT_TRUE(a.Has(u"a"));
    EXPECT_FALSE(a.Has(u"A")); // names are case-sensitive
    EXPECT_TRUE(a.Remove(u"a"));
    EXPECT_FALSE(a.Remove(u"a"));
    EXPECT_EQ(a.GetType(u"a"), ARGS_TYPE_NONE);
}

// Leading blanks and a sign are accepted, but a trailing blank or letter fails the whole text. A
// number outside the range is a failure too, not clamped: 2147483648 gives the default.
TEST(Args, IntegerConversions)
{
    struct Case {
        const char16_t* text;
        bool ok;
        LONG value;
    };
    const Case cases[] = {
        {u"12", true, 12},
        {u" 12", true, 12},
        {u"\t-12", true, -12},
        {u"+5", true, 5},
        {u"12 ", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u"1x", false, 0},
        {u"99999999999", false, 0},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, INT32_MIN},
        {u"2147483648", false, 0},
    };
    CArgs a;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::u16string_view(c.text).size()));
        a.SetString(u"v", c.text);
        // Cleared for each case, so that a failure cannot carry over into the next one.
        int failed = 0;
        const LONG v = a.GetInt(u"v", -99, &failed);
        EXPECT_EQ(failed, c.ok ? 0 : 1);
        EXPECT_EQ(v, c.ok ? c.value : -99);
    }

    int failed = 0;
    a.SetInt64(u"w", 2147483647);
    EXPECT_EQ(a.GetInt(u"w", 0, &failed), 2147483647);
    EXPECT_EQ(failed, 0);
    // One more than a LONG can hold. The stored value is not cut to 32 bits; the read fails and
    // returns the default 5.
    a.SetInt64(u"w", 2147483648LL);
    EXPECT_EQ(a.GetInt(u"w", 5, &failed), 5);
    EXPECT_EQ(failed, 1);

    failed = 0;
    // The lowest 64-bit value has no positive counterpart: the same digits without the minus sign
    // are one above INT64_MAX and fail below.
    a.SetString(u"big", u"-9223372036854775808");
    EXPECT_EQ(a.GetInt64(u"big", 0, &failed), INT64_MIN);
    a.SetString(u"big", u"9223372036854775808");
    EXPECT_EQ(a.GetInt64(u"big", 1, &failed), 1);
    EXPECT_EQ(failed, 1);

    failed = 0;
    a.SetInt(u"neg", -4);
    EXPECT_EQ(a.GetInt64(u"neg", 0, &failed), -4); // widened with its sign
    a.SetGuid(u"g", &kGuid);
    EXPECT_EQ(a.GetInt(u"g", 8, &failed), 8);
    // The flag pointer may be null. The 1 checked next therefore comes from the GUID entry, which
    // has no integer form.
    EXPECT_EQ(a.GetInt(u"absent", 9, nullptr), 9);
    EXPECT_EQ(failed, 1);
}

TEST(Args, TextOfEveryType)
{
    CArgs a;
    FillAllTypes(a);
    EXPECT_EQ(std::u16string(a.GetString(u"int", nullptr)), u"-7");
    EXPECT_EQ(std::u16string(a.GetString(u"int64", nullptr)), u"1099511627776");
    // Two lower-case digits per byte, leading zeros kept: 0, 0x0A, 0xFF become "000aff".
    EXPECT_EQ(std::u16string(a.GetString(u"buf", nullptr)), u"000aff");
    EXPECT_EQ(std::u16string(a.GetString(u"id", nullptr)), u"5f851341-c039-4d51-b910-c61f88f06dcd");
    const WCHAR* fallback = u"fallback";
    // Compares pointers, not text: for an absent name the caller's own default comes back.
    EXPECT_EQ(a.GetString(u"absent", fallback), fallback);

    // An empty buffer has a text, the empty one, so the default is not used.
    a.SetBuffer(u"nothing", BufferOf({}).Get());
    EXPECT_EQ(std::u16string(a.GetString(u"nothing", nullptr)), u"");
}

TEST(Args, HexTextDecodesToABuffer)
{
    CArgs a;
    struct Case {
        const char16_t* text;
        bool ok;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {u"0aFf", true, {0x0A, 0xFF}},
        {u"abc", true, {0xAB}},   // an odd last character is ignored
        {u"", true, {}},
        {u" f1x", true, {0x0F, 0x01}}, // each pair read like wcstol: " f" is 15, "1x" is 1
        {u"zz", true, {0x00}},     // no digits give 0
        {u"01-1", false, {}},      // a negative pair stops the decoding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::u16string_view(c.text).size()));
        a.SetString(u"hex", c.text);
        CBuffer fallback;
        IBuffer* b = a.GetBuffer(u"hex", &fallback);
        if (!c.ok) {
            // The address tells failure from an empty result. For "01-1" the first pair gives 1,
            // but "-1" is negative, so the whole conversion fails and the fallback is returned
            // instead of one byte.
            EXPECT_EQ(b, &fallback);
            continue;
        }
        ASSERT_NE(b, &fallback);
        EXPECT_EQ(BytesOf(b), c.bytes);
        EXPECT_EQ(a.GetType(u"hex"), ARGS_TYPE_STRING);
    }
    // An integer has a text form, but it is not taken as hex: only the fallback, here null, comes
    // back.
    a.SetInt(u"i", 1);
    EXPECT_EQ(a.GetBuffer(u"i", nullptr), nullptr);
}

TEST(Args, GuidValueAndStringEquals)
{
    CArgs a;
    FillAllTypes(a);
    int failed = 0;
    EXPECT_EQ(*a.GetGuidValue(u"id", &failed), kGuid);
    EXPECT_EQ(failed, 0);
    // On failure the returned pointer can still be read and refers to the null GUID.
    EXPECT_EQ(*a.GetGuidValue(u"int", &failed), GUID_NULL);
    EXPECT_EQ(failed, 1);

    a.SetString(u"s", u"A");
    EXPECT_TRUE(a.StringEquals(u"s", u"A"));
    EXPECT_FALSE(a.StringEquals(u"s", u"a"));
    EXPECT_FALSE(a.StringEquals(u"s", nullptr));
    EXPECT_FALSE(a.StringEquals(u"int", u"-7")); // only string entries
}

TEST(Args, EqualityIgnoresOrderButNotCase)
{
    CArgs a, b;
    a.SetInt(u"x", 1);
    a.SetString(u"y", u"A");
    b.SetString(u"y", u"A");
    b.SetInt(u"x", 1);
    EXPECT_TRUE(a.IsEqual(&b));
    b.SetString(u"y", u"a");
    EXPECT_FALSE(a.IsEqual(&b));
    // The text is made equal again first, so that the type of "x" is the only difference left.
    b.SetString(u"y", u"A");
    b.SetInt64(u"x", 1); // same value, other type
    EXPECT_FALSE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(nullptr));
}

TEST(Args, CopiesOwnTheirBuffers)
{
    CArgs a, b;
    FillAllTypes(a);
    b.SetInt(u"kept", 1);
    // CopyFrom merges: "kept" survives beside the copied entries, hence one more than in the
    // source.
    b.CopyFrom(&a);
    EXPECT_EQ(b.GetCount(), a.GetCount() + 1);
    // The copy has a buffer of its own with equal content, so a change to one list's bytes does
    // not reach the other.
    EXPECT_NE(b.GetBuffer(u"buf", nullptr), a.GetBuffer(u"buf", nullptr));
    EXPECT_TRUE(b.GetBuffer(u"buf", nullptr)->IsEqual(a.GetBuffer(u"buf", nullptr)));
    // Assign replaces instead of merging, so "kept" is gone and the lists are equal.
    b.Assign(&a);
    EXPECT_TRUE(b.IsEqual(&a));
    // Assigning a list to itself must not empty it before the entries are copied.
    b.Assign(&b);
    EXPECT_TRUE(b.IsEqual(&a));

    CArgs strings;
    ASSERT_TRUE(a.CopyToAsStrings(&strings));
    EXPECT_EQ(strings.GetType(u"int"), ARGS_TYPE_STRING);
    EXPECT_TRUE(strings.StringEquals(u"buf", u"000aff"));
    EXPECT_FALSE(a.CopyToAsStrings(nullptr));
}

TEST(Args, SetBufferHoldsTheSameBuffer)
{
    TComPtr<CBuffer> buffer = BufferOf({1});
    {
        CArgs a;
        a.SetBuffer(u"b", buffer.Get());
        EXPECT_EQ(a.GetBuffer(u"b", nullptr), buffer.Get());
        // One reference belongs to the local pointer and one to the entry. Setting the same buffer
        // again must leave the count at 2, and the list's destructor brings it back to 1.
        EXPECT_EQ(buffer->GetRefCount(), 2);
        a.SetBuffer(u"b", buffer.Get()); // the same buffer again
        EXPECT_EQ(buffer->GetRefCount(), 2);
    }
    EXPECT_EQ(buffer->GetRefCount(), 1);
}

TEST(Args, NamesListPointsAtTheEntries)
{
    CArgs a;
    FillAllTypes(a);
    CStringListTmp names;
    a.GetNames(&names);
    ASSERT_EQ(names.GetCount(), a.GetCount());
    // The order of the names is not checked, only that each one finds an entry.
    for (int i = 0; i < names.GetCount(); ++i)
        EXPECT_NE(a.GetType(names.GetAt(i)), ARGS_TYPE_NONE);
}

TEST(Args, SaveAndLoadRoundTripEveryTypeAndNestedLists)
{
    CArgs inner;
    FillAllTypes(inner);
    CBuffer innerStream;
    ASSERT_TRUE(inner.Save(&innerStream));

    CArgs outer;
    outer.SetString(u"kind", u"event");
    // The list takes a reference on this stack object instead of copying it, so the entry must be
    // gone before innerStream is destroyed.
    outer.SetBuffer(u"inner", &innerStream);
    outer.SetInt(u"inner-count", inner.GetCount());

    TComPtr<CBuffer> stream = ComNew<CBuffer>();
    ASSERT_TRUE(outer.Save(stream.Get()));
    stream->Rewind();
    CArgs loaded;
    loaded.SetInt(u"stale", 1); // Load starts from an empty list
    ASSERT_TRUE(loaded.Load(stream.Get()));
    EXPECT_TRUE(loaded.IsEqual(&outer));
    EXPECT_FALSE(loaded.Has(u"stale"));
    // Load consumed the stream to its last byte, so whatever followed a list could be read next.
    EXPECT_EQ(stream->GetPosition(), stream->GetSize());

    // The nested list comes back from the buffer entry.
    IBuffer* nested = loaded.GetBuffer(u"inner", nullptr);
    ASSERT_NE(nested, nullptr);
    CBuffer nestedStream;
    // The copy starts at position 0, and reading it does not move the position of the list's own
    // entry.
    nestedStream.CopyFrom(nested);
    CArgs innerLoaded;
    ASSERT_TRUE(innerLoaded.Load(&nestedStream));
    EXPECT_TRUE(innerLoaded.IsEqual(&inner));
    loaded.Clear();
    outer.Clear();
    EXPECT_EQ(innerStream.GetRefCount(), 0); // the list let go of its reference
}

TEST(Args, MalformedStreamsFailAndKeepWhatWasRead)
{
    CBuffer stream;
    CImplStringW<16> a(u"a"), b(u"b"), empty;
    // A saved list is a count followed by a name, a type and a value for each entry. This one
    // announces three; the second has an unknown type, so Load fails but keeps the first.
    stream.WriteInt32(3);
    stream.WriteString(&a);
    stream.WriteInt32(ARGS_TYPE_INT);
    stream.WriteInt32(1);
    stream.WriteString(&b);
    stream.WriteInt32(6); // no such type
    stream.WriteInt32(2);
    stream.Rewind();
    CArgs loaded;
    EXPECT_FALSE(loaded.Load(&stream));
    EXPECT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetInt(u"a", 0, nullptr), 1);

    struct Case {
        const char* what;
        std::vector<BYTE> raw;
    };
    // The raw bytes are items of a tag, a four-byte little-endian length and the payload, so {1,
    // 4, 0, 0, 0, 1, 0, 0, 0} is the integer 1, here the entry count. The cases break off at or
    // before the first entry, so the list must stay empty.
    const std::vector<Case> cases = {
        {"no count", {}},
        {"count with the wrong tag", {2, 4, 0, 0, 0, 1, 0, 0, 0}},
        {"count larger than the entries", {1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"empty name", {1, 4, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 1, 4, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0, 0, 5, 0, 0, 0}},
        {"buffer announcing 2 GiB",
         {1, 4, 0, 0, 0, 1, 0, 0, 0, 4, 2, 0, 0, 0, 'x', 0, 1, 4, 0, 0, 0, 4, 0, 0, 0, 1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF,
          0x7F, 5, 0, 0, 0, 0}},
        {"int item longer than 4",
         {1, 4, 0, 0, 0, 1, 0, 0, 0, 4, 2, 0, 0, 0, 'x', 0, 1, 4, 0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6,
          7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBuffer s;
        if (!c.raw.empty())
            s.WriteRaw(c.raw.data(), static_cast<LONG>(c.raw.size()));
        s.Rewind();
        CArgs l;
        EXPECT_FALSE(l.Load(&s));
        EXPECT_EQ(l.GetCount(), 0);
    }

    CBuffer zero;
    zero.WriteInt32(0);
    zero.Rewind();
    // A count of 0 is a valid list, and loading it drops the entry left from the failed load
    // above.
    EXPECT_TRUE(loaded.Load(&zero));
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_FALSE(loaded.Load(nullptr));
    EXPECT_FALSE(loaded.Save(nullptr));
}

TEST(Args, AnswersItsInterfacesAndAggregates)
{
    CArgs a;
    void* guid = nullptr;
    void* serializable = nullptr;
    ASSERT_EQ(a.QueryInterface(IID_IGuid, &guid), S_OK);
    ASSERT_EQ(a.QueryInterface(IID_ISerializable, &serializable), S_OK);
    // Both interfaces are answered with the same pointer.
    EXPECT_EQ(guid, serializable);
    EXPECT_EQ(*static_cast<IGuid*>(guid)->GetGuid(), IID_IArgs);
    EXPECT_EQ(static_cast<ISerializable*>(serializable)->Reserved(5), -1);
    void* unknown = nullptr;
    ASSERT_EQ(a.QueryInterface(IID_IUnknown, &unknown), S_OK);
    // The pointer answered for IUnknown is the object's IArgs pointer.
    EXPECT_EQ(unknown, static_cast<IArgs*>(&a));
}
