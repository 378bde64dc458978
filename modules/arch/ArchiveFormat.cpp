/*
 * Turns the archive's index, chunk headers and frame headers into little-endian bytes and back. On
 * the way out, Writer builds a payload and AppendRecord frames it; on the way in, RecordAt checks
 * the frame and a Parse function reads the payload through Reader. DecodeIndex accepts only a
 * faultless index, while SalvageRecords and SalvageIndex gather what they can from a damaged one.
 * Field order is the format: each encoder and its decoder must change together. No state is kept
 * between calls, and the bytes always come from the caller.
 */
#include "modules/arch/ArchiveFormat.h"

#include "platform/base/ByteOrder.h"
#include "platform/media/Crc32.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zarch {
namespace {

// Stored low byte first, so the bytes on disk are 0x52 then 0x5A.
constexpr uint16_t kRecordSync = 0x5A52;
constexpr uint32_t kRecordOverhead = 12; // sync, type, length, crc
// Lets RecordAt refuse an absurd length before it computes a checksum, which keeps each false sync
// word cheap during a salvage.
constexpr uint32_t kMaxRecordPayload = 64u << 10;
constexpr uint32_t kIndexMagic = 0x5849415A; // "ZAIX"
constexpr uint32_t kChunkMagic = 0x4843415A; // "ZACH"
constexpr uint32_t kFrameMagic = 0x5246415A; // "ZAFR"
// Bounds that no sane archive reaches; anything above is damage.
constexpr uint32_t kMaxLocations = 256;
constexpr uint32_t kMaxChunksPerLocation = 1u << 20;
constexpr int32_t kMaxChannel = 1 << 16;

// These values are on disk, so a number must keep its meaning. DecodeIndex refuses a type it does
// not know, while SalvageRecords steps over it.
enum RecordType : uint16_t {
    kHeader = 1,
    kLocation = 2,
    kChunk = 3,
    kSegment = 4,
    kMap = 5,
    kEnd = 0xFF,
};

// Appends little-endian fields to a growing payload.
class Writer {
public:
    // Takes 64 bits so that sizes and loop counters pass without a cast; four bytes are stored.
    void U32(uint64_t v) { Put(v, 4); }
    void U64(uint64_t v) { Put(v, 8); }
    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const BYTE*>(p);
        m_data.insert(m_data.end(), b, b + n);
    }
    void Text(const std::string& s)
    {
        U32(s.size());
        Bytes(s.data(), s.size());
    }
    std::vector<BYTE>& Data() { return m_data; }

private:
    void Put(uint64_t v, int width)
    {
        BYTE b[8];
        PutLe(b, v, width);
        Bytes(b, static_cast<size_t>(width));
    }
    std::vector<BYTE> m_data;
};

// Reads fields of one payload; every read checks what is left first.
class Reader {
public:
    // Keeps a pointer into the caller's bytes, not a copy, so they must outlive the Reader.
    Reader(const BYTE* p, size_t n) : m_p(p), m_left(n) {}
    bool U32(uint32_t& v)
    {
        uint64_t w;
        if (!Get(w, 4))
            return false;
        v = static_cast<uint32_t>(w);
        return true;
    }
    bool I32(int32_t& v)
    {
        uint32_t w;
        if (!U32(w))
            return false;
        v = static_cast<int32_t>(w);
        return true;
    }
    bool I64(int64_t& v)
    {
        uint64_t w;
        if (!Get(w, 8))
            return false;
        v = static_cast<int64_t>(w);
        return true;
    }
    bool Bytes(void* out, size_t n)
    {
        // Compares with what is left instead of adding n to the pointer, so a huge n cannot
        // overflow the test.
        if (n > m_left)
            return false;
        std::memcpy(out, m_p, n);
        m_p += n;
        m_left -= n;
        return true;
    }
    // The length is checked before anything is allocated. A failure here can leave the length
    // already consumed, so a caller must give up on the payload after any false.
    bool Text(std::string& s, size_t maxChars)
    {
        uint32_t n;
        if (!U32(n) || n > maxChars || n > m_left)
            return false;
        s.assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        m_left -= n;
        return true;
    }
    // The parsers end with this test, so a payload with surplus bytes is refused just like a short
    // one.
    bool AtEnd() const { return m_left == 0; }

private:
    bool Get(uint64_t& v, int width)
    {
        if (m_left < static_cast<size_t>(width))
            return false;
        v = GetLe(m_p, width);
        m_p += width;
        m_left -= static_cast<size_t>(width);
        return true;
    }
    const BYTE* m_p;
    size_t m_left;
};

