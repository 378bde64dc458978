// The slot's operations that need no server: what ConnectTo and
// ConnectEventSource do with their records, the version gates of the user
// command and of control message 46, and the window's reactions to states
// and the watchdog set on the status by hand.

#include "client/core/AppcCoreConnection.h"
#include "client/net/NetworkEventList.h"
#include "platform/msg/tests/PumpUntil.h"

#include <gtest/gtest.h>

namespace {

void MakeConnected(CConnectionStatus& s, DWORD version)
{
    s.BeginConnecting();
    s.SetVersions(1, version);
    s.SetLoggedIn(CConnectionStatus::kChannelVideo);
    s.SetLoggedIn(CConnectionStatus::kChannelControl);
}

TEST(ConnectionOperations, ConnectToWithoutANameDoesNothing)
{
    CAppcCoreConnection slot(4, nullptr, nullptr);
    CAddress1 record;
    record.m_host = "127.0.0.1";
    record.m_login = "operator";
    slot.ConnectTo(record);
    EXPECT_FALSE(slot.HasLinkThreads());
    EXPECT_FALSE(slot.GetRetry().IsArmed());
    EXPECT_EQ(slot.GetStatus()->GetState(), CConnectionStatus::kStateIdle);
}

TEST(ConnectionOperations, EventSourceRecordComesFromTheEvent)
{
    CNetworkEventRecord event;
    event.senderAddress = "10.1.2.3";
    event.port = 8123;
    event.login = "guard";
    event.password = "pw";
    event.loginOption = 2;
    const CAddress1 a = CAppcCoreConnection::EventSourceRecord(event);
    const CAddress1 b = CAppcCoreConnection::EventSourceRecord(event);
    EXPECT_EQ(a.m_name, "guard@10.1.2.3:8123");
    EXPECT_EQ(a.m_host, "10.1.2.3");
    EXPECT_EQ(a.m_port, "8123");
    EXPECT_EQ(a.m_login, "guard");
    EXPECT_EQ(a.m_password, "pw");
    EXPECT_EQ(a.m_loginOption, 2);
    EXPECT_EQ(a.m_speed, CAddress1::kDefaultSpeed);
    EXPECT_FALSE(a.SameId(b)) << "every record gets a fresh id";
    EXPECT_FALSE(a.SameId(CAddress1{})) << "the id is not left nil";
}

// Each command is refused below its version and while the slot is not
// connected; at its version it queues its header and body.
TEST(ConnectionOperations, VersionGatedCommands)
{
    struct Case {
        const char* name;
        DWORD version;
        bool connected;
        bool userCommand; // SendUserCommand queued
        bool control46;   // SendControl46 queued
    };
    const Case cases[] = {
        {"old server", 9, true, false, false},
        {"user command only", 10, true, true, false},
        {"still no 46", 34, true, true, false},
        {"both", 35, true, true, true},
        {"not connected", 40, false, false, false},
    };
    for (const Case& c : cases) {
        CAppcCoreConnection slot(0, nullptr, nullptr);
        if (c.connected)
            MakeConnected(*slot.GetStatus(), c.version);
        else
            slot.GetStatus()->SetVersions(1, c.version);
        EXPECT_EQ(slot.SendUserCommand(7, 9) != FALSE, c.userCommand) << c.name;
        EXPECT_EQ(slot.SendControl46(1, 2) != FALSE, c.control46) << c.name;
        EXPECT_EQ(slot.GetVideoBuffer().GetQueuedBytes() > 0, c.userCommand) << c.name;
        EXPECT_EQ(slot.GetControlBuffer().GetQueuedBytes() > 0, c.control46) << c.name;
    }
}

// The slot's window reacts on this thread; the status's notifiers post to it.
class SlotWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        slot.Init();
        video->GetCamera(0)->GetState()->SetAvailable(TRUE, FALSE);
        video->GetCamera(5)->GetState()->SetAvailable(TRUE, FALSE);
    }
    void TearDown() override { slot.Uninit(); }

    void Login(DWORD speed)
    {
        CAddress1 record;
        record.m_name = "server";
        record.m_host = "127.0.0.1";
        record.m_speed = speed;
        CConnectionStatus& s = *slot.GetStatus();
        s.SetServer(record, 0);
        MakeConnected(s, 40);
    }
    DWORD Stream(int camera) { return video->GetCamera(camera)->GetState()->GetStreamState()->GetConnectionState(); }

    CAppcCoreConnection slot{2, nullptr, nullptr};
    CAppcCoreVideo* video = slot.GetState()->GetVideo();
};

