/*
 * Exercises CBuffer in its three roles, as a writer and reader of tagged items, as an IStream and
 * as a block that can save itself into another buffer, and then the plain storage class
 * CBaseBuffer. An item is a tag byte, a four-byte little-endian length and the payload; the tags
 * seen here are 1 for int32, 2 for int64, 3 for a GUID, 4 for a string and 5 for bytes. Reading
 * and writing share one position, so the tests rewind after writing and before reading. Damaged
 * streams are built from raw bytes, which bypass the item writers.
 */
#include "framework/Buffer.h"
#include "framework/ComPtr.h"
#include "framework/StringW.h"
#include "framework/Uuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Takes the whole content, wherever the current position is.
std::vector<BYTE> Bytes(CBuffer& b)
{
    return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetSize());
}

// A buffer holding exactly the given raw bytes, position 0.
void Fill(CBuffer& b, const std::vector<BYTE>& raw)
{
    b.SetSize(0);
    // Writing has to start at 0, and the second Rewind below returns there for the reader.
    b.Rewind();
    if (!raw.empty()) {
        ASSERT_TRUE(b.WriteRaw(raw.data(), static_cast<LONG>(raw.size())));
    }
    b.Rewind();
}

} // namespace

TEST(Buffer, Int32ItemLayoutAndFirstReservation)
{
    CBuffer b;
    ASSERT_TRUE(b.WriteInt32(7));
    // Tag 1, length 4, then the value 7 with its low byte first: nine bytes, although the first
    // write reserves 512.
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{1, 4, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(b.GetSize(), 9);
    EXPECT_EQ(b.GetPosition(), 9);
    EXPECT_EQ(b.GetCapacity(), 512);
}

TEST(Buffer, WideStringItemIsUtf16LeWithoutTerminator)
{
    CBuffer b;
    CImplStringW<32> abc(u"abc");
    CImplStringW<32> empty;
    ASSERT_TRUE(b.WriteString(&abc));
    ASSERT_TRUE(b.WriteString(&empty));
    // The length counts bytes, not characters: 6 for "abc". An empty string is just the five-byte
    // header.
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{4, 6, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0, 4, 0, 0, 0, 0}));
}

TEST(Buffer, EveryItemTypeRoundTrips)
{
    CBuffer b;
    const GUID g = GuidLiteral("0f393774-fd6b-44f5-b5ea-a24abd7b9b8d");
    const std::u16string text = u"Kamera \u00e9\u20ac \U0001F4F7"; // BMP and a surrogate pair
    CImplStringW<16> textIn(text);
    const BYTE block[] = {0, 1, 2, 0xFE, 0xFF};
    ASSERT_TRUE(b.WriteInt32(INT32_MIN));
    ASSERT_TRUE(b.WriteInt32(-1));
    ASSERT_TRUE(b.WriteInt64(INT64_MAX));
    ASSERT_TRUE(b.WriteInt64(-5));
    ASSERT_TRUE(b.WriteGuid(&g));
    ASSERT_TRUE(b.WriteString(&textIn));
    ASSERT_TRUE(b.WriteBytes(block, sizeof block));
    ASSERT_TRUE(b.WriteBytes(nullptr, 0));

    b.Rewind();
    LONG i1 = 0, i2 = 0;
    LONGLONG l1 = 0, l2 = 0;
    GUID gOut = GUID_NULL;
    CImplStringW<0> textOut;
    // Larger than the five-byte item on purpose: the size passed to ReadBytes is a limit, not the
    // length expected.
    BYTE blockOut[8] = {};
    BYTE none[1] = {0xAA};
    EXPECT_TRUE(b.ReadInt32(&i1));
    EXPECT_TRUE(b.ReadInt32(&i2));
    EXPECT_TRUE(b.ReadInt64(&l1));
    EXPECT_TRUE(b.ReadInt64(&l2));
    EXPECT_TRUE(b.ReadGuid(&gOut));
    EXPECT_TRUE(b.ReadString(&textOut));
    EXPECT_TRUE(b.ReadBytes(blockOut, sizeof blockOut));
    EXPECT_TRUE(b.ReadBytes(none, sizeof none));
    EXPECT_EQ(i1, INT32_MIN);
    EXPECT_EQ(i2, -1);
    EXPECT_EQ(l1, INT64_MAX);
    EXPECT_EQ(l2, -5);
    EXPECT_EQ(gOut, g);
    EXPECT_EQ(textOut.View(), text);
    EXPECT_EQ(std::memcmp(blockOut, block, sizeof block), 0);
    EXPECT_EQ(none[0], 0xAA); // an empty item leaves the destination alone
    EXPECT_EQ(b.GetPosition(), b.GetSize());
    EXPECT_FALSE(b.ReadInt32(&i1)); // nothing left
}

