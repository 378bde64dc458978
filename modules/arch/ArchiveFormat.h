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
// - "archive.layout" beside the index: the index's header, locations and
//   chunk counts alone, in the index's own record form, written whenever
//   they change. It is what a repair rebuilds a damaged index from when the
//   index's own location records are lost; recordings are never in it.
//
// Everything read here comes from disk and is checked against its bounds
// before it is used: a damaged file gives false, never a read past the data.

#include "platform/base/Guid.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zarch {

inline constexpr const char* kIndexFileName = "archive.idx";
inline constexpr const char* kLockFileName = "archive.lock";
inline constexpr const char* kMarkerFileName = "zemx_location.id";
inline constexpr const char* kLayoutFileName = "archive.layout";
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
// What survives of a damaged index: every record whose checksum holds,
// found by its sync word, keyed by the numbers the locations had in it.
struct SalvagedIndex {
    bool haveHeader = false;
    IndexHeader header;
    std::map<uint32_t, std::string> paths;       // location number -> path
    std::map<uint32_t, uint32_t> chunkCounts;    // as the location records give them
    std::map<std::pair<uint32_t, uint32_t>, ChunkInfo> chunks; // (location, chunk)
    std::set<uint32_t> numbers; // every location number a surviving record names
};
SalvagedIndex SalvageRecords(const BYTE* data, size_t size);
// The same as an index: the locations whose paths survived, in their order,
// each with as many chunks as any surviving record tells of. False when no
// header survives.
bool SalvageIndex(const BYTE* data, size_t size, IndexData& out);
// The part of an index kept in the layout file: header (marked clean),
// locations and chunk counts; generations and sub-folders are left out, as
// the chunk files themselves tell them.
IndexData LayoutOf(const IndexData& index);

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

// Every intact frame record of a chunk (data holds the chunk from its
// start), in order: visit(offset, header). Records start on 8-byte
// boundaries; a stretch that does not check out is stepped over 8 bytes at
// a time up to the next record that does, so one damaged record costs only
// itself.
template <class Visit>
void ForEachFrameRecord(const BYTE* data, size_t size, Visit&& visit)
{
    for (size_t at = kChunkHeaderBytes; at + kFrameHeaderBytes <= size;) {
        FrameHeader f;
        if (!DecodeFrameRecord(data + at, size - at, f)) {
            at += 8;
            continue;
        }
        visit(static_cast<uint32_t>(at), f);
        at += FrameRecordBytes(f.dataBytes, f.extraBytes);
    }
}

// A location's size maps to whole chunks: a size that is not a whole number
// of chunks gets one more chunk, so a location is never smaller than asked
// and no size above 0 gets no space. Reported sizes count a part of a
// megabyte as a whole one, so building a reported size gives it again.
inline uint64_t ChunksForMegabytes(int64_t megabytes, uint32_t chunkBytes)
{
    if (megabytes <= 0 || chunkBytes == 0)
        return 0;
    const uint64_t bytes = uint64_t(megabytes) << 20;
    return (bytes + chunkBytes - 1) / chunkBytes;
}
inline int64_t MegabytesOfChunks(uint64_t chunks, uint32_t chunkBytes)
{
    return static_cast<int64_t>((chunks * chunkBytes + (1u << 20) - 1) >> 20);
}

std::string ChunkFileName(uint32_t chunk);
// -1 when name is not a chunk file name.
int64_t ParseChunkFileName(const std::string& name);

} // namespace zarch
