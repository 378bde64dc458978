#pragma once
// The bounded frame queue of a video thread: the hand-over point between the
// threads that receive frames and the one video thread that decodes them.
//
// Push takes a frame only while the queue holds fewer entries than its
// maximum; a full queue refuses the newest frame (the caller keeps and
// releases its reference) and the video thread is woken all the same, so a
// stalled consumer never stalls the sockets. Each entry carries a tag that
// the queue does not interpret (the video path puts the camera there).
//
// A consumer that drains the queue after every wake-up and waits only once
// Pop has found it empty (the video thread) calls SetWakeOnlyWhenWaiting:
// then only the first Push after such a Pop sets the event. Frames pushed
// while the consumer drains cost no wake-up (a kernel entry for the producer
// and a spurious round for the consumer).
//
// Threads: any number of producers and one consumer. Every operation but
// GetEvent runs under the queue's lock; the event is set after the lock is
// left, so the consumer wakes when the entry is already visible. Entry nodes
// come from a node pool, so a queue at its working size does not allocate.
// The queue belongs to its video thread (AddRef and Release do nothing).

#include "client/media/Frame.h"
#include "framework/NodePool.h"
#include "platform/sync/CriticalSection.h"

#include <list>

struct IFrameQueueEx : IUnknown {
    virtual BOOL IsEmpty() = 0;
    // The auto-reset event set by Push, for the consumer's wait (by every
    // Push unless the consumer said it drains: SetWakeOnlyWhenWaiting).
    virtual HANDLE GetEvent() = 0;
    // 1 when the frame was queued (the queue adds its own reference); 0 for a
    // null frame or a full queue.
    virtual BOOL Push(IFrame* frame, UINT_PTR tag) = 0;
    // The oldest entry: its reference goes to the caller. An empty queue
    // writes null and 0 and returns 0.
    virtual BOOL Pop(IFrame** frame, UINT_PTR* tag) = 0;

    // The destructor keeps its slot between Pop and Clear.
protected:
    virtual ~IFrameQueueEx() = default;

public:
    // Releases every queued frame.
    virtual void Clear() = 0;
    // At least 1.
    virtual void SetMax(LONG max) = 0;
    virtual LONG GetMax() = 0;
};

class CFrameQueueEx final : public IFrameQueueEx {
public:
    // The maximum is taken as given; SetMax applies the lower bound of 1.
    explicit CFrameQueueEx(LONG max);
    // Frees the entries without releasing their frames: the owner clears
    // the queue first.
    ~CFrameQueueEx() override;
    CFrameQueueEx(const CFrameQueueEx&) = delete;
    CFrameQueueEx& operator=(const CFrameQueueEx&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    BOOL IsEmpty() override;
    HANDLE GetEvent() override { return m_hEvent; }
    BOOL Push(IFrame* frame, UINT_PTR tag) override;
    BOOL Pop(IFrame** frame, UINT_PTR* tag) override;
    void Clear() override;
    void SetMax(LONG max) override;
    LONG GetMax() override;

    // Entries queued now.
    LONG GetCount();
    // Before the consumer starts: from now on the consumer waits on the event
    // only after a Pop that found the queue empty (or before its first Pop),
    // and Push sets the event only then.
    void SetWakeOnlyWhenWaiting();

private:
    struct CEntry {
        IFrame* pFrame; // one reference
        UINT_PTR tag;
    };

    CCriticalSection m_lock;
    HANDLE m_hEvent;
    // Guarded by m_lock:
    LONG m_nMax;
    bool m_bWakeOnlyWhenWaiting = false;
    // The consumer found the queue empty and waits (or is about to).
    bool m_bConsumerWaiting = true;
    CNodePool m_nodes;
    std::list<CEntry, TNodePoolAllocator<CEntry>> m_entries{TNodePoolAllocator<CEntry>(m_nodes)};
};
