// The multi-server connector over fake slots: which slots a group connects,
// what a disconnect of everything saves and loads, where the server of an
// outside event is placed, the limit of 16 active slots, and which slot gets
// which value of the requests to all servers.

#include "client/core/MultiServerConnector.h"

#include "client/core/ConnectionStatus.h"
#include "client/core/NetworkModel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The fakes and the expectations build their text here, so both sides agree on the format. A
// negative argument is left out: Call("39", 3, 5) gives "39 3 5", Call("connect", 0) gives
// "connect 0". A DWORD widened to long long stays non-negative, so it is printed whatever its
// value.
std::string Call(const char* what, int slot, long long a = -1, long long b = -1)
{
    std::string s = std::string(what) + " " + std::to_string(slot);
    if (a >= 0)
        s += " " + std::to_string(a);
    if (b >= 0)
        s += " " + std::to_string(b);
    return s;
}

// Slots whose links are only status changes; every call is recorded.
class FakeSlots : public IConnectorSlots {
public:
    // The count may be lower than 64 to imitate a smaller book, but not higher, because the status
    // array has a fixed size of 64.
    explicit FakeSlots(int count = 64) : m_count(count) {}

    int GetSlotCount() override { return m_count; }
    CConnectionStatus* GetSlotStatus(int slot) override
    {
        // Only this method answers an out-of-range slot, with null; the other methods index the
        // array directly and need a slot from 0 to 63.
        return slot >= 0 && slot < m_count ? &statuses[static_cast<size_t>(slot)] : nullptr;
    }
    void ConnectTo(int slot, const CAddress1& record) override
    {
        calls.push_back(Call("connect", slot));
        // Mode 0 marks a slot connected from an address record. The slot stays in the connecting
        // state; a test that needs another state calls Link again itself.
        Link(slot, record, 0);
    }
    void ConnectEventSource(int slot, const CNetworkEventRecord& event) override
    {
        calls.push_back(Call("event", slot));
        // The event carries no server name, so the record's name stays empty. Mode 1 marks the
        // slot as linked for an event, which is what makes it a candidate for takeover at the
        // active limit.
        CAddress1 record;
        record.m_host = event.senderAddress;
        record.m_port = std::to_string(event.port);
        record.m_login = event.login;
        Link(slot, record, 1);
    }
    void Disconnect(int slot) override
    {
        calls.push_back(Call("disconnect", slot));
        statuses[static_cast<size_t>(slot)].Reset();
    }
    void SendControl36(int slot, DWORD value) override { calls.push_back(Call("36", slot, value)); }
    void SendControl38(int slot, DWORD a, DWORD b) override { calls.push_back(Call("38", slot, a, b)); }
    void SendControl39(int slot, DWORD value) override { calls.push_back(Call("39", slot, value)); }
    void SendControl46(int slot, DWORD a, DWORD b) override { calls.push_back(Call("46", slot, a, b)); }
    void SendVideo11(int slot, DWORD value) override { calls.push_back(Call("11", slot, value)); }

    // Puts a slot into a state directly, as if a link had been made.
    void Link(int slot, const CAddress1& record, int mode, int state = CConnectionStatus::kStateConnecting)
    {
        // Reset comes first so that nothing of an earlier link survives in a reused slot. Both
        // other states are reached through connecting: a login on the video and the control
        // channel gives connected, an error gives failed.
        CConnectionStatus& status = statuses[static_cast<size_t>(slot)];
        status.Reset();
        status.SetServer(record, mode);
        status.BeginConnecting();
        if (state == CConnectionStatus::kStateConnected) {
            status.SetLoggedIn(CConnectionStatus::kChannelVideo);
            status.SetLoggedIn(CConnectionStatus::kChannelControl);
        } else if (state == CConnectionStatus::kStateFailed) {
            status.SetError(10061);
        }
    }

    // Only the calls of one kind, in order.
    std::vector<std::string> Calls(const std::string& kind) const
    {
        // rfind with position 0 looks only at the start of the text, and the blank after the kind
        // makes it a whole-word match: "3" does not pick up "36 1 5".
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(kind + " ", 0) == 0)
                out.push_back(c);
        return out;
    }

    std::array<CConnectionStatus, 64> statuses;
    std::vector<std::string> calls;

private:
    int m_count;
};

// Reports success for every set and touches no storage, so a test sees only which set numbers were
// asked for and in which order.
class FakeSets : public ISettingsSets {
public:
    BOOL LoadSettingsSet(int number) override
    {
        calls.push_back("load " + std::to_string(number));
        return TRUE;
    }
    BOOL SaveSettingsSet(int number) override
    {
        calls.push_back("save " + std::to_string(number));
        return TRUE;
    }
    std::vector<std::string> calls;
};

