#pragma once
// The frame allocator's interfaces (CFrameAllocator, FrameAllocator.h, is the
// client's one implementation). Apart from the class, so that the outside
// module libraries that take frames from the allocator see the interfaces
// and nothing of the client's code. Interface ids and slot order are fixed.

#include "framework/ComBase.h"
#include "framework/interfaces/FrameInterface.h"

struct IFrameAllocator : IUnknown {
    // A frame of at least size bytes with one reference, its size set to
    // size; null when no memory could be had.
    virtual IFrame* Alloc(DWORD size) = 0;
    // A reference frame showing source, with one reference; null for null.
    virtual IFrame* AllocRef(IFrame* source) = 0;
    virtual LONG GetInUseCount() = 0;
    virtual LONG GetFreeCount() = 0;
    // Bytes held by the size-class pools (free and in use), by class capacity.
    virtual INT64 GetTotalBytes() = 0;
    // Frees what stayed idle since the last Trim; the number of frames freed.
    virtual LONG Trim() = 0;

protected:
    virtual ~IFrameAllocator() = default;
};

// What the client's own allocator offers beyond IFrameAllocator, reached by
// QueryInterface: frames for a taker that fills them (CFrame::ResetForOverwrite),
// which spares clearing bytes that are overwritten at once.
// {20B6C161-0A18-4F08-8989-F6EEC5FD969E}
inline constexpr IID IID_IFrameAllocatorOverwrite = GuidLiteral("20b6c161-0a18-4f08-8989-f6eec5fd969e");

struct IFrameAllocatorOverwrite : IUnknown {
    // As IFrameAllocator::Alloc, for a taker that writes every byte of size
    // and none past it before handing the frame on.
    virtual IFrame* AllocForOverwrite(DWORD size) = 0;

protected:
    virtual ~IFrameAllocatorOverwrite() = default;
};
