// The task lists on their own: limits, order, removal and references. No
// threads here; the workers are tested with the scheduler and the pool.

#include "framework/NodePool.h"
#include "framework/TaskQueue.h"
#include "framework/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <list>

using namespace zem::test;

namespace {

// Keeps the id from each notice, so a test can check both how many came and which list sent them.
// It has no lock because the lists here are used from the test's thread alone.
class CCountingObserver : public CTaskQueueObserver {
public:
    void OnQueueChanged(DWORD queueId) override { ids.push_back(queueId); }
    std::vector<DWORD> ids;
};

// The returned pointer holds one reference, so a later count of 1 means that no task refers to the
// handler any more.
TComPtr<CRecordingHandler> NewHandler()
{
    return ComNew<CRecordingHandler>();
}

} // namespace

// The limit test is "more than the maximum", so maximum + 1 tasks wait.
TEST(TaskQueueListTest, FiveHundredAndFirstIsAcceptedFiveHundredAndSecondRefused)
{
    auto handler = NewHandler();
    struct Case {
        const char* name;
        bool timed;
    };
    for (const Case& c : {Case{"immediate", false}, Case{"timed", true}}) {
        SCOPED_TRACE(c.name);
        CTaskQueueList immediate(500);
        CTimedTaskQueueList timed(500);
        // Posts to whichever list the case is about, so both are held to the same numbers. The due
        // time of 1 makes each timed task due for the RunDue(2) calls below.
        auto post = [&](BOOL bypass) {
            return c.timed ? timed.Push(1, nullptr, 0, nullptr, 0, 0, handler.Get(), bypass)
                           : immediate.Push(nullptr, 0, nullptr, 0, 0, handler.Get(), bypass);
        };
        // Post 501 finds 500 tasks waiting, which is not more than 500, and goes in. Post 502
        // finds 501 and is refused.
        for (int i = 1; i <= 501; ++i)
            ASSERT_TRUE(post(FALSE)) << "post " << i;
        EXPECT_FALSE(post(FALSE)) << "post 502";
        // The bypass is never refused for size.
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(post(TRUE));
        // The 501 ordinary posts plus the 10 with bypass. Tasks posted with bypass count towards
        // the size that later ordinary posts are tested against.
        EXPECT_EQ((c.timed ? timed.GetCount() : immediate.GetCount()), 511u);
        EXPECT_FALSE(post(FALSE));
        // Back to 501 waiting: still full. At 500 one more is taken.
        for (int i = 0; i < 10; ++i)
            c.timed ? timed.RunDue(2) : immediate.RunOne();
        EXPECT_FALSE(post(FALSE));
        c.timed ? timed.RunDue(2) : immediate.RunOne();
        EXPECT_TRUE(post(FALSE));
        EXPECT_FALSE(post(FALSE));
    }
}

TEST(TaskQueueListTest, NullHandlerIsRefusedEvenWithBypass)
{
    CTaskQueueList immediate(10);
    CTimedTaskQueueList timed(10);
    // Bypass waives the size test alone. The lists are empty here, so the missing handler is the
    // one possible reason for the refusal.
    EXPECT_FALSE(immediate.Push(nullptr, 0, nullptr, 0, 0, nullptr, TRUE));
    EXPECT_FALSE(timed.Push(1, nullptr, 0, nullptr, 0, 0, nullptr, TRUE));
    EXPECT_EQ(immediate.GetCount(), 0u);
    EXPECT_EQ(timed.GetCount(), 0u);
}

