#include "platform/sync/Wait.h"

#include "platform/sync/KernelObject.h"
#include "platform/sync/Thread.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace zem::sync {

// One blocked WaitFor... call, linked into the waiter list of every object it
// waits on. All fields are guarded by WaitLock(). The objects sit in a fixed
// array so that a wait does not allocate: worker threads wait once per item
// of work, and their hand-over should not touch the heap.
struct Waiter {
    std::condition_variable cv;
    DWORD threadId = 0;
    KernelObject* objects[MAXIMUM_WAIT_OBJECTS] = {};
    DWORD count = 0;
    bool waitAll = false;
    bool done = false;
    DWORD index = 0;
};

namespace {

// Wait lock held. Takes the signals that satisfy the wait, if they are there.
bool TrySatisfy(Waiter& w)
{
    if (w.waitAll) {
        for (DWORD i = 0; i < w.count; ++i)
            if (!w.objects[i]->IsSignaledFor(w.threadId))
                return false;
        for (DWORD i = 0; i < w.count; ++i)
            w.objects[i]->AcquireFor(w.threadId);
        w.index = 0;
        return true;
    }
    for (DWORD i = 0; i < w.count; ++i) {
        if (w.objects[i]->IsSignaledFor(w.threadId)) {
            w.objects[i]->AcquireFor(w.threadId);
            w.index = i;
            return true;
        }
    }
    return false;
}

// Wait lock held.
void Detach(Waiter& w)
{
    for (DWORD i = 0; i < w.count; ++i)
        std::erase(w.objects[i]->waiters, &w);
}

} // namespace

void WakeWaiters(KernelObject& object)
{
    // Copy: satisfied waiters unlink themselves from the list being walked.
    // A few waiters (the common case) are copied onto the stack.
    constexpr std::size_t kInline = 16;
    Waiter* inlineCopy[kInline];
    std::vector<Waiter*> heapCopy;
    Waiter** waiting = inlineCopy;
    const std::size_t n = object.waiters.size();
    if (n <= kInline) {
        std::copy(object.waiters.begin(), object.waiters.end(), inlineCopy);
    } else {
        heapCopy = object.waiters;
        waiting = heapCopy.data();
    }
    for (std::size_t i = 0; i < n; ++i) {
        Waiter* w = waiting[i];
        if (!object.IsSignaled())
            return;
        if (w->done || !TrySatisfy(*w))
            continue;
        w->done = true;
        Detach(*w);
        w->cv.notify_one();
    }
}

} // namespace zem::sync

using namespace zem::sync;

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holding the objects keeps them alive while we wait, even if every handle
    // to them is closed meanwhile.
    std::shared_ptr<KernelObject> held[MAXIMUM_WAIT_OBJECTS];
    Waiter w;
    w.waitAll = waitAll != FALSE;
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandle(handles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (w.waitAll && std::find(w.objects, w.objects + w.count, object.get()) != w.objects + w.count) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        w.objects[w.count++] = object.get();
        held[i] = std::move(object);
    }

    w.threadId = GetCurrentThreadId();
    const bool polls =
        std::any_of(w.objects, w.objects + w.count, [](KernelObject* o) { return o->NeedsPolling(); });
    std::unique_lock lock(WaitLock());
    if (TrySatisfy(w))
        return WAIT_OBJECT_0 + w.index;
    if (milliseconds == 0)
        return WAIT_TIMEOUT;
    for (DWORD i = 0; i < w.count; ++i)
        w.objects[i]->waiters.push_back(&w);
    if (polls) {
        // Nothing in this process will say when another program lets go.
        constexpr auto kPollInterval = std::chrono::milliseconds(10);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (w.cv.wait_for(lock, kPollInterval, [&] { return w.done; }))
                break;
            if (TrySatisfy(w)) {
                w.done = true;
                Detach(w);
                break;
            }
            if (milliseconds != INFINITE &&
                std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds)) {
                Detach(w);
                return WAIT_TIMEOUT;
            }
        }
    } else if (milliseconds == INFINITE) {
        w.cv.wait(lock, [&] { return w.done; });
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        if (!w.cv.wait_until(lock, deadline, [&] { return w.done; })) {
            Detach(w);
            return WAIT_TIMEOUT;
        }
    }
    return WAIT_OBJECT_0 + w.index;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) { return WaitForMultipleObjects(1, &h, FALSE, milliseconds); }
