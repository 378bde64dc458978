#pragma once
// A recursive lock with the semantics of a Win32 critical section: the owning
// thread may enter again, and must leave as often as it entered. Every object
// that several threads use embeds one and takes it in each accessor.
//
// Not copyable or movable: objects hand out pointers to their locks. It also
// meets the standard Lockable requirements (lock/unlock/try_lock), so
// std::unique_lock and std::scoped_lock work with it.

#include "platform/base/Types.h"

#include <mutex>

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    // Enters only when no other thread holds the lock; never waits.
    [[nodiscard]] BOOL TryEnter() { return m_mutex.try_lock() ? TRUE : FALSE; }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for the lifetime of a scope.
class CAutoLock {
public:
    [[nodiscard]] explicit CAutoLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~CAutoLock() { m_cs.Leave(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCriticalSection& m_cs;
};
