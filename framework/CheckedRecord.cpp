/*
 * Builds and opens scrambled records that carry a CRC. The Make functions lay out the plain bytes,
 * append the CRC and scramble last; the Open functions reverse this on a private copy and hand out
 * the payload only once the checks pass. The scramble mask depends on the record's total length,
 * so a record must be opened whole and at exactly the length it was made with.
 */
#include "framework/CheckedRecord.h"

#include "platform/base/ByteOrder.h"

#include <array>
#include <cstring>

namespace {

// Entry i is the register after byte i has been shifted out of its top. For i = 1, seven shifts
// give 0x80000000 and the eighth yields 0x04C11DB7.
constexpr std::array<DWORD, 256> MakeCrcTable()
{
    std::array<DWORD, 256> table{};
    for (DWORD i = 0; i < 256; ++i) {
        DWORD c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<DWORD, 256> kCrcTable = MakeCrcTable();

// The program's own key for the record scrambler. Changing it makes every
// stored checked value unreadable, so it is fixed for good.
constexpr std::array<BYTE, 10> kScrambleKey = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xF4, 0x2B, 0x9D, 0x40, 0xE7};


} // namespace

DWORD CalcCrc32Mpeg2(const void* data, size_t length, DWORD start)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD crc = start;
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

void ScrambleRecord(BYTE* data, size_t length)
{
    const BYTE lenLow = static_cast<BYTE>(length & 0xFF);
    for (size_t i = 0; i < length; ++i) {
        // Wraps every 256 bytes, while the key index below uses the full i.
        const BYTE pos = static_cast<BYTE>(i);
        const BYTE mask = static_cast<BYTE>(kScrambleKey[i % kScrambleKey.size()] ^ static_cast<BYTE>(pos * 0x3B + 0x11) ^
                                            static_cast<BYTE>(lenLow + (pos >> 1)));
        data[i] ^= mask;
    }
}

std::vector<BYTE> MakeRegCheckedRecord(std::span<const BYTE> payload)
{
    std::vector<BYTE> record(payload.size() + 4);
    // An empty span may hold a null pointer, which memcpy must not receive even for zero bytes.
    if (!payload.empty())
        std::memcpy(record.data(), payload.data(), payload.size());
    PutLe(record.data() + payload.size(), CalcCrc32Mpeg2(payload.data(), payload.size()), 4);
    ScrambleRecord(record.data(), record.size());
    return record;
}

bool OpenRegCheckedRecord(std::span<const BYTE> record, std::vector<BYTE>& out)
{
    if (record.size() < 4)
        return false;
    std::vector<BYTE> plain(record.begin(), record.end());
    ScrambleRecord(plain.data(), plain.size());
    // The size check above keeps this unsigned subtraction from wrapping.
    const size_t n = plain.size() - 4;
    if (CalcCrc32Mpeg2(plain.data(), n) != GetLe(plain.data() + n, 4))
        return false;
    plain.resize(n);
    out = std::move(plain);
    return true;
}

std::vector<BYTE> MakeTextCheckedRecord(std::span<const BYTE> payload)
{
    const size_t n = payload.size();
    std::vector<BYTE> record(n + 8);
    PutLe(record.data(), static_cast<DWORD>(n), 4);
    if (n)
        std::memcpy(record.data() + 4, payload.data(), n);
    // The CRC covers the length field too: a 3-byte payload has bytes 0 to 6 summed and the CRC
    // stored at 7, 11 bytes in all.
    PutLe(record.data() + 4 + n, CalcCrc32Mpeg2(record.data(), n + 4), 4);
    ScrambleRecord(record.data(), record.size());
    return record;
}

bool OpenTextCheckedRecord(std::span<const BYTE> record, std::vector<BYTE>& out)
{
    if (record.size() < 8)
        return false;
    std::vector<BYTE> plain(record.begin(), record.end());
    ScrambleRecord(plain.data(), plain.size());
    const size_t n = plain.size() - 8;
    // n comes from the record's real size; the stored length is only compared, never used as an
    // offset.
    if (GetLe(plain.data(), 4) != n)
        return false;
    if (CalcCrc32Mpeg2(plain.data(), n + 4) != GetLe(plain.data() + 4 + n, 4))
        return false;
    out.assign(plain.begin() + 4, plain.begin() + 4 + static_cast<std::ptrdiff_t>(n));
    return true;
}
