// The scheduler thread and the processor pool with their worker threads.

#include "framework/SystemFileTime.h"
#include "framework/TaskSchedulerThread.h"
#include "framework/TaskThreadPool.h"
#include "framework/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace zem::test;

namespace {

// Reports can come from a worker while the test's thread reads them, so both methods take the
// lock. Reports returns a copy, which stays valid once the lock is released.
class CRecordingErrors : public CTaskErrorHandler {
public:
    void OnTaskError(const char* text, DWORD, BOOL fatal) override
    {
        std::lock_guard lock(m_mutex);
        m_reports.push_back(std::string(text) + (fatal ? " (fatal)" : ""));
    }
    std::vector<std::string> Reports()
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_reports;
};

// One millisecond in the scheduler's time units, so 30 * kMs is 300,000 units.
constexpr INT64 kMs = kFileTimeUnitsPerMs;

// Owns a scheduler and stops it on the way out, so a failed assertion does
// not leave a worker running over a destroyed scheduler.
class SchedulerThreadTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Also runs for tests that never started the scheduler or have stopped it already, where
        // Stop just returns false. It comes before the check so that no worker can add a report
        // afterwards.
        m_scheduler->Stop();
        EXPECT_TRUE(m_errors.Reports().empty());
    }

    // Declared before the scheduler, which is given its address: members are destroyed in reverse
    // order, so the error handler goes last.
    CRecordingErrors m_errors;
    TComPtr<CTaskSchedulerThread> m_scheduler = ComNew<CTaskSchedulerThread>(&m_errors, 5000);
    TComPtr<CRecordingHandler> m_handler = ComNew<CRecordingHandler>();
};

} // namespace

TEST_F(SchedulerThreadTest, AnswersTaskSchedulerAndTaskQueue)
{
    TComPtr<ITaskScheduler> scheduler = ComQuery<ITaskScheduler>(m_scheduler.Get(), IID_ITaskScheduler);
    TComPtr<ITaskQueue> queue = ComQuery<ITaskQueue>(m_scheduler.Get(), IID_ITaskQueue);
    EXPECT_TRUE(scheduler);
    EXPECT_TRUE(queue);
}

TEST_F(SchedulerThreadTest, QueueLimitIsFiveThousandAndOne)
{
    // The scheduler is not started, so nothing leaves the queue and the count is exact: post 5001
    // finds 5000 waiting and still goes in.
    for (int i = 1; i <= 5001; ++i)
        ASSERT_TRUE(m_scheduler->Post(nullptr, i, m_handler.Get(), FALSE)) << i;
    EXPECT_FALSE(m_scheduler->Post(nullptr, 5002, m_handler.Get(), FALSE));
    EXPECT_TRUE(m_scheduler->Post(nullptr, 5002, m_handler.Get(), TRUE));
    // The timed list has its own limit of the same size.
    for (int i = 1; i <= 5001; ++i)
        ASSERT_TRUE(m_scheduler->PostDelayed(1, nullptr, i, m_handler.Get(), FALSE)) << i;
    EXPECT_FALSE(m_scheduler->PostDelayed(1, nullptr, 5002, m_handler.Get(), FALSE));
}

