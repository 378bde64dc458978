/*
 * Checks the archive's byte formats in memory, with no archive on disk: the index, single frame
 * records, the hourly time map and chunk file names. SampleIndex supplies one consistent index;
 * the index tests encode it, then change a byte, the length or a segment and demand that
 * DecodeIndex refuse the result. SalvageIndex is held to a looser rule: it keeps the configuration
 * of an index that DecodeIndex refuses, as long as the header record is whole.
 */
#include "modules/arch/ArchiveFormat.h"
#include "framework/Uuid.h"

#include <gtest/gtest.h>

using namespace zarch;

namespace {

// Both segments point at chunks that location 0 really has, and the map is built from those same
// segments, so the strict reader accepts the encoded result. A test that wants a refusal breaks
// exactly one thing in it. The second segment's end does not fit in 32 bits, which shows up a time
// that is cut on the way.
IndexData SampleIndex()
{
    IndexData index;
    index.header.archiveId = GuidLiteral("11111111-2222-3333-4444-555555555555");
    index.header.retentionDays = 30;
    index.header.preallocate = 1;
    index.header.cleanClose = 1;
    index.header.chunkBytes = 1u << 20;
    index.locations = {{"/data/a", {{1, ""}, {2, "cam0003/20261217"}}}, {"/data/b", {{0, ""}}}};
    index.segments = {{3, 1000, 2000, 0, 0, kChunkHeaderBytes, 4096, 10},
                      {5, 2500, 90'000'000'000LL, 0, 1, kChunkHeaderBytes, 8192, 20}};
    index.map = BuildTimeMap(index.segments, 0, 0);
    return index;
}

} // namespace

TEST(ArchiveIndexFormat, RoundTripKeepsEveryField)
{
    const IndexData in = SampleIndex();
    const std::vector<BYTE> bytes = EncodeIndex(in);
    IndexData out;
    ASSERT_TRUE(DecodeIndex(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out.header.archiveId, in.header.archiveId);
    EXPECT_EQ(out.header.retentionDays, 30);
    EXPECT_EQ(out.header.chunkBytes, 1u << 20);
    ASSERT_EQ(out.locations.size(), 2u);
    EXPECT_EQ(out.locations[0].path, "/data/a");
    ASSERT_EQ(out.locations[0].chunks.size(), 2u);
    EXPECT_EQ(out.locations[0].chunks[1].subfolder, "cam0003/20261217");
    EXPECT_EQ(out.locations[0].chunks[1].generation, 2u);
    ASSERT_EQ(out.segments.size(), 2u);
    EXPECT_EQ(out.segments[1].end, 90'000'000'000LL);
    EXPECT_EQ(out.segments[1].frames, 20u);
    EXPECT_EQ(out.map.size(), in.map.size());
    EXPECT_EQ(EncodeIndex(out), bytes);
}

// Any single damaged byte is caught: by a record's checksum, its sync word or
// its length.
TEST(ArchiveIndexFormat, EveryFlippedByteIsRefused)
{
    const std::vector<BYTE> good = EncodeIndex(SampleIndex());
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<BYTE> bad = good;
        // XOR with a non-zero value changes the byte whatever it held, so no round passes an
        // undamaged index.
        bad[i] ^= 0x5A;
        IndexData out;
        EXPECT_FALSE(DecodeIndex(bad.data(), bad.size(), out)) << "byte " << i;
    }
}

TEST(ArchiveIndexFormat, TruncatedIndexIsRefusedAtEveryLength)
{
    const std::vector<BYTE> good = EncodeIndex(SampleIndex());
    // Runs from the empty buffer up to one byte short of the whole; the full length would decode.
    for (size_t n = 0; n < good.size(); ++n) {
        IndexData out;
        EXPECT_FALSE(DecodeIndex(good.data(), n, out)) << "length " << n;
    }
}

TEST(ArchiveIndexFormat, SegmentOutsideItsChunkIsRefused)
{
    // Each case breaks one rule against the sample's chunks of 1 << 20 bytes. In the third, the
    // length alone equals a whole chunk, so starting after the chunk header it runs past the end
    // by the size of that header.
    struct Case {
        const char* what;
        Segment segment;
    } cases[] = {
        {"unknown location", {1, 0, 0, 7, 0, kChunkHeaderBytes, 10, 1}},
        {"unknown chunk", {1, 0, 0, 0, 9, kChunkHeaderBytes, 10, 1}},
        {"over the chunk's end", {1, 0, 0, 0, 0, kChunkHeaderBytes, 1u << 20, 1}},
        {"inside the chunk header", {1, 0, 0, 0, 0, 8, 10, 1}},
        {"end before start", {1, 50, 40, 0, 0, kChunkHeaderBytes, 10, 1}},
    };
    for (const Case& c : cases) {
        IndexData index = SampleIndex();
        index.segments.push_back(c.segment);
        // The bad segment is encoded like a good one, so the checksums match and only the range
        // checks of DecodeIndex can refuse it.
        const std::vector<BYTE> bytes = EncodeIndex(index);
        IndexData out;
        EXPECT_FALSE(DecodeIndex(bytes.data(), bytes.size(), out)) << c.what;
    }
}

TEST(ArchiveIndexFormat, SalvageKeepsHeaderAndLocationsOfADamagedIndex)
{
    std::vector<BYTE> bytes = EncodeIndex(SampleIndex());
    bytes[bytes.size() - 40] ^= 0xFF; // in the map or the end record
    IndexData out;
    ASSERT_FALSE(DecodeIndex(bytes.data(), bytes.size(), out));
    ASSERT_TRUE(SalvageIndex(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out.header.retentionDays, 30);
    ASSERT_EQ(out.locations.size(), 2u);
    EXPECT_EQ(out.locations[1].path, "/data/b");
    EXPECT_EQ(out.locations[0].chunks.size(), 2u);
    EXPECT_TRUE(out.segments.empty()); // rebuilt from the recordings, not trusted

    // Byte 10 lies in the header record at the front. Without the header there is nothing to
    // salvage, even though the location records are still whole.
    std::vector<BYTE> noHeader = bytes;
    noHeader[10] ^= 0xFF;
    EXPECT_FALSE(SalvageIndex(noHeader.data(), noHeader.size(), out));
}

TEST(ArchiveFrameRecord, ChecksumCoversHeaderAndPayload)
{
    FrameHeader h;
    h.generation = 3;
    h.channel = 12;
    h.type = 1;
    h.time = 123456789;
    h.dataBytes = 5;
    h.extraBytes = 2;
    const BYTE extra[2] = {9, 8};
    const BYTE data[5] = {1, 2, 3, 4, 5};
    std::vector<BYTE> record(FrameRecordBytes(5, 2));
    // The payload is passed in for the checksum only; the record's layout is header, extra bytes,
    // then data, and the two copies below put the payload there.
    EncodeFrameHeader(h, extra, data, record.data());
    std::copy(extra, extra + 2, record.begin() + kFrameHeaderBytes);
    std::copy(data, data + 5, record.begin() + kFrameHeaderBytes + 2);
    FrameHeader out;
    ASSERT_TRUE(DecodeFrameRecord(record.data(), record.size(), out));
    EXPECT_EQ(out.channel, 12);
    EXPECT_EQ(out.time, 123456789);
    // The last two offsets hit the second extra byte and the last of the five data bytes, so the
    // checksum must reach to the very end of the payload.
    for (size_t i : {size_t(4), size_t(40), size_t(kFrameHeaderBytes + 1), size_t(kFrameHeaderBytes + 6)}) {
        std::vector<BYTE> bad = record;
        bad[i] ^= 1;
        EXPECT_FALSE(DecodeFrameRecord(bad.data(), bad.size(), out)) << i;
    }
    EXPECT_FALSE(DecodeFrameRecord(record.data(), kFrameHeaderBytes + 3, out)); // payload cut off
}

TEST(ArchiveTimeMap, SpreadsSegmentBytesOverTheirHours)
{
    // The first segment covers hours 0 to 2, so its 3000 bytes give 1000 an hour; the second
    // starts and ends in hour 1. That makes 3 + 1 = 4 entries. A range of 0, 0 means the whole
    // time.
    const std::vector<Segment> segments = {{2, 0, 3 * kHour - 1, 0, 0, 64, 3000, 3}, {4, kHour, kHour, 0, 1, 64, 50, 1}};
    const auto all = BuildTimeMap(segments, 0, 0);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].bytes, 1000);
    const auto part = BuildTimeMap(segments, kHour, kHour + 5);
    ASSERT_EQ(part.size(), 2u); // hour 1 of both channels
    EXPECT_EQ(part[0].hour, 1);
}

TEST(ArchiveChunkFiles, NamesParseBack)
{
    EXPECT_EQ(ChunkFileName(42), "chunk_000042.dat");
    EXPECT_EQ(ParseChunkFileName("chunk_000042.dat"), 42);
    for (const char* bad : {"chunk_00042.dat", "chunk_0000x2.dat", "chunk_000042.da", "xhunk_000042.dat"})
        EXPECT_EQ(ParseChunkFileName(bad), -1) << bad;
}
