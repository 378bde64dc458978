/*
 * Implements events as one flag guarded by the process-wide wait lock. Setting raises the flag and
 * passes the object to WakeWaiters; the waiting side tests IsSignaled and consumes the signal
 * through Acquire.
 */
#include "platform/sync/Event.h"

#include "platform/base/Errors.h"
#include "platform/sync/KernelObject.h"

namespace zem::sync {
namespace {

class EventObject final : public KernelObject {
public:
    EventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}

    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return m_signaled; }
    void Acquire() override
    {
        // This alone separates the two kinds: an auto-reset event is used up by the first wait it
        // satisfies, while a manual-reset one stays raised for the rest.
        if (!m_manualReset)
            m_signaled = false;
    }

    // Wait lock held.
    void Set()
    {
        // The flag must be raised before WakeWaiters, which releases only waiters whose wait can
        // now succeed.
        m_signaled = true;
        WakeWaiters(*this);
    }
    void Reset() { m_signaled = false; }

private:
    const bool m_manualReset;
    bool m_signaled; // guarded by WaitLock()
};

} // namespace
} // namespace zem::sync

using namespace zem::sync;

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char* name)
{
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return InsertHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE h)
{
    auto event = LookupHandleAs<EventObject>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(WaitLock());
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    auto event = LookupHandleAs<EventObject>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(WaitLock());
    event->Reset();
    return TRUE;
}
