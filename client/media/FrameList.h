#pragma once
// The frame pools: CFrameList keeps the free frames of one capacity,
// CFrameListRef the free reference frames. A frame whose last reference goes
// comes back here instead of being freed, and the next Get of the pool hands
// it out again, so a running stream allocates no memory for its frames.
//
// Threads: every operation may be called from any thread at once. The free
// list is an interlocked list and every counter is atomic; nothing else is
// shared. The pool must outlive every frame it has handed out.
//
// Trim frees only what stayed idle: the pool remembers the lowest free count
// seen since the last Trim, which is the number of frames no Get needed during
// that interval.

#include "client/media/Frame.h"
#include "framework/ComBase.h"
#include "platform/sync/Interlocked.h"

#include <atomic>

// The counters and the free list shared by both pools.
class CFramePoolBase : public IComOwner {
public:
    CFramePoolBase();
    CFramePoolBase(const CFramePoolBase&) = delete;
    CFramePoolBase& operator=(const CFramePoolBase&) = delete;

    LONG GetFreeCount() const { return m_nFree.load(); }
    LONG GetInUseCount() const { return m_nInUse.load(); }
    LONG GetLowestFreeCount() const { return m_nLowestFree.load(); }

protected:
    ~CFramePoolBase() = default;

    // A free object's self pointer, or null when the list is empty. Counts it
    // in use and lowers the lowest free count.
    void* TakeFree();
    // Counts a new object in use.
    void CountNew() { ++m_nInUse; }
    // Pushes the link of an object that came back.
    void PutLink(CFrameLink& link);
    // Pops up to n free objects for destruction (their self pointers go to
    // destroy), lowers the counts and restarts the idle interval.
    template <class Destroy>
    LONG TrimFree(LONG n, Destroy destroy);
    // Destroys every free object (pool destruction).
    template <class Destroy>
    void DestroyFree(Destroy destroy);

private:
    void LowerLowestFree(LONG value);

    SLIST_HEADER m_free;
    std::atomic<LONG> m_nFree{0};
    std::atomic<LONG> m_nInUse{0};
    std::atomic<LONG> m_nLowestFree{0};
};

class CFrameList final : public CFramePoolBase {
public:
    explicit CFrameList(DWORD capacity) : m_nCapacity(capacity) {}
    ~CFrameList();

    DWORD GetCapacity() const { return m_nCapacity; }

    // A frame of this class reset to size, with one reference; null when
    // size exceeds the class or no memory could be had. overwrite: the taker
    // writes every byte of size and none past it (CFrame::ResetForOverwrite).
    IFrame* Get(DWORD size, bool overwrite = false);
    // Takes back a frame whose count reached 0. Null is ignored.
    void Put(CFrame* frame);
    // Destroys half of the frames that stayed free since the last Trim;
    // returns how many it destroyed.
    LONG Trim();

    void OnObjectReleased(CComBase* object) override;

private:
    const DWORD m_nCapacity;
};

class CFrameListRef final : public CFramePoolBase {
public:
    CFrameListRef() = default;
    ~CFrameListRef();

    // A reference frame showing source, with one reference; null for a null
    // source (or when no memory could be had).
    IFrame* Get(IFrame* source);
    // Takes back a reference frame whose count reached 0 (already detached).
    void Put(CFrameRef* frame);
    // Destroys every frame that stayed free since the last Trim.
    LONG Trim();

    void OnObjectReleased(CComBase* object) override;
};
