// The slot's send path: nothing is queued unless the slot is connected, and a
// command racing a reconnect never survives into the new link's queue.

#include "client/core/AppcCoreConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// BeginConnecting has to come first: a login on an idle status leaves it idle. The slot counts as
// connected once both channels, video and control, are logged in.
void MakeConnected(CConnectionStatus& s)
{
    s.BeginConnecting();
    s.SetLoggedIn(CConnectionStatus::kChannelVideo);
    s.SetLoggedIn(CConnectionStatus::kChannelControl);
}

TEST(ConnectionSend, QueuedOnlyWhileConnected)
{
    CAppcCoreConnection slot(3, nullptr, nullptr);
    const BYTE body[2] = {4, 1};
    EXPECT_FALSE(slot.SendControl(22, body, 2)) << "idle";
    // A link still being set up refuses commands just as an idle one does, so neither queue may
    // hold a byte before both logins are in.
    slot.GetStatus()->BeginConnecting();
    EXPECT_FALSE(slot.SendVideo(11, body, 2)) << "connecting";
    EXPECT_EQ(slot.GetControlBuffer().GetQueuedBytes(), 0);
    EXPECT_EQ(slot.GetVideoBuffer().GetQueuedBytes(), 0);

    slot.GetStatus()->SetLoggedIn(CConnectionStatus::kChannelVideo);
    slot.GetStatus()->SetLoggedIn(CConnectionStatus::kChannelControl);
    EXPECT_TRUE(slot.SendControl(22, body, 2));
    EXPECT_GT(slot.GetControlBuffer().GetQueuedBytes(), 0);
    EXPECT_EQ(slot.GetVideoBuffer().GetQueuedBytes(), 0) << "each kind goes to its own queue";

    // A failed link refuses new commands at once, without waiting for a reset.
    slot.GetStatus()->SetError(10054);
    EXPECT_FALSE(slot.SendControl(22, body, 2)) << "failed";
}

TEST(ConnectionSend, ResetLinkEmptiesBothQueues)
{
    CAppcCoreConnection slot(0, nullptr, nullptr);
    MakeConnected(*slot.GetStatus());
    const BYTE body[4] = {1, 0, 0, 0};
    ASSERT_TRUE(slot.SendVideo(11, body, 4));
    ASSERT_TRUE(slot.SendControl(36, body, 4));
    // The reset has to empty the video and the control queue alike; both were filled above, so a
    // zero below shows a clearing.
    slot.ResetLink();
    EXPECT_EQ(slot.GetStatus()->GetState(), CConnectionStatus::kStateIdle);
    EXPECT_EQ(slot.GetControlBuffer().GetQueuedBytes(), 0);
    EXPECT_EQ(slot.GetVideoBuffer().GetQueuedBytes(), 0);
}

// A sender keeps switching an output while the GUI thread resets the link
// again and again. Once a reset has returned, no command of the old link may
// turn up in the queue: the queue stays empty until the slot is connected
// again, however the two threads interleave.
TEST(ConnectionSend, CommandRacingAResetNeverReachesTheNextLink)
{
    CAppcCoreConnection slot(0, nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<long> sends{0};
    std::thread sender([&] {
        const BYTE body[2] = {0, 1};
        while (!stop.load()) {
            // The result is ignored on purpose: the call is refused whenever it meets an idle
            // slot, and the count below tells only that it has returned.
            slot.SendControl(22, body, 2);
            sends.fetch_add(1);
        }
    });

    int leaks = 0;
    // The loop ends at the first leak, so leaks is 0 or 1 at the end.
    for (int round = 0; round < 2000 && leaks == 0; ++round) {
        MakeConnected(*slot.GetStatus());
        // Resetting right after the connect gives a send the chance to find the slot connected and
        // queue its bytes only when the reset is under way.
        slot.ResetLink();
        // Let every send that was already under way finish: two more
        // completed calls mean the one in flight at the reset has returned.
        const long seen = sends.load();
        // With seen at 10, the 11th count may belong to the call that straddled the reset, while
        // the 12th call began after it. The deadline keeps a stuck sender from hanging the loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sends.load() < seen + 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GE(sends.load(), seen + 2) << "the sender stalled";
        // The slot is idle here and refuses new commands, so any byte in the queue was put there
        // by a send that began before the reset.
        if (slot.GetControlBuffer().GetQueuedBytes() != 0)
            ++leaks;
    }
    stop = true;
    // The thread uses the slot and both atomics by reference, so it must end before they go out of
    // scope.
    sender.join();
    EXPECT_EQ(leaks, 0) << "a command sent to the old link landed after the reset";
}

} // namespace

