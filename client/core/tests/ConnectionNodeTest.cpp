// An initialised slot against the recording-server simulator over loopback,
// driven by its own window and reconnect timer: the requests after a login
// and their order, cameras' stream states, reconnection after a drop and
// after a silent link, the two login refusals that are never retried, the
// operator's disconnect, and an alarm confirmed byte for byte.

#include "client/core/AppcCoreConnection.h"
#include "client/core/tests/StateWatch.h"
#include "client/net/NetworkEventList.h"
#include "framework/ZureIni.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Thread.h"
#include "client/core/tests/SimServerRecord.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using zem::sim::Bytes;
using zem::sim::Channel;
using zem::sim::EventKind;
using zem::sim::Match;
using zem::sim::Record;
using zem::sim::Target;

namespace {

// Reconnects wait for the 5-second tick; a silent link for the watchdog.
constexpr int kLinkLimitMs = 60000;
constexpr UINT kLogWake = WM_APP + 300;

class ConnectionNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.users[kSimOperator] = kSimPassword;
        cfg.version = 40;
        for (int i : {0, 3})
            cfg.inputs[i].present = true;
        cfg.outputs[1].present = true;
        cfg.cameras[0].present = true;
        cfg.cameras[2].present = true;
        cfg.audio[0].present = true;
        cfg.audioPacketMs = 0;
    }

    void StartServer()
    {
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        record = SimServerRecord(*server);
        // Whatever reaches the server wakes this thread's message loop, so
        // the test waits for the server and pumps the slot's window at once.
        const DWORD thread = GetCurrentThreadId();
        server->Log().SetObserver([thread](const Record&) { PostThreadMessage(thread, kLogWake, 0, 0); });
        slot.Init();
    }

    void StopServer()
    {
        server->Log().SetObserver(nullptr);
        server->Stop();
    }

    void TearDown() override
    {
        slot.Disconnect();
        slot.Uninit();
        if (server)
            StopServer();
    }

    // The first record of the server's log after `afterSeq` that matches,
    // pumping the slot's window and timer meanwhile.
    std::optional<Record> WaitLog(const Match& m, std::uint64_t afterSeq = 0)
    {
        std::optional<Record> found;
        Pump([&] {
            const auto records = server->Log().Find(m, afterSeq);
            if (!records.empty())
                found = records.front();
            return found.has_value();
        });
        return found;
    }

    // Runs the test's message loop (the slot's window, timer and the
    // watcher) until the condition holds.
    static bool Pump(const std::function<bool()>& done) { return PumpUntil(done, kLinkLimitMs); }

    bool Connected() { return slot.GetStatus()->GetState() == CConnectionStatus::kStateConnected; }

    size_t Count(const Match& m) { return server->Log().Find(m).size(); }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    CAddress1 record;
    CAppcCoreConnection slot{1, nullptr, nullptr};
};

Match LoggedIn(Channel channel) { return Match::Event(EventKind::LoggedIn, channel); }

// The messages of one connection, without its login and keep-alives.
std::vector<Record> Requests(const std::vector<Record>& log, std::uint64_t conn, const std::set<int>& skip)
{
    std::vector<Record> out;
    for (const Record& r : log)
        if (r.kind == EventKind::Message && r.conn == conn && !skip.count(r.type))
            out.push_back(r);
    return out;
}