TEST_F(SchedulerThreadTest, TasksPostedBeforeStartRunAfterItInPostingOrderOnTheWorker)
{
    // The code is ten times the cookie and the value its negative, so arguments that ended up with
    // another task would be noticed.
    for (INT64 cookie = 1; cookie <= 20; ++cookie)
        ASSERT_TRUE(m_scheduler->PostEx(nullptr, cookie, nullptr, cookie * 10, -cookie, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_scheduler->Start());
    EXPECT_FALSE(m_scheduler->Start()) << "a running scheduler is not started twice";
    // The calls are made on the worker, so the test has to wait for them before it reads what was
    // recorded.
    ASSERT_TRUE(m_handler->WaitCalls(20));

    const auto calls = m_handler->Calls();
    std::vector<INT64> expected;
    for (INT64 cookie = 1; cookie <= 20; ++cookie)
        expected.push_back(cookie);
    EXPECT_EQ(m_handler->Cookies(), expected);
    for (const CTaskCall& c : calls) {
        EXPECT_EQ(c.nThread, calls.front().nThread) << "one worker runs them all";
        EXPECT_EQ(c.nCode, static_cast<UINT64>(c.nCookie * 10));
        EXPECT_EQ(c.nValue, -c.nCookie);
    }
    EXPECT_NE(calls.front().nThread, GetCurrentThreadId());
}

TEST_F(SchedulerThreadTest, EqualDueTimesRunInPostingOrder)
{
    ASSERT_TRUE(m_scheduler->Start());
    // Read once for all three posts. Reading the clock for each would give rising due times, and
    // the order would then prove nothing about equal ones.
    const INT64 due = GetSystemFileTime() + 30 * kMs;
    for (INT64 cookie = 1; cookie <= 3; ++cookie)
        ASSERT_TRUE(m_scheduler->PostDelayed(due, nullptr, cookie, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_handler->WaitCalls(3));
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1, 2, 3}));
    EXPECT_GE(GetSystemFileTime(), due) << "not run before the due time";
}

TEST_F(SchedulerThreadTest, AnEarlierTaskWakesTheWorkerAndRunsFirst)
{
    ASSERT_TRUE(m_scheduler->Start());
    std::atomic<bool> laterGone{false};
    auto later = ComNew<CTracked>(&laterGone);
    // An hour away: the worker sleeps on it until the earlier post wakes it.
    ASSERT_TRUE(m_scheduler->PostDelayedEx(GetSystemFileTime() + 3600 * 1000 * kMs, nullptr, 2, later.Get(), 0, 0,
                                           m_handler.Get(), FALSE));
    // Now the waiting task alone holds the object, so the flag tells when that task is dropped.
    later.Reset();
    // A due time of 0 counts as due at once, so this task becomes the first in the timed list,
    // which is what wakes the worker.
    ASSERT_TRUE(m_scheduler->PostDelayed(0, nullptr, 1, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_handler->WaitCalls(1));
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1}));

    // Stop drops the task still waiting, without running it.
    m_scheduler->Stop();
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1}));
    EXPECT_TRUE(laterGone.load());
    EXPECT_EQ(m_handler->GetRefCount(), 1);
}

TEST_F(SchedulerThreadTest, ImmediateAndTimedTasksRunOnTheSameWorker)
{
    ASSERT_TRUE(m_scheduler->Start());
    ASSERT_TRUE(m_scheduler->PostDelayed(GetSystemFileTime() + 5 * kMs, nullptr, 1, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_scheduler->Post(nullptr, 2, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_handler->WaitCalls(2));
    // The order is not checked: if more than five milliseconds pass between the two posts, the
    // timed task may run first.
    const auto calls = m_handler->Calls();
    EXPECT_EQ(calls[0].nThread, calls[1].nThread);
}

TEST_F(SchedulerThreadTest, RemoveByHandlerActsOnBothLists)
{
    auto other = ComNew<CRecordingHandler>();
    // All four tasks are posted before Start, so none of them can run before the removal.
    m_scheduler->Post(nullptr, 1, m_handler.Get(), FALSE);
    m_scheduler->PostDelayed(1, nullptr, 2, m_handler.Get(), FALSE);
    m_scheduler->Post(nullptr, 3, other.Get(), FALSE);
    m_scheduler->PostDelayed(1, nullptr, 4, other.Get(), FALSE);
    m_scheduler->RemoveByHandler(m_handler.Get());
    EXPECT_EQ(m_handler->GetRefCount(), 1) << "removed tasks dropped their references";

    ASSERT_TRUE(m_scheduler->Start());
    ASSERT_TRUE(other->WaitCalls(2));
    // Once Stop has returned there is no worker left that could still call the handler, so an
    // empty list of calls is final.
    m_scheduler->Stop();
    EXPECT_TRUE(m_handler->Calls().empty());
}

TEST_F(SchedulerThreadTest, RemoveMatchingActsOnBothListsAndOnlyOnExactMatches)
{
    auto source = ComNew<CTracked>();
    m_scheduler->Post(source.Get(), 1, m_handler.Get(), FALSE);       // removed
    m_scheduler->PostDelayed(1, source.Get(), 1, m_handler.Get(), FALSE); // removed
    m_scheduler->Post(source.Get(), 2, m_handler.Get(), FALSE);       // other cookie
    m_scheduler->Post(nullptr, 1, m_handler.Get(), FALSE);            // other source
    m_scheduler->RemoveMatching(source.Get(), 1, m_handler.Get());
    ASSERT_TRUE(m_scheduler->Start());
    ASSERT_TRUE(m_handler->WaitCalls(2));
    m_scheduler->Stop();
    // Both remaining tasks are in the immediate list and run in posting order. The cookie 1 seen
    // here belongs to the task with the null source.
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{2, 1}));
    EXPECT_EQ(source->GetRefCount(), 1);
}

