// Notifications: the three lists, their order, their arguments and the
// threads their subscribers run on.

#include "framework/Notify.h"
#include "framework/NotifyWnd.h"
#include "framework/TaskSchedulerThread.h"
#include "framework/TaskSchedulerWnd.h"
#include "framework/TaskThreadPool.h"
#include "framework/tests/LoopThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace zem::test;

namespace {

// One received notification, flattened so that plain subscribers, extended subscribers and windows
// can share one journal. A window's record keeps its wParam in nCode and its lParam in nValue and
// leaves the pointers null and the cookie 0. The interface pointers are raw and hold no reference,
// so tests compare them and do not call through them.
struct CNotifyCall {
    std::string who;
    IUnknown* pObject;
    INT64 nCookie;
    UINT64 nCode;
    INT64 nValue;
    IUnknown* pContext;
    DWORD nThread;
};

// Shared record of every call, in the order they happened.
class CJournal {
public:
    // Records arrive from the firing thread, queue threads and loop threads. The push therefore
    // goes through m_signal, which WaitFor waits on and whose mutex Calls takes.
    void Add(CNotifyCall call)
    {
        m_signal.Update([&] { m_calls.push_back(std::move(call)); });
    }
    // Returns a copy made under the lock, so a test can index and iterate it while other threads
    // go on adding.
    std::vector<CNotifyCall> Calls()
    {
        std::lock_guard lock(m_signal.Mutex());
        return m_calls;
    }
    std::vector<std::string> Who()
    {
        std::vector<std::string> r;
        for (const CNotifyCall& c : Calls())
            r.push_back(c.who);
        return r;
    }
    // Waits for at least n records, counted over the whole life of the journal. A test that fires
    // several times therefore adds the size it saw before, and one that must rule out extra calls
    // needs a further check, because the wait ends as soon as n is reached.
    bool WaitFor(size_t n) { return m_signal.WaitUntil([&] { return m_calls.size() >= n; }); }

private:
    CSignal m_signal;
    std::vector<CNotifyCall> m_calls;
};

// Keeps a reference to the journal, not a copy, so the journal has to be declared before the
// subscriber. The context is recorded as null because ICallback has no such argument.
class CPlainSubscriber : public TComImpl<ICallback> {
public:
    CPlainSubscriber(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    HRESULT OnNotify(IUnknown* object, INT64 cookie, UINT64 code, INT64 value) override
    {
        m_journal.Add({m_name, object, cookie, code, value, nullptr, GetCurrentThreadId()});
        // The hook runs after the record is made and on the thread that delivers the call, so a
        // hook that unsubscribes this object still leaves the current call in the journal.
        if (m_onNotify)
            m_onNotify();
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        ICallback* itf = this;
        return AnswerQuery(iid, out, {{IID_ICallback, itf}});
    }
    std::function<void()> m_onNotify;

private:
    CJournal& m_journal;
    std::string m_name;
};

class CExSubscriber : public TComImpl<ICallbackEx> {
public:
    CExSubscriber(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    HRESULT OnNotify(IUnknown* context, INT64 cookie, IUnknown* object, UINT64 code, INT64 value) override
    {
        // The extended interface gets the context first and the object third, while the record
        // wants the object before the context; the two have the same type, so the compiler would
        // not notice a swap.
        m_journal.Add({m_name, object, cookie, code, value, context, GetCurrentThreadId()});
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        ICallbackEx* itf = this;
        return AnswerQuery(iid, out, {{IID_ICallbackEx, itf}});
    }

private:
    CJournal& m_journal;
    std::string m_name;
};

// A window on a loop thread that records the messages it gets.
class CWindowTarget : public CNotifyTarget2 {
public:
    CWindowTarget(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // Runs on the loop thread that owns the window. The message number goes into the name in
    // decimal, so WM_APP + 1 on window "a" is recorded as "a:32769".
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_journal.Add({m_name + ":" + std::to_string(message), nullptr, 0, wParam, lParam, nullptr,
                       GetCurrentThreadId()});
        return 0;
    }

private:
    CJournal& m_journal;
    std::string m_name;
};

// Makes and destroys its window through Invoke, because Windows lets only the creating thread
// destroy a window and delivers posted messages to that thread. The loop and the journal are held
// by reference and must outlive this object.
class CWindowOnLoop {
public:
    CWindowOnLoop(CLoopThread& loop, CJournal& journal, std::string name)
        : m_loop(loop), m_target(journal, std::move(name))
    {
        m_loop.Invoke([&] { m_wnd = std::make_unique<CNotifyWnd2>(&m_target); });
    }
    ~CWindowOnLoop()
    {
        // The window is gone before the members are destroyed, so it cannot reach m_target, whose
        // address it was given, after that target has ended.
        m_loop.Invoke([&] { m_wnd.reset(); });
    }
    HWND Hwnd() const { return m_wnd->GetSafeHwnd(); }

private:
    CLoopThread& m_loop;
    CWindowTarget m_target;
    std::unique_ptr<CNotifyWnd2> m_wnd;
};

} // namespace

TEST(NotifyTest, FiresExtendedThenPlainThenWindowTargets)
{
    CLoopThread loop;
    CJournal journal;
    CWindowOnLoop window(loop, journal, "window");
    CNotify notify;
    CExSubscriber ex(journal, "ex");
    CPlainSubscriber plain(journal, "plain");
    // Subscribed in the opposite order: the order of the lists holds.
    ASSERT_TRUE(notify.GetNotifyMessage()->Add(window.Hwnd(), WM_APP + 100, 1, 2));
    ASSERT_TRUE(notify.GetNotifyCallback()->Subscribe(&plain, 5));
    ASSERT_TRUE(notify.GetNotifyCallbackEx()->Subscribe(&ex, nullptr, 6));
    notify.Notify();
    // The two callbacks have already run inside Notify, but the window's message was only posted,
    // so the third record can come later from the loop thread.
    ASSERT_TRUE(journal.WaitFor(3));
    // 32868 is WM_APP (32768) plus the 100 used when the target was added.
    EXPECT_EQ(journal.Who(), (std::vector<std::string>{"ex", "plain", "window:32868"}));
    // The subscribers were declared after notify and are destroyed before it, so they leave the
    // lists while they still exist.
    notify.GetNotifyCallback()->Unsubscribe(&plain, 5);
    notify.GetNotifyCallbackEx()->Unsubscribe(&ex, nullptr, 6);
}

// The four fire operations, with what each list receives.
TEST(NotifyTest, FireOperationsPassCodeAndValueAsSpecified)
{
    CLoopThread loop;
    CJournal journal;
    CWindowOnLoop window(loop, journal, "w");
    CNotify notify;
    CPlainSubscriber plain(journal, "plain");
    notify.GetNotifyCallback()->Subscribe(&plain, 1);
    // 11 and -22 are the stored wParam and lParam, which a fire operation sends unless it brings a
    // code or a value of its own.
    notify.GetNotifyMessage()->Add(window.Hwnd(), WM_APP + 1, 11, -22);

    // code and value are what the callback must receive; wParam and lParam are what the window
    // must receive from the same fire.
    struct Case {
        const char* name;
        std::function<void()> fire;
        UINT64 code;
        INT64 value;
        WPARAM wParam;
        LPARAM lParam;
    };
    // A given code replaces the stored wParam and a given value replaces the stored lParam.
    // NotifyValue(-5) thus gives the callback 0 and -5 but the window 11 and -5. The code
    // 0xFFFFFFFF checks that widening to 64 bits does not extend a sign.
    const Case cases[] = {
        {"Notify", [&] { notify.Notify(); }, 0, 0, 11, -22},
        {"NotifyCode", [&] { notify.NotifyCode(0xFFFFFFFFu); }, 0xFFFFFFFFull, 0, 0xFFFFFFFFull, -22},
        {"NotifyValue", [&] { notify.NotifyValue(-5); }, 0, -5, 11, -5},
        {"NotifyCodeValue", [&] { notify.NotifyCodeValue(7, -1); }, 7, -1, 7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each fire adds two records, the callback's at index before and the window's at before +
        // 1. Waiting for both in each round keeps a late window message from being counted in the
        // next one.
        const size_t before = journal.Calls().size();
        c.fire();
        ASSERT_TRUE(journal.WaitFor(before + 2));
        const auto calls = journal.Calls();
        const CNotifyCall& cb = calls[before];
        const CNotifyCall& msg = calls[before + 1];
        EXPECT_EQ(cb.who, "plain");
        EXPECT_EQ(cb.pObject, nullptr);
        EXPECT_EQ(cb.nCode, c.code);
        EXPECT_EQ(cb.nValue, c.value);
        EXPECT_EQ(msg.nCode, c.wParam);
        EXPECT_EQ(msg.nValue, c.lParam);
    }
    notify.GetNotifyCallback()->Unsubscribe(&plain, 1);
}

TEST(NotifyMessageTest, TargetsArePostedInKeyOrderAndStoredOnce)
{
    CLoopThread loop;
    CJournal journal;
    CWindowOnLoop a(loop, journal, "a");
    CWindowOnLoop b(loop, journal, "b");
    CNotifyMessage targets;
    struct Target {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The entries are out of order on purpose. Two of them differ only in lParam, 1 and -1:
    // compared as signed numbers -1 comes first, compared as unsigned it would come last.
    std::vector<Target> added = {{b.Hwnd(), WM_APP + 2, 0, 0},  {a.Hwnd(), WM_APP + 2, 5, 1},
                                 {a.Hwnd(), WM_APP + 2, 5, -1}, {a.Hwnd(), WM_APP + 1, 9, 0},
                                 {b.Hwnd(), WM_APP + 1, 0, 0}};
    for (const Target& t : added)
        EXPECT_TRUE(targets.Add(t.hwnd, t.message, t.wParam, t.lParam));
    EXPECT_FALSE(targets.Add(a.Hwnd(), WM_APP + 1, 9, 0)) << "an equal target is stored once";
    EXPECT_FALSE(targets.Add(nullptr, WM_APP, 0, 0));

    targets.Notify();
    ASSERT_TRUE(journal.WaitFor(added.size()));
    // WaitFor is content with five records or more. The empty call runs behind the posts already
    // in the loop's queue, so a sixth message would be in the journal when the exact size is
    // checked.
    loop.Invoke([] {});
    // One loop thread takes the posts in the order they were made:
    // window, message, wParam unsigned, lParam signed.
    std::sort(added.begin(), added.end(), [](const Target& x, const Target& y) {
        // Window handles have no predictable order, so the expected sequence is computed from the
        // actual handles instead of being written out.
        return std::make_tuple(reinterpret_cast<UINT_PTR>(x.hwnd), x.message, x.wParam, x.lParam) <
               std::make_tuple(reinterpret_cast<UINT_PTR>(y.hwnd), y.message, y.wParam, y.lParam);
    });
    const auto calls = journal.Calls();
    ASSERT_EQ(calls.size(), added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        // The handle is turned back into the window's name, since either window may sort first.
        const std::string name = added[i].hwnd == a.Hwnd() ? "a" : "b";
        EXPECT_EQ(calls[i].who, name + ":" + std::to_string(added[i].message)) << i;
        EXPECT_EQ(calls[i].nCode, added[i].wParam) << i;
        EXPECT_EQ(calls[i].nValue, added[i].lParam) << i;
    }

    EXPECT_TRUE(targets.Remove(a.Hwnd(), WM_APP + 1, 9, 0));
    // The second removal fails although the target was offered twice above, because the repeated
    // Add stored nothing.
    EXPECT_FALSE(targets.Remove(a.Hwnd(), WM_APP + 1, 9, 0));
}

TEST(NotifyCallbackTest, ASubscriberThatLeavesDuringAFireIsNotCalledAgainAndTheFireGoesOn)
{
    CJournal journal;
    CNotifyCallback list;
    CPlainSubscriber first(journal, "first");
    CPlainSubscriber leaving(journal, "leaving");
    CPlainSubscriber last(journal, "last");
    // The unsubscription happens inside the list's own Fire, while there is still a subscriber
    // left to call.
    leaving.m_onNotify = [&] { list.Unsubscribe(&leaving, 2); };
    // Ordered by cookie.
    list.Subscribe(&last, 3);
    list.Subscribe(&leaving, 2);
    list.Subscribe(&first, 1);
    EXPECT_FALSE(list.Subscribe(&first, 1)) << "a pair is stored once";
    EXPECT_FALSE(list.Subscribe(nullptr, 1));

    // The first fire records first, leaving and last, and during it leaving removes itself. The
    // second records first and last, which makes five records, and the final fire on the emptied
    // list must add none.
    list.Fire(nullptr, 1, 1);
    list.Fire(nullptr, 2, 2);
    EXPECT_EQ(journal.Who(), (std::vector<std::string>{"first", "leaving", "last", "first", "last"}));
    EXPECT_TRUE(list.Unsubscribe(&first, 1));
    EXPECT_FALSE(list.Unsubscribe(&first, 1));
    EXPECT_TRUE(list.Unsubscribe(&last, 3));
    list.Fire(nullptr, 3, 3);
    EXPECT_EQ(journal.Calls().size(), 5u);
}

TEST(NotifyCallbackExTest, FixedSlotsComeBeforeTheOverflowMap)
{
    CJournal journal;
    CNotifyCallbackEx list;
    std::vector<std::unique_ptr<CExSubscriber>> subs;
    for (const char* name : {"s0", "s1", "s2", "overflow", "late"})
        subs.push_back(std::make_unique<CExSubscriber>(journal, name));
    // Cookies equal the indexes here. s0, s1 and s2 take the three fixed slots and the fourth
    // subscriber goes to the overflow map; "late" is kept back for the slot freed below.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(list.SubscribeEx(subs[i].get(), nullptr, i, nullptr, FALSE));
    EXPECT_FALSE(list.SubscribeEx(nullptr, nullptr, 0, nullptr, FALSE));
    list.Fire(nullptr, 0, 0);
    EXPECT_EQ(journal.Who(), (std::vector<std::string>{"s0", "s1", "s2", "overflow"}));

    // The freed slot goes to the next subscription, which is then called
    // before the overflow map.
    ASSERT_TRUE(list.Unsubscribe(subs[1].get(), nullptr, 1));
    ASSERT_TRUE(list.Subscribe(subs[4].get(), nullptr, 4));
    const size_t before = journal.Calls().size();
    list.Fire(nullptr, 0, 0);
    auto who = journal.Who();
    // Only the records of the second fire are compared. "late" has the highest cookie but stands
    // second, because it took the slot s1 left; slots are called by position, not by cookie.
    EXPECT_EQ(std::vector<std::string>(who.begin() + before, who.end()),
              (std::vector<std::string>{"s0", "late", "s2", "overflow"}));

    // Index 1 was already removed. The remaining four cover both the fixed slots and the overflow
    // map.
    for (int i : {0, 2, 3, 4})
        EXPECT_TRUE(list.Unsubscribe(subs[i].get(), nullptr, i));
    EXPECT_FALSE(list.Unsubscribe(subs[0].get(), nullptr, 0));
}

// Fixed slots are filled without a check for an equal pair, unlike CNotifyCallback, which refuses
// one. Each Unsubscribe frees one slot, so a caller needs as many removals as it made
// subscriptions.
TEST(NotifyCallbackExTest, TheSamePairInTwoFixedSlotsIsCalledTwice)
{
    CJournal journal;
    CNotifyCallbackEx list;
    CExSubscriber sub(journal, "sub");
    list.Subscribe(&sub, nullptr, 1);
    list.Subscribe(&sub, nullptr, 1);
    list.Fire(nullptr, 0, 0);
    EXPECT_EQ(journal.Calls().size(), 2u);
    EXPECT_TRUE(list.Unsubscribe(&sub, nullptr, 1));
    EXPECT_TRUE(list.Unsubscribe(&sub, nullptr, 1));
    EXPECT_FALSE(list.Unsubscribe(&sub, nullptr, 1));
}

TEST(NotifyCallbackExTest, SubscriptionsHoldReferencesUntilUnsubscribed)
{
    CJournal journal;
    // Each object starts with the one reference its smart pointer holds, so a count of 2 means
    // that the subscription holds exactly one more.
    auto sub = ComNew<CExSubscriber>(journal, "sub");
    auto context = ComNew<CTracked>();
    auto queue = ComNew<CTaskSchedulerThread>(nullptr, 10);
    {
        CNotifyCallbackEx list;
        list.SubscribeEx(sub.Get(), context.Get(), 1, queue.Get(), FALSE);
        EXPECT_EQ(sub->GetRefCount(), 2);
        EXPECT_EQ(context->GetRefCount(), 2);
        EXPECT_EQ(queue->GetRefCount(), 2);
        // Only subscriber and cookie are matched.
        EXPECT_TRUE(list.Unsubscribe(sub.Get(), nullptr, 1));
        EXPECT_EQ(sub->GetRefCount(), 1);
        EXPECT_EQ(context->GetRefCount(), 1);
        EXPECT_EQ(queue->GetRefCount(), 1);
        // Subscribes again so that the list is not empty when its scope ends; otherwise the
        // destructor would have nothing to release and the last three checks would prove nothing.
        list.SubscribeEx(sub.Get(), context.Get(), 2, queue.Get(), FALSE);
    }
    // Destroying the list releases what it still held.
    EXPECT_EQ(sub->GetRefCount(), 1);
    EXPECT_EQ(context->GetRefCount(), 1);
    EXPECT_EQ(queue->GetRefCount(), 1);
}

// A list's storage is made with its first subscription: until then a fire
// reaches nobody and a removal finds nothing, and the first subscriptions,
// made at once by several threads, are all kept.
TEST(NotifyTest, ListsWithoutAFirstSubscriptionFireNothingAndRemoveNothing)
{
    CJournal journal;
    CPlainSubscriber plain(journal, "plain");
    CExSubscriber ex(journal, "ex");
    CLoopThread loop;
    CWindowOnLoop window(loop, journal, "window");
    CNotify notify;
    // A call made by either of these early fires would appear as an extra entry in the exact
    // comparison of names further down.
    notify.Notify();
    notify.NotifyCodeValue(1, 2);
    EXPECT_FALSE(notify.Callbacks().Unsubscribe(&plain, 0));
    EXPECT_FALSE(notify.CallbacksEx().Unsubscribe(&ex, nullptr, 0));
    EXPECT_FALSE(notify.Messages().Remove(window.Hwnd(), WM_APP, 0, 0));
    EXPECT_FALSE(notify.Messages().Remove(nullptr, WM_APP, 0, 0));
    EXPECT_FALSE(notify.Messages().Add(nullptr, WM_APP, 0, 0)) << "a refused target makes nothing";
    EXPECT_FALSE(notify.Callbacks().Subscribe(nullptr, 0));
    EXPECT_FALSE(notify.CallbacksEx().Subscribe(nullptr, nullptr, 0));

    ASSERT_TRUE(notify.Messages().Add(window.Hwnd(), WM_APP, 0, 0));
    ASSERT_TRUE(notify.Callbacks().Subscribe(&plain, 0));
    ASSERT_TRUE(notify.CallbacksEx().Subscribe(&ex, nullptr, 0));
    notify.NotifyCode(7);
    ASSERT_TRUE(journal.WaitFor(3));
    EXPECT_EQ(journal.Who(), (std::vector<std::string>{"ex", "plain", "window:" + std::to_string(WM_APP)}));
    EXPECT_TRUE(notify.Callbacks().Unsubscribe(&plain, 0));
    EXPECT_TRUE(notify.CallbacksEx().Unsubscribe(&ex, nullptr, 0));
    EXPECT_TRUE(notify.Messages().Remove(window.Hwnd(), WM_APP, 0, 0));
    notify.Notify();
    // If the last Notify had still posted a message, the loop would have handled it before this
    // empty call returned, so a count that stays at 3 means nothing was sent.
    loop.Invoke([] {});
    EXPECT_EQ(journal.Calls().size(), 3u);
}

TEST(NotifyTest, FirstSubscriptionsFromSeveralThreadsAreAllKept)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    CJournal journal;
    std::vector<std::unique_ptr<CPlainSubscriber>> plain;
    std::vector<std::unique_ptr<CExSubscriber>> ex;
    for (int t = 0; t < kThreads; ++t) {
        plain.push_back(std::make_unique<CPlainSubscriber>(journal, "p" + std::to_string(t)));
        ex.push_back(std::make_unique<CExSubscriber>(journal, "x" + std::to_string(t)));
    }
    for (int round = 0; round < kRounds; ++round) {
        // A new object is needed in each round, because only the first subscription to a list
        // creates its storage and can meet another thread doing the same.
        CNotify notify;
        // Serves as a starting line: each thread adds itself and spins until all four are there,
        // so that their first Subscribe calls fall as close together as possible.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop goes on changing it. The other captures may
            // be references, since the threads are joined before the round ends.
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                notify.Callbacks().Subscribe(plain[static_cast<size_t>(t)].get(), t);
                notify.CallbacksEx().Subscribe(ex[static_cast<size_t>(t)].get(), nullptr, t);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        const size_t before = journal.Calls().size();
        notify.Notify();
        // These subscribers are called directly on this thread, so no wait is needed. Four plain
        // and four extended ones make eight records a round; storage created twice, with one copy
        // lost, would show as fewer.
        ASSERT_EQ(journal.Calls().size(), before + 2 * kThreads) << "round " << round;
        // The subscribers are reused in later rounds, so they leave this list before it is
        // destroyed.
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_TRUE(notify.Callbacks().Unsubscribe(plain[static_cast<size_t>(t)].get(), t));
            EXPECT_TRUE(notify.CallbacksEx().Unsubscribe(ex[static_cast<size_t>(t)].get(), nullptr, t));
        }
    }
}

// Queued subscriptions: the task carries the context as its source and
// runs on the queue's thread; with the purge flag, Unsubscribe removes its
// tasks still waiting.
class QueuedNotifyTest : public ::testing::Test {
protected:
    // Stops the queue's thread before the fixture's members are destroyed, so that no task is
    // still using them. The journal is declared first and thus destroyed last, after the
    // subscriber that refers to it.
    void TearDown() override { m_queue->Stop(); }