namespace {

TEST(ConnectionDisconnect, ForgetsTheRetryAndClearsTheSlot)
{
    CAppcCoreConnection slot(5, nullptr, nullptr);
    CAddress1 server;
    server.m_name = "yard";
    server.m_host = "10.1.2.3";
    slot.GetRetry().Set(server, 0, nullptr);
    CConnectionStatus& s = *slot.GetStatus();
    s.BeginConnecting();
    s.SetLoggedIn(CConnectionStatus::kChannelVideo);
    s.SetLoggedIn(CConnectionStatus::kChannelControl);
    // Input 0 and audio channel 0 are switched on first, so that the checks after the disconnect
    // show a clearing and not an untouched default.
    slot.GetState()->GetInout()->SetInputActiveMask(0x1u);
    slot.GetState()->GetAudio()->SetChannelAvailableMask(0x1u);
    const BYTE body[2] = {0, 1};
    ASSERT_TRUE(slot.SendControl(22, body, 2));

    slot.Disconnect();

    EXPECT_FALSE(slot.GetRetry().IsArmed());
    EXPECT_EQ(s.GetState(), CConnectionStatus::kStateIdle);
    EXPECT_EQ(slot.GetControlBuffer().GetQueuedBytes(), 0);
    EXPECT_FALSE(slot.GetState()->GetInout()->GetInput(0)->GetState()->IsActive());
    EXPECT_FALSE(slot.GetState()->GetAudio()->GetChannel(0)->GetState()->GetFlagA());
    // An armed retry connects when a tick finds the slot idle, so the slot stays idle here only
    // because the disconnect cleared the retry too.
    slot.GetRetry().OnTimer();
    EXPECT_EQ(s.GetState(), CConnectionStatus::kStateIdle) << "nothing reconnects after the operator's disconnect";
}

} // namespace

namespace {

struct FreshCase {
    const char* what;
    bool connected;
    DWORD last;
    DWORD now;
    bool fresh;
};

TEST(ConnectionFreshness, StatesAreFreshForSixSecondsAfterTheLastStateMessage)
{
    // The age is now minus last in unsigned 32-bit arithmetic, fresh below 6000 ms. Across the
    // wrap, 0x00000100 - 0xFFFFF000 gives 0x1100, or 4352 ms, which is fresh. The last row is
    // 89000 ms old yet stays fresh, because without a connection the flags are not touched.
    const FreshCase cases[] = {
        {"just now", true, 1000, 1000, true},
        {"5999 ms ago", true, 1000, 6999, true},
        {"6000 ms ago", true, 1000, 7000, false},
        {"across the tick counter's wrap", true, 0xFFFFF000u, 0x00000100u, true},
        {"not connected: left as it was", false, 1000, 90000, true},
    };
    for (const FreshCase& c : cases) {
        CAppcCoreConnection slot(0, nullptr, nullptr);
        CConnectionStatus& s = *slot.GetStatus();
        if (c.connected) {
            s.BeginConnecting();
            s.SetLoggedIn(CConnectionStatus::kChannelVideo);
            s.SetLoggedIn(CConnectionStatus::kChannelControl);
        }
        s.SetLastStateTime(c.last);
        slot.RefreshFreshness(c.now);
        for (int i : {0, 31}) {
            EXPECT_EQ(slot.GetState()->GetVideo()->GetCamera(i)->GetState()->IsStatusCurrent() != 0, c.fresh)
                << c.what << ", camera " << i;
            EXPECT_EQ(slot.GetState()->GetAudio()->GetChannel(i)->GetState()->IsFresh() != 0, c.fresh)
                << c.what << ", channel " << i;
        }
    }
}

} // namespace
