// The network node and its connector against simulated servers over
// loopback: a group connects exactly its slots and a disconnect of
// everything drops them, an outside event sent to the client's receiver
// connects its server, the 16-active limit holds against real links, the
// requests to all servers arrive at every server byte for byte (and not at a
// server whose protocol version is too low), and the group's settings sets
// are saved and loaded through the program's holder.

#include "client/core/Appc.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/MultiServerConnector.h"
#include "client/display/AllServersLayout.h"
#include "platform/msg/tests/PumpUntil.h"
#include "framework/NotifyWnd.h"
#include "framework/RegStorage.h"
#include "framework/SettingsPassword.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/simulator/EventSender.h"
#include "client/core/tests/SimServerRecord.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using zem::sim::Bytes;
using zem::sim::Channel;
using zem::sim::EventKind;
using zem::sim::Match;

namespace {

// Messages from WM_APP upward are left to the application, so this one does not collide with the
// system's window messages.
constexpr UINT kWakeMessage = WM_APP + 101;

// Writes each word as four bytes with the lowest first, the order in which the servers receive it:
// 0x11 becomes 11 00 00 00 in hex. A body of three words is therefore twelve bytes long.
Bytes Words(std::initializer_list<std::uint32_t> words)
{
    Bytes b;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return b;
}

// Wakes the test's message pump on every state change of any slot and on
// every event the receiver accepts.
class NetworkWatch : public CNotifyTarget2 {
public:
    explicit NetworkWatch(CAppcCoreNetwork& network) : m_network(network), m_wnd(this)
    {
        // The last argument is the slot number, and -1 stands for the event list. The destructor
        // has to pass the same four values to Remove, and the network must still exist at that
        // point.
        for (int i = 0; i < network.GetConnectionCount(); ++i)
            State(i).GetNotifyMessage()->Add(m_wnd.GetSafeHwnd(), kWakeMessage, 0, i);
        Events().GetNotifyMessage()->Add(m_wnd.GetSafeHwnd(), kWakeMessage, 0, -1);
    }
    ~NetworkWatch()
    {
        Events().GetNotifyMessage()->Remove(m_wnd.GetSafeHwnd(), kWakeMessage, 0, -1);
        for (int i = 0; i < m_network.GetConnectionCount(); ++i)
            State(i).GetNotifyMessage()->Remove(m_wnd.GetSafeHwnd(), kWakeMessage, 0, i);
    }
    // The content of the message is of no interest. Its arrival ends the pump's wait, and the
    // condition is then read from the network itself.
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }

    bool WaitForStates(const std::vector<int>& slots, int state)
    {
        // All listed slots have to be in the state during the same check. Slots outside the list
        // are not looked at, so a test that cares about them checks them separately.
        return PumpUntil([&] {
            for (int slot : slots)
                if (m_network.GetConnection(slot)->GetStatus()->GetState() != state)
                    return false;
            return true;
        });
    }

private:
    CNotify& State(int slot) { return m_network.GetConnection(slot)->GetStatus()->GetStateNotify(); }
    CNotify& Events() { return m_network.GetNetworkEvents()->GetEventList()->GetAddedNotify(); }

    CAppcCoreNetwork& m_network;
    CNotifyWnd2 m_wnd;
};

// Records the settings-set calls that reach the program's holder.
class SetRecorder : public CExtC {
public:
    // The log belongs to the fixture and is only referenced here, so the entries remain readable
    // after the holder has destroyed its extension.
    explicit SetRecorder(std::vector<std::string>& log) : m_log(log) {}
    void Start() override {}
    void Stop() override {}
    void ShowView(QWidget*) override {}
    void CloseView(QWidget*) override {}
    BOOL LoadDefaultSettings() override { return TRUE; }
    BOOL SaveDefaultSettings() override { return TRUE; }
    void LoadSettingsSet(int number) override { m_log.push_back("load " + std::to_string(number)); }
    void SaveSettingsSet(int number) override { m_log.push_back("save " + std::to_string(number)); }
    void ForgetSettingsSet(int) override {}
    std::unique_ptr<CExtIfSocket2> CreateChannel(int, CSocketControl*) override { return nullptr; }

private:
    std::vector<std::string>& m_log;
};

