// The GUI-thread scheduler: tasks run on the thread that made it, between
// that thread's messages.

#include "framework/SystemFileTime.h"
#include "framework/TaskSchedulerWnd.h"
#include "framework/tests/LoopThread.h"

#include <gtest/gtest.h>

using namespace zem::test;

namespace {

constexpr INT64 kMs = kFileTimeUnitsPerMs;

class TaskSchedulerWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_loop.Invoke([&] { m_scheduler = ComNew<CTaskSchedulerWnd>(); });
    }
    void TearDown() override
    {
        m_loop.Invoke([&] { m_scheduler.Reset(); });
    }

    CLoopThread m_loop;
    TComPtr<CTaskSchedulerWnd> m_scheduler;
    TComPtr<CRecordingHandler> m_handler = ComNew<CRecordingHandler>();
};

} // namespace

TEST_F(TaskSchedulerWndTest, AnswersTaskSchedulerAndTaskQueue)
{
    EXPECT_TRUE(ComQuery<ITaskScheduler>(m_scheduler.Get(), IID_ITaskScheduler));
    EXPECT_TRUE(ComQuery<ITaskQueue>(m_scheduler.Get(), IID_ITaskQueue));
}

TEST_F(TaskSchedulerWndTest, PostsFromAWorkerRunInOrderOnTheWindowsThreadOnceItPumps)
{
    auto gate = m_loop.Hold();
    for (INT64 cookie = 1; cookie <= 10; ++cookie)
        ASSERT_TRUE(m_scheduler->Post(nullptr, cookie, m_handler.Get(), FALSE));
    EXPECT_TRUE(m_handler->Calls().empty()) << "nothing runs while the thread is busy";
    gate->Open();
    ASSERT_TRUE(m_handler->WaitCalls(10));
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (const CTaskCall& c : m_handler->Calls())
        EXPECT_EQ(c.nThread, m_loop.Id());
}

TEST_F(TaskSchedulerWndTest, OneTaskPerWakeupMessage)
{
    // Other messages are handled between two tasks: a message posted to the
    // thread after the first two posts is handled before the second task.
    auto gate = m_loop.Hold();
    std::vector<std::string> order; // the loop thread's own
    m_handler->SetAction([&](const CTaskCall& c) { order.push_back("task" + std::to_string(c.nCookie)); });
    m_scheduler->Post(nullptr, 1, m_handler.Get(), FALSE);
    m_loop.InvokeAsync([&] { order.push_back("message"); });
    m_scheduler->Post(nullptr, 2, m_handler.Get(), FALSE);
    gate->Open();
    m_loop.Invoke([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"task1", "message", "task2"}));
}

TEST(TaskSchedulerWndLimitTest, TwentyThousandAndFirstIsAcceptedAndTheNextRefused)
{
    // Built and never pumped on this thread: every task waits. The window's
    // queue fills up long before the list does; accepted tasks stay
    // accepted all the same.
    std::atomic<bool> payloadGone{false};
    auto handler = ComNew<CRecordingHandler>();
    {
        auto scheduler = ComNew<CTaskSchedulerWnd>();
        auto payload = ComNew<CTracked>(&payloadGone);
        for (int i = 1; i <= 20001; ++i)
            ASSERT_TRUE(scheduler->PostEx(nullptr, i, payload.Get(), 0, 0, handler.Get(), FALSE)) << i;
        EXPECT_FALSE(scheduler->Post(nullptr, 20002, handler.Get(), FALSE));
        EXPECT_TRUE(scheduler->Post(nullptr, 20002, handler.Get(), TRUE));
        payload.Reset();
    }
    // Destruction dropped every waiting task without running it.
    EXPECT_TRUE(payloadGone.load());
    EXPECT_EQ(handler->GetRefCount(), 1);
    EXPECT_TRUE(handler->Calls().empty());
    // Drain what the window left in this thread's queue.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(TaskSchedulerWndTest, ATaskDueWithinTenMillisecondsRunsAtOnce)
{
    ASSERT_TRUE(m_scheduler->PostDelayed(GetSystemFileTime() + 5 * kMs, nullptr, 1, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_handler->WaitCalls(1));
    EXPECT_EQ(m_handler->Calls()[0].nThread, m_loop.Id());
}

TEST_F(TaskSchedulerWndTest, ATaskDueLaterWaitsForItsTimer)
{
    const INT64 due = GetSystemFileTime() + 50 * kMs;
    std::atomic<INT64> ranAt{0};
    m_handler->SetAction([&](const CTaskCall&) { ranAt = GetSystemFileTime(); });
    ASSERT_TRUE(m_scheduler->PostDelayed(due, nullptr, 1, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_handler->WaitCalls(1));
    // The timer may fire up to the early-run window before the due time.
    EXPECT_GE(ranAt.load(), due - CTaskSchedulerWnd::kEarlyRun);
}

TEST_F(TaskSchedulerWndTest, TasksDueAtTheSameMomentRunInPostingOrderEachInItsOwnTimerMessage)
{
    auto gate = m_loop.Hold();
    std::vector<std::string> order; // the loop thread's own
    m_handler->SetAction([&](const CTaskCall& c) { order.push_back("task" + std::to_string(c.nCookie)); });
    const INT64 due = GetSystemFileTime() + 20 * kMs;
    for (INT64 cookie = 1; cookie <= 3; ++cookie)
        ASSERT_TRUE(m_scheduler->PostDelayed(due, nullptr, cookie, m_handler.Get(), FALSE));
    gate->Open();
    ASSERT_TRUE(m_handler->WaitCalls(1));
    // After the first timed task a message queued behind its WM_TIMER gets
    // its turn before the next task.
    m_loop.InvokeAsync([&] { order.push_back("message"); });
    ASSERT_TRUE(m_handler->WaitCalls(3));
    m_loop.Invoke([] {});
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1, 2, 3}));
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(TaskSchedulerWndTest, AnEarlierTaskOvertakesOneWaitingForItsTimer)
{
    std::atomic<bool> laterGone{false};
    auto later = ComNew<CTracked>(&laterGone);
    ASSERT_TRUE(m_scheduler->PostDelayedEx(GetSystemFileTime() + 3600 * 1000 * kMs, nullptr, 2, later.Get(), 0, 0,
                                           m_handler.Get(), FALSE));
    later.Reset();
    ASSERT_TRUE(m_scheduler->PostDelayed(0, nullptr, 1, m_handler.Get(), FALSE));
    ASSERT_TRUE(m_handler->WaitCalls(1));
    m_loop.Invoke([] {});
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1}));
    m_loop.Invoke([&] { m_scheduler.Reset(); });
    EXPECT_TRUE(laterGone.load()) << "destruction released the waiting task";
}