TEST(TaskQueueListTest, ImmediateTasksRunInPostingOrderWithTheirArguments)
{
    CTaskQueueList list(100);
    auto handler = NewHandler();
    auto source = ComNew<CTracked>();
    auto object = ComNew<CTracked>();
    for (INT64 cookie = 1; cookie <= 5; ++cookie)
        ASSERT_TRUE(list.Push(source.Get(), cookie, object.Get(), 7, -1, handler.Get(), FALSE));
    // RunOne runs a single task on the calling thread and returns false once nothing is left, so
    // this loop drains the list.
    while (list.RunOne()) {
    }
    EXPECT_EQ(handler->Cookies(), (std::vector<INT64>{1, 2, 3, 4, 5}));
    const CTaskCall first = handler->Calls().front();
    EXPECT_EQ(first.pSource, source.Get());
    EXPECT_EQ(first.pObject, object.Get());
    EXPECT_EQ(first.nCode, 7u);
    EXPECT_EQ(first.nValue, -1);
    EXPECT_FALSE(list.RunOne()) << "an empty list runs nothing";
}

TEST(TaskQueueListTest, TimedTasksRunByDueTimeAndEqualDueTimesInPostingOrder)
{
    CTimedTaskQueueList list(100);
    auto handler = NewHandler();
    struct Post {
        INT64 due;
        INT64 cookie;
    };
    // Cookie = expected position. Due 0 or less counts as 1 (due at once).
    for (const Post& p : {Post{300, 5}, Post{200, 2}, Post{200, 3}, Post{0, 0}, Post{-5, 1}, Post{200, 4}})
        ASSERT_TRUE(list.Push(p.due, nullptr, p.cookie, nullptr, 0, 0, handler.Get(), FALSE));

    // The posts due at 0 and -5 were both stored as 1, so they tie and run in posting order,
    // cookie 0 before cookie 1.
    EXPECT_EQ(list.NextDue(), 1);
    // The argument is the current time, and a task whose due time equals it is already due.
    EXPECT_TRUE(list.RunDue(1));
    EXPECT_TRUE(list.RunDue(1));
    EXPECT_FALSE(list.RunDue(199)) << "nothing else is due before 200";
    // Takes the three tasks due at 200 in posting order, cookies 2, 3 and 4, and then cookie 5,
    // which was posted first but is due at 300.
    while (list.RunDue(1000)) {
    }
    EXPECT_EQ(handler->Cookies(), (std::vector<INT64>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.NextDue(), 0) << "an empty list has no due time";
}

TEST(TaskQueueListTest, ObserverIsToldAfterEveryPostButTimedOnlyForANewFirst)
{
    auto handler = NewHandler();
    CCountingObserver observer;
    CTaskQueueList immediate(10);
    ASSERT_TRUE(immediate.SetObserver(&observer, 1));
    immediate.Push(nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE);
    immediate.Push(nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE);
    immediate.Push(nullptr, 0, nullptr, 0, 0, nullptr, FALSE); // refused: not told
    EXPECT_EQ(observer.ids, (std::vector<DWORD>{1, 1}));

    observer.ids.clear();
    CTimedTaskQueueList timed(10);
    ASSERT_TRUE(timed.SetObserver(&observer, 2));
    timed.Push(500, nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE); // first
    timed.Push(600, nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE); // behind
    timed.Push(500, nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE); // equal: behind
    timed.Push(400, nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE); // new first
    // Two notices for four posts: 500 into the empty list, and 400 in front of it. The other two
    // leave the earliest due time as it was, so a worker waiting for it would have no reason to
    // wake.
    EXPECT_EQ(observer.ids, (std::vector<DWORD>{2, 2}));
}

TEST(TaskQueueListTest, OneObserverAtATime)
{
    CCountingObserver a, b;
    CTaskQueueList list(10);
    EXPECT_TRUE(list.SetObserver(&a, 1));
    // The place is taken until it is given up by setting null; a second observer does not replace
    // the first.
    EXPECT_FALSE(list.SetObserver(&b, 1));
    EXPECT_TRUE(list.SetObserver(nullptr, 1));
    EXPECT_TRUE(list.SetObserver(&b, 1));
}

TEST(TaskQueueListTest, RemovedTasksNeverRunAndTheirReferencesAreReleased)
{
    auto keep = NewHandler();
    auto drop = NewHandler();
    std::atomic<bool> payloadGone{false};
    auto source = ComNew<CTracked>();
    {
        // Sets the flag when it is destroyed, which shows the moment its last reference goes.
        auto payload = ComNew<CTracked>(&payloadGone);
        CTaskQueueList immediate(10);
        CTimedTaskQueueList timed(10);
        immediate.Push(source.Get(), 1, payload.Get(), 0, 0, drop.Get(), FALSE);
        immediate.Push(source.Get(), 2, nullptr, 0, 0, drop.Get(), FALSE);
        immediate.Push(source.Get(), 1, nullptr, 0, 0, keep.Get(), FALSE);
        timed.Push(5, source.Get(), 1, payload.Get(), 0, 0, drop.Get(), FALSE);
        timed.Push(5, source.Get(), 1, nullptr, 0, 0, keep.Get(), FALSE);
        // From here on the payload is kept alive by its two tasks alone, one in each list.
        payload.Reset();
        // The test's own reference plus one for each waiting task: two immediate and one timed.
        EXPECT_EQ(drop->GetRefCount(), 1 + 3);

        // Only the exact (source, cookie, handler) goes.
        immediate.RemoveMatching(source.Get(), 1, drop.Get());
        // The task with cookie 2 and the one for the other handler both differ in one part of the
        // key and stay.
        EXPECT_EQ(immediate.GetCount(), 2u);
        immediate.RemoveByHandler(drop.Get());
        timed.RemoveByHandler(drop.Get());
        EXPECT_EQ(immediate.GetCount(), 1u);
        EXPECT_EQ(timed.GetCount(), 1u);
        EXPECT_TRUE(payloadGone.load()) << "the payload's reference was released";
        EXPECT_EQ(drop->GetRefCount(), 1);

        // Runs what is left, so a task that had not really been removed would show up in the calls
        // of the dropped handler.
        while (immediate.RunOne()) {
        }
        while (timed.RunDue(10)) {
        }
    }
    EXPECT_TRUE(drop->Calls().empty());
    EXPECT_EQ(keep->Calls().size(), 2u);
    EXPECT_EQ(source->GetRefCount(), 1) << "every task's source reference was released";
}

TEST(TaskQueueListTest, ClearAndDestructionReleaseWaitingTasks)
{
    auto handler = NewHandler();
    {
        CTaskQueueList list(10);
        list.Push(nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE);
        list.Push(nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE);
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0u);
        // Posted after Clear and still waiting when the list is destroyed at the end of the block,
        // so the reference count below covers both ways of dropping a task.
        list.Push(nullptr, 0, nullptr, 0, 0, handler.Get(), FALSE);
    }
    EXPECT_EQ(handler->GetRefCount(), 1);
    EXPECT_TRUE(handler->Calls().empty());
}

