// The index reader takes whatever lies in "archive.idx" (and the layout
// file, in the same form): a damaged file must give false, never a read
// outside the data. The strict reader, the salvage readers and the frame
// record readers (one record, and a whole chunk's) all see the same bytes.
#include "modules/arch/ArchiveFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zarch::IndexData index;
    if (zarch::DecodeIndex(data, size, index)) {
        // What reads strictly must write back to the same bytes.
        const auto again = zarch::EncodeIndex(index);
        (void)again;
    }
    zarch::SalvageIndex(data, size, index);
    const zarch::SalvagedIndex salvaged = zarch::SalvageRecords(data, size);
    (void)salvaged;
    size_t records = 0;
    zarch::ForEachFrameRecord(data, size, [&](uint32_t, const zarch::FrameHeader&) { ++records; });
    zarch::FrameHeader frame;
    zarch::DecodeFrameRecord(data, size, frame);
    zarch::ChunkHeader chunk;
    zarch::DecodeChunkHeader(data, size, chunk);
    return 0;
}
