#pragma once
// The frame sequencer of a camera: a queue of decoded frames that hands them
// on in whole groups (a key-type frame and the frames up to the next one)
// once a release mark has reached them, and sheds the oldest groups when the
// camera falls behind or when all cameras together hold too much memory.
//
// Release marks: a frame whose metadata flags are nonzero releases itself
// and every earlier unreleased frame of the queue (their flags become 1).
// A group leaves only when it is released and the next group has begun.
//
// Memory: every queued frame counts ceil(capacity / 1024) KiB into one
// process-wide total. While the total is above the limit, Push drops whole
// unreleased groups and Pop hands released groups on without waiting.
//
// Threads: every operation takes the sequencer's lock; the camera's video
// thread pushes and pops, Clear may come from any thread. The process-wide
// total is atomic; the limit is set once at start-up before any video thread
// runs.

#include "client/media/Frame.h"
#include "client/media/KeyFrameFilter.h"
#include "framework/NodePool.h"
#include "platform/sync/CriticalSection.h"

#include <list>

// The limit: a quarter of the physical memory in KiB, at most 512 MiB.
// Computed by the start-up; returns the limit it set.
LONGLONG InitFrameMemoryLimit();
// The limit for a machine with that much physical memory.
LONGLONG ComputeFrameMemoryLimitKiB(ULONGLONG totalPhysicalBytes);
LONGLONG GetFrameMemoryLimitKiB();
// For start-up code and tests that need another limit.
void SetFrameMemoryLimitKiB(LONGLONG limit);
// KiB held by all sequencers of the process now.
LONGLONG GetFrameMemoryTotalKiB();

class CFrameSequencer {
public:
    // Entries behind the oldest group before its camera counts as behind.
    static constexpr LONG kDepth = 1;

    CFrameSequencer();
    // Frees the entries without releasing their frames: the owner calls
    // Clear first.
    ~CFrameSequencer();
    CFrameSequencer(const CFrameSequencer&) = delete;
    CFrameSequencer& operator=(const CFrameSequencer&) = delete;

    // 1 when the frame was queued (a reference added), 0 when the filter
    // refused it.
    BOOL Push(IFrame* frame);
    // 1 and the oldest frame (its reference goes to the caller) when the
    // release rule lets it go; else 0.
    BOOL Pop(IFrame** frame);
    // Releases every entry; delta frames wait for a key type again.
    void Clear();
    // Drops entries from the oldest up to the first key-type entry; when
    // the queue is or becomes empty, delta frames wait for a key type again.
    void SkipToKeyFrame();

    LONG GetCount();
    LONGLONG GetKiB();

private:
    struct CEntry {
        IFrame* pFrame; // one reference
        bool bKey;
        bool bReleased;
        LONG nKiB;
    };
    using EntryList = std::list<CEntry, TNodePoolAllocator<CEntry>>;

    // Lock held. Position of the first key-type entry after the oldest, or
    // 0 when there is none.
    LONG NextGroupPosition() const;
    // Lock held. Removes the oldest entry and releases its frame.
    void RemoveOldest();
    // Lock held. Drops unreleased groups while the camera is behind or the
    // process is above its memory limit.
    void DropExcess();

    CCriticalSection m_lock;
    // Guarded by m_lock:
    CKeyFrameFilter m_filter{true};
    CNodePool m_nodes;
    EntryList m_entries{TNodePoolAllocator<CEntry>(m_nodes)};
    LONG m_nCount = 0;
    LONGLONG m_nKiB = 0;
};
