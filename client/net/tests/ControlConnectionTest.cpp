/*
 * Drives the control socket thread against a simulated server and checks both ends: what the
 * server logged as received, and what the client reported through its link. The cases cover the
 * plain and challenge logins, refusals, keep-alives, the watchdog, broken framing and queued
 * output. The later tests replace the recording link by one that dispatches into models, and add
 * an extension channel for messages the catalogue does not take. Reports arrive on the socket
 * thread, so tests wait for a condition and take the link's lock where they read its fields
 * directly.
 */
#include "client/net/SocketControl.h"
#include "client/net/LoginMessages.h"
#include "client/net/SocketThreadStop.h"
#include "client/net/tests/RecordingControlModels.h"
#include "client/net/tests/RecordingLink.h"
#include "client/net/tests/SimConnectionTest.h"
#include "framework/Md5.h"
#include "platform/sync/Thread.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using zem::sim::Channel;
using zem::sim::EventKind;
using zem::sim::Match;

namespace {

constexpr auto kWait = 30s;

class ControlConnectionTest : public SimConnectionTest {
protected:
    // Call it after StartServer and after any change to the address, since the thread starts to
    // connect at once. The limit in seconds drives the watchdog; zero turns off the watchdog and
    // the keep-alives.
    void StartClient(int timeoutSec = 10)
    {
        thread = std::make_unique<CSocketControlThread>(address, buffer, link, nullptr, timeoutSec);
        ASSERT_TRUE(thread->CreateThread());
    }

    CSocketControlBuffer buffer;
};

// Message 20 is sent twice: first as 60 zero bytes, then with the user name at offset 0 and the
// password at offset 30. Each field is read as a zero-terminated string, so the comparison stops
// at the padding.
TEST_F(ControlConnectionTest, PlainLoginSendsCredentialsAfterTheEmptyLogin)
{
    StartServer(zem::sim::LoginMode::Plain);
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    const auto logins = server->Log().WaitForCount(Match::Msg(Channel::Control, 20), 2, kWait);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].body, zem::sim::Bytes(60, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(logins[1].body.data())), "operator");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(logins[1].body.data() + 30)), "secret");
    EXPECT_TRUE(server->Log().WaitFor(Match::Event(EventKind::LoggedIn, Channel::Control), kWait));
    EXPECT_EQ(link.firstError, 0);
}

// With the password "secret" and the text "abc" the response is a fixed string, the same one the
// ChallengeResponse test below expects. This case shows that it also reaches the wire, in message
// 44 with a body of 224 bytes.
TEST_F(ControlConnectionTest, ChallengeLoginAnswersWithTheMd5Response)
{
    cfg.challengeText = "abc";
    cfg.challengeValue = 77;
    StartServer(zem::sim::LoginMode::Challenge);
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    const auto reply = server->Log().WaitFor(Match::Msg(Channel::Control, 44), kWait);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->body.size(), 224u);
    EXPECT_EQ(ChallengeResponseIn(*reply), u"706f88274b849740804a869a4db4172f");
    EXPECT_EQ(reply->U32(192), 5u);
    EXPECT_EQ(reply->U32(196), 40u);
    std::lock_guard guard(link.lock);
    EXPECT_EQ(link.challengeValue, 77u);
}

// The client keeps a server's password only as the digest the challenge
// login needs: with that alone it logs in as with the password itself. A
// server that wants the password in the clear never receives the digest,
// which would let anyone log in to the others.
TEST_F(ControlConnectionTest, TheKeptDigestLogsInByChallengeAndIsNeverSentInTheClear)
{
    cfg.challengeText = "abc";
    StartServer(zem::sim::LoginMode::Challenge);
    // The digest record takes the place of the password text in the endpoint, and the login must
    // produce the very response that "secret" gives.
    address.password = MakePasswordDigestRecord("secret");
    ASSERT_TRUE(IsPasswordDigestRecord(address.password));
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    const auto reply = server->Log().WaitFor(Match::Msg(Channel::Control, 44), kWait);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ChallengeResponseIn(*reply), u"706f88274b849740804a869a4db4172f");
    // A second challenge text shows that the record works for other texts too, not just for the
    // one the server sent above.
    EXPECT_EQ(ChallengeResponse(address.password, u"xyz"), ChallengeResponse("secret", u"xyz"));

    // Given a record, the credential login still carries the user name, but bytes 30 to 59, where
    // a password would stand, remain zero.
    const std::vector<BYTE> plain = BuildCredentialLogin("operator", address.password, 60);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data())), "operator");
    EXPECT_EQ(std::vector<BYTE>(plain.begin() + 30, plain.end()), std::vector<BYTE>(30, 0));
}

