/*
 * Sends each request for frame memory to the pool of the smallest size class that fits, or to a
 * one-off heap frame when the size exceeds them all. Both sized allocation calls meet in
 * AllocFrame and differ only in how the frame is reset before it is handed out. Frames that show
 * another frame's bytes come from a separate pool. The statistics and trimming visit the pools one
 * by one, so totals taken while other threads allocate are no exact snapshot.
 */
#include "client/media/FrameAllocator.h"

#include <algorithm>
#include <new>

const std::array<DWORD, CFrameAllocator::kClassCount> CFrameAllocator::kClassCapacities = {
    1000,    5000,    10000,   15000,   20000,   30000,   40000,   50000,
    70000,   100000,  200000,  300000,  400000,  500000,  700000,  1000000,
    2000000, 3500000, 5000000, 7500000, 10000000, 19000000,
};

CFrameAllocator::CFrameAllocator()
{
    for (int i = 0; i < kClassCount; ++i)
        m_pools[i] = std::make_unique<CFrameList>(kClassCapacities[i]);
}

HRESULT CFrameAllocator::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFrameAllocator) {
        *out = static_cast<IFrameAllocator*>(this);
        return S_OK;
    }
    // The overwrite interface is a member object that sends its own QueryInterface back here, so
    // asking either one for IUnknown yields the same pointer.
    if (iid == IID_IFrameAllocatorOverwrite) {
        *out = static_cast<IFrameAllocatorOverwrite*>(&m_overwrite);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

int CFrameAllocator::ClassIndexForSize(DWORD size)
{
    // The search relies on the table being in ascending order. Size 5000 gives index 1, 5001 gives
    // index 2 and 0 falls into the first class.
    const auto it = std::lower_bound(kClassCapacities.begin(), kClassCapacities.end(), size);
    return it == kClassCapacities.end() ? -1 : static_cast<int>(it - kClassCapacities.begin());
}

IFrame* AllocFrameForOverwrite(IFrameAllocator* allocator, DWORD size)
{
    if (!allocator)
        return nullptr;
    void* own = nullptr;
    if (SUCCEEDED(allocator->QueryInterface(IID_IFrameAllocatorOverwrite, &own)) && own) {
        // The allocator lives as long as the process; its AddRef/Release do nothing.
        auto* overwrite = static_cast<IFrameAllocatorOverwrite*>(own);
        IFrame* frame = overwrite->AllocForOverwrite(size);
        overwrite->Release();
        return frame;
    }
    return allocator->Alloc(size);
}

IFrame* CFrameAllocator::Alloc(DWORD size)
{
    return AllocFrame(size, false);
}

IFrame* CFrameAllocator::AllocForOverwrite(DWORD size)
{
    return AllocFrame(size, true);
}

IFrame* CFrameAllocator::AllocFrame(DWORD size, bool overwrite)
{
    const int index = ClassIndexForSize(size);
    if (index >= 0)
        return m_pools[index]->Get(size, overwrite);
    // Larger than every class: a frame of its own that no pool keeps.
    auto* frame = new (std::nothrow) CFrame(nullptr, size);
    if (!frame)
        return nullptr;
    if (!frame->IsValid()) {
        delete frame;
        return nullptr;
    }
    if (overwrite)
        frame->ResetForOverwrite(size);
    else
        frame->Reset(size);
    frame->AddRef();
    return frame;
}

IFrame* CFrameAllocator::AllocRef(IFrame* source)
{
    return m_refPool.Get(source);
}

LONG CFrameAllocator::GetInUseCount()
{
    LONG n = m_refPool.GetInUseCount();
    for (const auto& pool : m_pools)
        n += pool->GetInUseCount();
    return n;
}

LONG CFrameAllocator::GetFreeCount()
{
    LONG n = m_refPool.GetFreeCount();
    for (const auto& pool : m_pools)
        n += pool->GetFreeCount();
    return n;
}

INT64 CFrameAllocator::GetTotalBytes()
{
    // Counts whole class capacities, not the sizes asked for: a 1200-byte frame adds 5000. Frames
    // above the largest class and reference frames are not included.
    INT64 bytes = 0;
    for (const auto& pool : m_pools)
        bytes += static_cast<INT64>(pool->GetFreeCount() + pool->GetInUseCount()) * pool->GetCapacity();
    return bytes;
}

LONG CFrameAllocator::Trim()
{
    LONG n = m_refPool.Trim();
    for (const auto& pool : m_pools)
        n += pool->Trim();
    return n;
}
