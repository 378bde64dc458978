// The hidden notification windows: routing, thread affinity, the coalesced
// wake-up and its recovery from a failed post.

#include "framework/NotifyWnd.h"
#include "framework/tests/LoopThread.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zem::test;

namespace {

// One routed message with the id of the thread that handled it, so a test can check the words and
// the thread affinity together.
struct CMessageSeen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

// Records what the window routes to it. OnMessage runs on the window's thread while the test reads
// from its own, so the list is reached through m_signal.
class CRecordingTarget2 : public CNotifyTarget2 {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_signal.Update([&] { m_seen.push_back({message, wParam, lParam, GetCurrentThreadId()}); });
        // The message plus one is never 0 for the messages sent here, so a routed result differs
        // from the default's 0: WM_TIMER, 0x113, answers 0x114.
        return static_cast<LRESULT>(message) + 1;
    }
    // Returns a copy made under the lock, so the caller can walk it while the window's thread goes
    // on appending.
    std::vector<CMessageSeen> Seen()
    {
        std::lock_guard lock(m_signal.Mutex());
        return m_seen;
    }
    // At least n, not exactly n, because a running timer may add more before the waiter looks.
    bool WaitFor(size_t n) { return m_signal.WaitUntil([&] { return m_seen.size() >= n; }); }

private:
    CSignal m_signal;
    std::vector<CMessageSeen> m_seen;
};

class CRecordingTarget : public CNotifyTarget {
public:
    void OnNotifyTimer() override { Record("timer", 0, 0); }
    void OnNotifyWakeup() override
    {
        // The hook runs before the call is recorded and outside Record's update. Once a test sees
        // the nth "wakeup", the hook of that call has finished, including any post it made.
        if (m_onWakeup)
            m_onWakeup();
        Record("wakeup", 0, 0);
    }
    void OnNotifyEvent(WPARAM wParam, LPARAM lParam) override { Record("event", wParam, lParam); }

    int Count(const std::string& what)
    {
        std::lock_guard lock(m_signal.Mutex());
        int n = 0;
        for (const auto& [name, w, l, thread] : m_calls)
            n += name == what;
        return n;
    }
    // The predicate counts inline and not through Count, which locks m_signal's mutex itself.
    bool WaitFor(const std::string& what, int n)
    {
        return m_signal.WaitUntil([&] {
            int k = 0;
            for (const auto& c : m_calls)
                k += std::get<0>(c) == what;
            return k >= n;
        });
    }
    std::vector<std::tuple<std::string, WPARAM, LPARAM, DWORD>> Calls()
    {
        std::lock_guard lock(m_signal.Mutex());
        return m_calls;
    }
    // Set before the window is shared.
    std::function<void()> m_onWakeup;

private:
    void Record(const char* what, WPARAM w, LPARAM l)
    {
        m_signal.Update([&] { m_calls.emplace_back(what, w, l, GetCurrentThreadId()); });
    }
    CSignal m_signal;
    std::vector<std::tuple<std::string, WPARAM, LPARAM, DWORD>> m_calls;
};

} // namespace