TEST_F(ControlConnectionTest, WrongPasswordIsRefusedWith5)
{
    StartServer(zem::sim::LoginMode::Plain);
    address.password = "wrong";
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.firstError != 0; }));
    EXPECT_EQ(link.firstError, 5);
    EXPECT_FALSE(link.controlLoggedIn);
}

TEST_F(ControlConnectionTest, RefusalStatusesBecomeTheConnectionError)
{
    // A refusal in the Hello phase must stop the client before it sends a user name, hence 0 in
    // the last column. Challenge cases have 0 as well, because their answer goes out in message 44
    // and not in message 20. Status 7 has no number of its own and becomes 22.
    const struct {
        zem::sim::LoginMode mode;
        zem::sim::LoginPhase phase;
        std::uint32_t status;
        int error;
        size_t credentialLogins; // message 20 with a user name sent before the refusal
    } cases[] = {
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Hello, 2, 1238, 0},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Hello, 3, 1931, 0},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Hello, 4, 1239, 0},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Credentials, 1, 5, 1},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Credentials, 2, 1238, 1},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Credentials, 7, 22, 1},
        {zem::sim::LoginMode::Challenge, zem::sim::LoginPhase::Credentials, 1, 5, 0},
        {zem::sim::LoginMode::Challenge, zem::sim::LoginPhase::Credentials, 4, 1239, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        // Each case has its own server, link, buffer and thread, so an error or a logged message
        // cannot carry over to the next one.
        zem::sim::ServerConfig config;
        config.login = c.mode;
        zem::sim::SimServer sim(config);
        ASSERT_TRUE(sim.Start());
        sim.SetRefusal(zem::sim::Target::Control, c.status, c.phase);
        const ServerEndpoint endpoint = SimEndpoint(sim);
        RecordingLink refusedLink;
        CSocketControlBuffer controlBuffer;
        auto client = std::make_unique<CSocketControlThread>(endpoint, controlBuffer, refusedLink, nullptr, 10);
        ASSERT_TRUE(client->CreateThread());
        ASSERT_TRUE(refusedLink.WaitUntil([&] { return refusedLink.firstError != 0; }));
        EXPECT_EQ(refusedLink.firstError, c.error);
        EXPECT_FALSE(refusedLink.controlLoggedIn);
        const auto logins = sim.Log().Find(Match::Msg(Channel::Control, 20));
        // The empty login is also a message 20 of 60 bytes; its first byte is zero, and that keeps
        // it out of the count.
        size_t credentials = 0;
        for (const auto& r : logins)
            credentials += r.body.size() == 60 && r.body[0] != 0;
        EXPECT_EQ(credentials, c.credentialLogins);
        EXPECT_TRUE(StopSocketThread(std::move(client)));
        sim.Stop();
    }
}

TEST_F(ControlConnectionTest, KeepAliveEveryTickWhileTheServerIsSilentAndNoneBeforeTheLogin)
{
    StartServer(zem::sim::LoginMode::Plain);
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    const auto loggedIn = server->Log().WaitFor(Match::Event(EventKind::LoggedIn, Channel::Control), kWait);
    ASSERT_TRUE(loggedIn);
    EXPECT_TRUE(server->Log().Find(Match::Msg(Channel::Control, 34)).empty()) << "keep-alive before the login";
    server->SetStalled(zem::sim::Target::Control, true);
    // Counting starts after the logged-in event. Three keep-alives take about 6 seconds at one per
    // tick, so the 60 seconds are just a bound for a slow machine.
    const auto keepAlives = server->Log().WaitForCount(Match::Msg(Channel::Control, 34), 3, 60s, loggedIn->seq);
    ASSERT_EQ(keepAlives.size(), 3u);
    for (const auto& k : keepAlives)
        EXPECT_EQ(k.body, zem::sim::Bytes(4, 0));
    // One per 2-second tick: never two within a tick.
    for (size_t i = 1; i < keepAlives.size(); ++i)
        EXPECT_GE(keepAlives[i].time - keepAlives[i - 1].time, 1500ms);
}

