#include "platform/sync/Wait.h"

#include "platform/sync/KernelObject.h"
#include "platform/sync/Thread.h"

#include <algorithm>
#include <chrono>

namespace zem::sync {

// One blocked WaitFor... call, linked into the waiter list of every object it
// waits on. All fields are guarded by WaitLock().
struct Waiter {
    std::condition_variable cv;
    DWORD threadId = 0;
    std::vector<KernelObject*> objects;
    bool waitAll = false;
    bool done = false;
    DWORD index = 0;
};

namespace {

// Wait lock held. Takes the signals that satisfy the wait, if they are there.
bool TrySatisfy(Waiter& w)
{
    if (w.waitAll) {
        for (KernelObject* o : w.objects)
            if (!o->IsSignaledFor(w.threadId))
                return false;
        for (KernelObject* o : w.objects)
            o->AcquireFor(w.threadId);
        w.index = 0;
        return true;
    }
    for (size_t i = 0; i < w.objects.size(); ++i) {
        if (w.objects[i]->IsSignaledFor(w.threadId)) {
            w.objects[i]->AcquireFor(w.threadId);
            w.index = static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

// Wait lock held.
void Detach(Waiter& w)
{
    for (KernelObject* o : w.objects)
        std::erase(o->waiters, &w);
}

} // namespace

void WakeWaiters(KernelObject& object)
{
    // Copy: satisfied waiters unlink themselves from the list being walked.
    std::vector<Waiter*> waiting = object.waiters;
    for (Waiter* w : waiting) {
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
    std::vector<std::shared_ptr<KernelObject>> held;
    held.reserve(count);
    Waiter w;
    w.waitAll = waitAll != FALSE;
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandle(handles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (w.waitAll && std::find(w.objects.begin(), w.objects.end(), object.get()) != w.objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        w.objects.push_back(object.get());
        held.push_back(std::move(object));
    }

    w.threadId = GetCurrentThreadId();
    const bool polls = std::any_of(w.objects.begin(), w.objects.end(), [](KernelObject* o) { return o->NeedsPolling(); });
    std::unique_lock lock(WaitLock());
    if (TrySatisfy(w))
        return WAIT_OBJECT_0 + w.index;
    if (milliseconds == 0)
        return WAIT_TIMEOUT;
    for (KernelObject* o : w.objects)
        o->waiters.push_back(&w);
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