TEST(NodePoolTest, NodesAreRecycledAndChunksComeTwentyAtATime)
{
    // Must be declared before the list: the list's nodes come from the pool and go back to it when
    // the list is destroyed.
    CNodePool pool;
    std::list<int, TNodePoolAllocator<int>> list{TNodePoolAllocator<int>(pool)};
    for (int round = 0; round < 100; ++round) {
        list.push_back(round);
        list.pop_front();
    }
    EXPECT_EQ(pool.ChunkCount(), 1u) << "a steady queue reuses its nodes";
    // The list is empty after the rounds, so these twenty nodes use up the first chunk exactly and
    // the next one needs a second chunk.
    for (int i = 0; i < 20; ++i)
        list.push_back(i);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    list.push_back(20);
    EXPECT_EQ(pool.ChunkCount(), 2u);
    // Gives back 21 nodes. The 40 that follow fill two chunks of twenty with none to spare, so a
    // node that was not recycled would force a third chunk.
    list.clear();
    for (int i = 0; i < 40; ++i)
        list.push_back(i);
    EXPECT_EQ(pool.ChunkCount(), 2u) << "freed nodes are taken before a new chunk";
    // Reading the values back in order shows that no node was handed out twice.
    int expected = 0;
    for (int v : list)
        EXPECT_EQ(v, expected++);
}
