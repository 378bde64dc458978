// Media frames from a server through a slot's camera nodes into their
// video-thread queue: whatever the lengths, flags, camera index and picture
// prefix say, nothing is read outside the message and every frame made is
// released. The input is split into message-14 bodies by a 16-bit length in
// front of each.
#include "client/core/AppcCoreConnection.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
#include "client/net/VideoMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFrameAllocator allocator;
    static CAppEnvironment environment{nullptr, nullptr, nullptr, &allocator};
    static CAppcCoreConnection slot(0, nullptr, &environment);
    static CFrameQueueEx queue(8);
    static bool bound = [] {
        for (int i = 0; i < 32; ++i)
            slot.GetState()->GetVideo()->GetCamera(i)->BindFrameQueue(&queue);
        return true;
    }();
    (void)bound;
    slot.GetState()->GetVideo()->Reset();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        at += 2;
        // A copy of exactly the body, so reading past it is caught.
        const std::vector<BYTE> body(data + at, data + at + length);
        at += length;
        TakeMediaFrame(slot.GetState()->GetVideoModels(), body.data(), static_cast<LONG>(body.size()), nullptr);
    }
    queue.Clear();
    return 0;
}