// Available cameras follow the link (2 connected, 3 failed); with speed bit 8
// the node leaves them to the cameras' stream sockets. Idle sets every camera
// to 0 in both cases: the reset forgets the server record, and the stream
// sockets have gone with the stopped video thread.
TEST_F(SlotWindow, StreamStatesFollowTheStatus)
{
    struct Case {
        DWORD speed;
        DWORD connected, failed; // available cameras
    };
    const Case cases[] = {
        {CAddress1::kDefaultSpeed, 2, 3},
        {CAppcCoreConnection::kSpeedCameraStreams, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        for (int camera : {0, 1, 5})
            video->GetCamera(camera)->GetState()->GetStreamState()->SetConnectionState(7);
        Login(c.speed);
        PumpPending();
        EXPECT_EQ(Stream(0), c.connected);
        EXPECT_EQ(Stream(5), c.connected);
        EXPECT_EQ(Stream(1), 7u) << "not available: untouched";
        slot.GetStatus()->SetError(10054);
        PumpPending();
        EXPECT_EQ(Stream(0), c.failed);
        EXPECT_EQ(Stream(1), 7u);
        slot.ResetLink();
        PumpPending();
        for (int camera : {0, 1, 5})
            EXPECT_EQ(Stream(camera), 0u) << "idle: every camera, " << camera;
    }
}

TEST_F(SlotWindow, LoginQueuesTheFirstRequestsAndStampsTheStateTime)
{
    slot.GetState()->GetUserState()->SetA(9);
    slot.GetStatus()->SetLastStateTime(0);
    Login(CAddress1::kDefaultSpeed);
    EXPECT_EQ(slot.GetVideoBuffer().GetQueuedBytes(), 0) << "nothing before the window's reaction";
    PumpPending();
    EXPECT_GT(slot.GetVideoBuffer().GetQueuedBytes(), 0);
    EXPECT_GT(slot.GetControlBuffer().GetQueuedBytes(), 0);
    EXPECT_EQ(slot.GetState()->GetUserState()->GetA(), 0u);
    EXPECT_NE(slot.GetStatus()->GetLastStateTime(), 0u);
}

// A silent channel resets the link to idle; the flags coming back alive
// (the reset re-arms them) change nothing more.
TEST_F(SlotWindow, WatchdogResetsASilentLink)
{
    Login(CAddress1::kDefaultSpeed);
    PumpPending();
    const BYTE body[2] = {1, 1};
    ASSERT_TRUE(slot.SendControl(22, body, 2));
    slot.GetStatus()->SetControlAlive(FALSE);
    PumpPending();
    EXPECT_EQ(slot.GetStatus()->GetState(), CConnectionStatus::kStateIdle);
    EXPECT_TRUE(slot.GetStatus()->BothAlive());
    EXPECT_EQ(slot.GetControlBuffer().GetQueuedBytes(), 0);
    EXPECT_EQ(Stream(0), 0u);
}

TEST_F(SlotWindow, AfterUninitNothingReacts)
{
    slot.Uninit();
    Login(CAddress1::kDefaultSpeed);
    slot.GetStatus()->SetVideoAlive(FALSE);
    PumpPending();
    EXPECT_EQ(Stream(0), 0u);
    EXPECT_EQ(slot.GetVideoBuffer().GetQueuedBytes(), 0);
    EXPECT_EQ(slot.GetStatus()->GetState(), CConnectionStatus::kStateConnected) << "no watchdog reset";
    slot.Init();
}

} // namespace