TEST_F(SchedulerThreadTest, AHandlerMayPostToItsOwnQueue)
{
    CCounter done;
    // Raw pointers, so that the action stored in the handler does not hold a reference to that
    // same handler and keep it alive.
    ITaskScheduler* scheduler = m_scheduler.Get();
    ITaskHandler* self = m_handler.Get();
    // Runs on the worker from inside a task. Each call posts the next cookie until 50, so there
    // are 50 calls, and the post must not have to wait for the running task to end.
    m_handler->SetAction([&](const CTaskCall& call) {
        if (call.nCookie < 50)
            scheduler->Post(nullptr, call.nCookie + 1, self, FALSE);
        else
            done.Arrive();
    });
    ASSERT_TRUE(m_scheduler->Start());
    m_scheduler->Post(nullptr, 1, m_handler.Get(), FALSE);
    ASSERT_TRUE(done.WaitFor(1));
    // The action refers to the local counter, so the worker has to end before this function
    // returns.
    m_scheduler->Stop();
    EXPECT_EQ(m_handler->Calls().size(), 50u);
}

TEST_F(SchedulerThreadTest, StartsAgainAfterStop)
{
    ASSERT_TRUE(m_scheduler->Start());
    m_scheduler->Post(nullptr, 1, m_handler.Get(), FALSE);
    ASSERT_TRUE(m_handler->WaitCalls(1));
    EXPECT_TRUE(m_scheduler->Stop());
    // The result tells whether there was a running worker to stop.
    EXPECT_FALSE(m_scheduler->Stop());
    // A stopped scheduler still accepts tasks and keeps them for the next Start.
    m_scheduler->Post(nullptr, 2, m_handler.Get(), FALSE);
    ASSERT_TRUE(m_scheduler->Start());
    m_scheduler->PostDelayed(0, nullptr, 3, m_handler.Get(), FALSE);
    ASSERT_TRUE(m_handler->WaitCalls(3));
    const auto cookies = m_handler->Cookies();
    // Compared as sets because tasks 2 and 3 wait in different lists, and the order between the
    // lists is not part of this test.
    EXPECT_EQ(std::set<INT64>(cookies.begin(), cookies.end()), (std::set<INT64>{1, 2, 3}));
}

