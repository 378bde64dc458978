/*
 * Keeps the lock's state in three counters under m_lock and parks blocked threads on two
 * semaphores. A thread that cannot enter counts itself as waiting, and the Unlock that frees the
 * lock enters it in m_nActive before waking it. A woken thread thus already holds the lock and
 * does not look at the counters again.
 */
#include "client/media/ReadWriteGuard.h"

#include "platform/sync/Handle.h"
#include "platform/sync/Semaphore.h"
#include "platform/sync/Wait.h"

namespace {

constexpr LONG kMaxWaiters = 0x7FFFFFFF;

} // namespace

CReadWriteGuard::CReadWriteGuard()
    : m_hReaders(CreateSemaphore(nullptr, 0, kMaxWaiters, nullptr)),
      m_hWriters(CreateSemaphore(nullptr, 0, kMaxWaiters, nullptr))
{
}

CReadWriteGuard::~CReadWriteGuard()
{
    CloseHandle(m_hReaders);
    CloseHandle(m_hWriters);
}

void CReadWriteGuard::LockRead()
{
    {
        CAutoLock lock(m_lock);
        if (m_nWaitingWriters == 0 && m_nActive >= 0) {
            ++m_nActive;
            return;
        }
        ++m_nWaitingReaders;
    }
    // Admitted by the Unlock that counted this reader in.
    WaitForSingleObject(m_hReaders, INFINITE);
}

void CReadWriteGuard::LockWrite()
{
    {
        CAutoLock lock(m_lock);
        // No check for waiting writers is needed: Unlock passes the lock straight on, so it is
        // never free while a writer waits.
        if (m_nActive == 0) {
            m_nActive = -1;
            return;
        }
        ++m_nWaitingWriters;
    }
    // Waits outside m_lock, which Unlock needs for the hand-over. A release that comes before this
    // wait is kept in the semaphore's count.
    WaitForSingleObject(m_hWriters, INFINITE);
}

void CReadWriteGuard::Unlock()
{
    HANDLE release = nullptr;
    LONG count = 0;
    {
        CAutoLock lock(m_lock);
        if (m_nActive > 0)
            --m_nActive;
        else if (m_nActive < 0)
            m_nActive = 0;
        if (m_nActive == 0) {
            if (m_nWaitingWriters > 0) {
                --m_nWaitingWriters;
                m_nActive = -1;
                release = m_hWriters;
                count = 1;
            } else if (m_nWaitingReaders > 0) {
                // With three readers waiting, m_nActive becomes 3 and the semaphore is released
                // three times.
                m_nActive = m_nWaitingReaders;
                count = m_nWaitingReaders;
                m_nWaitingReaders = 0;
                release = m_hReaders;
            }
        }
    }
    // The hand-over is already counted; the waiters only need waking.
    if (release)
        ReleaseSemaphore(release, count, nullptr);
}

LONG CReadWriteGuard::GetActiveCount()
{
    CAutoLock lock(m_lock);
    return m_nActive;
}

LONG CReadWriteGuard::GetWaitingWriters()
{
    CAutoLock lock(m_lock);
    return m_nWaitingWriters;
}

LONG CReadWriteGuard::GetWaitingReaders()
{
    CAutoLock lock(m_lock);
    return m_nWaitingReaders;
}