    CJournal m_journal;
    // Created but not started. Tests fire first and call Start later, which keeps the tasks
    // waiting for as long as a test needs.
    TComPtr<CTaskSchedulerThread> m_queue = ComNew<CTaskSchedulerThread>(nullptr, 100);
    TComPtr<CExSubscriber> m_sub = ComNew<CExSubscriber>(m_journal, "queued");
    TComPtr<CTracked> m_context = ComNew<CTracked>();
    CNotifyCallbackEx m_list;
};

TEST_F(QueuedNotifyTest, RunsOnTheQueuesThreadWithTheContextAsSource)
{
    ASSERT_TRUE(m_list.SubscribeEx(m_sub.Get(), m_context.Get(), 42, m_queue.Get(), FALSE));
    auto payload = ComNew<CTracked>();
    m_list.Fire(payload.Get(), 3, -4);
    // The queue has not been started, so a record at this point could only come from a direct call
    // on the firing thread.
    EXPECT_TRUE(m_journal.Calls().empty()) << "queued, not called";
    ASSERT_TRUE(m_queue->Start());
    ASSERT_TRUE(m_journal.WaitFor(1));
    const CNotifyCall c = m_journal.Calls()[0];
    EXPECT_EQ(c.pContext, m_context.Get());
    EXPECT_EQ(c.nCookie, 42);
    EXPECT_EQ(c.pObject, payload.Get());
    EXPECT_EQ(c.nCode, 3u);
    EXPECT_EQ(c.nValue, -4);
    EXPECT_NE(c.nThread, GetCurrentThreadId());
    m_list.Unsubscribe(m_sub.Get(), nullptr, 42);
}

TEST_F(QueuedNotifyTest, NotificationsBypassTheQueueLimit)
{
    ASSERT_TRUE(m_list.SubscribeEx(m_sub.Get(), m_context.Get(), 1, m_queue.Get(), FALSE));
    // 300 tasks are posted to a queue created with a limit of 100 and not yet started, so nothing
    // drains it in the meantime. All 300 must still arrive.
    for (int i = 0; i < 300; ++i)
        m_list.Fire(nullptr, i, 0);
    ASSERT_TRUE(m_queue->Start());
    ASSERT_TRUE(m_journal.WaitFor(300));
    m_list.Unsubscribe(m_sub.Get(), nullptr, 1);
}

TEST_F(QueuedNotifyTest, WithoutPurgeWaitingTasksStillRun)
{
    ASSERT_TRUE(m_list.SubscribeEx(m_sub.Get(), m_context.Get(), 1, m_queue.Get(), FALSE));
    m_list.Fire(nullptr, 1, 0);
    m_list.Fire(nullptr, 2, 0);
    // The subscription ends while both tasks are waiting. It was made with FALSE as the purge
    // flag, so they stay in the queue and run after Start.
    ASSERT_TRUE(m_list.Unsubscribe(m_sub.Get(), m_context.Get(), 1));
    ASSERT_TRUE(m_queue->Start());
    ASSERT_TRUE(m_journal.WaitFor(2));
}

// The purge removes the tasks by the context they were posted with, whatever
// context the caller of Unsubscribe passes: after Unsubscribe returns,
// nothing of the subscription runs.
TEST_F(QueuedNotifyTest, PurgeRemovesWaitingTasksWhateverContextUnsubscribeIsGiven)
{
    auto other = ComNew<CTracked>();
    struct Case {
        const char* name;
        IUnknown* unsubscribeContext;
    };
    for (const Case& c : {Case{"same context", m_context.Get()}, Case{"other context", other.Get()},
                          Case{"no context", nullptr}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_list.SubscribeEx(m_sub.Get(), m_context.Get(), 7, m_queue.Get(), TRUE));
        m_list.Fire(nullptr, 1, 0);
        m_list.Fire(nullptr, 2, 0);
        ASSERT_TRUE(m_list.Unsubscribe(m_sub.Get(), c.unsubscribeContext, 7));
        // With the list entry and both waiting tasks gone, only the fixture's own pointer is left.
        EXPECT_EQ(m_sub->GetRefCount(), 1) << "no task holds the subscriber any more";
    }
    // A marker task shows the queue has run everything before it.
    auto marker = ComNew<CRecordingHandler>();
    m_queue->Post(nullptr, 0, marker.Get(), FALSE);
    ASSERT_TRUE(m_queue->Start());
    ASSERT_TRUE(marker->WaitCalls(1));
    // The marker was posted last, so a task left over from the six fires above would have been
    // recorded before it ran.
    EXPECT_TRUE(m_journal.Calls().empty());
}

// A subscriber that counts the calls it gets for a subscription whose
// Unsubscribe has already returned, and the calls still running when it
// returned: the cookies are round numbers, and the round's number is stored
// once Unsubscribe is back. The yield between the two looks gives the other
// thread a chance to run inside the call.
class CLateCallCounter : public TComImpl<ICallbackEx> {
public:
    HRESULT OnNotify(IUnknown*, INT64 cookie, IUnknown*, UINT64, INT64) override
    {
        // In round 7 a proper call sees m_lastGone at 6 in both looks. If Unsubscribe returns
        // during the call, the second look finds 7 and counts one; a call that starts after that
        // counts two. Cookies must rise from 1, because m_lastGone starts at 0 and cookie 0 would
        // count as late.
        if (cookie <= m_lastGone.load())
            ++m_late;
        if (m_onNotify)
            m_onNotify();
        std::this_thread::yield();
        if (cookie <= m_lastGone.load())
            ++m_late;
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        ICallbackEx* itf = this;
        return AnswerQuery(iid, out, {{IID_ICallbackEx, itf}});
    }