// The listener tells whether it listens only through GetListeningPort; it is
// read at short intervals within a generous limit. The port, 0 when the
// wait ran out.
UINT WaitForListening(CAppcCoreNetworkEvents& events, bool listening)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + 30s;
    // The comparison of two truth values serves both directions: the loop goes on while "has a
    // port" differs from what is wanted. Each round waits at most 5 ms, and less when a message
    // arrives.
    while ((events.GetListeningPort() != 0) != listening && std::chrono::steady_clock::now() < end)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    return events.GetListeningPort();
}

class MultiServerLinkTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        // The factory has to be in place before the holder is created and initialised, or the
        // program would run without the recorder and m_sets would stay empty.
        SetAppcExtensionFactory([this](CAppc*) { return std::make_unique<SetRecorder>(m_sets); });
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        ASSERT_TRUE(m_holder->Init());
        // These are plain pointers into the tree owned by the holder. They are valid only between
        // Init and Uninit.
        network = m_holder->GetAppc()->GetCore()->GetNetwork();
        connector = network->GetConnector();
        watch = std::make_unique<NetworkWatch>(*network);
    }

    void TearDown() override
    {
        // The pointer is null when SetUp stopped at a failed Init, and also when a test has
        // already taken the tree down itself.
        if (connector)
            connector->DisconnectAll();
        // The watch unsubscribes from the network's notifiers in its destructor, so it has to go
        // while the network is still there.
        watch.reset();
        if (m_holder)
            m_holder->Uninit();
        m_holder.reset();
        // The servers stop last, after the client has closed its links, so that no slot sees a
        // lost server and starts to reconnect during the teardown.
        for (auto& server : servers)
            server->Stop();
        // The factory's lambda captures this fixture. Leaving it installed would let a later
        // holder write into a destroyed object.
        SetAppcExtensionFactory(nullptr);
        SettingsTest::TearDown();
    }

    // Each server is held through a pointer, so the returned reference stays valid when more
    // servers are added and the vector moves its elements. The default version 40 is high enough
    // for all the requests used in these tests.
    zem::sim::SimServer& AddServer(std::uint32_t version = 40, std::initializer_list<int> cameras = {0})
    {
        zem::sim::ServerConfig cfg;
        cfg.name = "sim" + std::to_string(servers.size());
        cfg.users[kSimOperator] = kSimPassword;
        cfg.version = version;
        for (int camera : cameras)
            cfg.cameras[camera].present = true;
        servers.push_back(std::make_unique<zem::sim::SimServer>(cfg));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed start is
        // recorded and the test runs on.
        EXPECT_TRUE(servers.back()->Start());
        return *servers.back();
    }

    static CAddressGroup Group(int number)
    {
        CAddressGroup g;
        g.SetName("Group " + std::to_string(number));
        g.SetNumber(number);
        return g;
    }

    // Waits until the server has seen `count` logins on each channel.
    static bool LoggedIn(zem::sim::SimServer& server, std::size_t count)
    {
        // A link consists of two connections with a login on each, so one channel alone does not
        // show that the link is complete.
        return server.Log().WaitForCount(Match::Event(EventKind::LoggedIn, Channel::Control), count, 30s).size() ==
                   count &&
               server.Log().WaitForCount(Match::Event(EventKind::LoggedIn, Channel::Video), count, 30s).size() ==
                   count;
    }

    CAppEnvironment m_environment;
    std::unique_ptr<CAppcHolder> m_holder;
    std::vector<std::string> m_sets;
    std::vector<std::unique_ptr<zem::sim::SimServer>> servers;
    CAppcCoreNetwork* network = nullptr;
    CMultiServerConnector* connector = nullptr;
    std::unique_ptr<NetworkWatch> watch;
};