TEST_F(ControlConnectionTest, WatchdogReportsNotAliveAfterSilenceAndAliveAgainAfterInput)
{
    StartServer(zem::sim::LoginMode::Plain);
    StartClient(3);
    // The first alive report has to be there before the server is stalled: the waits below call
    // back() on the list, which needs at least one element.
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn && !link.aliveReports.empty(); }));
    server->SetStalled(zem::sim::Target::Control, true);
    ASSERT_TRUE(link.WaitUntil([&] { return !link.aliveReports.back(); }, 60s));
    server->SetStalled(zem::sim::Target::Control, false);
    ASSERT_TRUE(link.WaitUntil([&] { return link.aliveReports.back(); }, 60s));
    EXPECT_EQ(link.firstError, 0); // the watchdog only reports; it never closes
}

// A login the server never answers, while it answers every keep-alive: the
// channel's input stays fresh, but the watchdog reports it not alive once
// the attempt is older than the limit.
TEST_F(ControlConnectionTest, WatchdogReportsALoginThatNeverCompletes)
{
    StartServer(zem::sim::LoginMode::Plain);
    server->SetLoginUnanswered(zem::sim::Target::Control, true);
    // A limit of 5 seconds is longer than two ticks of 2 seconds, which leaves room for
    // keep-alives to go out and be answered before the attempt is too old.
    StartClient(5);
    // The login never completes, so nothing has ensured an earlier report; the list is tested for
    // being empty before back() is called.
    ASSERT_TRUE(link.WaitUntil([&] { return !link.aliveReports.empty() && !link.aliveReports.back(); }, 60s));
    EXPECT_FALSE(server->Log().Find(Match::Msg(Channel::Control, 34)).empty()) << "keep-alives kept it fresh";
    std::lock_guard guard(link.lock);
    EXPECT_FALSE(link.controlLoggedIn);
    EXPECT_EQ(link.firstError, 0) << "the watchdog only reports; the connection node closes";
}

// Proving that nothing is sent means waiting the full time, so this test takes at least 7 seconds.
// The list of reports must stay empty altogether: with a limit of zero not even a first alive
// report is made.
TEST_F(ControlConnectionTest, NoWatchdogAndNoKeepAliveWithTimeoutZero)
{
    StartServer(zem::sim::LoginMode::Plain);
    StartClient(0);
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    server->SetStalled(zem::sim::Target::Control, true);
    // Three ticks' worth of silence: a keep-alive would be on the wire.
    const auto none = server->Log().WaitFor(Match::Msg(Channel::Control, 34), 7s);
    EXPECT_FALSE(none);
    std::lock_guard guard(link.lock);
    EXPECT_TRUE(link.aliveReports.empty());
}

// The server closes after the login has succeeded, so the number comes from the lost connection
// and not from a refusal.
TEST_F(ControlConnectionTest, PeerCloseIsReportedAs10054)
{
    StartServer(zem::sim::LoginMode::Plain);
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    server->CloseConnections(zem::sim::Target::Control);
    ASSERT_TRUE(link.WaitUntil([&] { return link.firstError != 0; }));
    EXPECT_EQ(link.firstError, 10054);
}

TEST_F(ControlConnectionTest, MalformedMessagesCloseWith22)
{
    for (auto kind : {zem::sim::Malformed::TypeTooLarge, zem::sim::Malformed::NegativeLength,
                      zem::sim::Malformed::Oversized}) {
        // A malformed message ends its connection, so each kind needs a fresh server and client.
        // The login is awaited first; otherwise the bad header could arrive in the middle of it.
        zem::sim::SimServer sim(zem::sim::ServerConfig{});
        ASSERT_TRUE(sim.Start());
        const ServerEndpoint endpoint = SimEndpoint(sim);
        RecordingLink closedLink;
        CSocketControlBuffer controlBuffer;
        auto client = std::make_unique<CSocketControlThread>(endpoint, controlBuffer, closedLink, nullptr, 10);
        ASSERT_TRUE(client->CreateThread());
        ASSERT_TRUE(closedLink.WaitUntil([&] { return closedLink.controlLoggedIn; }));
        sim.SendMalformed(zem::sim::Target::Control, kind);
        ASSERT_TRUE(closedLink.WaitUntil([&] { return closedLink.firstError != 0; }));
        EXPECT_EQ(closedLink.firstError, 22) << static_cast<int>(kind);
        EXPECT_TRUE(StopSocketThread(std::move(client)));
        sim.Stop();
    }
}