TEST_F(ConnectionNodeTest, LoginRequestsArriveInOrder)
{
    StartServer();
    slot.ConnectTo(record);
    const auto c41 = WaitLog(Match::Msg(Channel::Control, 41));
    ASSERT_TRUE(c41);
    const auto v11 = WaitLog(Match::Msg(Channel::Video, 11));
    ASSERT_TRUE(v11);

    const auto log = server->Log().Snapshot();
    const auto control = Requests(log, c41->conn, {20, 44, 34});
    const auto video = Requests(log, v11->conn, {3, 31, 10});

    const std::vector<std::pair<int, Bytes>> expectedControl = {
        {77, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // the video node, version 39 or more
        {60, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // camera 0's dome names
        {60, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // and supported commands
        {60, {2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // camera 2's
        {60, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {80, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // audio, version above 37
        {36, {1, 0, 0, 0}},
        {41, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    const std::vector<std::pair<int, Bytes>> expectedVideo = {
        {5, {1, 0}}, // camera 0's description
        {5, {7, 0}}, // and values
        {5, {1, 2}},
        {5, {7, 2}},
        {5, {5, 0}}, // audio channel 0
        {5, {4, 0}}, // the inout node: the masks,
        {5, {2, 0}}, // then the inputs' names,
        {5, {2, 3}},
        {5, {3, 1}}, // then the outputs'
        {11, {1, 0, 0, 0}},
    };
    ASSERT_GE(control.size(), expectedControl.size());
    for (size_t i = 0; i < expectedControl.size(); ++i) {
        EXPECT_EQ(control[i].type, expectedControl[i].first) << "control request " << i;
        EXPECT_EQ(control[i].body, expectedControl[i].second) << "control request " << i;
    }
    // The cameras' stream requests follow, once their stream states have
    // reached them.
    ASSERT_GE(video.size(), expectedVideo.size());
    for (size_t i = 0; i < expectedVideo.size(); ++i) {
        EXPECT_EQ(video[i].type, expectedVideo[i].first) << "video request " << i;
        EXPECT_EQ(video[i].body, expectedVideo[i].second) << "video request " << i;
    }
    EXPECT_EQ(slot.GetState()->GetUserState()->GetA(), 0u);
}

TEST_F(ConnectionNodeTest, AnOldServerGetsNoConnectedMessage)
{
    cfg.version = 9;
    StartServer();
    slot.ConnectTo(record);
    ASSERT_TRUE(WaitLog(Match::Msg(Channel::Video, 11)));
    // Control 41 would be queued right after control 36, in the same
    // reaction; an output switch queued after that marks the end of what the
    // login sent on the control queue.
    ASSERT_TRUE(WaitLog(Match::Msg(Channel::Control, 36)));
    ASSERT_TRUE(slot.GetState()->GetInout()->GetOutput(1)->SetOutput(1));
    ASSERT_TRUE(WaitLog(Match::Msg(Channel::Control, 22)));
    EXPECT_EQ(Count(Match::Msg(Channel::Control, 41)), 0u);
}

// Speed bit 8: the video thread is told to open the cameras' own stream
// connections, which ask for their pictures themselves; the video connection
// is not asked. The user command queued after the login requests marks the
// end of what the login sent on the video connection.
TEST_F(ConnectionNodeTest, WithCameraStreamsTheStreamsAskForPictures)
{
    StartServer();
    record.m_speed = CAppcCoreConnection::kSpeedCameraStreams;
    slot.ConnectTo(record);
    ASSERT_TRUE(WaitLog(Match::Msg(Channel::Control, 41)));
    ASSERT_TRUE(slot.SendUserCommand(1, 2));
    const auto cmd = WaitLog(Match::Msg(Channel::Video, 50));
    ASSERT_TRUE(cmd);
    Match onVideoConnection = Match::Msg(Channel::Video, 11);
    onVideoConnection.conn = cmd->conn;
    EXPECT_TRUE(server->Log().Find(onVideoConnection).empty());
    Match onStream = Match::Msg(Channel::Video, 11);
    onStream.where = [&](const Record& r) { return r.conn != cmd->conn; };
    EXPECT_TRUE(WaitLog(onStream)) << "a camera's stream connection";
}

TEST_F(ConnectionNodeTest, StreamStatesFollowTheLink)
{
    StartServer();
    CAppcCoreVideo* video = slot.GetState()->GetVideo();
    const auto streamState = [&](int camera) {
        return video->GetCamera(camera)->GetState()->GetStreamState()->GetConnectionState();
    };
    slot.ConnectTo(record);
    // The reaction runs on this thread once the login is notified.
    ASSERT_TRUE(Pump([&] { return streamState(0) == 2; }));
    EXPECT_EQ(streamState(2), 2u);
    EXPECT_EQ(streamState(1), 0u) << "not available";

    server->SetRefusal(Target::Control, zem::sim::msg::kStatusRefused);
    server->CloseConnections(Target::All);
    ASSERT_TRUE(Pump([&] { return streamState(0) == 3; }));
    EXPECT_EQ(streamState(2), 3u);
    EXPECT_EQ(streamState(1), 0u);

    slot.Disconnect();
    ASSERT_TRUE(Pump([&] { return streamState(0) == 0; }));
    EXPECT_EQ(streamState(2), 0u);
}

TEST_F(ConnectionNodeTest, DroppedServerIsReconnectedByTheTick)
{
    StartServer();
    StateWatch watch(*slot.GetStatus(), &slot);
    slot.ConnectTo(record);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    ASSERT_TRUE(Pump([&] { return watch.Find(CConnectionStatus::kStateConnected) >= 0; }));
    const size_t first = watch.changes.size();
    const auto seq = server->Log().LastSeq();

    server->CloseConnections(Target::All);
    ASSERT_TRUE(Pump([&] {
        const int failed = watch.Find(CConnectionStatus::kStateFailed, first);
        return failed >= 0 && watch.Find(CConnectionStatus::kStateConnected, failed) >= 0;
    }));
    const int failed = watch.Find(CConnectionStatus::kStateFailed, first);
    const int again = watch.Find(CConnectionStatus::kStateConnecting, failed);
    ASSERT_GE(again, 0);
    EXPECT_GT(watch.changes[again].ticks, watch.changes[failed].ticks) << "reconnected by the reconnect tick";
    EXPECT_EQ(watch.changes[again - 1].state, CConnectionStatus::kStateIdle) << "the old link is reset first";
    EXPECT_TRUE(WaitLog(LoggedIn(Channel::Control), seq));
    EXPECT_TRUE(WaitLog(Match::Msg(Channel::Control, 41), seq)) << "the login requests again";
    EXPECT_TRUE(slot.GetRetry().IsArmed());
}

TEST_F(ConnectionNodeTest, LoginRefusalsThatAreNotRetried)
{
    struct Case {
        std::uint32_t status;
        int error;
        bool retried;
    };
    const Case cases[] = {
        {zem::sim::msg::kStatusExpired, 1931, false},
        {zem::sim::msg::kStatusTimeRestriction, 1239, false},
        {zem::sim::msg::kStatusCountLimit, 1238, true},
    };
    // The reconnect ticks are given by hand: a tick that retries starts the
    // link's threads before it returns.
    auto tick = [&] {
        SendMessage(slot.GetNotifyWindow(), WM_TIMER, CAppcCoreConnection::kReconnectTimer, 0);
        return slot.HasLinkThreads() != FALSE;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        cfg = zem::sim::ServerConfig();
        StartServer();
        KillTimer(slot.GetNotifyWindow(), CAppcCoreConnection::kReconnectTimer);
        server->SetRefusal(Target::Control, c.status);
        slot.ConnectTo(record);
        ASSERT_TRUE(Pump([&] {
            return slot.GetStatus()->GetState() == CConnectionStatus::kStateFailed && !slot.HasLinkThreads();
        }));
        EXPECT_EQ(slot.GetStatus()->GetError(), c.error);
        // Two ticks: the first decides, the second would connect again.
        const DWORD ticks = slot.GetReconnectTicks();
        bool connectedAgain = tick();
        connectedAgain = tick() || connectedAgain;
        EXPECT_EQ(slot.GetReconnectTicks(), ticks + 2);
        EXPECT_EQ(connectedAgain, c.retried);
        if (c.retried) {
            ASSERT_TRUE(Pump([&] { return Count(Match::Event(EventKind::Refused, Channel::Control)) >= 2; }));
            EXPECT_TRUE(slot.GetRetry().IsArmed());
        } else {
            EXPECT_EQ(Count(Match::Event(EventKind::Refused, Channel::Control)), 1u);
            EXPECT_FALSE(slot.GetRetry().IsArmed());
            EXPECT_EQ(slot.GetStatus()->GetState(), CConnectionStatus::kStateFailed);
            EXPECT_EQ(slot.GetStatus()->GetError(), c.error);
        }
        slot.Disconnect();
        slot.Uninit();
        StopServer();
    }
}

// A wrong password is tried again after 5 s, then 10 s, 20 s ...: the
// ticks are given by hand here, and a tick that retries starts the link's
// threads before it returns.
TEST_F(ConnectionNodeTest, WrongPasswordIsRetriedAfterADoublingWait)
{
    StartServer();
    KillTimer(slot.GetNotifyWindow(), CAppcCoreConnection::kReconnectTimer);
    auto tick = [&] {
        SendMessage(slot.GetNotifyWindow(), WM_TIMER, CAppcCoreConnection::kReconnectTimer, 0);
        return slot.HasLinkThreads() != FALSE;
    };
    auto refusedAndStopped = [&] {
        return Pump([&] {
            return slot.GetStatus()->GetState() == CConnectionStatus::kStateFailed && !slot.HasLinkThreads();
        });
    };
    server->SetRefusal(Target::Control, zem::sim::msg::kStatusRefused);
    slot.ConnectTo(record);
    for (const int wait : {1, 2, 4}) {
        SCOPED_TRACE(wait);
        ASSERT_TRUE(refusedAndStopped());
        EXPECT_EQ(slot.GetStatus()->GetError(), 5);
        for (int t = 1; t < wait; ++t)
            EXPECT_FALSE(tick()) << "tick " << t << " waits";
        EXPECT_TRUE(tick()) << "tick " << wait << " connects again";
    }
    ASSERT_TRUE(refusedAndStopped());
    EXPECT_EQ(Count(Match::Event(EventKind::Refused, Channel::Control)), 4u);
    EXPECT_EQ(slot.GetRetry().GetNextBackoffTicks(), 8) << "the fourth refusal is not judged yet";

    // The account is mended: the next attempt, 8 ticks on, logs in and the
    // wait starts at 5 s again.
    server->SetRefusal(Target::Control, std::nullopt);
    for (int t = 1; t < 8; ++t)
        EXPECT_FALSE(tick()) << "tick " << t << " waits";
    EXPECT_TRUE(tick());
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    // The status turns connected on the link's thread; the slot hears of it
    // by a posted notification, which resets the wait.
    EXPECT_TRUE(Pump([&] { return slot.GetRetry().GetNextBackoffTicks() == 1; }))
        << "the wait after the login: " << slot.GetRetry().GetNextBackoffTicks();
    EXPECT_TRUE(slot.GetRetry().IsArmed());
}

// One refused login ends the link: the slot's other channel, logged in or
// not, is closed too, also when the refusal is one that is never retried.
TEST_F(ConnectionNodeTest, ARefusedChannelClosesTheOtherOne)
{
    for (const Target refused : {Target::Control, Target::Video}) {
        SCOPED_TRACE(refused == Target::Control ? "control refused" : "video refused");
        cfg = zem::sim::ServerConfig();
        StartServer();
        server->SetRefusal(refused, zem::sim::msg::kStatusTimeRestriction);
        slot.ConnectTo(record);
        ASSERT_TRUE(Pump([&] { return slot.GetStatus()->GetState() == CConnectionStatus::kStateFailed; }));
        EXPECT_EQ(slot.GetStatus()->GetError(), 1239);
        // Whether the other channel had logged in before the refusal or
        // would after it, nothing of the link stays open.
        // The slot stops its threads when it handles the failure notice,
        // which may come after the server has seen both channels go.
        ASSERT_TRUE(Pump([&] { return server->Connections().empty() && !slot.HasLinkThreads(); }))
            << "a channel of the failed slot is still open";
        EXPECT_EQ(slot.GetStatus()->GetState(), CConnectionStatus::kStateFailed) << "the error stays shown";
        slot.Disconnect();
        slot.Uninit();
        StopServer();
    }
}

// The watchdog's limit comes from zure.ini beside the program.
class SilentServerTest : public ConnectionNodeTest {
protected:
    virtual int TimeoutSec() const { return 2; }

    void SetUp() override
    {
        ConnectionNodeTest::SetUp();
        m_folder = std::filesystem::temp_directory_path() / ("zem_connslot_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "zure.ini") << "[ZEMC]\nsession_timeout_sec=" << TimeoutSec() << "\n";
        SetProgramFolderOverride(m_folder.string());
    }
    void TearDown() override
    {
        ConnectionNodeTest::TearDown();
        SetProgramFolderOverride("");
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
};

TEST_F(SilentServerTest, SilentServerIsResetAndReconnected)
{
    StartServer();
    StateWatch watch(*slot.GetStatus(), &slot);
    slot.ConnectTo(record);
    ASSERT_TRUE(Pump([&] { return watch.Find(CConnectionStatus::kStateConnected) >= 0; }));
    const size_t first = watch.changes.size();

    server->SetStalled(Target::All, true);
    // The watchdog resets the slot without an error: idle, not failed.
    ASSERT_TRUE(Pump([&] { return watch.Find(CConnectionStatus::kStateIdle, first) >= 0; }));
    EXPECT_EQ(watch.Find(CConnectionStatus::kStateFailed, first), -1);
    const auto seq = server->Log().LastSeq();
    const size_t reset = watch.changes.size();

    server->SetStalled(Target::All, false);
    ASSERT_TRUE(Pump([&] { return watch.Find(CConnectionStatus::kStateConnected, reset) >= 0; }));
    EXPECT_TRUE(WaitLog(LoggedIn(Channel::Control), seq)) << "a new link, not the old one";
    EXPECT_TRUE(slot.HasLinkThreads());
}

// A server that accepts the control connection and answers its keep-alives
// but never its login. The limit is long enough for the keep-alive answers
// to keep the channel's input fresh, so only the login is late.
class HangingLoginTest : public SilentServerTest {
protected:
    int TimeoutSec() const override { return 5; }
};

TEST_F(HangingLoginTest, ALoginThatNeverCompletesIsClosedAndRetried)
{
    StartServer();
    server->SetLoginUnanswered(Target::Control, true);
    StateWatch watch(*slot.GetStatus(), &slot);
    slot.ConnectTo(record);
    // The watchdog gives the login up: the slot is reset, and the tick
    // connects again.
    ASSERT_TRUE(Pump([&] {
        const int idle = watch.Find(CConnectionStatus::kStateIdle);
        return idle >= 0 && watch.Find(CConnectionStatus::kStateConnecting, static_cast<size_t>(idle)) >= 0;
    })) << "the slot stayed connecting";
    ASSERT_TRUE(Pump([&] { return Count(Match::Event(EventKind::Accepted, Channel::Control)) >= 2; }));
    EXPECT_EQ(watch.Find(CConnectionStatus::kStateConnected), -1);
    EXPECT_GE(Count(Match::Msg(Channel::Control, 34)), 1u) << "keep-alives were answered meanwhile";

    server->SetLoginUnanswered(Target::Control, false);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
}

TEST_F(ConnectionNodeTest, OperatorDisconnectStaysDisconnected)
{
    StartServer();
    slot.ConnectTo(record);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    slot.Disconnect();
    const auto seq = server->Log().LastSeq();
    const DWORD ticks = slot.GetReconnectTicks();
    ASSERT_TRUE(Pump([&] { return slot.GetReconnectTicks() >= ticks + 1; }));
    EXPECT_EQ(slot.GetStatus()->GetState(), CConnectionStatus::kStateIdle);
    EXPECT_FALSE(slot.HasLinkThreads());
    EXPECT_TRUE(server->Log().Find(Match::Event(EventKind::Accepted), seq).empty());
}

TEST_F(ConnectionNodeTest, ConfirmedAlarmReachesTheServer)
{
    StartServer();
    slot.ConnectTo(record);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    CAppcCoreInput* input = slot.GetState()->GetInout()->GetInput(3);
    // The alarm is an event of the moment: raised only once the slot has
    // taken the server's inputs, so that what is measured is its handling.
    ASSERT_TRUE(Pump([&] { return input->GetState()->IsAvailable() != FALSE; }));
    NotifyWake wake(input->GetState()->GetAlarmNotify());
    server->SetInputAlarm(3, true);
    // The video connection's input and output masks are a snapshot: one
    // the server sent just before the alarm can arrive after the control
    // connection's event and clear it again. The server raises it anew
    // then, as its schedule would.
    DWORD raised = GetTickCount();
    ASSERT_TRUE(Pump([&] {
        if (input->GetState()->IsAlarm() != FALSE)
            return true;
        if (GetTickCount() - raised > 1000) {
            server->SetInputAlarm(3, true);
            raised = GetTickCount();
        }
        return false;
    }))
        << "state " << slot.GetStatus()->GetState() << " error " << slot.GetStatus()->GetError() << " log "
        << server->Log().Snapshot().size();
    ASSERT_TRUE(input->ConfirmAlarm());
    const auto confirm = WaitLog(Match::Msg(Channel::Control, 32));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->body, Bytes({3, 0, 0, 0, 0}));
}

TEST_F(ConnectionNodeTest, EventSourceIsConnectedAndRemembered)
{
    StartServer();
    CNetworkEventRecord event;
    event.senderAddress = "127.0.0.1";
    event.port = server->VideoPort();
    event.login = "operator";
    event.password = "secret";
    slot.ConnectEventSource(event);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    EXPECT_EQ(slot.GetStatus()->GetMode(), CAppcCoreConnection::kModeEvent);
    EXPECT_EQ(slot.GetStatus()->GetServerName(), "operator@127.0.0.1:" + std::to_string(server->VideoPort()));
    EXPECT_TRUE(slot.GetRetry().IsArmed());
    EXPECT_EQ(slot.GetRetry().GetMode(), CAppcCoreConnection::kModeEvent);
}

} // namespace