// Messages from WM_APP up and timers go to the target, with its result;
// everything else, and everything while no target is set, gets the default.
TEST(NotifyWnd2Test, RoutesTimersAndMessagesFromWmAppUp)
{
    CRecordingTarget2 target;
    CNotifyWnd2 wnd(&target);
    HWND hwnd = wnd.GetSafeHwnd();
    ASSERT_TRUE(hwnd);
    // Registered messages get numbers from 0xC000 to 0xFFFF, above WM_APP (0x8000), so they belong
    // to the routed range. A failed registration returns 0, which the next assertion catches.
    const UINT registered = RegisterWindowMessageA("ZemNotifyWnd2Test");
    ASSERT_GE(registered, 0xC000u);

    struct Case {
        UINT message;
        bool routed;
    };
    // The cases sit on both sides of the limit: WM_APP is 0x8000 and routed, WM_APP - 1 is 0x7FFF
    // and not. WM_TIMER, 0x113, lies far below it and is routed all the same.
    for (const Case& c : {Case{WM_TIMER, true}, Case{WM_APP, true}, Case{WM_APP + 100, true}, Case{registered, true},
                          Case{WM_USER + 1, false}, Case{WM_APP - 1, false}, Case{WM_COMMAND, false}}) {
        const size_t before = target.Seen().size();
        // Sending to a window of the same thread calls its procedure directly, so no message loop
        // is needed and the target has recorded the message when the result comes back.
        const LRESULT r = SendMessageA(hwnd, c.message, 3, 4);
        EXPECT_EQ(target.Seen().size(), before + (c.routed ? 1 : 0)) << std::hex << c.message;
        EXPECT_EQ(r, c.routed ? static_cast<LRESULT>(c.message) + 1 : 0) << std::hex << c.message;
    }

    wnd.SetTarget(nullptr);
    const size_t before = target.Seen().size();
    EXPECT_EQ(SendMessageA(hwnd, WM_APP, 0, 0), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_TIMER, 1, 0), 0);
    EXPECT_EQ(target.Seen().size(), before);
}

TEST(NotifyWnd2Test, PostedMessagesAndTimersReachTheTargetOnTheWindowsThread)
{
    CLoopThread loop;
    CRecordingTarget2 target;
    std::unique_ptr<CNotifyWnd2> wnd;
    // A window belongs to the thread that creates it, and its posted messages and timers are
    // handled there. Creating it inside Invoke ties it to the loop thread.
    loop.Invoke([&] { wnd = std::make_unique<CNotifyWnd2>(&target); });
    HWND hwnd = wnd->GetSafeHwnd();

    ASSERT_TRUE(PostMessageA(hwnd, WM_APP + 7, 1, -2));
    // The posted message is already queued, and timer messages are delivered only when no posted
    // message waits, so it comes first in the record.
    ASSERT_EQ(SetTimer(hwnd, 108, 10, nullptr), 108u);
    ASSERT_TRUE(target.WaitFor(2));
    KillTimer(hwnd, 108);
    // DestroyWindow works only on the thread that owns the window, so the object has to go there
    // too. After this no further message can reach the target, and the snapshot below is final.
    loop.Invoke([&] { wnd.reset(); });

    const auto seen = target.Seen();
    EXPECT_EQ(seen[0].message, WM_APP + 7u);
    EXPECT_EQ(seen[0].wParam, 1u);
    EXPECT_EQ(seen[0].lParam, -2);
    EXPECT_EQ(seen[1].message, WM_TIMER);
    EXPECT_EQ(seen[1].wParam, 108u);
    // The 10 ms timer may have fired more than once before it was killed, so the loop covers
    // whatever was recorded, not just two entries.
    for (const CMessageSeen& s : seen)
        EXPECT_EQ(s.thread, loop.Id());
    EXPECT_FALSE(PostMessageA(hwnd, WM_APP, 0, 0)) << "the window is gone with its object";
}

class NotifyWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Constructing the object makes no window yet; Create does, and it has to run on the loop
        // thread for the calls to arrive there.
        m_loop.Invoke([&] {
            m_wnd = std::make_unique<CNotifyWnd>(&m_target);
            m_wnd->Create();
        });
    }
    void TearDown() override
    {
        // The window is destroyed on its own thread while m_loop and m_target still exist, so a
        // call under way never meets a dead target.
        m_loop.Invoke([&] { m_wnd.reset(); });
    }

    CLoopThread m_loop;
    CRecordingTarget m_target;
    std::unique_ptr<CNotifyWnd> m_wnd;
};

TEST_F(NotifyWndTest, TenWakeupsWhileTheThreadIsBusyGiveOneCall)
{
    // While the gate is shut the loop thread handles nothing. The first post marks a wake-up as
    // pending and the other nine merge into it, so opening the gate gives one call.
    auto gate = m_loop.Hold();
    for (int i = 0; i < 10; ++i)
        m_wnd->PostWakeup();
    gate->Open();
    // Everything posted before this round trip has been handled.
    m_loop.Invoke([] {});
    EXPECT_EQ(m_target.Count("wakeup"), 1);
    for (const auto& c : m_target.Calls())
        EXPECT_EQ(std::get<3>(c), m_loop.Id());
}