// The checksum starts after the sync word. For a 4-byte payload the record takes 8 + 4 + 4 = 16
// bytes: the CRC covers the 10 bytes from offset 2 and is stored at offset 12.
void AppendRecord(std::vector<BYTE>& out, uint16_t type, const std::vector<BYTE>& payload)
{
    // Kept as an offset because resize may move the buffer; the pointer is taken only afterwards.
    const size_t at = out.size();
    out.resize(at + 8 + payload.size() + 4);
    BYTE* p = out.data() + at;
    PutLe(p, kRecordSync, 2);
    PutLe(p + 2, type, 2);
    PutLe(p + 4, payload.size(), 4);
    if (!payload.empty())
        std::memcpy(p + 8, payload.data(), payload.size());
    const DWORD crc = imagekit::Crc32(0, p + 2, 6 + payload.size());
    PutLe(p + 8 + payload.size(), crc, 4);
}

// The payload points into the buffer given to RecordAt and is valid only as long as that buffer.
struct RawRecord {
    uint16_t type;
    const BYTE* payload;
    uint32_t length;
};

// The record at data[pos], checked; false when it is not a whole, intact one.
bool RecordAt(const BYTE* data, size_t size, size_t pos, RawRecord& out)
{
    // The first test keeps size - pos from wrapping round when pos is past the end.
    if (pos > size || size - pos < kRecordOverhead)
        return false;
    const BYTE* p = data + pos;
    if (GetLe(p, 2) != kRecordSync)
        return false;
    const uint32_t length = static_cast<uint32_t>(GetLe(p + 4, 4));
    // At least kRecordOverhead bytes are known to remain here, so the subtraction cannot wrap, and
    // the checksum below stays inside the data.
    if (length > kMaxRecordPayload || size - pos - kRecordOverhead < length)
        return false;
    const DWORD crc = imagekit::Crc32(0, p + 2, 6 + size_t(length));
    if (crc != GetLe(p + 8 + length, 4))
        return false;
    out = {static_cast<uint16_t>(GetLe(p + 2, 2)), p + 8, length};
    return true;
}

std::vector<BYTE> HeaderPayload(const IndexHeader& h)
{
    Writer w;
    w.U32(kIndexMagic);
    w.U32(kIndexVersion);
    w.Bytes(&h.archiveId, sizeof(GUID));
    w.U32(static_cast<uint32_t>(h.retentionDays));
    w.U32(static_cast<uint32_t>(h.preallocate));
    w.U32(static_cast<uint32_t>(h.cleanClose));
    w.U32(h.chunkBytes);
    // Data() returns a reference, so without the move the bytes would be copied.
    return std::move(w.Data());
}

// Fields are written into h as they are read, so after a false h may be partly filled and must not
// be used.
bool ParseHeader(const RawRecord& r, IndexHeader& h)
{
    Reader rd(r.payload, r.length);
    uint32_t magic, version;
    if (!rd.U32(magic) || magic != kIndexMagic || !rd.U32(version) || version != kIndexVersion)
        return false;
    if (!rd.Bytes(&h.archiveId, sizeof(GUID)) || !rd.I32(h.retentionDays) || !rd.I32(h.preallocate) ||
        !rd.I32(h.cleanClose) || !rd.U32(h.chunkBytes) || !rd.AtEnd())
        return false;
    // Chunk size runs from 64 KiB to 1 GiB and must be a multiple of 8, the step on which frame
    // records start.
    return h.retentionDays >= 0 && h.chunkBytes >= kMinChunkBytes && h.chunkBytes <= (1u << 30) &&
           h.chunkBytes % 8 == 0;
}

bool ParseLocation(const RawRecord& r, uint32_t& index, std::string& path, uint32_t& chunkCount)
{
    Reader rd(r.payload, r.length);
    return rd.U32(index) && rd.Text(path, kMaxStoredPath) && rd.U32(chunkCount) && rd.AtEnd() && !path.empty() &&
           index < kMaxLocations && chunkCount <= kMaxChunksPerLocation;
}

