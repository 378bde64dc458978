/*
 * Runs a real control and a real video socket thread against the simulator and watches the
 * connection status they share. Both threads report through one link, which passes each login or
 * error on to the status and then wakes the test. The control channel is brought up first and
 * alone, so that the half-connected state can be observed before the video channel completes it.
 */
#include "client/net/ConnectionStatusLink.h"
#include "client/net/SocketControl.h"
#include "client/net/SocketThreadStop.h"
#include "client/net/SocketVideo.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Forwards to the status and wakes the test after every report.
class WaitableStatusLink : public CConnectionStatusLink {
public:
    using CConnectionStatusLink::CConnectionStatusLink;

    void SetLoggedIn(int channel) override { Report([&] { CConnectionStatusLink::SetLoggedIn(channel); }); }
    void SetError(int error) override { Report([&] { CConnectionStatusLink::SetError(error); }); }

    // The condition is evaluated with m_lock held, so it must not call back into WaitUntil. It
    // returns false if the condition still does not hold after 30 seconds.
    bool WaitUntil(const std::function<bool()>& done)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, 30s, done);
    }
    // Goes up by one for each report, an error as well as a login.
    int loggedIn = 0; // guarded by m_lock

private:
    template <typename F>
    void Report(F&& f)
    {
        // The status changes before m_lock is taken, and the lock is then taken even though the
        // status is not guarded by it. A waiter holds m_lock from testing its condition until it
        // sleeps, so it either sees the new status or is already asleep when the notification
        // comes. Without the lock that wake-up could be lost.
        f();
        {
            std::lock_guard guard(m_lock);
            ++loggedIn;
        }
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// Says yes to every description and name, because a no would count as an item that does not exist
// and end the video connection with 22.
class NoVideoModels : public IVideoModels {
public:
    void SetCameraAvailable(int, BOOL) override {}
    void SetInputPresent(int, BOOL) override {}
    void SetOutputPresent(int, BOOL) override {}
    void SetAudioChannelAvailable(int, BOOL) override {}
    BOOL DescribeCamera(int, DWORD, const std::string&) override { return TRUE; }
    BOOL SetInputName(int, const std::string&) override { return TRUE; }
    BOOL SetOutputName(int, const std::string&) override { return TRUE; }
    BOOL SetAudioChannelName(int, const std::string&) override { return TRUE; }
    BOOL SetCameraValues(int, BOOL, DWORD, DWORD, DWORD) override { return TRUE; }
    void SetInputAlarm(int, BOOL) override {}
    void SetOutputState(int, BOOL) override {}
    void SetUserState(DWORD, DWORD) override {}
    void OnMediaFrame(const MediaFrameInfo&) override {}
    BOOL CameraExists(int) override { return TRUE; }
    void SetStreamState(int, int) override {}
    BOOL GetVideoWanted(int) override { return FALSE; }
    CSocketBaseBuffer* GetCameraBuffer(int) override { return nullptr; }
};

TEST(ConnectionStatusLink, ConnectedOnlyOnceBothChannelsHaveLoggedIn)
{
    zem::sim::ServerConfig cfg;
    cfg.version = 27;
    cfg.serverValue = 0x1234;
    cfg.login = zem::sim::LoginMode::Challenge;
    cfg.challengeValue = 8;
    zem::sim::SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    CConnectionStatus status;
    status.BeginConnecting();
    WaitableStatusLink link(status, nullptr);
    NoVideoModels models;
    CSocketControlBuffer controlBuffer;
    CSocketVideoBuffer videoBuffer;
    const ServerEndpoint address{"127.0.0.1", std::to_string(server.VideoPort()), "operator", "secret"};

    std::unique_ptr<CWinThread> control =
        std::make_unique<CSocketControlThread>(address, controlBuffer, link, nullptr, 10);
    ASSERT_TRUE(control->CreateThread());
    ASSERT_TRUE(link.WaitUntil([&] { return status.IsLoggedIn(CConnectionStatus::kChannelControl) != FALSE; }));
    // One channel of the two is logged in, so the state must not have moved yet. The challenge
    // value must already be stored when the control login is reported, as it is read here without
    // a further wait.
    EXPECT_EQ(status.GetState(), CConnectionStatus::kStateConnecting);
    EXPECT_EQ(status.GetChallengeValue(), 8u);

    std::unique_ptr<CWinThread> video =
        std::make_unique<CSocketVideoThread>(address, videoBuffer, link, models, nullptr, 10);
    ASSERT_TRUE(video->CreateThread());
    ASSERT_TRUE(link.WaitUntil([&] { return status.GetState() == CConnectionStatus::kStateConnected; }));
    EXPECT_EQ(status.GetProtocolVersion(), 27u);
    EXPECT_EQ(status.GetServerValue(), 0x1234u);
    EXPECT_EQ(status.GetRemoteText(), "ZEM simulator");
    EXPECT_EQ(status.GetError(), 0);

    // A refused or broken channel afterwards is the connection's error.
    server.CloseConnections(zem::sim::Target::Video);
    // Losing one channel fails the whole connection although control is still up. 10054 is the
    // Winsock code for a connection reset by the peer.
    ASSERT_TRUE(link.WaitUntil([&] { return status.GetState() == CConnectionStatus::kStateFailed; }));
    EXPECT_EQ(status.GetError(), 10054);
    // Both threads use the link, the models and the buffers of this function, so they are stopped
    // before it returns.
    EXPECT_TRUE(StopSocketThread(std::move(video)));
    EXPECT_TRUE(StopSocketThread(std::move(control)));
    server.Stop();
}

} // namespace
