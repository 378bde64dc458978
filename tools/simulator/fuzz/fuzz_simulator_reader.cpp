// The simulator reads whatever a client sends: the message reader must split
// any byte stream without reading outside it, however the stream is cut.
#include "tools/simulator/Wire.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    zem::sim::MessageReader reader;
    const std::size_t cut = data[0] % 17 + 1;
    zem::sim::Message m;
    for (std::size_t pos = 1; pos < size; pos += cut) {
        const std::size_t n = pos + cut <= size ? cut : size - pos;
        reader.Append(data + pos, n);
        for (;;) {
            const auto r = reader.Next(m);
            if (r != zem::sim::MessageReader::Result::Ready)
                break;
            (void)zem::sim::ReadNarrow(m.body, 0, 30);
            (void)zem::sim::ReadWide(m.body, 96, 48);
        }
    }
    return 0;
}