// Leaves the two numbers unchecked: DecodeIndex demands the exact next ones, and SalvageRecords
// applies the limits itself.
bool ParseChunk(const RawRecord& r, uint32_t& location, uint32_t& chunk, ChunkInfo& info)
{
    Reader rd(r.payload, r.length);
    return rd.U32(location) && rd.U32(chunk) && rd.U32(info.generation) && rd.Text(info.subfolder, kMaxStoredPath) &&
           rd.AtEnd();
}

// Checks only what the record can show alone; whether the location and chunk exist is settled by
// SegmentFits.
bool ParseSegment(const RawRecord& r, Segment& s)
{
    Reader rd(r.payload, r.length);
    return rd.I32(s.channel) && rd.I64(s.start) && rd.I64(s.end) && rd.U32(s.location) && rd.U32(s.chunk) &&
           rd.U32(s.offset) && rd.U32(s.bytes) && rd.U32(s.frames) && rd.AtEnd() && s.channel >= 0 &&
           s.channel < kMaxChannel && s.start <= s.end;
}

bool ParseMap(const RawRecord& r, MapEntry& m)
{
    Reader rd(r.payload, r.length);
    return rd.I64(m.hour) && rd.I32(m.channel) && rd.I64(m.bytes) && rd.AtEnd() && m.bytes >= 0;
}

// Whether a segment lies inside a chunk of its location.
bool SegmentFits(const IndexData& index, const Segment& s)
{
    if (s.location >= index.locations.size())
        return false;
    const LocationInfo& loc = index.locations[s.location];
    if (s.chunk >= loc.chunks.size())
        return false;
    // Summed in 64 bits: offset 0xFFFFFFC0 plus 0x80 bytes would wrap to 0x40 in 32 bits and look
    // as if it fitted.
    const uint64_t end = uint64_t(s.offset) + s.bytes;
    return s.offset >= kChunkHeaderBytes && end <= index.header.chunkBytes;
}

} // namespace

// Writes each location directly before its own chunks, and all of them before the segments,
// because DecodeIndex refuses any other order. The values themselves are not checked here.
std::vector<BYTE> EncodeIndex(const IndexData& index)
{
    std::vector<BYTE> out;
    // Counts every record but the end one: a header, one location with two chunks, one segment and
    // one map entry give 6.
    uint32_t records = 0;
    AppendRecord(out, kHeader, HeaderPayload(index.header));
    ++records;
    for (size_t i = 0; i < index.locations.size(); ++i) {
        const LocationInfo& loc = index.locations[i];
        Writer w;
        w.U32(i);
        w.Text(loc.path);
        w.U32(loc.chunks.size());
        AppendRecord(out, kLocation, w.Data());
        ++records;
        for (size_t c = 0; c < loc.chunks.size(); ++c) {
            Writer cw;
            cw.U32(i);
            cw.U32(c);
            cw.U32(loc.chunks[c].generation);
            cw.Text(loc.chunks[c].subfolder);
            AppendRecord(out, kChunk, cw.Data());
            ++records;
        }
    }
    for (const Segment& s : index.segments) {
        Writer w;
        w.U32(static_cast<uint32_t>(s.channel));
        w.U64(static_cast<uint64_t>(s.start));
        w.U64(static_cast<uint64_t>(s.end));
        w.U32(s.location);
        w.U32(s.chunk);
        w.U32(s.offset);
        w.U32(s.bytes);
        w.U32(s.frames);
        AppendRecord(out, kSegment, w.Data());
        ++records;
    }
    for (const MapEntry& m : index.map) {
        Writer w;
        w.U64(static_cast<uint64_t>(m.hour));
        w.U32(static_cast<uint32_t>(m.channel));
        w.U64(static_cast<uint64_t>(m.bytes));
        AppendRecord(out, kMap, w.Data());
        ++records;
    }
    Writer end;
    end.U32(records);
    AppendRecord(out, kEnd, end.Data());
    return out;
}

