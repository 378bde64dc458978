#pragma once
// The frame allocator: the one place where frames are obtained. It keeps a
// pool per size class (22 classes from 1,000 to 19,000,000 bytes) so that
// frames are recycled instead of freed, and a pool of reference frames that
// show another frame's bytes under metadata of their own.
//
// One allocator exists per process. The application object owns it (AddRef
// and Release do nothing) and hands it to the object tree and to the outside
// module libraries, which is why its interface id and slot order are fixed.
//
// Threads: every operation may be called from any thread at once; the class
// table is fixed at construction and the pools are lock-free (FrameList.h).
// Every frame must be released before the allocator is destroyed.

#include "client/media/Frame.h"
#include "client/media/FrameList.h"
#include "framework/ComBase.h"
#include "framework/interfaces/FrameAllocatorInterface.h"

#include <array>
#include <memory>

// AllocForOverwrite of an allocator that offers it, Alloc of any other.
IFrame* AllocFrameForOverwrite(IFrameAllocator* allocator, DWORD size);

class CFrameAllocator final : public IFrameAllocator {
public:
    static constexpr int kClassCount = 22;
    static const std::array<DWORD, kClassCount> kClassCapacities;

    CFrameAllocator();
    ~CFrameAllocator() override = default;
    CFrameAllocator(const CFrameAllocator&) = delete;
    CFrameAllocator& operator=(const CFrameAllocator&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    // The first class whose capacity is at least size; a size above the
    // largest class gets a frame of exactly that capacity that belongs to no
    // pool and is freed by its last Release.
    IFrame* Alloc(DWORD size) override;
    // IFrameAllocatorOverwrite's, offered through QueryInterface.
    IFrame* AllocForOverwrite(DWORD size);
    IFrame* AllocRef(IFrame* source) override;
    LONG GetInUseCount() override;
    LONG GetFreeCount() override;
    INT64 GetTotalBytes() override;
    LONG Trim() override;

    // Index 0..21 of the class that serves size, or -1 above the largest.
    static int ClassIndexForSize(DWORD size);
    const CFrameList& GetPool(int index) const { return *m_pools[index]; }
    const CFrameListRef& GetRefPool() const { return m_refPool; }

private:
    // The second interface as a member of its own, so that the allocator
    // stays one IUnknown for the code that passes it as one.
    class COverwrite final : public IFrameAllocatorOverwrite {
    public:
        explicit COverwrite(CFrameAllocator* owner) : m_pOwner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** out) override { return m_pOwner->QueryInterface(iid, out); }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        IFrame* AllocForOverwrite(DWORD size) override { return m_pOwner->AllocForOverwrite(size); }

    private:
        CFrameAllocator* m_pOwner;
    };

    IFrame* AllocFrame(DWORD size, bool overwrite);

    COverwrite m_overwrite{this};
    CFrameListRef m_refPool;
    std::array<std::unique_ptr<CFrameList>, kClassCount> m_pools;
};
