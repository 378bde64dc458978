#include "platform/sync/KernelObject.h"

#include "platform/base/Errors.h"
#include "platform/base/NoDestructor.h"
#include "platform/sync/Handle.h"

#include <shared_mutex>
#include <unordered_map>

namespace zem::sync {
namespace {

// Handle values step by 4 like Windows handles and start well above the small
// numbers that uninitialised or truncated values tend to hold.
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

class HandleTable {
public:
    HANDLE Insert(std::shared_ptr<KernelObject> object)
    {
        std::unique_lock guard(m_lock);
        std::uintptr_t value = m_next;
        m_next += kHandleStep;
        object->handleCount.fetch_add(1);
        m_objects.emplace(value, std::move(object));
        return reinterpret_cast<HANDLE>(value);
    }

    std::shared_ptr<KernelObject> Lookup(HANDLE h)
    {
        std::shared_lock guard(m_lock);
        auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(h));
        return it == m_objects.end() ? nullptr : it->second;
    }

    std::shared_ptr<KernelObject> Remove(HANDLE h)
    {
        std::unique_lock guard(m_lock);
        auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == m_objects.end())
            return nullptr;
        auto object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }

private:
    std::shared_mutex m_lock;
    std::uintptr_t m_next = kFirstHandle;                                    // guarded by m_lock
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> m_objects; // guarded by m_lock
};

HandleTable& Table()
{
    static NoDestructor<HandleTable> table;
    return *table;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

} // namespace

std::mutex& WaitLock()
{
    static NoDestructor<std::mutex> lock;
    return *lock;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    if (!object)
        return nullptr;
    // Room for a few waiters up front: the first thread that blocks on a
    // fresh event or semaphore must not allocate (video threads wait on
    // their queue's event in steady state, where nothing may allocate).
    if (object->IsWaitable()) {
        std::lock_guard lock(WaitLock());
        object->waiters.reserve(KernelObject::kReservedWaiters);
    }
    return Table().Insert(std::move(object));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE)
        return nullptr;
    return Table().Lookup(h);
}

} // namespace zem::sync

using namespace zem::sync;

BOOL CloseHandle(HANDLE h)
{
    auto object = (h && h != INVALID_HANDLE_VALUE) ? Table().Remove(h) : nullptr;
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->handleCount.fetch_sub(1) == 1)
        object->OnLastHandleClosed();
    return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options)
{
    if (sourceProcess != kCurrentProcess || targetProcess != kCurrentProcess || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = LookupHandle(source);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = InsertHandle(std::move(object));
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}