bool DecodeIndex(const BYTE* data, size_t size, IndexData& out)
{
    // Built aside and moved to out at the very end, so a failed decode leaves the caller's data as
    // it was.
    IndexData index;
    size_t pos = 0;
    uint32_t records = 0;
    bool haveHeader = false, ended = false;
    std::vector<uint32_t> announced; // chunk count each location record gives
    while (pos < size) {
        RawRecord r;
        // Once the end record has been read, even one further byte makes the index invalid.
        if (ended || !RecordAt(data, size, pos, r))
            return false;
        pos += kRecordOverhead + r.length;
        if (!haveHeader) {
            if (r.type != kHeader || !ParseHeader(r, index.header))
                return false;
            haveHeader = true;
            ++records;
            // Skips the count at the foot of the loop, which is why the header is counted just
            // above.
            continue;
        }
        switch (r.type) {
        case kLocation: {
            uint32_t i, chunks;
            std::string path;
            // Location numbers must equal their position, since segments refer to locations by
            // index.
            if (!ParseLocation(r, i, path, chunks) || i != index.locations.size() || !index.segments.empty())
                return false;
            index.locations.push_back({path, {}});
            announced.push_back(chunks);
            break;
        }
        case kChunk: {
            uint32_t loc, chunk;
            ChunkInfo info;
            // A chunk must belong to the latest location and carry its next number. The empty test
            // comes before size() - 1, which would otherwise wrap.
            if (!ParseChunk(r, loc, chunk, info) || index.locations.empty() || loc != index.locations.size() - 1 ||
                chunk != index.locations.back().chunks.size() || !index.segments.empty())
                return false;
            index.locations.back().chunks.push_back(std::move(info));
            break;
        }
        case kSegment: {
            Segment s;
            if (!ParseSegment(r, s))
                return false;
            index.segments.push_back(s);
            break;
        }
        case kMap: {
            MapEntry m;
            if (!ParseMap(r, m))
                return false;
            index.map.push_back(m);
            break;
        }
        case kEnd: {
            Reader rd(r.payload, r.length);
            uint32_t count;
            if (!rd.U32(count) || !rd.AtEnd() || count != records)
                return false;
            ended = true;
            // The end record is not part of its own count, so the increment below is passed over.
            continue;
        }
        // A second header also lands here and is refused.
        default:
            return false;
        }
        ++records;
    }
    if (!haveHeader || !ended)
        return false;
    // Catches chunk records missing from, or surplus to, what the location announced.
    for (size_t i = 0; i < index.locations.size(); ++i)
        if (index.locations[i].chunks.size() != announced[i])
            return false;
    for (const Segment& s : index.segments)
        if (!SegmentFits(index, s))
            return false;
    out = std::move(index);
    return true;
}

SalvagedIndex SalvageRecords(const BYTE* data, size_t size)
{
    SalvagedIndex s;
    for (size_t pos = 0; pos + kRecordOverhead <= size;) {
        RawRecord r;
        if (!RecordAt(data, size, pos, r)) {
            // Moves by a single byte because a damaged length cannot be relied on to find the next
            // record. An intact record is skipped whole, so sync bytes inside its payload are not
            // tried.
            ++pos; // look for the next sync word
            continue;
        }
        pos += kRecordOverhead + r.length;
        // The first header that parses wins. One that fails leaves haveHeader false, so a later
        // one still gets its turn.
        if (r.type == kHeader && !s.haveHeader) {
            s.haveHeader = ParseHeader(r, s.header);
        } else if (r.type == kLocation) {
            uint32_t i, n;
            std::string path;
            if (ParseLocation(r, i, path, n)) {
                // If a number turns up twice, the later record replaces the earlier one.
                s.paths[i] = path;
                s.chunkCounts[i] = n;
                s.numbers.insert(i);
            }
        } else if (r.type == kChunk) {
            uint32_t loc, chunk;
            ChunkInfo info;
            // The limit on chunk matters because SalvageIndex resizes a vector to fit this number.
            if (ParseChunk(r, loc, chunk, info) && loc < kMaxLocations && chunk < kMaxChunksPerLocation) {
                s.chunks[{loc, chunk}] = info;
                s.numbers.insert(loc);
            }
        } else if (r.type == kSegment) {
            Segment seg;
            // A segment serves only as evidence that its location existed, even when the
            // location's own record is lost.
            if (ParseSegment(r, seg) && seg.location < kMaxLocations)
                s.numbers.insert(seg.location);
        }
        // Segments and the map are not trusted from a damaged index: the
        // repair rebuilds them from the recordings.
    }
    return s;
}