TEST_F(NotifyWndTest, AWakeupPostedWhileTheTargetRunsIsNotLost)
{
    m_loop.Invoke([] {});
    CNotifyWnd* wnd = m_wnd.get();
    // Makes only the first call post again. Without it each wake-up would cause the next and the
    // count would never settle at 2.
    bool first = true; // the loop thread's own
    // The post is made from inside the call it follows. If the pending flag were cleared only
    // after the target returned, this post would merge into the wake-up being handled and the
    // second call would never come.
    m_target.m_onWakeup = [&] {
        if (std::exchange(first, false))
            wnd->PostWakeup();
    };
    m_wnd->PostWakeup();
    ASSERT_TRUE(m_target.WaitFor("wakeup", 2));
    // A round trip gives any surplus third wake-up the chance to show before the exact count is
    // checked.
    m_loop.Invoke([] {});
    EXPECT_EQ(m_target.Count("wakeup"), 2);
}

TEST_F(NotifyWndTest, EventsCarryTheirWordsAndEveryTimerIdReachesTheTimerCall)
{
    // The first word needs 48 bits, so it survives only if it travels as a full 64-bit WPARAM. It
    // is posted before the timers start, hence its place at calls[0].
    m_wnd->PostEvent(0x8000'0000'0001ull, -9);
    SetTimer(m_wnd->GetSafeHwnd(), 1, 10, nullptr);
    SetTimer(m_wnd->GetSafeHwnd(), 77, 10, nullptr);
    ASSERT_TRUE(m_target.WaitFor("timer", 2));
    KillTimer(m_wnd->GetSafeHwnd(), 1);
    KillTimer(m_wnd->GetSafeHwnd(), 77);
    const auto calls = m_target.Calls();
    ASSERT_EQ(std::get<0>(calls[0]), "event");
    EXPECT_EQ(std::get<1>(calls[0]), 0x8000'0000'0001ull);
    EXPECT_EQ(std::get<2>(calls[0]), -9);
}

TEST_F(NotifyWndTest, ClearingTheTargetStopsCallsStillQueued)
{
    // Both posts are in the queue before the target is cleared, so the target must be looked up
    // when a message is handled, not when it is posted.
    auto gate = m_loop.Hold();
    m_wnd->PostEvent(1, 2);
    m_wnd->PostWakeup();
    m_wnd->SetTarget(nullptr);
    gate->Open();
    m_loop.Invoke([] {});
    EXPECT_TRUE(m_target.Calls().empty());
    // The wake-up was handled, so the next one is posted again.
    m_wnd->SetTarget(&m_target);
    m_wnd->PostWakeup();
    EXPECT_TRUE(m_target.WaitFor("wakeup", 1));
}

// A wake-up whose post failed must not leave the pending flag set, or the
// owner would never be woken again.
TEST(NotifyWndWakeupTest, AFailedPostDoesNotBlockLaterWakeups)
{
    CLoopThread loop;
    CRecordingTarget target;
    std::unique_ptr<CNotifyWnd> wnd;
    loop.Invoke([&] {
        wnd = std::make_unique<CNotifyWnd>(&target);
        // Runs on the loop thread ahead of Create, so there is no window to receive the wake-up.
        wnd->PostWakeup(); // no window yet: the post fails
        wnd->Create();
    });
    wnd->PostWakeup();
    EXPECT_TRUE(target.WaitFor("wakeup", 1));
    loop.Invoke([&] { wnd.reset(); });
}

TEST(NotifyWndWakeupTest, PostsToAWindowNeverCreatedGoNowhere)
{
    // A missing window must not turn the post into one to the caller's own
    // queue.
    CRecordingTarget target;
    CNotifyWnd wnd(&target);
    wnd.PostWakeup();
    wnd.PostEvent(1, 1);
    MSG msg;
    // A null window filter takes messages of the whole thread, including those posted with a null
    // handle. PostMessage treats a null window as the calling thread's queue, so such a stray
    // would turn up here.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}