TEST_F(TaskSchedulerWndTest, RemoveByHandlerActsOnBothLists)
{
    auto other = ComNew<CRecordingHandler>();
    auto gate = m_loop.Hold();
    m_scheduler->Post(nullptr, 1, m_handler.Get(), FALSE);
    m_scheduler->PostDelayed(1, nullptr, 2, m_handler.Get(), FALSE);
    m_scheduler->Post(nullptr, 3, other.Get(), FALSE);
    m_scheduler->PostDelayed(1, nullptr, 4, other.Get(), FALSE);
    m_scheduler->RemoveByHandler(m_handler.Get());
    EXPECT_EQ(m_handler->GetRefCount(), 1);
    gate->Open();
    ASSERT_TRUE(other->WaitCalls(2));
    m_loop.Invoke([] {});
    EXPECT_TRUE(m_handler->Calls().empty());
}

TEST_F(TaskSchedulerWndTest, AHandlerMayPostToItsOwnScheduler)
{
    ITaskScheduler* scheduler = m_scheduler.Get();
    ITaskHandler* self = m_handler.Get();
    m_handler->SetAction([&](const CTaskCall& c) {
        if (c.nCookie < 5)
            scheduler->Post(nullptr, c.nCookie + 1, self, FALSE);
        if (c.nCookie == 5)
            scheduler->PostDelayed(1, nullptr, 6, self, FALSE);
    });
    m_scheduler->Post(nullptr, 1, m_handler.Get(), FALSE);
    ASSERT_TRUE(m_handler->WaitCalls(6));
    EXPECT_EQ(m_handler->Cookies(), (std::vector<INT64>{1, 2, 3, 4, 5, 6}));
}

TEST_F(TaskSchedulerWndTest, AWmTimerPostedByAnyoneRunsTheDueTasks)
{
    const INT64 due = GetSystemFileTime() + 20 * kMs;
    ASSERT_TRUE(m_scheduler->PostDelayed(due, nullptr, 1, m_handler.Get(), FALSE));
    // Take the scheduler's own timer away and let the due time pass while
    // the thread is busy: only the WM_TIMER posted below can run the task.
    auto gate = m_loop.Hold();
    KillTimer(m_scheduler->GetSafeHwnd(), CTaskSchedulerWnd::kTimerId);
    while (GetSystemFileTime() < due) {
    }
    ASSERT_TRUE(PostMessageA(m_scheduler->GetSafeHwnd(), WM_TIMER, 5, 0));
    gate->Open();
    ASSERT_TRUE(m_handler->WaitCalls(1));
    EXPECT_EQ(m_handler->Calls()[0].nThread, m_loop.Id());
}
