/*
 * Implements a queue of packets behind a handle. Creation puts a new port object into the handle
 * table; posting and getting look that object up and hold a shared reference while they use it, so
 * closing the handle during a wait cannot free it. The port has its own mutex and condition
 * variable and does not use the process-wide wait lock.
 */
#include "platform/sync/CompletionPort.h"

#include "platform/base/Errors.h"
#include "platform/sync/KernelObject.h"

#include <chrono>
#include <deque>

namespace zem::sync {
namespace {

struct Packet {
    DWORD bytes;
    ULONG_PTR key;
    OVERLAPPED* overlapped;
};

// Packets are handed out under the port's own lock, so each one goes to
// exactly one caller; notify_one per packet keeps the other waiters asleep.
class CompletionPortObject final : public KernelObject {
public:
    void Post(const Packet& p)
    {
        {
            std::lock_guard lock(m_lock);
            m_packets.push_back(p);
        }
        // Notified after the lock is released, so the woken thread doesn't immediately block on a
        // mutex the poster still holds.
        m_cv.notify_one();
    }

    // Returns 0 with a packet, else the Win32 error number.
    DWORD Get(Packet& out, DWORD milliseconds)
    {
        std::unique_lock lock(m_lock);
        auto ready = [&] { return m_closed || !m_packets.empty(); };
        // INFINITE needs its own branch, because wait_for would treat it as a finite number of
        // milliseconds. A time-out of 0 still takes a packet that is already queued, since the
        // predicate is tested before any waiting.
        if (milliseconds == INFINITE) {
            m_cv.wait(lock, ready);
        } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
            return WAIT_TIMEOUT;
        }
        if (m_closed)
            return ERROR_ABANDONED_WAIT_0;
        out = m_packets.front();
        m_packets.pop_front();
        return ERROR_SUCCESS;
    }

    void OnLastHandleClosed() override
    {
        {
            std::lock_guard lock(m_lock);
            // Set under the lock so that a waiter cannot test the predicate, miss the change and
            // then sleep through the notification.
            m_closed = true;
            m_packets.clear();
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<Packet> m_packets; // guarded by m_lock
    bool m_closed = false;        // guarded by m_lock
};

} // namespace
} // namespace zem::sync

using namespace zem::sync;

HANDLE CreateIoCompletionPort(HANDLE fileHandle, HANDLE existingPort, ULONG_PTR, DWORD)
{
    if (fileHandle != INVALID_HANDLE_VALUE || existingPort) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return InsertHandle(std::make_shared<CompletionPortObject>());
}

BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytesTransferred, ULONG_PTR completionKey, OVERLAPPED* overlapped)
{
    auto object = LookupHandleAs<CompletionPortObject>(port);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Post({bytesTransferred, completionKey, overlapped});
    return TRUE;
}

BOOL GetQueuedCompletionStatus(HANDLE port, DWORD* bytesTransferred, ULONG_PTR* completionKey,
                               OVERLAPPED** overlapped, DWORD milliseconds)
{
    // Cleared before any check, so a failed call leaves null here. A packet may itself carry a
    // null pointer; the TRUE result tells that case apart.
    if (overlapped)
        *overlapped = nullptr;
    if (!bytesTransferred || !completionKey || !overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = LookupHandleAs<CompletionPortObject>(port);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Packet p{};
    if (DWORD error = object->Get(p, milliseconds)) {
        SetLastError(error);
        return FALSE;
    }
    *bytesTransferred = p.bytes;
    *completionKey = p.key;
    *overlapped = p.overlapped;
    return TRUE;
}
