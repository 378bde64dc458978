/*
 * Covers thread creation, exit codes, ids and hooks, then the critical section and the system
 * queries. The thread tests follow one pattern: start a thread whose body writes into captured
 * locals, wait on its handle, then read the locals and the exit code. That wait is what makes
 * plain variables enough for passing results back. Events hold a thread at a known point where a
 * test has to look at it while it still runs.
 */
#include "platform/base/Errors.h"
#include "platform/sync/CriticalSection.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/SystemInfo.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace {

// Upper bound for waits that should succeed, so a hang becomes a failed check.
constexpr DWORD kLong = 10000;

DWORD AddOneRoutine(LPVOID p)
{
    return *static_cast<DWORD*>(p) + 1;
}

TEST(Thread, ExitCodeIsStillActiveUntilTheThreadEnds)
{
    // The thread blocks on this event, so the STILL_ACTIVE and WAIT_TIMEOUT checks below cannot
    // race with its end.
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD tid = 0;
    DWORD seenTid = 0;
    HANDLE t = CreateThread([&]() -> DWORD {
        seenTid = GetCurrentThreadId();
        WaitForSingleObject(go, INFINITE);
        return 42;
    }, &tid);
    ASSERT_NE(t, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(t, kLong), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    // The id handed to the creator, the one seen inside the thread and the one looked up from the
    // handle must agree.
    EXPECT_EQ(seenTid, tid);
    EXPECT_EQ(GetThreadId(t), tid);
    EXPECT_NE(tid, GetCurrentThreadId());
    CloseHandle(t);
    CloseHandle(go);
}

TEST(Thread, Win32StartRoutineAndParameter)
{
    // Passed by address, so it has to outlive the thread; the wait below sees to that. The routine
    // returns 6 + 1 = 7 as the exit code.
    DWORD value = 6;
    HANDLE t = CreateThread(nullptr, 0, AddOneRoutine, &value, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(t);
    // A missing start routine is refused at creation, with no thread started.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Thread, HandleClosedEarlyAndDuplicateStillWaitable)
{
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread([&] { return WaitForSingleObject(go, INFINITE); });
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), t, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    // Closed while the thread is still blocked: the thread must keep running, and the duplicate
    // must still become signalled when it ends.
    ASSERT_TRUE(CloseHandle(t));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(dup, kLong), WAIT_OBJECT_0);
    CloseHandle(dup);
    CloseHandle(go);
}

TEST(Thread, IdsAreUniqueAndStablePerThread)
{
    constexpr int kThreads = 8;
    // Each thread writes only its own slot, so the arrays need no lock.
    DWORD ids[kThreads] = {};
    DWORD again[kThreads] = {};
    HANDLE hs[kThreads];
    for (int i = 0; i < kThreads; ++i)
        hs[i] = CreateThread([&, i] {
            ids[i] = GetCurrentThreadId();
            again[i] = GetCurrentThreadId();
            return DWORD{0};
        });
    ASSERT_EQ(WaitForMultipleObjects(kThreads, hs, TRUE, kLong), WAIT_OBJECT_0);
    // Eight thread ids plus the caller's make nine distinct values. This has to hold even when an
    // early thread ends before a late one starts, as the handles are still open then.
    std::set<DWORD> unique(ids, ids + kThreads);
    unique.insert(GetCurrentThreadId());
    EXPECT_EQ(unique.size(), size_t{kThreads + 1});
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(ids[i], again[i]);
        EXPECT_NE(ids[i], 0u);
        CloseHandle(hs[i]);
    }
}

// The hooks let the message layer set up a thread's queue before anyone can
// post to the new thread id, and tear it down before the handle signals.
struct HookLog {
    // Static because the hooks are plain functions that receive just the id, with no context
    // pointer to reach a test's locals.
    static inline std::atomic<DWORD> created{0};
    static inline std::atomic<DWORD> exited{0};
    static void OnCreate(DWORD id) { created = id; }
    static void OnExit(DWORD id) { exited = id; }
};

TEST(Thread, HooksRunAroundTheThread)
{
    zem::sync::SetThreadHooks({HookLog::OnCreate, HookLog::OnExit});
    DWORD createdSeenInside = 0;
    DWORD tid = 0;
    HANDLE t = CreateThread([&] {
        // Copied inside the body: a create hook that ran later would leave a value other than tid
        // here.
        createdSeenInside = HookLog::created;
        return DWORD{0};
    }, &tid);
    ASSERT_EQ(WaitForSingleObject(t, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(createdSeenInside, tid) << "create hook ran before the thread body";
    EXPECT_EQ(HookLog::exited.load(), tid) << "exit hook ran before the handle signalled";
    CloseHandle(t);
    // Unhook again, so threads started by later tests do not report into HookLog.
    zem::sync::SetThreadHooks({});
}

TEST(CriticalSection, RecursiveAndTryEnterFromOtherThread)
{
    CCriticalSection cs;
    cs.Enter();
    {
        CAutoLock again(cs);
        // Third level of ownership, after Enter and the CAutoLock. The Leave below and the end of
        // the block bring it back to one, so the section is still held when the other thread
        // tries.
        EXPECT_TRUE(cs.TryEnter());
        cs.Leave();
    }
    // Starts as TRUE so that the FALSE expected below must come from the thread.
    BOOL otherGot = TRUE;
    HANDLE t = CreateThread([&] {
        otherGot = cs.TryEnter();
        if (otherGot)
            cs.Leave();
        return DWORD{0};
    });
    WaitForSingleObject(t, kLong);
    CloseHandle(t);
    EXPECT_FALSE(otherGot) << "held by this thread";
    // Matches the first Enter. The count drops to zero here, and the same attempt from a new
    // thread must now succeed.
    cs.Leave();
    t = CreateThread([&] {
        otherGot = cs.TryEnter();
        if (otherGot)
            cs.Leave();
        return DWORD{0};
    });
    WaitForSingleObject(t, kLong);
    CloseHandle(t);
    EXPECT_TRUE(otherGot) << "released after the last Leave";
}

TEST(CriticalSection, GuardsSharedCounter)
{
    CCriticalSection cs;
    // Deliberately not atomic: without the lock, increments from the four threads could overwrite
    // each other and the sum would miss 40000.
    long counter = 0;
    constexpr int kThreads = 4, kRounds = 10000;
    HANDLE hs[kThreads];
    for (auto& h : hs)
        h = CreateThread([&] {
            for (int i = 0; i < kRounds; ++i) {
                CAutoLock lock(cs);
                ++counter;
            }
            return DWORD{0};
        });
    ASSERT_EQ(WaitForMultipleObjects(kThreads, hs, TRUE, kLong), WAIT_OBJECT_0);
    for (auto h : hs)
        CloseHandle(h);
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(SystemInfo, ReportsProcessorsAndPageSize)
{
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_GE(si.dwPageSize, 4096u);
}

TEST(SystemInfo, MemoryStatusNeedsItsSizeAndReportsPhysicalMemory)
{
    MEMORYSTATUSEX ms{};
    // Cleared first, so the error checked below comes from this call. dwLength is still 0 at this
    // point, and that is what gets refused.
    SetLastError(0);
    EXPECT_FALSE(GlobalMemoryStatusEx(&ms));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // The caller states the structure's size before the call, as the Win32 contract requires.
    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    EXPECT_GT(ms.ullTotalPhys, 0u);
    EXPECT_LE(ms.ullAvailPhys, ms.ullTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
}

} // namespace