// The worker's wait is the time to the first due task, never longer than the
// idle wait: a due time far ahead must neither wrap in 32 bits nor land on
// INFINITE.
TEST(TaskExecutor2Test, WaitIsClampedToTheIdleWait)
{
    constexpr INT64 now = 133'000'000'000'000'000; // 2022
    struct Case {
        const char* name;
        INT64 due;
        DWORD ms;
    };
    // A due time of 0 is what an empty timed list reports, so it gives the full idle wait and is
    // not taken for a task long overdue. Parts of a millisecond are cut off: 9999 units give 0.
    // Cut to 32 bits, 0x100000005 milliseconds would become a wait of 5, and 0xFFFFFFFF is
    // INFINITE itself, so the clamp has to come before the conversion to DWORD.
    const Case cases[] = {
        {"no timed task", 0, 10000},
        {"already due", now - 1, 0},
        {"due now", now, 0},
        {"less than a millisecond", now + 9999, 0},
        {"five milliseconds", now + 5 * kMs, 5},
        {"just under the idle wait", now + 9999 * kMs, 9999},
        {"an hour", now + 3600 * 1000 * kMs, 10000},
        {"wraps 32 bits to a short wait", now + (0x1'0000'0005ll) * kMs, 10000},
        {"would be INFINITE", now + 0xFFFF'FFFFll * kMs, 10000},
        {"the end of time", std::numeric_limits<INT64>::max(), 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTaskExecutor2::WaitMs(c.due, now), c.ms) << c.name;
}

// ---- processor pool

namespace {

// Each test makes its own pool through MakePool, because the number of threads differs. The pool
// pointer is null until then, which is why TearDown tests it.
class ThreadPoolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_pool)
            m_pool->Stop();
        EXPECT_TRUE(m_errors.Reports().empty());
    }
    void MakePool(int threads, DWORD maximum = 500)
    {
        // A second call replaces the pool held so far, so a test that makes several has to stop
        // each one first.
        m_pool = ComNew<CTaskThreadPool>(&m_errors, threads, maximum);
    }

    CRecordingErrors m_errors;
    TComPtr<CTaskThreadPool> m_pool;
    TComPtr<CRecordingHandler> m_handler = ComNew<CRecordingHandler>();
};

} // namespace

TEST_F(ThreadPoolTest, QueueLimitIsFiveHundredAndOneAndBypassIsNeverRefused)
{
    MakePool(2);
    // Nothing drains the queue before Start: 501 posts fit, the next is refused, and the 100 with
    // bypass bring the total to the 601 calls awaited below.
    for (int i = 1; i <= 501; ++i)
        ASSERT_TRUE(m_pool->Post(nullptr, i, m_handler.Get(), FALSE)) << i;
    EXPECT_FALSE(m_pool->Post(nullptr, 502, m_handler.Get(), FALSE));
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(m_pool->PostEx(nullptr, 1000 + i, nullptr, 0, 0, m_handler.Get(), TRUE));
    ASSERT_TRUE(m_pool->Start());
    ASSERT_TRUE(m_handler->WaitCalls(601));
}

TEST_F(ThreadPoolTest, AnswersTaskQueueOnly)
{
    MakePool(1);
    EXPECT_TRUE(ComQuery<ITaskQueue>(m_pool.Get(), IID_ITaskQueue));
    EXPECT_FALSE(ComQuery<ITaskScheduler>(m_pool.Get(), IID_ITaskScheduler));
}

TEST_F(ThreadPoolTest, StopWithEightThreadsReturnsOnceAllHaveEnded)
{
    MakePool(8);
    // Every task waits until eight are running at once: that proves eight
    // workers, and keeps them busy until the gate opens.
    CCounter running;
    CGate gate;
    m_handler->SetAction([&](const CTaskCall&) {
        running.Arrive();
        gate.Pass();
    });
    ASSERT_TRUE(m_pool->Start());
    // The threads are already counted when Start returns, so no waiting is needed here.
    EXPECT_EQ(m_pool->GetLiveThreadCount(), 8u);
    for (int i = 0; i < 8; ++i)
        m_pool->Post(nullptr, i, m_handler.Get(), FALSE);
    // A worker held at the gate cannot take a second task, so with fewer than eight workers this
    // count would never be reached.
    ASSERT_TRUE(running.WaitFor(8));

    // The gate is opened only now, after all eight have arrived. Opened earlier, one quick worker
    // could have run several of the tasks.
    const auto calls = [&] {
        gate.Open();
        EXPECT_TRUE(m_handler->WaitCalls(8));
        return m_handler->Calls();
    }();
    std::set<DWORD> threads;
    for (const CTaskCall& c : calls)
        threads.insert(c.nThread);
    EXPECT_EQ(threads.size(), 8u);

    EXPECT_TRUE(m_pool->Stop());
    EXPECT_EQ(m_pool->GetLiveThreadCount(), 0u);
    EXPECT_FALSE(m_pool->Stop());
}

