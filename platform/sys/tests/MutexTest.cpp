// Named mutexes between processes, and the in-process rules.
#include "SysTestSupport.h"

#include "platform/base/Errors.h"
#include "platform/sys/Mutex.h"

#include <atomic>
#include <thread>

namespace {

// The process id and test name keep test programs running side by side off each other's mutexes.
// Within one test the same word gives the same name, so a second handle or the helper reaches the
// same mutex.
std::string UniqueName(const char* what)
{
    return std::string("KESTRO test ") + what + " " + std::to_string(getpid()) + "\\" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

} // namespace

TEST_F(SysTest, NamedMutexHeldHereIsSeenByAnotherProcess)
{
    const std::string name = UniqueName("held");
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(h, nullptr);
    // The last error tells a new mutex from an existing one, as the handle is valid in both cases.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    // The helper's first word tells whether the mutex existed, the second whether it could be
    // taken. The pair goes from "exists busy" through "exists got" after the release to "new got"
    // after the last handle is closed.
    ASSERT_EQ(RunHelper("try-mutex", {name}), 0u);
    EXPECT_EQ(ReadOut(), "exists busy");
    ASSERT_TRUE(ReleaseMutex(h));
    ASSERT_EQ(RunHelper("try-mutex", {name}), 0u);
    EXPECT_EQ(ReadOut(), "exists got");
    ASSERT_TRUE(CloseHandle(h));
    // Nobody has it open any more: a new mutex, whatever files remain.
    ASSERT_EQ(RunHelper("try-mutex", {name}), 0u);
    EXPECT_EQ(ReadOut(), "new got");
    // Opening does not create, so it fails once no handle is left in any process.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SysTest, NamedMutexHeldByAnotherProcessIsFreedWhenItEnds)
{
    const std::string name = UniqueName("other");
    PROCESS_INFORMATION pi = StartHelper("hold-mutex", {name}, {}, MakeFifo());
    // The line arrives once the helper owns the mutex; creating it here earlier could make this
    // process the owner.
    ASSERT_EQ(ReadFifoLine(), "held\n");
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT); // initial ownership is not granted for an existing one
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(opened, nullptr);
    // A waiter sees the kill of the owner without a release.
    std::atomic<DWORD> result{0xFFFF};
    std::thread waiter([&] { result = WaitForSingleObject(h, 30000); });
    // The kill may come before the waiter has begun to wait; the wait must succeed in either
    // order, with WAIT_OBJECT_0 and not WAIT_ABANDONED.
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 1));
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    for (HANDLE x : {h, opened, pi.hProcess, pi.hThread})
        CloseHandle(x);
}

TEST_F(SysTest, MutexOwnershipIsPerThreadAndRecursive)
{
    // Runs the same rules for an unnamed mutex and a named one.
    for (const char* name : {static_cast<const char*>(nullptr), "KESTRO recursive"}) {
        const std::string full = name ? UniqueName(name) : std::string();
        // TRUE takes the first level of ownership and the wait below adds a second, so two
        // releases are needed before another thread can get in.
        HANDLE h = CreateMutexA(nullptr, TRUE, name ? full.c_str() : nullptr);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0); // second level
        // Each thread is joined at once, so the checks run strictly one after the other.
        std::thread([h] {
            EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
            EXPECT_FALSE(ReleaseMutex(h));
            EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        }).join();
        // Goes from two levels to one, so the other thread still times out.
        ASSERT_TRUE(ReleaseMutex(h));
        std::thread([h] { EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT); }).join();
        ASSERT_TRUE(ReleaseMutex(h));
        // The count is at zero, and a further release by the former owner is refused.
        EXPECT_FALSE(ReleaseMutex(h));
        std::thread([h] {
            EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
            EXPECT_TRUE(ReleaseMutex(h));
        }).join();
        CloseHandle(h);
    }
}

TEST_F(SysTest, ReleaseWakesAWaiterOfTheSameProcess)
{
    const std::string name = UniqueName("wake");
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    // A second handle to the same mutex: the waiter uses this one while the release goes through
    // the first.
    HANDLE second = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Set just before the wait, so the release may come slightly before or during it; both orders
    // must end with the waiter as owner.
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        waiting = true;
        EXPECT_EQ(WaitForSingleObject(second, 30000), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(second));
    });
    while (!waiting)
        std::this_thread::yield();
    // Has to happen on this thread, which got the ownership at creation.
    ASSERT_TRUE(ReleaseMutex(h));
    // The waiter uses the second handle until it ends, so the handles are closed only after the
    // join.
    waiter.join();
    CloseHandle(h);
    CloseHandle(second);
}
