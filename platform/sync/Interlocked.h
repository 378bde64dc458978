#pragma once
// Interlocked operations on plain 32- and 64-bit integers and pointers, as the
// Win32 functions: each is a full barrier and returns what Windows returns
// (Increment/Decrement the new value, Exchange/CompareExchange/ExchangeAdd the
// old one). They work on ordinary (optionally volatile) variables, so shared
// reference counts and flags keep their plain layout.

#include "platform/base/Types.h"

#include <mutex>

inline LONG InterlockedIncrement(volatile LONG* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(volatile LONG* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline LONG InterlockedOr(volatile LONG* p, LONG v) { return __atomic_fetch_or(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAnd(volatile LONG* p, LONG v) { return __atomic_fetch_and(p, v, __ATOMIC_SEQ_CST); }

inline LONGLONG InterlockedIncrement64(volatile LONGLONG* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedDecrement64(volatile LONGLONG* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedExchange64(volatile LONGLONG* p, LONGLONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* p, LONGLONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedCompareExchange64(volatile LONGLONG* p, LONGLONG exchange, LONGLONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline void* InterlockedExchangePointer(void* volatile* p, void* v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline void* InterlockedCompareExchangePointer(void* volatile* p, void* exchange, void* comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// Interlocked singly linked list (LIFO) of caller-owned entries, as the Win32
// SLIST: the entry is embedded in the caller's object. A short lock guards it
// rather than a lock-free exchange; the list never allocates and never
// touches an entry after it has been popped.
struct SLIST_ENTRY {
    SLIST_ENTRY* Next;
};
using PSLIST_ENTRY = SLIST_ENTRY*;

struct SLIST_HEADER {
    std::mutex lock;
    SLIST_ENTRY* first = nullptr; // guarded by lock
    USHORT depth = 0;             // guarded by lock
};
using PSLIST_HEADER = SLIST_HEADER*;

inline void InitializeSListHead(SLIST_HEADER* head)
{
    std::lock_guard guard(head->lock);
    head->first = nullptr;
    head->depth = 0;
}
// Returns the previous first entry.
inline SLIST_ENTRY* InterlockedPushEntrySList(SLIST_HEADER* head, SLIST_ENTRY* entry)
{
    std::lock_guard guard(head->lock);
    SLIST_ENTRY* old = head->first;
    entry->Next = old;
    head->first = entry;
    ++head->depth;
    return old;
}
inline SLIST_ENTRY* InterlockedPopEntrySList(SLIST_HEADER* head)
{
    std::lock_guard guard(head->lock);
    SLIST_ENTRY* e = head->first;
    if (e) {
        head->first = e->Next;
        --head->depth;
    }
    return e;
}
// Takes the whole chain at once; the caller walks it through Next.
inline SLIST_ENTRY* InterlockedFlushSList(SLIST_HEADER* head)
{
    std::lock_guard guard(head->lock);
    SLIST_ENTRY* e = head->first;
    head->first = nullptr;
    head->depth = 0;
    return e;
}
inline USHORT QueryDepthSList(SLIST_HEADER* head)
{
    std::lock_guard guard(head->lock);
    return head->depth;
}
