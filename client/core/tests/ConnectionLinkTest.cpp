// A slot against the recording-server simulator over loopback: Connect
// starts both socket threads, the slot becomes connected with what the
// server's login reply told it, an output switch reaches the server byte for
// byte, and an operator's disconnect stops the link for good.

#include "client/core/AppcCoreConnection.h"
#include "client/core/tests/StateWatch.h"
#include "client/core/tests/SimServerRecord.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using zem::sim::Channel;
using zem::sim::EventKind;
using zem::sim::Match;

namespace {

// Runs a real slot against a simulator that the fixture starts fresh for each test. A test builds
// its StateWatch first, then connects with the fixture's record, waits for a state, and checks the
// slot's status or the messages in the server's log. The slot is never initialised here, so the
// one reconnect tick a test needs is given by hand. The tests rely on the order of teardown: the
// slot disconnects before the server stops.
class ConnectionLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.users[kSimOperator] = kSimPassword;
        cfg.version = 40;
        cfg.serverValue = 7;
        // The gaps in the indexes matter: a mask that arrived shifted or packed together would
        // fail the availability loops of the first test.
        for (int i : {0, 1, 5})
            cfg.outputs[i].present = true;
        for (int i : {0, 3})
            cfg.inputs[i].present = true;
        cfg.cameras[0].present = true;
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        record = SimServerRecord(*server);
    }

    void TearDown() override
    {
        // Runs also after a test that has already disconnected, or when SetUp failed at Start; the
        // server pointer is set before that check.
        slot.Disconnect();
        server->Stop();
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    CAddress1 record;
    // Declared last, so it is destroyed before the record and the server it was connected to.
    CAppcCoreConnection slot{2, nullptr, nullptr};
};

TEST_F(ConnectionLinkTest, ConnectsSwitchesAnOutputAndStaysDisconnected)
{
    StateWatch watch(*slot.GetStatus());
    slot.Connect(record, 0);
    ASSERT_TRUE(slot.HasLinkThreads());
    ASSERT_TRUE(watch.WaitForState(CConnectionStatus::kStateConnected)) << "error " << slot.GetStatus()->GetError();

    CConnectionStatus* status = slot.GetStatus();
    EXPECT_EQ(status->GetProtocolVersion(), 40u);
    EXPECT_EQ(status->GetServerValue(), 7u);
    EXPECT_EQ(status->GetServerName(), "sim");
    EXPECT_EQ(status->GetMode(), 0);
    EXPECT_TRUE(status->IsLoggedIn(CConnectionStatus::kChannelVideo));
    EXPECT_TRUE(status->IsLoggedIn(CConnectionStatus::kChannelControl));
    // The login reply's masks reach the inout node.
    CAppcCoreInout* inout = slot.GetState()->GetInout();
    // Goes through every output, so those the server lacks must read unavailable too, not just 0,
    // 1 and 5 available.
    for (int i = 0; i < inout->GetOutputCount(); ++i)
        EXPECT_EQ(inout->GetOutput(i)->GetState()->IsAvailable() != FALSE, cfg.outputs[i].present) << "output " << i;
    for (int i = 0; i < inout->GetInputCount(); ++i)
        EXPECT_EQ(inout->GetInput(i)->GetState()->IsAvailable() != FALSE, cfg.inputs[i].present) << "input " << i;

    ASSERT_TRUE(inout->GetOutput(5)->SetOutput(1));
    const auto sw = server->Log().WaitFor(Match::Msg(Channel::Control, 22), 30s);
    ASSERT_TRUE(sw);
    // The body is the output's index, then its new value.
    EXPECT_EQ(sw->body, zem::sim::Bytes({5, 1}));

    slot.Disconnect();
    // Checked without waiting, so Disconnect must have let go of both threads by the time it
    // returns.
    EXPECT_FALSE(slot.HasLinkThreads());
    EXPECT_EQ(status->GetState(), CConnectionStatus::kStateIdle);
    // The reconnect tick finds nothing to do after an operator's disconnect.
    slot.GetRetry().OnTimer();
    EXPECT_FALSE(slot.HasLinkThreads());
    EXPECT_EQ(status->GetState(), CConnectionStatus::kStateIdle);
    // Output 5 is present and took a switch before, so only the idle link can be the reason for
    // the refusal.
    EXPECT_FALSE(inout->GetOutput(5)->SetOutput(0)) << "nothing is queued while idle";
}

TEST_F(ConnectionLinkTest, ReconnectStopsTheOldLinkFirst)
{
    StateWatch watch(*slot.GetStatus());
    slot.Connect(record, 0);
    ASSERT_TRUE(watch.WaitForState(CConnectionStatus::kStateConnected));
    // Drops the first link's changes, so that indexes 0 to 2 below belong to the second Connect.
    watch.states.clear();
    slot.Connect(record, 1);
    ASSERT_TRUE(watch.WaitForState(CConnectionStatus::kStateConnected));
    // The status can read connected before the watch has recorded every change; without this wait
    // the indexing below could run past the end.
    ASSERT_TRUE(PumpUntil([&] { return watch.states.size() >= 3; }));
    EXPECT_EQ(watch.states[0], CConnectionStatus::kStateIdle);
    EXPECT_EQ(watch.states[1], CConnectionStatus::kStateConnecting);
    EXPECT_EQ(watch.states[2], CConnectionStatus::kStateConnected);
    EXPECT_EQ(slot.GetStatus()->GetMode(), 1);
}

// The multi-server connector's two requests reach the server byte for byte;
// ConnectTo remembers the record for the reconnect tick.
TEST_F(ConnectionLinkTest, ConnectToArmsTheRetryAndSendsTheAllServerRequests)
{
    StateWatch watch(*slot.GetStatus());
    slot.ConnectTo(record);
    ASSERT_TRUE(watch.WaitForState(CConnectionStatus::kStateConnected));
    EXPECT_TRUE(slot.GetRetry().IsArmed());
    // ConnectTo takes no mode argument; it sets this one itself.
    EXPECT_EQ(slot.GetRetry().GetMode(), CAppcCoreConnection::kModeBook);
    EXPECT_EQ(slot.GetRetry().GetAddress().m_name, "sim");

    ASSERT_TRUE(slot.SendControl46(0x01020304, 6));
    const auto sel = server->Log().WaitFor(Match::Msg(Channel::Control, 46), 30s);
    ASSERT_TRUE(sel);
    // The first argument goes out low byte first, 0x01020304 as 4, 3, 2, 1; the 6 follows at
    // offset 4, and zeros fill the body to 16 bytes.
    EXPECT_EQ(sel->body, zem::sim::Bytes({4, 3, 2, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(slot.SendUserCommand(3, 0x100));
    const auto cmd = server->Log().WaitFor(Match::Msg(Channel::Video, 50), 30s);
    ASSERT_TRUE(cmd);
    // This one travels on the video channel: 3 is at offset 0, and 0x100 starts at offset 8 as 0,
    // 1 in a body of 20 bytes.
    EXPECT_EQ(cmd->body, zem::sim::Bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    slot.Disconnect();
    EXPECT_FALSE(slot.GetRetry().IsArmed());
}

TEST_F(ConnectionLinkTest, RefusedLoginFails)
{
    // Changes only the test's record; the server still expects the password set in SetUp.
    record.m_password = "wrong";
    StateWatch watch(*slot.GetStatus());
    slot.Connect(record, 0);
    ASSERT_TRUE(watch.WaitForState(CConnectionStatus::kStateFailed));
    EXPECT_EQ(slot.GetStatus()->GetError(), 5);
}

} // namespace
