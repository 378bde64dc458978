/*
 * Tests waiting through events, semaphores and handles: who is released, what a wait consumes, and
 * which arguments are refused. Polls with timeout 0 read an object's state without blocking, but a
 * successful poll also takes an auto-reset signal or a semaphore unit, so the order of the checks
 * matters. Where threads take part, a semaphore or the thread handle tells the test when they have
 * got far enough.
 */
#include "platform/base/Errors.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Semaphore.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

constexpr DWORD kLong = 10000; // generous bound for things that must happen

// Owns a handle for the length of a test.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE v) : h(v) {}
    // Emptying the source leaves one owner, so a vector that grows and moves its elements does not
    // close a handle twice.
    Handle(Handle&& o) noexcept : h(o.h) { o.h = nullptr; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (h)
            CloseHandle(h);
    }
    // Lets a Handle be passed straight to the API or stored in a HANDLE array. Such an array holds
    // bare values and must not outlive the Handle.
    operator HANDLE() const { return h; }
};

TEST(Event, ManualResetReleasesEveryWaiterUntilReset)
{
    Handle ev(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle done(CreateSemaphore(nullptr, 0, 10, nullptr));
    std::vector<Handle> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(CreateThread([&] {
            DWORD r = WaitForSingleObject(ev, kLong);
            ReleaseSemaphore(done, 1, nullptr);
            return r;
        }));
    // The threads may or may not be waiting yet. Both cases end alike, since a manual-reset event
    // stays set for latecomers.
    ASSERT_TRUE(SetEvent(ev));
    for (auto& t : threads) {
        ASSERT_EQ(WaitForSingleObject(t, kLong), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeThread(t, &code));
        EXPECT_EQ(code, WAIT_OBJECT_0);
    }
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0) << "still set";
    ASSERT_TRUE(ResetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    Handle ev(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle woke(CreateSemaphore(nullptr, 0, 10, nullptr));
    Handle stop(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> wakeups{0};
    std::vector<Handle> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(CreateThread([&]() -> DWORD {
            // stop comes first, so it wins when both are set, and index 1 means that a signal of
            // ev was really taken.
            HANDLE hs[] = {stop, ev};
            while (WaitForMultipleObjects(2, hs, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
                ++wakeups;
                ReleaseSemaphore(woke, 1, nullptr);
            }
            return 0;
        }));
    // Wait for the wake-up before setting again: two sets with no wait between them would merge
    // into one signal. The worker counts before it releases woke, so the counter is up to date
    // when the wait returns.
    for (int round = 1; round <= 5; ++round) {
        ASSERT_TRUE(SetEvent(ev));
        ASSERT_EQ(WaitForSingleObject(woke, kLong), WAIT_OBJECT_0);
        EXPECT_EQ(wakeups.load(), round);
    }
    SetEvent(stop);
    for (auto& t : threads)
        ASSERT_EQ(WaitForSingleObject(t, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(wakeups.load(), 5);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT) << "each set was consumed once";
}

TEST(Event, AutoResetSetWithoutWaiterIsKeptForOneWait)
{
    Handle ev(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    // An auto-reset event is a flag, not a count: two sets satisfy one wait.
    SetEvent(ev);
    SetEvent(ev);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev, 20), WAIT_TIMEOUT);
}

TEST(Event, NamedEventsAreRefused)
{
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "name"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(WaitForMultipleObjects, AnyReturnsLowestSignalledIndex)
{
    Handle a(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle b(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    Handle c(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    HANDLE hs[] = {a, b, c};
    // Index 0 is unset, so b at index 1 wins over c. Manual-reset events are not consumed, so b
    // and c are still set for the second call, where a takes precedence.
    EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0);
}

TEST(WaitForMultipleObjects, AllTakesNoSignalUntilEveryObjectIsSignalled)
{
    Handle autoEv(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    Handle sem(CreateSemaphore(nullptr, 0, 5, nullptr));
    HANDLE hs[] = {autoEv, sem};
    // The semaphore is empty, so the wait cannot complete and must leave the event alone.
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 30), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0) << "the event stayed set while the wait failed";

    // The poll above consumed the event, so it is set again for the second half.
    SetEvent(autoEv);
    Handle waiter(CreateThread([&] { return WaitForMultipleObjects(2, hs, TRUE, kLong); }));
    // Two units, of which the wait-all takes one. The result is the same whether the thread is
    // already blocked or arrives later.
    ReleaseSemaphore(sem, 2, nullptr);
    ASSERT_EQ(WaitForSingleObject(waiter, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(waiter, &code);
    EXPECT_EQ(code, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT) << "consumed by the wait-all";
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0) << "one unit left of two";
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, RefusesBadArguments)
{
    Handle ev(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    HANDLE forged = reinterpret_cast<HANDLE>(std::uintptr_t{0xdead0});
    // Each case breaks one rule and keeps to the others. The "too many" row repeats a valid handle
    // 65 times in a wait-any, where repeats are allowed, so just the count can be at fault.
    struct Case {
        const char* what;
        std::vector<HANDLE> handles;
        BOOL all;
        DWORD error;
    } cases[] = {
        {"closed handle", {ev, closed}, FALSE, ERROR_INVALID_HANDLE},
        {"forged handle", {forged}, FALSE, ERROR_INVALID_HANDLE},
        {"null handle", {nullptr}, FALSE, ERROR_INVALID_HANDLE},
        {"duplicate in wait-all", {ev, ev}, TRUE, ERROR_INVALID_PARAMETER},
        {"no handles", {}, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, ev), FALSE, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Wipes the code left by the previous case, which could otherwise pass for this one's.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.all, 0),
                  WAIT_FAILED)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    HANDLE twice[] = {ev, ev};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "wait-any allows repeats";
}

TEST(Semaphore, CountsAndRefusesReleaseBeyondMaximum)
{
    Handle sem(CreateSemaphore(nullptr, 1, 3, nullptr));
    LONG previous = -1;
    // 1 + 2 = 3 fills the semaphore, and previous gets the count from before the release.
    ASSERT_TRUE(ReleaseSemaphore(sem, 2, &previous));
    EXPECT_EQ(previous, 1);
    // Refused as a whole: the count stays at 3, which the three successful polls and the timeout
    // after them confirm.
    EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    // The initial count 4 exceeds the maximum 3.
    EXPECT_EQ(CreateSemaphore(nullptr, 4, 3, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Handle, CloseTwiceAndDuplicate)
{
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ev, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    // A duplicate is a new handle value for the same object, so closing one leaves the other
    // usable.
    EXPECT_NE(dup, ev);
    ASSERT_TRUE(CloseHandle(ev));
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(ev));
    ASSERT_TRUE(SetEvent(dup)) << "the duplicate keeps the object";
    EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(dup));
}

} // namespace