TEST_F(MultiServerLinkTest, GroupConnectsExactlyItsSlotsAndDisconnectAllDropsThem)
{
    std::vector<CAddress1> addresses(64);
    const int slots[] = {0, 5, 9};
    for (int i = 0; i < 3; ++i)
        addresses[slots[i]] = SimServerRecord(AddServer(), "srv" + std::to_string(i));

    // The call only starts the links. The logins follow on the slots' threads, which is why the
    // state is waited for before anything is checked.
    ASSERT_TRUE(connector->ConnectGroup(Group(4), addresses));
    ASSERT_TRUE(watch->WaitForStates({0, 5, 9}, CConnectionStatus::kStateConnected));
    for (int i = 0; i < 64; ++i) {
        CAppcCoreConnection* slot = network->GetConnection(i);
        const bool member = i == 0 || i == 5 || i == 9;
        // Checking the threads as well as the state shows that the slots outside the group did not
        // even try to connect.
        EXPECT_EQ(slot->HasLinkThreads(), member) << i;
        if (!member)
            EXPECT_EQ(slot->GetStatus()->GetState(), CConnectionStatus::kStateIdle) << i;
    }
    // Slot 5 is the second entry of the slots array, so it holds the server named with index 1.
    EXPECT_EQ(network->GetConnection(5)->GetStatus()->GetServerName(), "srv1");
    EXPECT_EQ(network->GetModel()->GetState(), CNetworkModel::kStateGroupConnected);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(LoggedIn(*servers[i], 1)) << i;
        // One link per server: one control and one video connection, nothing more.
        EXPECT_EQ(servers[i]->Log().Find(Match::Event(EventKind::Accepted)).size(), 2u) << i;
    }

    connector->DisconnectAll();
    // Nothing is waited for here: when DisconnectAll returns, the threads have ended and every
    // slot is idle.
    for (int i = 0; i < 64; ++i) {
        EXPECT_FALSE(network->GetConnection(i)->HasLinkThreads()) << i;
        EXPECT_EQ(network->GetConnection(i)->GetStatus()->GetState(), CConnectionStatus::kStateIdle) << i;
    }
    EXPECT_EQ(network->GetModel()->GetState(), CNetworkModel::kStateNoGroup);
    // The servers notice the end on their own threads, so their side does need a wait: two
    // connections closed for each server.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(servers[i]->Log().WaitForCount(Match::Event(EventKind::Closed), 2, 30s).size(), 2u) << i;
}

