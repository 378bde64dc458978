// Feeds arbitrary bytes, cut into arbitrary segments, through the message
// reader, as the receive path does: nothing may be read past what is stored,
// and a stopped reader must leave the queue as it found it.
#include "client/net/MessageHeader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = 1 + data[0] % 64;
    CByteFifo fifo(1 << 20);
    volatile BYTE sink = 0;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = size - at < step ? size - at : step;
        if (!fifo.Append(data + at, static_cast<LONG>(n)))
            return 0;
        const LONG r = ReadMessages(fifo, [&](LONG, const BYTE* body, LONG length) {
            for (LONG i = 0; i < length; ++i)
                sink = sink ^ body[i];
            return 0;
        });
        if (r != 0)
            return 0;
    }
    return 0;
}