// Locations are renumbered by position: if only the paths of 0 and 2 survive, old 2 becomes 1, and
// chunks known for old 1 are dropped. Callers that need the old numbers must use SalvageRecords.
// Segments and map stay empty.
bool SalvageIndex(const BYTE* data, size_t size, IndexData& out)
{
    const SalvagedIndex s = SalvageRecords(data, size);
    if (!s.haveHeader)
        return false;
    IndexData index;
    index.header = s.header;
    for (const auto& [i, path] : s.paths) {
        // The at() cannot throw, as SalvageRecords sets a path and its count together.
        LocationInfo loc{path, std::vector<ChunkInfo>(s.chunkCounts.at(i))};
        for (auto it = s.chunks.lower_bound({i, 0}); it != s.chunks.end() && it->first.first == i; ++it) {
            // With a count of 3 and a surviving record for chunk 5, the list grows to 6, and
            // chunks without a record keep generation 0.
            if (loc.chunks.size() <= it->first.second)
                loc.chunks.resize(it->first.second + 1);
            loc.chunks[it->first.second] = it->second;
        }
        index.locations.push_back(std::move(loc));
    }
    out = std::move(index);
    return true;
}

IndexData LayoutOf(const IndexData& index)
{
    IndexData layout;
    layout.header = index.header;
    layout.header.cleanClose = 1;
    // Default chunks carry the count alone, so the encoded layout still has one record per chunk
    // and passes DecodeIndex's count check.
    for (const LocationInfo& loc : index.locations)
        layout.locations.push_back({loc.path, std::vector<ChunkInfo>(loc.chunks.size())});
    return layout;
}

// Each segment is shared equally among the clock hours it touches, not by the time spent in each:
// 1000 bytes from 10:50 to 12:10 give 333 to each of hours 10, 11 and 12, and the remainder is
// dropped. Both end hours are included.
std::vector<MapEntry> BuildTimeMap(const std::vector<Segment>& segments, int64_t from, int64_t to)
{
    const bool all = from == 0 && to == 0;
    const int64_t fromHour = all ? INT64_MIN : from / kHour;
    const int64_t toHour = all ? INT64_MAX : to / kHour;
    // Ordered by hour, then channel, which is also the order of the result.
    std::map<std::pair<int64_t, int32_t>, int64_t> bytes;
    for (const Segment& s : segments) {
        const int64_t h0 = s.start / kHour, h1 = s.end / kHour;
        const int64_t hours = h1 - h0 + 1;
        // Leaves out segments that end in an earlier hour than they start or span over 8784 hours,
        // which also bounds the loop below.
        if (hours <= 0 || hours > 24 * 366)
            continue;
        // Only the loop is clipped to the asked range; the share still divides by all the
        // segment's hours, so a narrow query gives the same figures as a full one.
        for (int64_t h = std::max(h0, fromHour); h <= std::min(h1, toHour); ++h)
            bytes[{h, s.channel}] += s.bytes / hours;
    }
    std::vector<MapEntry> map;
    map.reserve(bytes.size());
    for (const auto& [key, n] : bytes)
        map.push_back({key.first, key.second, n});
    return map;
}

void EncodeChunkHeader(const ChunkHeader& header, BYTE out[kChunkHeaderBytes])
{
    // Bytes 28 to 59 carry no field but are under the checksum, so they need a fixed value.
    std::memset(out, 0, kChunkHeaderBytes);
    PutLe(out, kChunkMagic, 4);
    std::memcpy(out + 4, &header.archiveId, sizeof(GUID));
    PutLe(out + 20, header.chunk, 4);
    PutLe(out + 24, header.generation, 4);
    PutLe(out + 60, imagekit::Crc32(0, out, 60), 4);
}

// Proves the header intact, not that it belongs to this archive; comparing archiveId is left to
// the caller.
bool DecodeChunkHeader(const BYTE* data, size_t size, ChunkHeader& out)
{
    if (size < kChunkHeaderBytes || GetLe(data, 4) != kChunkMagic ||
        GetLe(data + 60, 4) != imagekit::Crc32(0, data, 60))
        return false;
    std::memcpy(&out.archiveId, data + 4, sizeof(GUID));
    out.chunk = static_cast<uint32_t>(GetLe(data + 20, 4));
    out.generation = static_cast<uint32_t>(GetLe(data + 24, 4));
    return true;
}