TEST_F(MultiServerLinkTest, RequestsToAllServersArriveByteForByte)
{
    // The display node makes the selected server play its audio (38 to it, 39
    // to the others) whenever the selection or the cells change; here only
    // the connector's own requests are counted.
    network->GetModel()->SetToggleOption(0);
    zem::sim::SimServer& a = AddServer(40);
    zem::sim::SimServer& b = AddServer(40);
    // Knows 36, 38 and 39, but not 46 (version 34 and below).
    zem::sim::SimServer& c = AddServer(30);
    std::vector<CAddress1> addresses(64);
    addresses[1] = SimServerRecord(a, "a");
    addresses[2] = SimServerRecord(b, "b");
    addresses[7] = SimServerRecord(c, "c");
    ASSERT_TRUE(connector->ConnectGroup(Group(1), addresses));
    // Each server has to be connected before the requests are sent, because a request reaches only
    // a slot that has a link.
    ASSERT_TRUE(watch->WaitForStates({1, 2, 7}, CConnectionStatus::kStateConnected));
    zem::sim::SimServer* bySlot[] = {&a, &b, &c};
    std::uint64_t after[3];
    // The position in each log before the first request. Searches start after it, so whatever the
    // login had already sent is not counted.
    for (int i = 0; i < 3; ++i)
        after[i] = bySlot[i]->Log().LastSeq();

    // Slot 2 is server b, so b gets 39 with 5 in the first word, and a and c get 39 with zeros.
    connector->SelectForMessage39(2, 5);
    // Slot 7 is server c, which gets 38; a and b get their second 39. In the body the last
    // argument comes first: 0x11, then 0x3, followed by a 1.
    connector->SelectAudio(7, 0x3, 0x11);
    // Slot 1 is server a, which gets the words 1, 4, 0, 0, while b gets four zeros. Server c is
    // left out because of its version.
    connector->SelectForMessage46(1, 1, 4);
    connector->SendControl36ToAll(0);
    connector->SendVideo11ToAll(0);

    struct Expected {
        Channel channel;
        std::int32_t type;
        Bytes body;
    };
    // One row for each server in the order a, b, c, listing the requests in the order in which
    // they were sent. The third row has no 46, and its 38 stands where the others have their
    // second 39.
    const std::vector<Expected> expected[3] = {
        {{Channel::Control, 39, Words({0, 0, 0})},
         {Channel::Control, 39, Words({0, 0, 0})},
         {Channel::Control, 46, Words({1, 4, 0, 0})},
         {Channel::Control, 36, Words({0})},
         {Channel::Video, 11, Words({0})}},
        {{Channel::Control, 39, Words({5, 0, 0})},
         {Channel::Control, 39, Words({0, 0, 0})},
         {Channel::Control, 46, Words({0, 0, 0, 0})},
         {Channel::Control, 36, Words({0})},
         {Channel::Video, 11, Words({0})}},
        {{Channel::Control, 39, Words({0, 0, 0})},
         {Channel::Control, 38, Words({0x11, 0x3, 1})},
         {Channel::Control, 36, Words({0})},
         {Channel::Video, 11, Words({0})}},
    };
    for (int i = 0; i < 3; ++i) {
        zem::sim::MessageLog& log = bySlot[i]->Log();
        // The last request of each channel; once it is there, every request
        // of that channel sent before it has been read too (each channel
        // keeps its order; the two channels are independent).
        ASSERT_TRUE(log.WaitFor(Match{EventKind::Message, Channel::Video, 11, {},
                                      [](const zem::sim::Record& r) { return r.body == Words({0}); }},
                                30s, after[i]))
            << "server " << i;
        // 36 {0}, not any 36: the login's own 36 {1} may come before or after it.
        ASSERT_TRUE(log.WaitFor(Match{EventKind::Message, Channel::Control, 36, {},
                                      [](const zem::sim::Record& r) { return r.body == Words({0}); }},
                                30s, after[i]))
            << "server " << i;
        // The channels are compared separately because no order between them is guaranteed; within
        // one channel the order has to match exactly.
        for (Channel channel : {Channel::Control, Channel::Video}) {
            std::vector<Expected> want;
            for (const Expected& e : expected[i])
                if (e.channel == channel)
                    want.push_back(e);
            std::vector<Expected> got;
            for (const zem::sim::Record& r : log.Find(Match{EventKind::Message, channel, {}, {}, {}}, after[i])) {
                // The login's own 36 {1} and 11 {1} may still be on their way.
                const bool loginValue = (r.type == 36 || r.type == 11) && r.body == Words({1});
                if (!loginValue && (r.type == 36 || r.type == 38 || r.type == 39 || r.type == 46 ||
                                    (channel == Channel::Video && r.type == 11)))
                    got.push_back({r.channel, r.type, r.body});
            }
            // The received types and bytes as text, used only in the message of a failed count.
            std::string gotText;
            for (const Expected& e : got) {
                gotText += " " + std::to_string(e.type) + "{";
                for (unsigned char b : e.body)
                    gotText += std::to_string(b) + ",";
                gotText += "}";
            }
            // Has to stop the test on a difference, since the loop below uses one index for both
            // lists and would run past the end of the shorter one.
            ASSERT_EQ(got.size(), want.size()) << "server " << i << " got" << gotText;
            for (size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].type, want[k].type) << "server " << i << " request " << k;
                EXPECT_EQ(got[k].body, want[k].body) << "server " << i << " request " << k;
            }
        }
    }
    // SelectAudio came after SelectForMessage39 and moved the selected slot from 2 to 7. The slot
    // of message 46 is kept apart from it and stays 1.
    EXPECT_EQ(network->GetModel()->GetSelectedSlot(), 7);
    EXPECT_EQ(network->GetModel()->GetSelectionSlot(), 1);
}

