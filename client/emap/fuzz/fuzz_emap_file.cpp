// Reads arbitrary bytes as an e-map file, as a received server e-map is
// read: the reader must stay inside the buffer, bound its nesting and slot
// table, and whatever it read must write and read back the same.
#include "client/emap/EMapDoc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EMAP::CEMapStream stream;
    stream.WriteBytes(data, static_cast<int>(size));
    stream.Seek(0);
    EMAP::CEMapDoc doc;
    if (!doc.Read(stream))
        return 0;
    // A document that read must survive its own round trip unchanged.
    EMAP::CEMapStream first;
    doc.WriteSlots(first, EMAP::CEMapDoc::kSlots);
    first.Seek(0);
    EMAP::CEMapDoc copy;
    if (!copy.Read(first))
        std::abort();
    EMAP::CEMapStream second;
    copy.WriteSlots(second, EMAP::CEMapDoc::kSlots);
    if (second.GetBytes() != first.GetBytes())
        std::abort();
    return 0;
}
