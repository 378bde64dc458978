/*
 * Checks the checksum, the scrambling and the two record formats built around a payload. The
 * record tests make a record, open it again and compare, then damage or resize it and expect a
 * refusal. All inputs come from one counting byte pattern, so the results are the same on each
 * run.
 */
#include "framework/CheckedRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

// Counts up from first and wraps after 255, so 300 bytes starting at 1 pass through zero again.
std::vector<BYTE> Bytes(size_t n, BYTE first = 1)
{
    std::vector<BYTE> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(Crc32Mpeg2, MatchesTheCatalogueCheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(CalcCrc32Mpeg2(text, std::strlen(text)), 0x0376E6E7u);
    // With no bytes the start value comes back unchanged, so a null pointer is fine as long as the
    // length is zero.
    EXPECT_EQ(CalcCrc32Mpeg2(nullptr, 0), kCrc32Mpeg2Start);
}

TEST(Crc32Mpeg2, ContinuesOverPieces)
{
    const char* text = "123456789";
    // The checksum of the first four bytes is the start value for the other five. This works only
    // because the function applies no final inversion to its result.
    const DWORD head = CalcCrc32Mpeg2(text, 4);
    EXPECT_EQ(CalcCrc32Mpeg2(text + 4, 5, head), 0x0376E6E7u);
}

TEST(ScrambleRecord, IsItsOwnInverseAndChangesTheBytes)
{
    for (size_t n : {1u, 9u, 10u, 11u, 255u, 256u, 300u}) {
        const std::vector<BYTE> plain = Bytes(n);
        std::vector<BYTE> data = plain;
        ScrambleRecord(data.data(), data.size());
        // Checked for each length, so even a single byte must come out different after one pass.
        EXPECT_NE(data, plain) << n;
        ScrambleRecord(data.data(), data.size());
        EXPECT_EQ(data, plain) << n;
    }
}

TEST(RegCheckedRecord, RoundTripsAndIsFourBytesLonger)
{
    for (size_t n : {0u, 1u, 10u, 3996u}) {
        const std::vector<BYTE> payload = Bytes(n, 7);
        const std::vector<BYTE> record = MakeRegCheckedRecord(payload);
        ASSERT_EQ(record.size(), n + 4);
        // Starts with a stray byte to show that opening replaces the output rather than appending
        // to it. With n = 0 the vector must end up empty.
        std::vector<BYTE> out{0xEE};
        ASSERT_TRUE(OpenRegCheckedRecord(record, out)) << n;
        EXPECT_EQ(out, payload);
    }
}

TEST(RegCheckedRecord, RefusesEveryDamagedByteAndShortRecords)
{
    const std::vector<BYTE> record = MakeRegCheckedRecord(Bytes(10));
    for (size_t i = 0; i < record.size(); ++i) {
        // Flips the lowest bit, the highest bit and all bits of each byte in turn, checksum bytes
        // included.
        for (BYTE flip : {0x01, 0x80, 0xFF}) {
            std::vector<BYTE> damaged = record;
            damaged[i] ^= flip;
            std::vector<BYTE> out{0xAA};
            EXPECT_FALSE(OpenRegCheckedRecord(damaged, out)) << "byte " << i;
            EXPECT_EQ(out, std::vector<BYTE>{0xAA}) << "output touched";
        }
    }
    std::vector<BYTE> out;
    // Three bytes are fewer than the four a record adds to its payload, so not even an empty
    // payload could be inside.
    EXPECT_FALSE(OpenRegCheckedRecord(std::vector<BYTE>(3, 0), out));
    // A record cut short is not a shorter record.
    EXPECT_FALSE(OpenRegCheckedRecord(std::span<const BYTE>(record.data(), record.size() - 1), out));
}

TEST(TextCheckedRecord, RoundTripsAndChecksItsLengthField)
{
    const std::vector<BYTE> payload = Bytes(5);
    const std::vector<BYTE> record = MakeTextCheckedRecord(payload);
    // This format adds eight bytes: 5 + 8 = 13.
    ASSERT_EQ(record.size(), 13u);
    std::vector<BYTE> out;
    ASSERT_TRUE(OpenTextCheckedRecord(record, out));
    EXPECT_EQ(out, payload);

    std::vector<BYTE> longer = record;
    // The payload and checksum are untouched here; the extra byte only makes the total disagree
    // with the stored length.
    longer.push_back(0);
    EXPECT_FALSE(OpenTextCheckedRecord(longer, out));
    // One byte below the eight-byte minimum.
    EXPECT_FALSE(OpenTextCheckedRecord(std::vector<BYTE>(7, 0), out));
    for (size_t i = 0; i < record.size(); ++i) {
        std::vector<BYTE> damaged = record;
        damaged[i] ^= 0x10;
        EXPECT_FALSE(OpenTextCheckedRecord(damaged, out)) << "byte " << i;
    }
}

TEST(TextCheckedRecord, EmptyPayloadIsValid)
{
    std::vector<BYTE> out{1, 2};
    ASSERT_TRUE(OpenTextCheckedRecord(MakeTextCheckedRecord({}), out));
    EXPECT_TRUE(out.empty());
}

} // namespace