// The default port and login are the same as in Event below. A Server and an Event with the same
// host therefore mean the same server until a test changes one of the two.
CAddress1 Server(const std::string& name, const std::string& host, int port = 9000, const std::string& login = "op")
{
    CAddress1 r;
    r.m_name = name;
    r.m_host = host;
    r.m_port = std::to_string(port);
    r.m_login = login;
    return r;
}

CNetworkEventRecord Event(const std::string& host, DWORD port = 9000, const std::string& login = "op")
{
    CNetworkEventRecord e;
    e.senderAddress = host;
    e.port = port;
    e.login = login;
    e.password = "pw";
    return e;
}

// A group with named servers in the given slots (host 10.0.0.<slot>).
std::vector<CAddress1> GroupAddresses(std::initializer_list<int> slots)
{
    // The index in the list is the slot number. Entries that are not filled in stay
    // default-constructed, and the connector is expected to leave those slots alone.
    std::vector<CAddress1> addresses(64);
    for (int slot : slots)
        addresses[static_cast<size_t>(slot)] = Server("srv" + std::to_string(slot), "10.0.0." + std::to_string(slot));
    return addresses;
}

// The number doubles as the number of the settings set that is loaded when the group connects and
// saved when it is left.
CAddressGroup Group(const std::string& name, int number)
{
    CAddressGroup g;
    g.SetName(name);
    g.SetNumber(number);
    return g;
}

class MultiServerConnectorTest : public ::testing::Test {
protected:
    FakeSlots slots;
    FakeSets sets;
    CNetworkModel model;
    // The connector is built from the three members above, so it has to be declared after them;
    // members are constructed in the order of their declaration and destroyed in reverse.
    CMultiServerConnector connector{slots, model, sets};
};

