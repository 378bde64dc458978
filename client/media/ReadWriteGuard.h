#pragma once
// A reader/writer lock that prefers writers: a new reader waits while a
// writer holds or waits for the lock, so a steady stream of readers (the
// renderers) cannot starve the video thread that stores pictures. When a
// writer leaves, the next waiting writer goes first; only when none waits
// are all waiting readers admitted at once.
//
// Not recursive: a thread that holds the lock for reading must not ask for
// it again while a writer may be waiting.

#include "platform/base/Types.h"
#include "platform/sync/CriticalSection.h"

class CReadWriteGuard {
public:
    CReadWriteGuard();
    ~CReadWriteGuard();
    CReadWriteGuard(const CReadWriteGuard&) = delete;
    CReadWriteGuard& operator=(const CReadWriteGuard&) = delete;

    void LockRead();
    void LockWrite();
    // Leaves a read or the write hold.
    void Unlock();

    // For tests: readers holding the lock (-1: a writer holds it).
    LONG GetActiveCount();
    LONG GetWaitingWriters();
    LONG GetWaitingReaders();

private:
    CCriticalSection m_lock;
    HANDLE m_hReaders; // semaphore the waiting readers wait on
    HANDLE m_hWriters; // semaphore the waiting writers wait on
    // Guarded by m_lock:
    LONG m_nWaitingReaders = 0;
    LONG m_nWaitingWriters = 0;
    LONG m_nActive = 0; // > 0 readers, -1 a writer, 0 free
};
