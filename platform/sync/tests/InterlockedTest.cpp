/*
 * Checks the interlocked calls and the singly linked list against their Win32 contracts, above all
 * which calls return the new value and which the old one. Most checks run on one thread; one test
 * lets several threads hit the same counter to show that no update is lost.
 */
#include "platform/sync/Handle.h"
#include "platform/sync/Interlocked.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

namespace {

TEST(Interlocked, ReturnValuesAreTheWin32Ones)
{
    // The value runs 5, 6, 5, 9, 12. Increment and decrement return the result, while the exchange
    // calls return what was there before.
    volatile LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    // The new value comes before the comparand: 7 does not match 12, so 1 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12) << "no match: unchanged";
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);

    // Needs more than 32 bits, so a truncated operation would show.
    volatile LONGLONG w = 0x100000000LL;
    EXPECT_EQ(InterlockedIncrement64(&w), 0x100000001LL);
    EXPECT_EQ(InterlockedCompareExchange64(&w, 0, 0x100000001LL), 0x100000001LL);
    EXPECT_EQ(w, 0);

    int a = 0, b = 0;
    // The pointer itself is volatile, not what it points to.
    void* volatile p = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
    EXPECT_EQ(p, &b);
    EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
}

TEST(Interlocked, ConcurrentIncrementsAreNotLost)
{
    volatile LONG counter = 0;
    constexpr int kThreads = 4, kRounds = 20000;
    HANDLE hs[kThreads];
    for (auto& h : hs)
        h = CreateThread([&] {
            for (int i = 0; i < kRounds; ++i)
                InterlockedIncrement(&counter);
            return DWORD{0};
        });
    ASSERT_EQ(WaitForMultipleObjects(kThreads, hs, TRUE, 10000), WAIT_OBJECT_0);
    for (auto h : hs)
        CloseHandle(h);
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(SList, PushPopIsLifoAndFlushTakesAll)
{
    SLIST_HEADER head;
    InitializeSListHead(&head);
    SLIST_ENTRY e[3];
    EXPECT_EQ(InterlockedPushEntrySList(&head, &e[0]), nullptr);
    EXPECT_EQ(InterlockedPushEntrySList(&head, &e[1]), &e[0]);
    InterlockedPushEntrySList(&head, &e[2]);
    EXPECT_EQ(QueryDepthSList(&head), 3);
    EXPECT_EQ(InterlockedPopEntrySList(&head), &e[2]);
    // e[2] is already popped, so the flushed chain is e[1], then e[0].
    SLIST_ENTRY* chain = InterlockedFlushSList(&head);
    ASSERT_EQ(chain, &e[1]);
    EXPECT_EQ(chain->Next, &e[0]);
    EXPECT_EQ(QueryDepthSList(&head), 0);
    EXPECT_EQ(InterlockedPopEntrySList(&head), nullptr);
}

} // namespace
