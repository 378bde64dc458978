// The prefix reader of stream pictures gets whatever a server sends: it must
// stay within the bytes given, whatever the previous picture left behind.
#include "client/media/FrameAllocator.h"
#include "client/media/FrameHeaderInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFrameAllocator allocator;
    CFrameHeaderInfo info;
    // Two passes over two halves: the second reads with the size the first
    // one left (the 32-bit length prefix of large pictures).
    const std::size_t half = size / 2;
    const std::vector<BYTE> first(data, data + half);
    const std::vector<BYTE> second(data + half, data + size);
    info.Parse(first.data(), static_cast<DWORD>(first.size()));
    info.Parse(second.data(), static_cast<DWORD>(second.size()));
    if (IFrame* frame = MakeFrameFromPacket(&allocator, 0, 0, info.GetCodec(), 1, info.GetWidth(),
                                            info.GetHeight(), second.data(), static_cast<DWORD>(second.size()),
                                            0, 0, 0, 0, first.data(), static_cast<LONG>(first.size())))
        frame->Release();
    return 0;
}