namespace {

// Fills bytes 0 to 47 and leaves the rest zero; EncodeFrameHeader puts the checksum at 48 once the
// fields are in place.
void PutFrameFields(const FrameHeader& h, BYTE* out)
{
    std::memset(out, 0, kFrameHeaderBytes);
    PutLe(out, kFrameMagic, 4);
    PutLe(out + 4, h.generation, 4);
    PutLe(out + 8, static_cast<uint32_t>(h.channel), 4);
    PutLe(out + 12, static_cast<uint32_t>(h.type), 4);
    PutLe(out + 16, static_cast<uint32_t>(h.codec), 4);
    PutLe(out + 20, static_cast<uint32_t>(h.width), 4);
    PutLe(out + 24, static_cast<uint32_t>(h.height), 4);
    PutLe(out + 28, static_cast<uint32_t>(h.flags), 4);
    PutLe(out + 32, static_cast<uint64_t>(h.time), 8);
    PutLe(out + 40, h.dataBytes, 4);
    PutLe(out + 44, h.extraBytes, 4);
}

} // namespace

void EncodeFrameHeader(const FrameHeader& header, const BYTE* extra, const BYTE* data, BYTE out[kFrameHeaderBytes])
{
    PutFrameFields(header, out);
    DWORD crc = imagekit::Crc32(0, out, 48);
    // An empty part is skipped, so its pointer is not used and may be null.
    if (header.extraBytes)
        crc = imagekit::Crc32(crc, extra, header.extraBytes);
    if (header.dataBytes)
        crc = imagekit::Crc32(crc, data, header.dataBytes);
    PutLe(out + 48, crc, 4);
}

bool DecodeFrameRecord(const BYTE* data, size_t size, FrameHeader& out)
{
    if (size < kFrameHeaderBytes || GetLe(data, 4) != kFrameMagic)
        return false;
    FrameHeader h;
    h.generation = static_cast<uint32_t>(GetLe(data + 4, 4));
    h.channel = static_cast<int32_t>(GetLe(data + 8, 4));
    h.type = static_cast<int32_t>(GetLe(data + 12, 4));
    h.codec = static_cast<int32_t>(GetLe(data + 16, 4));
    h.width = static_cast<int32_t>(GetLe(data + 20, 4));
    h.height = static_cast<int32_t>(GetLe(data + 24, 4));
    h.flags = static_cast<int32_t>(GetLe(data + 28, 4));
    h.time = static_cast<int64_t>(GetLe(data + 32, 8));
    h.dataBytes = static_cast<uint32_t>(GetLe(data + 40, 4));
    h.extraBytes = static_cast<uint32_t>(GetLe(data + 44, 4));
    if (h.channel < 0 || h.channel >= kMaxChannel)
        return false;
    // The first test includes the padding, but its result is 32 bits wide: dataBytes 0xFFFFFFFF
    // with no extra data rounds to 2^32 + 56 and comes back as 56. The second test, in 64 bits,
    // stops such a length before the checksum reads past the data.
    if (FrameRecordBytes(h.dataBytes, h.extraBytes) > size ||
        uint64_t(kFrameHeaderBytes) + h.dataBytes + h.extraBytes > size)
        return false;
    DWORD crc = imagekit::Crc32(0, data, 48);
    // Extra data and frame bytes lie back to back, so one run gives the same value as the
    // encoder's two steps. The padding is not covered.
    crc = imagekit::Crc32(crc, data + kFrameHeaderBytes, size_t(h.extraBytes) + h.dataBytes);
    if (crc != GetLe(data + 48, 4))
        return false;
    out = h;
    return true;
}

std::string ChunkFileName(uint32_t chunk)
{
    char name[32];
    std::snprintf(name, sizeof name, "chunk_%06u.dat", chunk);
    return name;
}

// Needs exactly 6 + 6 + 4 characters, so "chunk_000042.dat" gives 42 and "chunk_42.dat" gives -1.
// Testing each digit also refuses signs and spaces.
int64_t ParseChunkFileName(const std::string& name)
{
    if (name.size() != 16 || name.compare(0, 6, "chunk_") != 0 || name.compare(12, 4, ".dat") != 0)
        return -1;
    int64_t n = 0;
    for (size_t i = 6; i < 12; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

} // namespace zarch
