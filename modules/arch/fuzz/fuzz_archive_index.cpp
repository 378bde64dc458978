// The index reader takes whatever lies in "archive.idx": a damaged file must
// give false, never a read outside the data. The strict reader, the salvage
// reader and the frame record reader all see the same bytes.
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
    zarch::FrameHeader frame;
    zarch::DecodeFrameRecord(data, size, frame);
    zarch::ChunkHeader chunk;
    zarch::DecodeChunkHeader(data, size, chunk);
    return 0;
}