    std::atomic<INT64> m_lastGone{0};
    std::atomic<int> m_late{0};
    std::function<void()> m_onNotify; // set before the subscriber is shared
};

// Subscribe, fire and unsubscribe in quick rounds while the queue's workers
// take the tasks out: a task taken out just before Unsubscribe must have run
// to its end when Unsubscribe returns, never start after it. One worker
// thread, and a pool whose two workers run tasks side by side.
TEST(QueuedNotifyRaceTest, PurgedSubscriptionIsNeverCalledAfterUnsubscribeReturns)
{
    struct Case {
        const char* name;
        bool pool;
    };
    for (const Case& c : {Case{"scheduler thread", false}, Case{"thread pool", true}}) {
        SCOPED_TRACE(c.name);
        TComPtr<CTaskSchedulerThread> scheduler;
        TComPtr<CTaskThreadPool> pool;
        // Borrowed from whichever smart pointer is filled below; it adds no reference of its own.
        ITaskQueue* queue = nullptr;
        if (c.pool) {
            pool = ComNew<CTaskThreadPool>(nullptr, 2, 100);
            ASSERT_TRUE(pool->Start());
            queue = pool.Get();
        } else {
            scheduler = ComNew<CTaskSchedulerThread>(nullptr, 100);
            ASSERT_TRUE(scheduler->Start());
            queue = scheduler.Get();
        }
        auto sub = ComNew<CLateCallCounter>();
        CNotifyCallbackEx list;
        for (INT64 round = 1; round <= 20000; ++round) {
            ASSERT_TRUE(list.SubscribeEx(sub.Get(), nullptr, round, queue, TRUE));
            list.Fire(nullptr, 0, 0);
            // The second fire gives the pool's two workers a task each, so that Unsubscribe may
            // have to deal with two running calls at once.
            list.Fire(nullptr, 1, 0);
            ASSERT_TRUE(list.Unsubscribe(sub.Get(), nullptr, round));
            // Stored only after Unsubscribe has returned. Storing it earlier would count calls
            // that were still allowed to run.
            sub->m_lastGone.store(round);
        }
        EXPECT_EQ(sub->m_late.load(), 0) << "calls that started after their Unsubscribe had returned";
        if (pool)
            pool->Stop();
        else
            scheduler->Stop();
        // Checked after Stop, when no worker can still be letting go of a task it has just run.
        EXPECT_EQ(sub->GetRefCount(), 1) << "no task holds the subscriber any more";
    }
}

// A queue that passes everything on to another and tells when a removal
// has begun, so that a test can act while the removal is under way.
class CWatchedQueue : public TComImpl<ITaskQueue> {
public:
    explicit CWatchedQueue(ITaskQueue* inner) : m_pInner(inner) {}
    BOOL Post(IUnknown* source, INT64 cookie, ITaskHandler* handler, BOOL bypassLimit,
              const std::source_location& from) override
    {
        // The caller's source location is handed on, so the inner queue sees where the task was
        // really posted from.
        return m_pInner->Post(source, cookie, handler, bypassLimit, from);
    }
    BOOL PostEx(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value, ITaskHandler* handler,
                BOOL bypassLimit, const std::source_location& from) override
    {
        return m_pInner->PostEx(source, cookie, object, code, value, handler, bypassLimit, from);
    }
    void RemoveMatching(IUnknown* source, INT64 cookie, ITaskHandler* handler) override
    {
        // Opened before the removal is passed on, because the inner queue may block there until a
        // running call ends. The test lets that call go only after passing this gate, so opening
        // it afterwards would leave both sides waiting.
        m_removing.Open();
        m_pInner->RemoveMatching(source, cookie, handler);
    }
    void RemoveByHandler(ITaskHandler* handler) override { m_pInner->RemoveByHandler(handler); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        ITaskQueue* itf = this;
        return AnswerQuery(iid, out, {{IID_ITaskQueue, itf}});
    }