TEST_F(MultiServerConnectorTest, GroupConnectsExactlyItsSlotsAfterDisconnectingEverything)
{
    // TRUE means that every server of the group got its slot; the test with twenty servers below
    // shows the other answer.
    ASSERT_TRUE(connector.ConnectGroup(Group("Office", 7), GroupAddresses({0, 5, 9})));

    // All 64 disconnects come before the first connect.
    ASSERT_EQ(slots.calls.size(), 64u + 3u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(slots.calls[static_cast<size_t>(i)], Call("disconnect", i));
    EXPECT_EQ(slots.Calls("connect"), (std::vector<std::string>{"connect 0", "connect 5", "connect 9"}));
    for (int i = 0; i < 64; ++i) {
        const bool member = i == 0 || i == 5 || i == 9;
        // Connecting already counts as not idle here, since the fake goes no further on its own.
        EXPECT_EQ(slots.statuses[static_cast<size_t>(i)].GetState() != CConnectionStatus::kStateIdle, member) << i;
    }
    EXPECT_EQ(slots.statuses[5].GetServerName(), "srv5");
    // Set 0 of "no group" is saved, set 0 loaded by the disconnect, then the group's own set.
    EXPECT_EQ(sets.calls, (std::vector<std::string>{"save 0", "load 0", "load 7"}));
    EXPECT_EQ(model.GetState(), CNetworkModel::kStateGroupConnected);
    EXPECT_EQ(model.GetGroupName(), "Office");
    EXPECT_EQ(connector.GetActiveCount(), 3);
}

TEST_F(MultiServerConnectorTest, DisconnectAllSavesTheGroupsSetAndGoesBackToSetZero)
{
    connector.ConnectGroup(Group("Office", 7), GroupAddresses({1, 2}));
    sets.calls.clear();
    slots.calls.clear();

    connector.DisconnectAll();
    // The group's set has to be saved while its number is still known, before the model falls back
    // to no group and set 0 is loaded.
    EXPECT_EQ(sets.calls, (std::vector<std::string>{"save 7", "load 0"}));
    EXPECT_EQ(slots.Calls("disconnect").size(), 64u);
    EXPECT_EQ(connector.GetActiveCount(), 0);
    EXPECT_EQ(model.GetState(), CNetworkModel::kStateNoGroup);
    EXPECT_TRUE(model.GetAddresses().empty());

    // A second group saves the first one's set on the way.
    connector.ConnectGroup(Group("Yard", 3), GroupAddresses({4}));
    sets.calls.clear();
    // No explicit disconnect is needed between groups: connecting Gate first leaves Yard, which
    // gives save 3 and load 0, and then loads its own set 9.
    connector.ConnectGroup(Group("Gate", 9), GroupAddresses({6}));
    EXPECT_EQ(sets.calls, (std::vector<std::string>{"save 3", "load 0", "load 9"}));
    EXPECT_EQ(connector.SaveGroupSettings(), TRUE);
    EXPECT_EQ(sets.calls.back(), "save 9");
}

TEST_F(MultiServerConnectorTest, GroupBeyondSixteenServersLeavesTheRestIdle)
{
    std::vector<CAddress1> addresses(64);
    // Twenty servers go to slots 0, 3, 6 up to 57. The sixteenth is at 3 * 15 = 45, so the servers
    // in slots 48, 51, 54 and 57 are over the limit.
    for (int i = 0; i < 20; ++i)
        addresses[static_cast<size_t>(3 * i)] = Server("s" + std::to_string(i), "10.1.0." + std::to_string(i));

    // The result is FALSE although sixteen servers were connected: it tells that some of the group
    // was left out, not that nothing happened.
    EXPECT_FALSE(connector.ConnectGroup(Group("Big", 1), addresses));
    const std::vector<std::string> connects = slots.Calls("connect");
    ASSERT_EQ(connects.size(), 16u);
    EXPECT_EQ(connects.front(), "connect 0");
    EXPECT_EQ(connects.back(), "connect 45");
    EXPECT_EQ(connector.GetActiveCount(), 16);
    for (int slot : {48, 51, 54, 57})
        EXPECT_EQ(slots.statuses[static_cast<size_t>(slot)].GetState(), CConnectionStatus::kStateIdle) << slot;
}

TEST_F(MultiServerConnectorTest, EventForAServerOfTheGroup)
{
    struct Case {
        const char* what;
        std::string slotLogin;  // the login slot 4 is linked with
        int slotState;
        std::string eventLogin;
        bool reconnect;
    } cases[] = {
        {"same host, port and login: already served", "op", CConnectionStatus::kStateConnected, "op", false},
        {"still connecting counts as served", "op", CConnectionStatus::kStateConnecting, "op", false},
        {"another login: reconnected with the event's", "op", CConnectionStatus::kStateConnected, "guard", true},
        {"login letter case differs", "op", CConnectionStatus::kStateConnected, "OP", true},
    };
    for (const Case& c : cases) {
        // Each case gets its own fakes and connector, so a slot relinked by one case cannot change
        // the outcome of the next.
        FakeSlots fake;
        FakeSets fakeSets;
        CNetworkModel fakeModel;
        CMultiServerConnector conn(fake, fakeModel, fakeSets);
        conn.ConnectGroup(Group("G", 1), GroupAddresses({2, 4}));
        // ConnectGroup leaves slot 4 connecting with the default login; this link replaces it with
        // the login and state of the case. The recorded calls are cleared afterwards so that only
        // those of the event remain.
        fake.Link(4, Server("srv4", "10.0.0.4", 9000, c.slotLogin), 0, c.slotState);
        fake.calls.clear();

        // The returned slot is 4 whether or not a reconnect takes place, so the number of "event"
        // calls and the login left in the status are what tell the two outcomes apart.
        EXPECT_EQ(conn.ConnectAddress(Event("10.0.0.4", 9000, c.eventLogin)), 4) << c.what;
        EXPECT_EQ(fake.Calls("event").size(), c.reconnect ? 1u : 0u) << c.what;
        EXPECT_EQ(fake.statuses[4].GetAddress().m_login, c.reconnect ? c.eventLogin : c.slotLogin) << c.what;
        EXPECT_EQ(conn.GetLastRefusal(), CMultiServerConnector::Refusal::None) << c.what;
    }
}

TEST_F(MultiServerConnectorTest, EventForAnotherPortOfAGroupHostTakesAnIdleSlot)
{
    connector.ConnectGroup(Group("G", 1), GroupAddresses({0, 1}));
    slots.calls.clear();
    // Slot 1 holds the same host on port 9000, so port 9100 is a different server and slot 1 stays
    // as it is. Slots 0 and 1 are busy, which makes 2 the first idle one.
    EXPECT_EQ(connector.ConnectAddress(Event("10.0.0.1", 9100)), 2);
    EXPECT_EQ(slots.calls, (std::vector<std::string>{"event 2"}));
    EXPECT_EQ(slots.statuses[2].GetMode(), 1);
}

TEST_F(MultiServerConnectorTest, EventTakesTheFirstIdleSlot)
{
    for (int slot : {0, 1, 3})
        slots.Link(slot, Server("b", "10.2.0." + std::to_string(slot)), 0);
    // With 0, 1 and 3 taken, the first gap is 2. The fake links it at once, so the next event
    // skips 2 and 3 and lands in 4, giving five active slots.
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.20")), 2);
    EXPECT_EQ(connector.FindConnection(Event("192.168.1.20")), 2);
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.21")), 4);
    EXPECT_EQ(connector.GetActiveCount(), 5);
}

TEST_F(MultiServerConnectorTest, SixteenActiveSlotsRefuseAnotherServer)
{
    // Failed slots count: their reconnect tick brings them back without the operator.
    for (int slot = 0; slot < 15; ++slot)
        slots.Link(slot, Server("b", "10.3.0." + std::to_string(slot)), 0,
                   slot % 3 == 0 ? CConnectionStatus::kStateFailed : CConnectionStatus::kStateConnected);
    // Of the fifteen slots, 0, 3, 6, 9 and 12 have failed and ten are connected. All fifteen
    // count, so the event's server is the sixteenth.
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.30")), 15) << "the 16th is allowed";
    EXPECT_EQ(connector.GetActiveCount(), 16);
    // The event put slot 15 into mode 1. Linking it again in mode 0 leaves no event slot to take
    // over, and without this the next event would reuse slot 15 instead of being refused.
    slots.Link(15, Server("b", "10.3.0.15"), 0);

    slots.calls.clear();
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.31")), -1);
    EXPECT_EQ(connector.GetLastRefusal(), CMultiServerConnector::Refusal::ActiveLimit);
    EXPECT_TRUE(slots.calls.empty()) << "nothing is connected or dropped";
    EXPECT_EQ(connector.GetActiveCount(), 16);

    // One slot freed: the next event gets the lowest idle slot.
    slots.Disconnect(7);
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.31")), 7);
    // A success also clears the refusal kept from the earlier attempt.
    EXPECT_EQ(connector.GetLastRefusal(), CMultiServerConnector::Refusal::None);
    // Full again: a further event takes over the event slot instead of a 17th.
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.32")), 7);
    EXPECT_EQ(connector.GetActiveCount(), 16);
}

TEST_F(MultiServerConnectorTest, AtTheLimitTheOldestEventSlotIsTakenOver)
{
    for (int slot = 20; slot < 34; ++slot)
        slots.Link(slot, Server("b", "10.4.0." + std::to_string(slot)), 0);
    // Slot 12 is linked before slot 7 on purpose: a choice by slot number would give 7, while a
    // choice by connect time gives 12. With the fourteen slots from 20 to 33 this makes sixteen
    // active.
    slots.Link(12, Server("", "172.16.0.12"), 1, CConnectionStatus::kStateConnected);
    // Slot 7 is linked strictly later than slot 12.
    do
        slots.Link(7, Server("", "172.16.0.7"), 1, CConnectionStatus::kStateConnected);
    while (slots.statuses[7].GetConnectTime() <= slots.statuses[12].GetConnectTime());
    ASSERT_EQ(connector.GetActiveCount(), 16);

    slots.calls.clear();
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.40")), 12);
    // The takeover is a single ConnectEventSource call with no separate Disconnect before it, so
    // replacing the old link is left to the slot.
    EXPECT_EQ(slots.calls, (std::vector<std::string>{"event 12"}));
    EXPECT_EQ(connector.GetActiveCount(), 16);
    EXPECT_EQ(slots.statuses[12].GetAddress().m_host, "192.168.1.40");
}

TEST_F(MultiServerConnectorTest, AtTheLimitAGroupSlotIsReconnectedOnlyWhenItIsActive)
{
    // Seventeen servers for sixteen places: slots 0 to 15 are connected, and slot 16 has an
    // address in the group but no link.
    connector.ConnectGroup(Group("G", 1), GroupAddresses({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    ASSERT_EQ(connector.GetActiveCount(), 16);
    ASSERT_EQ(slots.statuses[16].GetState(), CConnectionStatus::kStateIdle);

    // Slot 16 stayed idle for the limit: its server's event is refused.
    EXPECT_EQ(connector.ConnectAddress(Event("10.0.0.16")), -1);
    EXPECT_EQ(connector.GetLastRefusal(), CMultiServerConnector::Refusal::ActiveLimit);
    // Slot 3 is active: another login takes it over without a 17th slot.
    EXPECT_EQ(connector.ConnectAddress(Event("10.0.0.3", 9000, "night")), 3);
    EXPECT_EQ(slots.statuses[3].GetAddress().m_login, "night");
    EXPECT_EQ(connector.GetActiveCount(), 16);
}

TEST(MultiServerConnectorSmall, EveryBookSlotBusyGivesNoSlot)
{
    // Eight slots are fewer than the limit of sixteen. Running out of idle slots is then the
    // reason for the refusal, and it is reported as NoFreeSlot, not as ActiveLimit.
    FakeSlots slots(8);
    FakeSets sets;
    CNetworkModel model;
    CMultiServerConnector connector(slots, model, sets);
    for (int slot = 0; slot < 8; ++slot)
        slots.Link(slot, Server("b", "10.5.0." + std::to_string(slot)), 0);
    slots.calls.clear();
    EXPECT_EQ(connector.ConnectAddress(Event("192.168.1.50")), -1);
    EXPECT_EQ(connector.GetLastRefusal(), CMultiServerConnector::Refusal::NoFreeSlot);
    EXPECT_TRUE(slots.calls.empty());
}

TEST_F(MultiServerConnectorTest, FindConnectionSeesOnlyConnectingAndConnectedSlots)
{
    slots.Link(3, Server("a", "10.6.0.1"), 0, CConnectionStatus::kStateFailed);
    slots.Link(5, Server("a", "10.6.0.1", 9010), 0, CConnectionStatus::kStateConnected);
    slots.Link(6, Server("a", "10.6.0.1"), 0, CConnectionStatus::kStateConnected);
    slots.Link(8, Server("a", "10.6.0.1"), 0, CConnectionStatus::kStateConnecting);
    // Slot 3 has the right address but has failed, and slot 5 has another port. Slots 6 and 8 both
    // match, and the lower number is returned.
    EXPECT_EQ(connector.FindConnection(Event("10.6.0.1")), 6);
    EXPECT_EQ(connector.FindConnection(Event("10.6.0.1", 9010)), 5);
    EXPECT_EQ(connector.FindConnection(Event("10.6.0.2")), -1);
    EXPECT_EQ(connector.FindConnection(Event("10.6.0.1", 9020)), -1);
}

TEST_F(MultiServerConnectorTest, RequestsToAllServers)
{
    auto only = [&](const std::string& kind) { return slots.Calls(kind); };
    // valueOf gives the expected text for slot i. Clearing the record at the end lets the next
    // request be checked alone, so every request in this test needs its check before the following
    // one is sent.
    auto expectAll = [&](const std::string& kind, auto valueOf) {
        const std::vector<std::string> calls = only(kind);
        ASSERT_EQ(calls.size(), 64u) << kind;
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(calls[static_cast<size_t>(i)], valueOf(i)) << kind;
        slots.calls.clear();
    };

    connector.SelectForMessage39(3, 5);
    expectAll("39", [](int i) { return Call("39", i, i == 3 ? 5 : 0); });
    EXPECT_EQ(model.GetSelectedSlot(), 3);

    // Slot 2 gets 38 with both values and the other 63 slots get 39 with 0. Slot 2 must not get
    // that 39 as well, which the count of 0 below checks.
    connector.SelectAudio(2, 0x11, 0x22);
    EXPECT_EQ(only("38"), (std::vector<std::string>{Call("38", 2, 0x11, 0x22)}));
    const std::vector<std::string> cleared = only("39");
    EXPECT_EQ(cleared.size(), 63u);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), Call("39", 2, 0)), 0);
    slots.calls.clear();
    EXPECT_EQ(model.GetSelectedSlot(), 2);

    // The arguments are the on flag, the slot and the value. Slot 4 gets "46 4 1 9", and the
    // others get zeros so that a selection made earlier elsewhere is taken back.
    connector.SelectForMessage46(1, 4, 9);
    expectAll("46", [](int i) { return i == 4 ? Call("46", i, 1, 9) : Call("46", i, 0, 0); });
    EXPECT_EQ(model.GetSelectionOn(), 1);
    EXPECT_EQ(model.GetSelectionSlot(), 4);
    EXPECT_EQ(model.GetSelectionValue(), 9);
    // With the flag at 0 the slot and value are ignored in what is sent: slot 4 gets zeros like
    // the rest.
    connector.SelectForMessage46(0, 4, 9);
    expectAll("46", [](int i) { return Call("46", i, 0, 0); });
    EXPECT_EQ(model.GetSelectionOn(), 0);

    connector.SendControl36ToAll(1);
    expectAll("36", [](int i) { return Call("36", i, 1); });
    connector.SendVideo11ToAll(0);
    expectAll("11", [](int i) { return Call("11", i, 0); });
}

} // namespace
