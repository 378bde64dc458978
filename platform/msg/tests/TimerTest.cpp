#include "MsgTestUtil.h"

#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the next message of the calling thread, up to a bound.
bool NextMessage(MSG& msg, DWORD ms = kLong)
{
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT) != WAIT_OBJECT_0)
        return false;
    return PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
}

void BusyFor(std::chrono::milliseconds d)
{
    auto end = Clock::now() + d;
    while (Clock::now() < end) {
    }
}

class TimerTest : public ::testing::Test {
protected:
    RecordingHandler handler;
    CMessageWindow window{&handler};
    HWND hwnd() const { return window.GetSafeHwnd(); }
};

TEST_F(TimerTest, FiresPeriodicallyWithItsIdInWParam)
{
    ASSERT_EQ(SetTimer(hwnd(), 42, 20, nullptr), 42u);
    for (int i = 0; i < 3; ++i) {
        MSG msg;
        ASSERT_TRUE(NextMessage(msg));
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.hwnd, hwnd());
        EXPECT_EQ(msg.wParam, 42u);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(handler.Got().size(), 3u);
    EXPECT_TRUE(KillTimer(hwnd(), 42));
    EXPECT_FALSE(KillTimer(hwnd(), 42));
    EXPECT_EQ(zem::msg::NextTimerDelay(), INFINITE);
}

TEST_F(TimerTest, SetAgainWithTheSameIdFiresOnTheNewPeriodOnly)
{
    // Long to short: the first tick comes on the short period. The wait for
    // it is bounded far below the old period, so a tick on the old period
    // fails the wait; and ticks keep coming on the new one.
    static_assert(kLong < 60000 / 2, "the wait must end before the old period could");
    SetTimer(hwnd(), 1, 60000, nullptr);
    SetTimer(hwnd(), 1, 20, nullptr);
    for (int i = 0; i < 3; ++i) {
        MSG msg;
        ASSERT_TRUE(NextMessage(msg, kLong)) << "tick " << i << " not on the new period";
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.wParam, 1u);
    }
    EXPECT_LE(zem::msg::NextTimerDelay(), 20u) << "one timer, on the new period";
    MSG msg;

    // Short to long: nothing within many short periods.
    SetTimer(hwnd(), 1, 20, nullptr);
    SetTimer(hwnd(), 1, 60000, nullptr);
    EXPECT_FALSE(NextMessage(msg, 300));
    EXPECT_GT(zem::msg::NextTimerDelay(), 50000u);
    KillTimer(hwnd(), 1);
}

// Periods here are long enough that the few microseconds between two peeks
// can never span one, even on a loaded machine.
TEST_F(TimerTest, TenExpiriesWhileBusyGiveOneWmTimer)
{
    SetTimer(hwnd(), 9, 100, nullptr);
    BusyFor(std::chrono::milliseconds(1100)); // more than ten periods
    int timers = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        timers += msg.message == WM_TIMER;
    EXPECT_EQ(timers, 1);
    EXPECT_GT(zem::msg::NextTimerDelay(), 0u) << "next one a period later, not at once";
}

TEST_F(TimerTest, PostedMessagesGoBeforeADueTimer)
{
    SetTimer(hwnd(), 3, 10, nullptr);
    BusyFor(std::chrono::milliseconds(30));
    for (int i = 0; i < 3; ++i)
        PostMessage(hwnd(), WM_APP, i, 0);
    std::vector<UINT> order;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        if (msg.message == WM_TIMER)
            break;
    }
    std::vector<UINT> expected{WM_APP, WM_APP, WM_APP, WM_TIMER};
    EXPECT_EQ(order, expected);
}

TEST_F(TimerTest, NoRemovePeekLeavesTheTimerDue)
{
    SetTimer(hwnd(), 4, 100, nullptr);
    BusyFor(std::chrono::milliseconds(120));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, SetFromAnotherThreadWakesTheOwner)
{
    RecordingHandler remote;
    WindowThread owner(&remote);
    HANDLE fired = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    remote.answer = [&](UINT m, WPARAM, LPARAM) {
        if (m == WM_TIMER)
            SetEvent(fired);
        return LRESULT{0};
    };
    // The owner sleeps in GetMessage with no timer; the new one must wake it.
    ASSERT_EQ(SetTimer(owner.Hwnd(), 11, 10, nullptr), 11u);
    EXPECT_EQ(WaitForSingleObject(fired, kLong), WAIT_OBJECT_0);
    EXPECT_TRUE(KillTimer(owner.Hwnd(), 11));
    owner.Stop();
    ASSERT_FALSE(remote.Got().empty());
    for (const auto& r : remote.Got())
        EXPECT_EQ(r.thread, owner.ThreadId());
    CloseHandle(fired);
}

TEST_F(TimerTest, CallbackTimersAndForgedWmTimer)
{
    static int calls = 0;
    calls = 0;
    auto callback = [](HWND, UINT, UINT_PTR id, DWORD) { calls += static_cast<int>(id); };
    SetTimer(hwnd(), 2, 10, callback);
    MSG msg;
    ASSERT_TRUE(NextMessage(msg));
    DispatchMessage(&msg);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(handler.Got().empty()) << "the callback replaces the window procedure";
    KillTimer(hwnd(), 2);

    // A WM_TIMER posted with some lParam is not taken as a code address.
    MSG forged{hwnd(), WM_TIMER, 2, 0x1234, 0};
    DispatchMessage(&forged);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(handler.Got().size(), 1u);
}

} // namespace