    CGate m_removing;

private:
    TComPtr<ITaskQueue> m_pInner;
};

// Unsubscribe called while the subscription's call runs on the queue's
// thread returns only after that call has ended; called from inside the
// call itself it does not wait for itself.
TEST(QueuedNotifyRaceTest, UnsubscribeWaitsForARunningCallButNotForItself)
{
    auto scheduler = ComNew<CTaskSchedulerThread>(nullptr, 100);
    ASSERT_TRUE(scheduler->Start());
    auto queue = ComNew<CWatchedQueue>(scheduler.Get());
    CNotifyCallbackEx list;
    auto sub = ComNew<CLateCallCounter>();
    CGate entered, leave;
    std::atomic<bool> ended{false};
    std::atomic<int> calls{0};
    sub->m_onNotify = [&] {
        // The first call stops between the two gates so that the test can unsubscribe while it
        // runs. In both branches ended is set last, so it tells that the hook's work is complete.
        if (++calls == 1) {
            entered.Open();
            leave.Pass();
            ended = true;
        } else {
            // The second round unsubscribes from inside its own call.
            EXPECT_TRUE(list.Unsubscribe(sub.Get(), nullptr, 2));
            ended = true;
        }
    };

    ASSERT_TRUE(list.SubscribeEx(sub.Get(), nullptr, 1, queue.Get(), TRUE));
    list.Fire(nullptr, 0, 0);
    // The call is now known to be running on the queue's thread, so the Unsubscribe below meets a
    // running task and not a waiting one.
    ASSERT_TRUE(entered.Pass());
    bool endedWhenBack = false;
    // Unsubscribe is expected to block, so it runs on a thread of its own and leaves this one free
    // to open the gate. endedWhenBack can be a plain bool because it is read only after that
    // thread has finished.
    HANDLE other = CreateThread([&] {
        list.Unsubscribe(sub.Get(), nullptr, 1);
        endedWhenBack = ended.load();
        return DWORD{0};
    });
    // The call is let go only once the removal has begun.
    ASSERT_TRUE(queue->m_removing.Pass());
    leave.Open();
    // The limit of 30 seconds turns an Unsubscribe that does not come back into a failed test
    // instead of a hang.
    ASSERT_EQ(WaitForSingleObject(other, 30000), WAIT_OBJECT_0);
    CloseHandle(other);
    EXPECT_TRUE(endedWhenBack) << "Unsubscribe returned while its call was still running";

    ended = false;
    auto marker = ComNew<CRecordingHandler>();
    ASSERT_TRUE(list.SubscribeEx(sub.Get(), nullptr, 2, queue.Get(), TRUE));
    list.Fire(nullptr, 0, 0);
    // Goes directly to the scheduler that the watched queue passes its tasks to, so it waits
    // behind the call fired above. If that call waited for itself, the scheduler's only thread
    // would be stuck and the marker would not run.
    scheduler->Post(nullptr, 0, marker.Get(), FALSE);
    ASSERT_TRUE(marker->WaitCalls(1)) << "the call that unsubscribed itself came back";
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(calls.load(), 2);
    scheduler->Stop();
}

// A model fired on a worker thread: direct subscribers run on the firing
// thread, queued ones on their queue's thread (here the GUI-thread
// scheduler's), window targets on their window's thread.
TEST(NotifyThreadsTest, DirectQueuedAndWindowSubscribersRunOnTheirThreads)
{
    CLoopThread gui;
    CJournal journal;
    CWindowOnLoop window(gui, journal, "window");
    TComPtr<CTaskSchedulerWnd> guiTasks;
    // Created on the loop thread so that its tasks run there, and released there again at the end
    // of the test.
    gui.Invoke([&] { guiTasks = ComNew<CTaskSchedulerWnd>(); });

    CNotify model;
    CExSubscriber direct(journal, "direct");
    CExSubscriber queued(journal, "queued");
    CPlainSubscriber plain(journal, "plain");
    model.GetNotifyCallbackEx()->Subscribe(&direct, nullptr, 1);
    model.GetNotifyCallbackEx()->SubscribeEx(&queued, nullptr, 2, guiTasks.Get(), TRUE);
    model.GetNotifyCallback()->Subscribe(&plain, 3);
    model.GetNotifyMessage()->Add(window.Hwnd(), WM_APP + 100, 0, 0);

    DWORD firingThread = 0;
    HANDLE worker = CreateThread([&] {
        firingThread = GetCurrentThreadId();
        model.NotifyCodeValue(1, 2);
        return DWORD{0};
    });
    // Waiting for the worker to end makes it safe to read firingThread, which is not atomic. The
    // direct and plain records exist by then; the queued and window ones may still be on their
    // way.
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    ASSERT_TRUE(journal.WaitFor(4));

    for (const CNotifyCall& c : journal.Calls()) {
        SCOPED_TRACE(c.who);
        if (c.who == "direct" || c.who == "plain")
            EXPECT_EQ(c.nThread, firingThread);
        else
            EXPECT_EQ(c.nThread, gui.Id());
    }

    model.GetNotifyCallbackEx()->Unsubscribe(&direct, nullptr, 1);
    model.GetNotifyCallbackEx()->Unsubscribe(&queued, nullptr, 2);
    model.GetNotifyCallback()->Unsubscribe(&plain, 3);
    // The subscription held a reference to this scheduler. It was removed first so that this
    // release is the last one and takes place on the loop thread, not later on the test's thread
    // when model is destroyed.
    gui.Invoke([&] { guiTasks.Reset(); });
}

TEST(NotifyTest, AnswersItsInterfaces)
{
    CNotify notify;
    EXPECT_TRUE(ComQuery<INotify>(&notify, IID_INotify));
    EXPECT_TRUE(ComQuery<INotifyMessage>(notify.GetNotifyMessage(), IID_INotifyMessage));
    EXPECT_TRUE(ComQuery<INotifyCallback>(notify.GetNotifyCallback(), IID_INotifyCallback));
    EXPECT_TRUE(ComQuery<INotifyCallbackEx>(notify.GetNotifyCallbackEx(), IID_INotifyCallbackEx));
    // The three lists are objects of their own, reached through the getters; asking CNotify itself
    // for a list's interface must fail.
    EXPECT_FALSE(ComQuery<INotifyMessage>(&notify, IID_INotifyMessage));
}
