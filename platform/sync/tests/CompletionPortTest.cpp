/*
 * Drives a completion port through the Win32 calls: packets go in with PostQueuedCompletionStatus
 * and come out with GetQueuedCompletionStatus, on the test's own thread or on workers. The
 * single-threaded tests check order, fields and error codes. The threaded ones share one port, and
 * the thread bodies write into locals of the test captured by reference, so the test waits for its
 * threads before it reads those results.
 */
#include "platform/base/Errors.h"
#include "platform/sync/CompletionPort.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

constexpr DWORD kLong = 10000;
constexpr ULONG_PTR kWork = 1, kQuit = 3;

HANDLE NewPort() { return CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1000); }

TEST(CompletionPort, PacketsComeOutInPostingOrderWithTheirFields)
{
    HANDLE port = NewPort();
    ASSERT_NE(port, nullptr);
    OVERLAPPED ov{};
    ASSERT_TRUE(PostQueuedCompletionStatus(port, 10, 1, nullptr));
    ASSERT_TRUE(PostQueuedCompletionStatus(port, 20, 2, &ov));
    ASSERT_TRUE(PostQueuedCompletionStatus(port, 30, 3, nullptr));
    struct {
        DWORD bytes;
        ULONG_PTR key;
        OVERLAPPED* ov;
    } expected[] = {{10, 1, nullptr}, {20, 2, &ov}, {30, 3, nullptr}};
    for (const auto& e : expected) {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        // Start from a pointer no packet carries, so the nullptr expected for the first and third
        // packet must have been written by the call.
        OVERLAPPED* got = reinterpret_cast<OVERLAPPED*>(1);
        ASSERT_TRUE(GetQueuedCompletionStatus(port, &bytes, &key, &got, 0));
        EXPECT_EQ(bytes, e.bytes);
        EXPECT_EQ(key, e.key);
        EXPECT_EQ(got, e.ov);
    }
    CloseHandle(port);
}

TEST(CompletionPort, TimeOutReportsWaitTimeoutAndNullOverlapped)
{
    HANDLE port = NewPort();
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED dummy{};
    // Non-null on purpose: a null pointer after a failed call is how a caller tells "no packet"
    // from a packet of a failed operation.
    OVERLAPPED* ov = &dummy;
    EXPECT_FALSE(GetQueuedCompletionStatus(port, &bytes, &key, &ov, 20));
    EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
    EXPECT_EQ(ov, nullptr);
    CloseHandle(port);

    // The handle is stale now. Even a poll with timeout 0 has to report the bad handle instead of
    // a timeout, and the pointer must be cleared on this path too.
    ov = &dummy;
    EXPECT_FALSE(GetQueuedCompletionStatus(port, &bytes, &key, &ov, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ov, nullptr);
    EXPECT_FALSE(PostQueuedCompletionStatus(port, 0, kWork, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Several workers wait on one port, as the thread pool does. Every return from
// GetQueuedCompletionStatus is counted: if a packet woke more than one worker,
// or a worker woke without a packet, the count would exceed the packets sent.
TEST(CompletionPort, EachPacketWakesExactlyOneWaiter)
{
    HANDLE port = NewPort();
    constexpr int kWorkers = 4, kPackets = 200;
    std::atomic<int> returns{0}, work{0};
    std::vector<HANDLE> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(CreateThread([&]() -> DWORD {
            for (;;) {
                DWORD bytes;
                ULONG_PTR key;
                OVERLAPPED* ov;
                BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &ov, INFINITE);
                // Counted before the result is looked at, so a failed return shows up in the total
                // as well.
                ++returns;
                if (!ok)
                    return 1;
                if (key == kQuit)
                    return 0;
                ++work;
            }
        }));
    for (int i = 0; i < kPackets; ++i)
        ASSERT_TRUE(PostQueuedCompletionStatus(port, 0, kWork, nullptr));
    // One quit packet per worker, because a worker leaves its loop at the first one it takes. They
    // are posted after the work, so posting order lets the work out first.
    for (int i = 0; i < kWorkers; ++i)
        ASSERT_TRUE(PostQueuedCompletionStatus(port, 0, kQuit, nullptr));
    ASSERT_EQ(WaitForMultipleObjects(kWorkers, workers.data(), TRUE, kLong), WAIT_OBJECT_0);
    for (HANDLE w : workers) {
        // 99 is neither of the worker's results (0 or 1), so an exit code that was never written
        // fails the check too.
        DWORD code = 99;
        GetExitCodeThread(w, &code);
        EXPECT_EQ(code, 0u) << "no worker saw a failed wait";
        CloseHandle(w);
    }
    EXPECT_EQ(work.load(), kPackets);
    // 200 work packets and 4 quit packets make 204 returns.
    EXPECT_EQ(returns.load(), kPackets + kWorkers);
    CloseHandle(port);
}

TEST(CompletionPort, ClosingThePortReleasesWaiters)
{
    HANDLE port = NewPort();
    DWORD error = 0;
    HANDLE t = CreateThread([&]() -> DWORD {
        DWORD bytes;
        ULONG_PTR key;
        OVERLAPPED* ov;
        BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &ov, INFINITE);
        // Read on the worker, since the last error belongs to the thread that made the call.
        error = GetLastError();
        return ok;
    });
    // Whether the worker is already waiting or not, it must come back with a failure.
    CloseHandle(port);
    ASSERT_EQ(WaitForSingleObject(t, kLong), WAIT_OBJECT_0);
    DWORD ok = 1;
    GetExitCodeThread(t, &ok);
    EXPECT_EQ(ok, 0u);
    // The first code is for a worker that was already blocked, the second for one that called
    // after the close.
    EXPECT_TRUE(error == ERROR_ABANDONED_WAIT_0 || error == ERROR_INVALID_HANDLE) << error;
    CloseHandle(t);
}

TEST(CompletionPort, OnlyStandAlonePorts)
{
    // Passing a file handle instead of INVALID_HANDLE_VALUE asks to tie that file to a port, which
    // is refused before the value 8 matters.
    EXPECT_EQ(CreateIoCompletionPort(reinterpret_cast<HANDLE>(std::uintptr_t{8}), nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

} // namespace