// Each malformed stream is refused and nothing is written to the
// destination, which sits between guard bytes.
TEST(Buffer, MalformedItemsAreRefusedWithoutTouchingTheDestination)
{
    enum Reader { kI32, kI64, kGuid, kBytes4, kString };
    struct Case {
        const char* what;
        std::vector<BYTE> raw;
        Reader reader;
        // Shows how far the reader got: 0 when there was no tag, 1 when the tag was consumed but
        // was wrong or lacked a full length, 5 when the length was read but the payload was
        // refused.
        LONG positionAfter;
    };
    const std::vector<Case> cases = {
        {"empty stream", {}, kI32, 0},
        {"wrong tag", {2, 4, 0, 0, 0, 1, 2, 3, 4}, kI32, 1},
        {"header cut short", {1, 4, 0}, kI32, 1},
        {"payload cut short", {1, 4, 0, 0, 0, 7, 0}, kI32, 5},
        {"negative length", {1, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}, kI32, 5},
        {"int32 item longer than 4", {1, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, kI32, 5},
        {"int64 item longer than 8", {2, 9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, kI64, 5},
        {"guid item longer than 16",
         {3, 17, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         kGuid,
         5},
        {"bytes beyond capacity", {5, 5, 0, 0, 0, 1, 2, 3, 4, 5}, kBytes4, 5},
        {"huge length", {5, 0xFF, 0xFF, 0xFF, 0x7F, 1}, kBytes4, 5},
        {"string cut short", {4, 6, 0, 0, 0, 0x61, 0}, kString, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBuffer b;
        Fill(b, c.raw);
        // ReadBytes is given a capacity of 4 inside this 16-byte field, so an overrun by one byte
        // would already show.
        struct {
            BYTE before[8];
            BYTE dest[16];
            BYTE after[8];
        } area;
        std::memset(&area, 0x5A, sizeof area);
        CImplStringW<32> s(u"keep");
        // Starts as TRUE so that a case without a matching reader fails the test.
        BOOL ok = TRUE;
        switch (c.reader) {
        case kI32:
            ok = b.ReadInt32(reinterpret_cast<LONG*>(area.dest));
            break;
        case kI64:
            ok = b.ReadInt64(reinterpret_cast<LONGLONG*>(area.dest));
            break;
        case kGuid:
            ok = b.ReadGuid(reinterpret_cast<GUID*>(area.dest));
            break;
        case kBytes4:
            ok = b.ReadBytes(area.dest, 4);
            break;
        case kString:
            ok = b.ReadString(&s);
            break;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(b.GetPosition(), c.positionAfter);
        // Covers the guards and the destination alike, so a partly written value is caught as well
        // as an overrun.
        for (BYTE v : std::vector<BYTE>(reinterpret_cast<BYTE*>(&area), reinterpret_cast<BYTE*>(&area) + sizeof area))
            ASSERT_EQ(v, 0x5A);
        EXPECT_EQ(s.View(), u"keep");
    }
}

TEST(Buffer, ShortIntegerItemFillsOnlyItsBytes)
{
    // Shorter than the value is within bounds and read as the bytes given.
    CBuffer b;
    Fill(b, {1, 2, 0, 0, 0, 0x34, 0x12});
    // The item replaces only the two low bytes and the high half 0x7F00 stays, so a caller must
    // initialise the variable before reading.
    LONG v = 0x7F000000;
    EXPECT_TRUE(b.ReadInt32(&v));
    EXPECT_EQ(v, 0x7F001234);
}

TEST(Buffer, FailedTagCheckConsumesTheTagByte)
{
    CBuffer b;
    ASSERT_TRUE(b.WriteInt32(1));
    b.Rewind();
    LONGLONG v = 3;
    EXPECT_FALSE(b.ReadInt64(&v));
    // The position is not restored after a wrong tag: trying another reader needs a Seek back
    // first, or it would take the length's first byte for a tag.
    EXPECT_EQ(b.GetPosition(), 1);
    EXPECT_EQ(v, 3);
}

TEST(Buffer, WritingInsideContentOverwritesAndExtendsOnlyPastTheEnd)
{
    CBuffer b;
    ASSERT_TRUE(b.WriteInt32(1));
    ASSERT_TRUE(b.WriteInt32(2));
    // Offset 9 is the start of the second item. The new one has the same length, so it fits
    // exactly and the size stays 18.
    LARGE_INTEGER to{9};
    ASSERT_EQ(b.Seek(to, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_TRUE(b.WriteInt32(3));
    EXPECT_EQ(b.GetSize(), 18);
    b.Rewind();
    LONG v = 0;
    ASSERT_TRUE(b.ReadInt32(&v));
    ASSERT_TRUE(b.ReadInt32(&v));
    EXPECT_EQ(v, 3);

    // An int64 item takes 1 + 4 + 8 = 13 bytes, so from offset 14 it ends at 27: four bytes
    // overwrite old content and nine extend it.
    to.QuadPart = 14;
    ASSERT_EQ(b.Seek(to, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_TRUE(b.WriteInt64(4));
    EXPECT_EQ(b.GetSize(), 27);
}

TEST(Buffer, NullPayloadWritesHeaderThenFails)
{
    CBuffer b;
    // The header goes out before the payload is checked and is not taken back, so after this
    // failure the buffer ends in an incomplete item.
    EXPECT_FALSE(b.WriteBytes(nullptr, 3));
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{5, 3, 0, 0, 0}));
    // The raw writer adds no header, so its refusals, here a null source and below a zero length,
    // leave the size at 5.
    EXPECT_FALSE(b.WriteRaw(nullptr, 3));
    const BYTE x = 1;
    EXPECT_FALSE(b.WriteRaw(&x, 0));
    EXPECT_EQ(b.GetSize(), 5);
}

TEST(Buffer, StreamSeekReadAndStat)
{
    CBuffer b;
    const BYTE data[] = {1, 2, 3, 4, 5, 6};
    ULONG n = 0;
    ASSERT_EQ(b.Write(data, sizeof data, &n), S_OK);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(b.Write(nullptr, 1, nullptr), E_POINTER);

    ULARGE_INTEGER pos{};
    ASSERT_EQ(b.Seek(LARGE_INTEGER{4}, STREAM_SEEK_SET, &pos), S_OK);
    // From 4 this would lead to -6; the position stops at 0 and the call still succeeds.
    ASSERT_EQ(b.Seek(LARGE_INTEGER{-10}, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 0u);
    ASSERT_EQ(b.Seek(LARGE_INTEGER{-2}, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 4u);
    // An unknown origin is refused and the position stays at 4.
    EXPECT_EQ(b.Seek(LARGE_INTEGER{0}, 3, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(b.GetPosition(), 4);
    // Only the low 32 bits of the move count.
    ASSERT_EQ(b.Seek(LARGE_INTEGER{(1LL << 32) + 1}, STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 1u);

    BYTE out[8] = {};
    ASSERT_EQ(b.Read(out, 8, &n), S_OK);
    // Five bytes remain from position 1. A short read is still S_OK, so callers must look at the
    // count, not at the result.
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(out[0], 2);
    // Seeking past the end is no error; the read after it succeeds with 0 bytes.
    ASSERT_EQ(b.Seek(LARGE_INTEGER{100}, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(b.Read(out, 8, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(b.Read(nullptr, 8, &n), E_POINTER);

    STATSTG st{};
    ASSERT_EQ(b.Stat(&st, 0), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 6u);
    EXPECT_EQ(b.Stat(nullptr, 0), E_POINTER);
    IStream* clone = static_cast<IStream*>(&b); // a stale value
    // The out pointer is cleared although the call is not implemented, so a caller cannot go on
    // with the stale one.
    EXPECT_EQ(b.Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(b.Commit(0), E_NOTIMPL);
}

TEST(Buffer, SavedEmptyBufferLayoutAndLoad)
{
    CBuffer empty, stream;
    ASSERT_TRUE(empty.Save(&stream));
    // A saved buffer is an int32 item with its size followed by a bytes item with its content;
    // here both say 0.
    EXPECT_EQ(Bytes(stream), (std::vector<BYTE>{1, 4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0}));
    stream.Rewind();
    CBuffer loaded;
    const BYTE junk[] = {9, 9};
    loaded.Write(junk, 2, nullptr);
    ASSERT_TRUE(loaded.Load(&stream));
    EXPECT_EQ(loaded.GetSize(), 0);
    // The two junk bytes had moved the position to 2, now past the loaded content, so a caller
    // must Rewind before reading.
    EXPECT_EQ(loaded.GetPosition(), 2); // Load leaves the position alone
}

TEST(Buffer, SaveLoadRoundTripKeepsContent)
{
    CBuffer src, stream, dst;
    // Much larger than the 512 bytes reserved for a small item, so the stream has to grow during
    // the round trip.
    std::vector<BYTE> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    src.Write(data.data(), static_cast<ULONG>(data.size()), nullptr);
    ASSERT_TRUE(src.Save(&stream));
    stream.Rewind();
    ASSERT_TRUE(dst.Load(&stream));
    EXPECT_TRUE(dst.IsEqual(&src));
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

// An announced size beyond what the stream holds is refused before the
// buffer allocates anything.
TEST(Buffer, LoadChecksTheAnnouncedSizeBeforeAllocating)
{
    struct Case {
        const char* what;
        std::vector<BYTE> raw;
    };
    // The size is stored twice, in the size item and in the block's own length. Both must agree
    // with each other and with the bytes that follow.
    const std::vector<Case> cases = {
        {"2 GiB announced, nothing follows", {1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"2 GiB announced, empty block", {1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 5, 0, 0, 0, 0}},
        {"negative size", {1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0}},
        {"block longer than announced", {1, 4, 0, 0, 0, 1, 0, 0, 0, 5, 2, 0, 0, 0, 7, 8}},
        {"block cut short", {1, 4, 0, 0, 0, 2, 0, 0, 0, 5, 2, 0, 0, 0, 7}},
        {"no size item", {5, 1, 0, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBuffer stream;
        Fill(stream, c.raw);
        CBuffer target;
        EXPECT_FALSE(target.Load(&stream));
        // A small reservation is allowed, but acting on the announced 0x7FFFFFFF would show here.
        EXPECT_LE(target.GetCapacity(), 16);
    }
}

TEST(Buffer, EqualityCopyAndQueries)
{
    CBuffer a, b;
    EXPECT_TRUE(a.IsEqual(&a));
    EXPECT_TRUE(a.IsEqual(&b)); // two empty buffers
    EXPECT_FALSE(a.IsEqual(nullptr));
    const BYTE data[] = {1, 2, 3};
    a.Write(data, 3, nullptr);
    EXPECT_FALSE(a.IsEqual(&b));
    b.CopyFrom(&a);
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_EQ(b.GetPosition(), 0);
    // A null source empties the buffer instead of leaving the old content.
    b.CopyFrom(nullptr);
    EXPECT_EQ(b.GetSize(), 0);

    void* guid = nullptr;
    void* serializable = nullptr;
    ASSERT_EQ(a.QueryInterface(IID_IGuid, &guid), S_OK);
    ASSERT_EQ(a.QueryInterface(IID_ISerializable, &serializable), S_OK);
    EXPECT_EQ(guid, serializable);
    EXPECT_EQ(*static_cast<IGuid*>(guid)->GetGuid(), IID_IBuffer);
    void* seq = nullptr;
    void* stream = nullptr;
    ASSERT_EQ(a.QueryInterface(IID_ISequentialStream, &seq), S_OK);
    ASSERT_EQ(a.QueryInterface(IID_IStream, &stream), S_OK);
    EXPECT_EQ(seq, stream);
    // A stack object starts with a count of 0, and each of the four successful queries above added
    // one reference.
    EXPECT_EQ(a.GetRefCount(), 4);
    EXPECT_EQ(static_cast<ISerializable*>(serializable)->Reserved(1), 3 + 2 + 4);
}

TEST(Buffer, ResizeKeepsContentAndZeroesGrowth)
{
    CBaseBuffer raw;
    const BYTE data[] = {1, 2, 3};
    ASSERT_TRUE(raw.Assign(data, 3));
    // Without the second argument set, shrinking keeps the storage, which is why the third byte is
    // still there below.
    raw.Resize(2, false);
    EXPECT_EQ(raw.Size(), 2);
    raw.Resize(3, false); // within capacity: the old byte shows again
    EXPECT_EQ(raw.Data()[2], 3);
    // Growing past the capacity moves the content to storage of exactly 6 bytes and clears the new
    // part, unlike the growth within capacity above.
    raw.Resize(6, true);
    EXPECT_EQ(raw.Capacity(), 6);
    EXPECT_EQ(raw.Data()[2], 3);
    EXPECT_EQ(raw.Data()[5], 0);
    // Size 0 with an exact fit releases the storage, so Data returns null and must not be read.
    raw.Resize(0, true);
    EXPECT_EQ(raw.Data(), nullptr);
    EXPECT_EQ(raw.Capacity(), 0);
}
