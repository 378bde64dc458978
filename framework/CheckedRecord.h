#pragma once
// Checked binary records: values that must come back intact (or not at all)
// are stored with a CRC-32/MPEG-2 and scrambled, so that a byte damaged on
// disk or edited by hand is refused instead of being loaded as a setting.
//
// Two layouts exist:
//  - the registry record: payload, then the CRC of the payload (n + 4 bytes);
//  - the text-store record: 4-byte payload length, payload, then the CRC of
//    length and payload (n + 8 bytes).
// All multi-byte fields are little-endian. The whole record is scrambled
// after the CRC is appended; scrambling is its own inverse.
//
// Plain functions without state; safe on any thread.

#include "platform/base/Types.h"

#include <cstddef>
#include <span>
#include <vector>

inline constexpr DWORD kCrc32Mpeg2Start = 0xFFFFFFFFu;

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, MSB first, no reflection, no final
// XOR). Returns the register so that a CRC can be continued over pieces.
DWORD CalcCrc32Mpeg2(const void* data, size_t length, DWORD start = kCrc32Mpeg2Start);

// XORs every byte with a mask built from the key table, the position and the
// low byte of the record's total length. Applying it twice restores the data.
void ScrambleRecord(BYTE* data, size_t length);

// Registry record: payload + CRC, scrambled.
std::vector<BYTE> MakeRegCheckedRecord(std::span<const BYTE> payload);
// Unscrambles a copy of the record and checks it; on success the payload is
// stored in out. A record shorter than 4 bytes or with a wrong CRC fails and
// leaves out untouched.
bool OpenRegCheckedRecord(std::span<const BYTE> record, std::vector<BYTE>& out);

// Text-store record: length + payload + CRC, scrambled.
std::vector<BYTE> MakeTextCheckedRecord(std::span<const BYTE> payload);
// Fails when shorter than 8 bytes, when the length field does not match the
// record size, or when the CRC differs; out is untouched then.
bool OpenTextCheckedRecord(std::span<const BYTE> record, std::vector<BYTE>& out);
