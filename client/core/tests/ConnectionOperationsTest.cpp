// The slot's operations that need no server: what ConnectTo and
// ConnectEventSource do with their records, and the version gates of the
// user command and of control message 46.

#include "client/core/AppcCoreConnection.h"
#include "client/net/NetworkEventList.h"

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

} // namespace
