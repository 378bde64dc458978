/*
 * Implements semaphores as a count guarded by the process-wide wait lock, kept between 0 and the
 * maximum. Creation checks the starting range, Release refuses to exceed it, and waits lower the
 * count through Acquire.
 */
#include "platform/sync/Semaphore.h"

#include "platform/base/Errors.h"
#include "platform/sync/KernelObject.h"

namespace zem::sync {
namespace {

class SemaphoreObject final : public KernelObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}

    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return m_count > 0; }
    // Does no check itself: the caller must have seen IsSignaled return true under the same hold
    // of the wait lock.
    void Acquire() override { --m_count; }

    // Wait lock held.
    bool Release(LONG n, LONG* previous)
    {
        // Compares with the remaining room because m_count + n could overflow. With count 3 and
        // maximum 5, n = 2 passes and n = 3 is refused.
        if (n <= 0 || n > m_maximum - m_count)
            return false;
        // Read before the addition and before woken waiters take units; left untouched on refusal.
        if (previous)
            *previous = m_count;
        m_count += n;
        WakeWaiters(*this);
        return true;
    }

private:
    LONG m_count; // guarded by WaitLock()
    const LONG m_maximum;
};

} // namespace
} // namespace zem::sync

using namespace zem::sync;

HANDLE CreateSemaphore(void*, LONG initialCount, LONG maximumCount, const char* name)
{
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return InsertHandle(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount)
{
    auto semaphore = LookupHandleAs<SemaphoreObject>(h);
    if (!semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(WaitLock());
    if (!semaphore->Release(releaseCount, previousCount)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}