TEST_F(ThreadPoolTest, SecondStartOfARunningPoolStartsNoThreads)
{
    MakePool(3);
    ASSERT_TRUE(m_pool->Start());
    EXPECT_FALSE(m_pool->Start());
    // The refused Start must leave the count at 3, not raise it to 6.
    EXPECT_EQ(m_pool->GetLiveThreadCount(), 3u);
}

TEST_F(ThreadPoolTest, FewerThanOneThreadCountsAsOne)
{
    for (int asked : {0, -4}) {
        MakePool(asked);
        EXPECT_EQ(m_pool->GetThreadCount(), 1);
        ASSERT_TRUE(m_pool->Start());
        EXPECT_EQ(m_pool->GetLiveThreadCount(), 1u);
        m_pool->Post(nullptr, 1, m_handler.Get(), FALSE);
        ASSERT_TRUE(m_handler->WaitCalls(1));
        // Stops this pool before the next round replaces it.
        m_pool->Stop();
        // A fresh handler starts without calls. With the old one, the wait for one call in the
        // second round would be met by the call from the first.
        m_handler = ComNew<CRecordingHandler>();
    }
}

TEST_F(ThreadPoolTest, TasksPostedBeforeStartRunAfterIt)
{
    MakePool(1);
    for (INT64 cookie = 1; cookie <= 10; ++cookie)
        m_pool->Post(nullptr, cookie, m_handler.Get(), FALSE);
    ASSERT_TRUE(m_pool->Start());
    ASSERT_TRUE(m_handler->WaitCalls(10));
    // One worker: posting order is running order.
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(ThreadPoolTest, RemoveByHandlerRemovesWaitingTasksAndStopDropsTheRest)
{
    MakePool(1);
    auto other = ComNew<CRecordingHandler>();
    std::atomic<bool> payloadGone{false};
    auto payload = ComNew<CTracked>(&payloadGone);
    m_pool->PostEx(nullptr, 1, payload.Get(), 0, 0, m_handler.Get(), FALSE);
    m_pool->Post(nullptr, 2, other.Get(), FALSE);
    // Task 1 now holds the payload alone, so the flag shows that the removal released it, even
    // though the pool has not been started.
    payload.Reset();
    m_pool->RemoveByHandler(m_handler.Get());
    EXPECT_TRUE(payloadGone.load());

    // A worker held in its task lets a later post wait; Stop drops it.
    CGate gate;
    CCounter running;
    other->SetAction([&](const CTaskCall&) {
        running.Arrive();
        gate.Pass();
    });
    ASSERT_TRUE(m_pool->Start());
    ASSERT_TRUE(running.WaitFor(1));
    // The only worker is inside task 2 at this point, so this task has to wait in the queue.
    m_pool->Post(nullptr, 3, m_handler.Get(), FALSE);
    // Must come before Stop, which returns only when the workers have ended: the one worker would
    // otherwise stay held at the gate and Stop would never return.
    gate.Open();
    m_pool->Stop();
    // Task 3 either ran before the shutdown packet or was dropped: it never
    // runs after Stop, and its reference is gone.
    EXPECT_EQ(m_handler->GetRefCount(), 1);
    EXPECT_EQ(other->Cookies(), (std::vector<INT64>{2}));
    // Holds for an empty list as well, which is the case where Stop dropped task 3. Cookie 1 must
    // not appear, since that task was removed before Start.
    for (INT64 cookie : m_handler->Cookies())
        EXPECT_EQ(cookie, 3);
}