TEST_F(MultiServerLinkTest, OutsideEventConnectsItsServer)
{
    zem::sim::SimServer& server = AddServer();
    CAppcCoreNetworkEvents* events = network->GetNetworkEvents();
    CEventReceiverSettings* settings = events->GetReceiverSettings();
    // Port 0 lets the system choose a free port, so the test cannot clash with another program.
    // The real number is known only once the receiver listens.
    settings->SetPort(0);
    settings->SetPassword("rx-Secret");
    settings->SetEnabled(TRUE);
    events->SetListening(TRUE);
    const UINT port = WaitForListening(*events, true);
    ASSERT_NE(port, 0u);

    // Two separate passwords travel in the event: receiverPassword has to match the receiver's own
    // setting, while login and password are meant for connecting to the server at serverPort.
    zem::sim::OutsideEvent event;
    event.login = "operator";
    event.password = "secret";
    event.receiverPassword = "rx-Secret";
    event.text = "Door 3 opened";
    event.source = "Access control";
    event.serverPort = server.VideoPort();
    ASSERT_EQ(zem::sim::SendOutsideEvents("127.0.0.1", static_cast<std::uint16_t>(port), {event}),
              zem::sim::SendResult::Acknowledged);
    std::vector<CNetworkEventRecord> received;
    ASSERT_TRUE(PumpUntil([&] {
        // Fetching inside the condition is enough, because the watch wakes the pump for each event
        // that the receiver accepts.
        events->GetEventList()->FetchNew(received);
        return !received.empty();
    }));
    const CNetworkEventRecord& record = received.front();
    EXPECT_EQ(record.senderAddress, "127.0.0.1");
    EXPECT_EQ(record.port, server.VideoPort());
    EXPECT_EQ(record.eventText, "Door 3 opened");

    // Receiving an event connects nothing by itself; the link is made only by the ConnectAddress
    // call that follows.
    EXPECT_EQ(connector->FindConnection(record), -1);
    const int slot = connector->ConnectAddress(record);
    ASSERT_EQ(slot, 0) << "the first idle slot";
    ASSERT_TRUE(watch->WaitForStates({slot}, CConnectionStatus::kStateConnected));
    CConnectionStatus* status = network->GetConnection(slot)->GetStatus();
    EXPECT_EQ(status->GetMode(), 1);
    // An event names no server, so the name is put together from login, address and port.
    EXPECT_EQ(status->GetServerName(), "operator@127.0.0.1:" + std::to_string(server.VideoPort()));
    EXPECT_EQ(connector->FindConnection(record), slot);
    const auto login = server.Log().WaitFor(Match::Event(EventKind::LoggedIn, Channel::Control), 30s);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user, "operator");

    // The tree's end stops the receiver: nobody listens on the port any more.
    connector->DisconnectAll();
    // TearDown looks at this pointer and at m_holder. Clearing both keeps it from using the tree
    // that is destroyed here, and the watch again goes before the network.
    connector = nullptr;
    watch.reset();
    m_holder->Uninit();
    m_holder.reset();
    // The same event to the same port was acknowledged before, so the failed connection now comes
    // from the receiver being gone.
    EXPECT_EQ(zem::sim::SendOutsideEvents("127.0.0.1", static_cast<std::uint16_t>(port), {event}),
              zem::sim::SendResult::ConnectFailed);
}

