#pragma once
// The objects behind HANDLEs (events, semaphores, threads, completion ports)
// and the handle table. Used by platform/sync itself and by the layers that
// add handle types of their own; callers of the Win32 functions never see it.
//
// Handles are table keys, never pointers: a closed or forged handle is looked
// up, found missing and refused with ERROR_INVALID_HANDLE instead of touching
// freed memory. Handle values are never reused within a process.
//
// All waitable state (signalled flags, counts, waiter lists) is guarded by one
// process-wide wait lock. That keeps wait-all atomic across objects without a
// lock order, and the critical paths under it are a few instructions long.

#include "platform/base/Types.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace zem::sync {

struct Waiter;

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Waitable objects override these three; they are called with the wait lock held.
    virtual bool IsWaitable() const { return false; }
    virtual bool IsSignaled() const { return false; }
    // Takes one signal: resets an auto-reset event, lowers a semaphore's count.
    virtual void Acquire() {}
    // Objects owned by a thread (mutexes) answer for the waiting thread,
    // which is not always the thread that runs the check.
    virtual bool IsSignaledFor(DWORD /*threadId*/) { return IsSignaled(); }
    virtual void AcquireFor(DWORD /*threadId*/) { Acquire(); }
    // Objects whose signal can come from outside the process (a lock held by
    // another program) are checked again at short intervals while waited on.
    virtual bool NeedsPolling() const { return false; }

    // Called once when the last handle to the object is closed (the object may
    // live on while someone still waits on it).
    virtual void OnLastHandleClosed() {}

    std::atomic<int> handleCount{0};
    // Slots reserved in `waiters` when a waitable object gets a handle.
    static constexpr std::size_t kReservedWaiters = 4;
    std::vector<Waiter*> waiters; // guarded by WaitLock(), in arrival order
};

std::mutex& WaitLock();

// After the state of a waitable object became signalled (wait lock held):
// satisfies the waiters that can now return, in arrival order.
void WakeWaiters(KernelObject& object);

// Puts an object into the handle table and returns its new handle (or null
// when the table refuses it).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

} // namespace zem::sync
