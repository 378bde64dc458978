#pragma once
// Send buffers: the hand-over point between the threads that produce
// messages for a server (GUI, video, sound, timers) and the socket thread
// that alone may drive the socket. Any thread appends a complete framed
// message under the buffer's lock and wakes the attached socket thread with
// a thread message; that thread then moves everything into its socket.
//
// The queue holds only whole messages: one that does not fit under the
// 6 MiB limit is dropped whole (and counted). The lock is held across
// DrainTo, including the socket's SendMsg, which takes the socket's own lock:
// the order is always buffer, then socket.
//
// A socket thread attaches with SetWakeTarget and detaches with
// ReleaseWakeTarget(its own thread id): a thread that exits late, after a
// newer thread has attached, finds the target no longer its own and leaves
// the newer thread's target and queue alone.

#include "framework/ByteFifo.h"
#include "platform/sync/CriticalSection.h"

class CMsgSocket;

class CSocketBaseBuffer {
public:
    CSocketBaseBuffer();
    virtual ~CSocketBaseBuffer();
    CSocketBaseBuffer(const CSocketBaseBuffer&) = delete;
    CSocketBaseBuffer& operator=(const CSocketBaseBuffer&) = delete;

    // Any thread. False when the message was dropped for want of room.
    bool Append(LONG type, const void* body, LONG length);
    bool AppendParts(LONG type, const void* p1, LONG n1, const void* p2, LONG n2);
    // Socket thread only.
    void DrainTo(CMsgSocket& socket);
    void Clear();
    void SetWakeTarget(DWORD threadId, UINT message, DWORD wParam, DWORD lParam);
    // Detaches and clears only when threadId is still the attached thread.
    // Returns whether it did.
    bool ReleaseWakeTarget(DWORD threadId);

    LONG GetQueuedBytes();
    DWORD GetDroppedCount();

private:
    void Wake(); // m_cs held

    CCriticalSection m_cs;
    DWORD m_threadId = 0; // guarded by m_cs
    UINT m_message = 0;   // guarded by m_cs
    DWORD m_wParam = 0;   // guarded by m_cs
    DWORD m_lParam = 0;   // guarded by m_cs
    CByteFifo m_queue;    // guarded by m_cs
    DWORD m_dropped = 0;  // guarded by m_cs
};

// The two buffers of a connection, distinct types so they cannot be swapped.
class CSocketControlBuffer : public CSocketBaseBuffer {};
class CSocketVideoBuffer : public CSocketBaseBuffer {};
