#pragma once
// The on-disk forms of the media archive (see docs/archive-module.md):
//
// - the index "archive.idx" in the index folder: a sequence of records, each
//   {sync u16 0x5A52, type u16, length u32, payload, CRC-32 of type, length
//   and payload}. A header first, then locations, chunks, segments and the
//   hourly time map, and an end record with the count of records before it.
//   The file is only ever replaced whole (written beside, flushed, renamed).
// - chunk files "chunk_NNNNNN.dat" of one fixed size in each storage
//   location: a 64-byte chunk header, then frame records back to back, each
//   with a checksummed header, so the recordings alone rebuild the index.
// - a marker "zemx_location.id" in each location naming the archive.
//
// Everything read here comes from disk and is checked against its bounds
// before it is used: a damaged file gives false, never a read past the data.

#include "platform/base/Guid.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarch {

inline constexpr const char* kIndexFileName = "archive.idx";
inline constexpr const char* kLockFileName = "archive.lock";
inline constexpr const char* kMarkerFileName = "zemx_location.id";
inline constexpr uint32_t kIndexVersion = 1;
inline constexpr uint32_t kDefaultChunkBytes = 16u << 20;
inline constexpr uint32_t kMinChunkBytes = 64u << 10;
inline constexpr uint32_t kChunkHeaderBytes = 64;
inline constexpr uint32_t kFrameHeaderBytes = 56;
// Longest path kept in the index (the interfaces' buffers hold one more byte).
inline constexpr size_t kMaxStoredPath = 4095;
// FILETIME counts per hour.
inline constexpr int64_t kHour = 36'000'000'000LL;

struct IndexHeader {
    GUID archiveId{};
    int32_t retentionDays = 0;
    int32_t preallocate = 0;
    int32_t cleanClose = 1;
    uint32_t chunkBytes = kDefaultChunkBytes;
};

// One storage location; its chunks are numbered 0..chunks.size()-1.
struct ChunkInfo {
    uint32_t generation = 0; // bumped each time the chunk is taken anew
    std::string subfolder;   // "" = the location's main folder
};

struct LocationInfo {
    std::string path;
    std::vector<ChunkInfo> chunks;
};

// A run of frames of one channel in one chunk.
struct Segment {
    int32_t channel = 0;
    int64_t start = 0; // FILETIME counts of the first and last frame
    int64_t end = 0;
    uint32_t location = 0;
    uint32_t chunk = 0;
    uint32_t offset = 0; // of the first frame record in the chunk
    uint32_t bytes = 0;  // of its frame records
    uint32_t frames = 0;
};

struct MapEntry {
    int64_t hour = 0; // FILETIME / kHour
    int32_t channel = 0;
    int64_t bytes = 0;
};

struct IndexData {
    IndexHeader header;
    std::vector<LocationInfo> locations;
    std::vector<Segment> segments;
    std::vector<MapEntry> map;
};

// The whole index as bytes.
std::vector<BYTE> EncodeIndex(const IndexData& index);
// Strict: false on any fault (bad checksum, a record out of order or out of
// range, a missing header or end record).
bool DecodeIndex(const BYTE* data, size_t size, IndexData& out);
// What can be saved of a damaged index: every record whose checksum holds,
// found by its sync word. False when no header survives.
bool SalvageIndex(const BYTE* data, size_t size, IndexData& out);

// The hourly map of the segments, for the hours from..to (FILETIME counts,
// both 0: all); each segment's bytes are spread evenly over its hours.
std::vector<MapEntry> BuildTimeMap(const std::vector<Segment>& segments, int64_t from, int64_t to);

// Chunk header.
struct ChunkHeader {
    GUID archiveId{};
    uint32_t chunk = 0;
    uint32_t generation = 0;
};
void EncodeChunkHeader(const ChunkHeader& header, BYTE out[kChunkHeaderBytes]);
bool DecodeChunkHeader(const BYTE* data, size_t size, ChunkHeader& out);

// One stored frame: this header, the extra data, the frame's bytes, padding
// to 8 bytes.
struct FrameHeader {
    uint32_t generation = 0;
    int32_t channel = 0;
    int32_t type = 0;
    int32_t codec = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t flags = 0;
    int64_t time = 0;
    uint32_t dataBytes = 0;
    uint32_t extraBytes = 0;
};
inline uint32_t FrameRecordBytes(uint32_t dataBytes, uint32_t extraBytes)
{
    const uint64_t raw = uint64_t(kFrameHeaderBytes) + dataBytes + extraBytes;
    return static_cast<uint32_t>((raw + 7) & ~uint64_t(7));
}
// Writes the header for the payload (extra then data) into out.
void EncodeFrameHeader(const FrameHeader& header, const BYTE* extra, const BYTE* data, BYTE out[kFrameHeaderBytes]);
// Checks a record at data (size bytes available): header fields in range and
// the checksum over header and payload.
bool DecodeFrameRecord(const BYTE* data, size_t size, FrameHeader& out);

std::string ChunkFileName(uint32_t chunk);
// -1 when name is not a chunk file name.
int64_t ParseChunkFileName(const std::string& name);

} // namespace zarch