TEST_F(MultiServerLinkTest, SixteenActiveSlotsAtMost)
{
    // Three servers are enough for seventeen slots, because several slots may link to the same
    // server.
    zem::sim::SimServer* group[] = {&AddServer(), &AddServer(), &AddServer()};
    zem::sim::SimServer& outsider = AddServer();
    std::vector<CAddress1> addresses(64);
    std::vector<int> connected;
    for (int k = 0; k < 17; ++k) {
        // The slots are 2, 5, 8 up to 50. The first sixteen end at 47, and slot 50 with k = 16 is
        // the one over the limit.
        const int slot = 2 + 3 * k;
        addresses[static_cast<size_t>(slot)] = SimServerRecord(*group[k % 3], "srv" + std::to_string(k));
        if (k < 16)
            connected.push_back(slot);
    }
    EXPECT_FALSE(connector->ConnectGroup(Group(2), addresses)) << "the 17th server is left out";
    ASSERT_TRUE(watch->WaitForStates(connected, CConnectionStatus::kStateConnected));
    EXPECT_EQ(connector->GetActiveCount(), 16);
    EXPECT_FALSE(network->GetConnection(2 + 3 * 16)->HasLinkThreads());
    // Server 0 serves k = 0, 3, 6, 9, 12 and 15, which is six links. Servers 1 and 2 get five
    // each; k = 16 would have been the sixth of server 1.
    EXPECT_TRUE(LoggedIn(*group[0], 6));
    EXPECT_TRUE(LoggedIn(*group[1], 5));
    EXPECT_TRUE(LoggedIn(*group[2], 5));

    CNetworkEventRecord event;
    event.senderAddress = "127.0.0.1";
    event.port = outsider.VideoPort();
    event.login = "operator";
    event.password = "secret";
    // Many slots are idle, but sixteen are active and all of them belong to the group, so there is
    // no event slot to take over.
    EXPECT_EQ(connector->ConnectAddress(event), -1);
    EXPECT_EQ(connector->GetLastRefusal(), CMultiServerConnector::Refusal::ActiveLimit);
    EXPECT_EQ(connector->GetActiveCount(), 16);
    // The refusal must leave every link as it was: exactly the sixteen slots of the group still
    // have threads.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(network->GetConnection(i)->HasLinkThreads(),
                  std::find(connected.begin(), connected.end(), i) != connected.end())
            << i;

    // One group slot dropped by the operator: the event's server gets the lowest idle slot.
    network->GetConnection(5)->Disconnect();
    // Freeing slot 5 brings the active count down to 15. The event's server does not go into the
    // freed slot but into 0, which was idle all along and is lower.
    EXPECT_EQ(connector->ConnectAddress(event), 0);
    ASSERT_TRUE(watch->WaitForStates({0}, CConnectionStatus::kStateConnected));
    EXPECT_TRUE(LoggedIn(outsider, 1));
}

TEST_F(MultiServerLinkTest, GroupSettingsSetsGoThroughTheHolder)
{
    std::vector<CAddress1> addresses(64);
    // A group without a single address is enough here: the settings sets are saved and loaded even
    // when no server is connected.
    connector->ConnectGroup(Group(7), addresses);
    EXPECT_EQ(m_sets, (std::vector<std::string>{"save 0", "load 0", "load 7"}));
    m_sets.clear();
    EXPECT_TRUE(connector->SaveGroupSettings());
    EXPECT_EQ(m_sets, (std::vector<std::string>{"save 7"}));
    m_sets.clear();
    connector->DisconnectAll();
    EXPECT_EQ(m_sets, (std::vector<std::string>{"save 7", "load 0"}));
}

TEST_F(MultiServerLinkTest, NodesOfTheNetwork)
{
    EXPECT_EQ(network->GetConnection(64), nullptr);
    EXPECT_EQ(network->GetConnection(-1), nullptr);
    // The highest slot and the highest camera, so both ranges are checked at their upper end; the
    // two lines below go one past each of them.
    EXPECT_EQ(network->GetCamera(63, 31), network->GetConnection(63)->GetState()->GetVideo()->GetCamera(31));
    EXPECT_EQ(network->GetCamera(0, 32), nullptr);
    EXPECT_EQ(network->GetCamera(64, 0), nullptr);
    // The events node and 64 connections. The events node is child 0, so connection n is child n +
    // 1 and the last one is child 64.
    ASSERT_EQ(network->GetChildCount(), 65);
    EXPECT_EQ(network->GetChild(0), network->GetNetworkEvents());
    EXPECT_EQ(network->GetChild(64), network->GetConnection(63));
    EXPECT_NE(network->GetSynopticTable(), nullptr);
    EXPECT_NE(network->GetDialer(), nullptr);
    EXPECT_TRUE(network->IsInitialized());
    EXPECT_TRUE(network->GetNetworkEvents()->IsInitialized());
}