TEST_F(ControlConnectionTest, FramingSurvivesSplitSegments)
{
    StartServer(zem::sim::LoginMode::Challenge);
    // Pieces of 3 bytes cut the login messages as well as the later event, so the reader has to
    // put headers and bodies together from several receives.
    server->SetWriteChunk(3);
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    server->SendEvent(22, 1);
    ASSERT_TRUE(link.WaitUntil([&] {
        // SendEvent(22, 1) arrives as type 10 with 8 bytes, 22 in byte 0 and 1 in byte 4. The
        // whole list is searched because the server may send other messages before it.
        for (const auto& m : link.messages)
            if (m.type == 10 && m.body.size() == 8 && m.body[0] == 22 && m.body[4] == 1)
                return true;
        return false;
    }));
}

TEST_F(ControlConnectionTest, QueuedMessagesFromOtherThreadsReachTheServer)
{
    StartServer(zem::sim::LoginMode::Plain);
    StartClient();
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    const BYTE output[2] = {1, 1};
    // The test thread appends while the socket thread is running on the same buffer; the message
    // must go out without any input from the server to prompt it.
    ASSERT_TRUE(buffer.Append(22, output, 2));
    const auto got = server->Log().WaitFor(Match::Msg(Channel::Control, 22), kWait);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, zem::sim::Bytes({1, 1}));
}

// The second argument tells whether credentials have been sent, and it matters for status 1: 0
// without them, 5 with them. Statuses 2, 3 and 4 refuse in either phase, and an unknown status
// such as 9 becomes 22.
TEST(ControlLogin, RefusalNumbers)
{
    EXPECT_EQ(LoginRefusal(0, false), 0);
    EXPECT_EQ(LoginRefusal(1, false), 0); // the empty login's reply is not a verdict
    EXPECT_EQ(LoginRefusal(0, true), 0);
    EXPECT_EQ(LoginRefusal(1, true), 5);
    EXPECT_EQ(LoginRefusal(2, false), 1238);
    EXPECT_EQ(LoginRefusal(3, true), 1931);
    EXPECT_EQ(LoginRefusal(4, false), 1239);
    EXPECT_EQ(LoginRefusal(9, true), 22);
}

// A known answer, computed without a connection. If it fails along with the challenge login tests,
// the digest is at fault and not the transport.
TEST(ControlLogin, ChallengeResponseMatchesTheServersExample)
{
    EXPECT_EQ(ChallengeResponse("secret", u"abc"), u"706f88274b849740804a869a4db4172f");
}

} // namespace

namespace {

// A connection whose control messages go through the catalogue into
// recording models, as the state node's would.
class ModelsLink : public RecordingLink {
public:
    BOOL OnControlMessage(LONG type, const BYTE* body, LONG length) override
    {
        BOOL taken = FALSE;
        {
            // Dispatch runs on the socket thread while the test searches the models' log, so it
            // happens under the link's lock. The waiters are notified after the lock is released.
            // The result goes back to the thread, because a message that was not taken is offered
            // to the extension channel.
            std::lock_guard guard(lock);
            taken = DispatchControlMessage(models, type, body, length);
        }
        changed.notify_all();
        return taken;
    }
    // Takes no lock itself, so call it from a WaitUntil condition.
    bool Has(const std::string& line)
    {
        return std::find(models.log.begin(), models.log.end(), line) != models.log.end();
    }
    RecordingModels models; // guarded by lock
};

TEST(ControlConnectionModels, ServerStateReachesTheModels)
{
    zem::sim::ServerConfig config;
    config.SetCameraCount(3);
    config.SetInputCount(2);
    config.SetOutputCount(2);
    zem::sim::SimServer sim(config);
    ASSERT_TRUE(sim.Start());
    ModelsLink link;
    CSocketControlBuffer buffer;
    const ServerEndpoint endpoint = SimEndpoint(sim);
    std::unique_ptr<CWinThread> client = std::make_unique<CSocketControlThread>(endpoint, buffer, link, nullptr, 10);
    ASSERT_TRUE(client->CreateThread());
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));
    // The counts set above make these indexes valid: output 1 of 2, input 0 of 2, camera 2 of 3.
    // The changes are sent without waiting in between, and the condition asks for all five log
    // lines together, in whatever order they came.
    sim.SetOutput(1, true);
    sim.SetInputAlarm(0, true);
    sim.SendText(1, u"Hall");
    zem::sim::msg::AnalyticsEvent event;
    event.camera = 2;
    event.textA = u"Person";
    sim.SendAnalytics(event);
    sim.SetCameraState(1, true, true, false);
    EXPECT_TRUE(link.WaitUntil([&] {
        return link.Has("output 1 on") && link.Has("alarm 0 on") && link.Has("text 1 Hall") &&
               link.Has("analytics 2 2 Person") && link.Has("camera 1 s1 m1 i0");
    }));
    EXPECT_TRUE(StopSocketThread(std::move(client)));
    sim.Stop();
}

} // namespace