TEST_F(MultiServerLinkTest, ReceiverSettingsFollowTheDefaultSettings)
{
    const std::string key = "\\appc\\core\\network\\network_events";
    {
        // The values are written straight to the node's key before any load, with the password in
        // plain text, as a user could enter them by hand.
        CRegStorage store(key);
        ASSERT_TRUE(store.WriteDword("enabled", 1));
        ASSERT_TRUE(store.WriteDword("port", 0));
        ASSERT_TRUE(store.WriteString("password", "from-registry"));
    }
    CAppcCoreNetworkEvents* events = network->GetNetworkEvents();
    ASSERT_EQ(events->GetListeningPort(), 0u) << "not enabled before the load";
    // A settings set leaves the receiver alone.
    m_holder->LoadSettingsSet(3);
    EXPECT_FALSE(events->GetReceiverSettings()->HasPassword());
    m_holder->LoadDefaultSettings();
    EXPECT_TRUE(events->GetReceiverSettings()->PasswordMatches("from-registry"));
    std::string loadedRecord;
    // The stored record is kept for the comparison after the set's save.
    ASSERT_TRUE(CRegStorage(key).ReadString("password", loadedRecord));
    EXPECT_TRUE(IsSettingsPasswordHash(loadedRecord)) << "the load replaced the password by its hash";
    EXPECT_NE(WaitForListening(*events, true), 0u) << "the load applies \"enabled\"";

    // Both values now differ from the stored ones, so if the set's save wrote the receiver's
    // settings, the comparison of the password below would show it.
    events->GetReceiverSettings()->SetEnabled(FALSE);
    events->GetReceiverSettings()->SetPassword("changed");
    m_holder->SaveSettingsSet(3);
    {
        CRegStorage store(key);
        std::string password;
        ASSERT_TRUE(store.ReadString("password", password));
        EXPECT_EQ(password, loadedRecord) << "a set's save writes nothing of the receiver";
    }
    m_holder->SaveDefaultSettings();
    CRegStorage store(key);
    std::string password;
    // Starts at 1 so that the expected 0 can come only from the value that was read.
    DWORD enabled = 1;
    ASSERT_TRUE(store.ReadString("password", password));
    ASSERT_TRUE(store.ReadDword("enabled", &enabled));
    // The saved form is a hash, so it is checked against the password and not compared as text.
    EXPECT_TRUE(CheckSettingsPassword(password, "changed"));
    EXPECT_EQ(enabled, 0u);
    events->SetListening(FALSE);
    // The listener ends some time after the call, so the port is waited for until it reads 0.
    EXPECT_EQ(WaitForListening(*events, false), 0u);
}

TEST_F(MultiServerLinkTest, AllServersLayoutShowsTheConnectedSlotsCamerasAndNothingElse)
{
    std::vector<CAddress1> addresses(64);
    addresses[1] = SimServerRecord(AddServer(40, {0, 2}), "a");
    addresses[3] = SimServerRecord(AddServer(40, {1}), "b");
    ASSERT_TRUE(connector->ConnectGroup(Group(1), addresses));
    ASSERT_TRUE(watch->WaitForStates({1, 3}, CConnectionStatus::kStateConnected));

    std::vector<DWORD> masks;
    for (int i = 0; i < network->GetConnectionCount(); ++i)
        masks.push_back(network->GetConnection(i)->GetState()->GetVideo()->GetAvailableCameraMask());
    // Bit n stands for camera n: cameras 0 and 2 of slot 1 give 0b101, camera 1 of slot 3 gives
    // 0b10.
    EXPECT_EQ(masks[1], 0b101u);
    EXPECT_EQ(masks[3], 0b10u);
    const CDisplayLayout layout = MakeAllServersLayout(masks);
    EXPECT_EQ(layout.GetPatternIndex(), 1);
    // A cell names its camera by slot * 32 + camera: slot 1 gives 32 + 0 = 32 and 32 + 2 = 34,
    // slot 3 gives 96 + 1 = 97. The cells fill up in that order without gaps for missing cameras
    // or idle slots.
    EXPECT_EQ(layout.GetCell(0), (CameraView{32, 0}));
    EXPECT_EQ(layout.GetCell(1), (CameraView{34, 0}));
    EXPECT_EQ(layout.GetCell(2), (CameraView{97, 0}));
    for (int cell = 3; cell < kMaxCells; ++cell)
        EXPECT_EQ(layout.GetCell(cell), kEmptyCell) << cell;
}

} // namespace