namespace {

// An extension channel that records what it is handed, on the socket thread.
class RecordingChannel : public CExtIfSocket2 {
public:
    // Belongs to the test and not to the channel, so the records can still be read whatever the
    // lifetime of the channel, which the socket thread governs.
    struct Log {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::pair<DWORD, size_t>> messages; // guarded by lock
        std::vector<DWORD> challenges;                  // guarded by lock
        int connection = -1;                            // guarded by lock
        bool onSocketThread = true;                     // guarded by lock
        DWORD creatorThread = 0;                        // guarded by lock
    };
    RecordingChannel(Log& log, int connection) : m_log(log)
    {
        std::lock_guard guard(m_log.lock);
        m_log.connection = connection;
        // The creating thread is remembered here, and each later call is compared with it. The
        // flag is combined with its old value, so a single call from another thread leaves it
        // false for good.
        m_log.creatorThread = GetCurrentThreadId();
    }
    void SetChallengeValue(DWORD value) override
    {
        std::lock_guard guard(m_log.lock);
        m_log.challenges.push_back(value);
        m_log.onSocketThread = m_log.onSocketThread && GetCurrentThreadId() == m_log.creatorThread;
        m_log.changed.notify_all();
    }
    int OnMessage(DWORD type, const void*, int length) override
    {
        std::lock_guard guard(m_log.lock);
        m_log.messages.emplace_back(type, static_cast<size_t>(length));
        m_log.onSocketThread = m_log.onSocketThread && GetCurrentThreadId() == m_log.creatorThread;
        m_log.changed.notify_all();
        // Type 1101 is claimed with 0. Anything else, such as the type 10 message of the wrong
        // length, is recorded but handed back as not taken.
        return type == 1101 ? 0 : kNotMine;
    }

private:
    Log& m_log;
};

TEST(ControlConnectionChannel, TheExtensionChannelGetsTheChallengeAndWhatTheCatalogueRefuses)
{
    zem::sim::ServerConfig config;
    config.login = zem::sim::LoginMode::Challenge;
    config.users["operator"] = "secret";
    config.challengeValue = 8;
    config.SetInputCount(2);
    zem::sim::SimServer sim(config);
    ASSERT_TRUE(sim.Start());
    RecordingChannel::Log log;
    // The factory applies to the process and not to one client, so it is set before the thread
    // starts. It captures the local log by reference, which is why it is taken out again before
    // the function ends.
    SetExtChannelFactory([&log](int connection, CSocketControl*) {
        return std::make_unique<RecordingChannel>(log, connection);
    });
    ModelsLink link;
    CSocketControlBuffer buffer;
    std::unique_ptr<CWinThread> client =
        std::make_unique<CSocketControlThread>(SimEndpoint(sim), buffer, link, nullptr, 10, 7);
    ASSERT_TRUE(client->CreateThread());
    ASSERT_TRUE(link.WaitUntil([&] { return link.controlLoggedIn; }));

    // The order matters. The alarm is sent between the two messages meant for the channel, so if
    // it were wrongly passed on, it would stand in the channel's list before 1101 and the exact
    // comparison would fail.
    sim.SendRaw(zem::sim::Target::Control, 10, zem::sim::Bytes(3, 0));   // a catalogue type, wrong length
    sim.SetInputAlarm(1, true);                                            // taken by the catalogue
    sim.SendRaw(zem::sim::Target::Control, 1101, zem::sim::Bytes(88, 0)); // the extension's
    {
        std::unique_lock guard(log.lock);
        ASSERT_TRUE(log.changed.wait_for(guard, 30s, [&] { return log.messages.size() >= 2; }));
        // 7 is the last constructor argument of the thread, handed through to the factory. The
        // challenge value 8 must have been delivered exactly once.
        EXPECT_EQ(log.connection, 7);
        EXPECT_EQ(log.challenges, std::vector<DWORD>{8});
        EXPECT_EQ(log.messages, (std::vector<std::pair<DWORD, size_t>>{{10, 3}, {1101, 88}}));
        EXPECT_TRUE(log.onSocketThread);
    }
    EXPECT_TRUE(link.WaitUntil([&] { return link.Has("alarm 1 on"); }));
    // The thread is stopped first, so the channel can no longer be called when the factory is
    // removed and the log goes out of scope.
    EXPECT_TRUE(StopSocketThread(std::move(client)));
    SetExtChannelFactory(nullptr);
    sim.Stop();
}

} // namespace
