/*
 * Runs the video connection thread against a simulated server and checks login, refusals,
 * keep-alives, silence, malformed input, frame delivery and the per-camera streams. A test fills
 * in cfg and address, starts the server and then the client, and waits for the login before it
 * provokes anything. The client thread reports into the link and the recording models, which share
 * one lock and one condition variable, while the server's log shows what went over the wire.
 * Sequence numbers taken from that log separate later events from earlier ones. Two tests at the
 * end check frame parsing and login flags without a connection.
 */
#include "client/net/MessageHeader.h"
#include "client/net/SocketThreadStop.h"
#include "client/net/SocketVideo.h"
#include "client/net/tests/RecordingLink.h"
#include "client/net/tests/SimConnectionTest.h"
#include "platform/msg/MessageQueue.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using zem::sim::Channel;
using zem::sim::EventKind;
using zem::sim::Match;

namespace {

// Upper limit for waits on the server's log, not a delay: a wait returns as soon as its record is
// there.
constexpr auto kWait = 30s;

// The models of one connection as the video thread changes them; every
// field is guarded by the link's lock so one wait covers both.
class RecordingVideoModels : public IVideoModels {
public:
    explicit RecordingVideoModels(RecordingLink& link) : m_link(link) {}

    void SetCameraAvailable(int c, BOOL a) override { Change([&] { cameras[c] = a != FALSE; }); }
    void SetInputPresent(int i, BOOL p) override { Change([&] { inputs[i] = p != FALSE; }); }
    void SetOutputPresent(int o, BOOL p) override { Change([&] { outputs[o] = p != FALSE; }); }
    void SetAudioChannelAvailable(int c, BOOL a) override { Change([&] { audio[c] = a != FALSE; }); }
    BOOL DescribeCamera(int c, DWORD, const std::string& name) override
    {
        return Exists(c, [&] { cameraNames[c] = name; });
    }
    // The name is not kept, but the call still goes through Exists, so the thread gets a proper
    // result and waiting tests are woken. The other setters that pass an empty function do the
    // same.
    BOOL SetInputName(int i, const std::string&) override { return Exists(i, [] {}); }
    BOOL SetOutputName(int o, const std::string&) override { return Exists(o, [] {}); }
    BOOL SetAudioChannelName(int c, const std::string&) override { return Exists(c, [] {}); }
    BOOL SetCameraValues(int c, BOOL, DWORD, DWORD, DWORD) override { return Exists(c, [] {}); }
    void SetInputAlarm(int, BOOL) override {}
    void SetOutputState(int, BOOL) override {}
    void SetUserState(DWORD, DWORD) override {}
    void OnMediaFrame(const MediaFrameInfo& f) override
    {
        Change([&] { ++frames[f.camera]; });
    }
    BOOL CameraExists(int c) override
    {
        // Takes the link's lock itself, so it must not be called from a function handed to Change,
        // which already holds it.
        std::lock_guard guard(m_link.lock);
        return c >= 0 && c < 32 && cameras[c];
    }
    void SetStreamState(int c, int s) override { Change([&] { streamState[c] = s; }); }
    BOOL GetVideoWanted(int) override { return wanted.load(); }
    // The thread gets a pointer into this object, so the models have to outlive it. Tests append
    // to the same buffer to queue a request for one camera.
    CSocketBaseBuffer* GetCameraBuffer(int c) override { return &cameraBuffers[c]; }

    // Guarded by the link's lock:
    std::array<bool, 32> cameras{}, inputs{}, outputs{}, audio{};
    std::array<std::string, 32> cameraNames;
    std::array<int, 32> frames{};
    std::array<int, 32> streamState{};
    std::array<CSocketBaseBuffer, 32> cameraBuffers;
    // Atomic because GetVideoWanted reads it without the lock. A test that wants quiet streams
    // sets it to FALSE before the client starts.
    std::atomic<BOOL> wanted{TRUE}; // what each stream asks for after its login

private:
    template <typename F>
    void Change(F&& f)
    {
        {
            // The change is made under the lock and the waiters are woken after its release, so a
            // woken test can take the lock at once and sees the finished change.
            std::lock_guard guard(m_link.lock);
            f();
        }
        m_link.changed.notify_all();
    }
    template <typename F>
    BOOL Exists(int c, F&& f)
    {
        // Indexes 0 to 2 pass even before the server has reported them as available. From 3 on,
        // the camera must have been reported, whatever kind of item is named: with three cameras,
        // 2 gives TRUE and 3 gives FALSE. CameraExists has released the lock by the time Change
        // takes it.
        if (!CameraExists(c) && c >= 3) // the tests' servers have 3 of each
            return FALSE;
        Change(f);
        return TRUE;
    }
    RecordingLink& m_link;
};

class VideoConnectionTest : public SimConnectionTest {
protected:
    void StartServer(zem::sim::LoginMode mode = zem::sim::LoginMode::Plain)
    {
        // Three cameras, two inputs, one output and one audio channel: a test can tell the
        // availability masks apart by where each one ends. Other cfg fields must be set before
        // this call, as the server is started at its end.
        cfg.SetCameraCount(3);
        cfg.SetInputCount(2);
        cfg.SetOutputCount(1);
        cfg.SetAudioCount(1);
        SimConnectionTest::StartServer(mode);
    }

    void StartClient(int timeoutSec = 10)
    {
        // The thread works on the fixture's address, buffer, link and models, so a test sets
        // address.speed or models.wanted before this call. A timeoutSec of 0 runs the connection
        // without its watchdog.
        auto t = std::make_unique<CSocketVideoThread>(address, buffer, link, models, nullptr, timeoutSec);
        // The plain pointer keeps the video type within reach for GetBadFrames, while thread owns
        // the object. It is valid only as long as thread holds it.
        video = t.get();
        thread = std::move(t);
        ASSERT_TRUE(thread->CreateThread());
    }

    bool LoggedIn()
    {
        return link.WaitUntil([&] { return link.videoLoggedIn; });
    }

    // Queues the requests for one camera's video: message 11 with 1, then
    // message 40 with the camera and 1.
    void RequestVideo(LONG camera)
    {
        BYTE one[4];
        WriteLe32(one, 1);
        // A failed assertion here leaves only this helper, not the test. Callers therefore wrap it
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(buffer.Append(11, one, 4));
        BYTE wanted[16] = {};
        WriteLe32(wanted, camera);
        WriteLe32(wanted + 4, 1);
        ASSERT_TRUE(buffer.Append(40, wanted, 16));
    }

    // These members are destroyed before those of the base fixture, so the client thread must have
    // ended before the fixture goes.
    CSocketVideoBuffer buffer;
    RecordingVideoModels models{link};
    CSocketVideoThread* video = nullptr;
};

TEST_F(VideoConnectionTest, PlainLoginReportsVersionMasksAndServerText)
{
    cfg.version = 33;
    StartServer();
    StartClient();
    ASSERT_TRUE(LoggedIn());
    // A plain login sends message 3 twice: first 61 zero bytes, then the same layout with the user
    // name at the start and the flags in byte 60.
    const auto logins = server->Log().WaitForCount(Match::Msg(Channel::Video, 3), 2, kWait);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].body, zem::sim::Bytes(61, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(logins[1].body.data())), "operator");
    EXPECT_EQ(logins[1].body[60], 0x20); // speed 2
    // The client thread is still running and may change these fields, so they are read under the
    // lock.
    std::lock_guard guard(link.lock);
    EXPECT_EQ(link.protocolVersion, 33u);
    EXPECT_EQ(link.remoteText, "ZEM simulator");
    // Each line checks the last index that should be present and the first that should not: for
    // three cameras, 2 and 3.
    EXPECT_TRUE(models.cameras[0] && models.cameras[2] && !models.cameras[3]);
    EXPECT_TRUE(models.inputs[1] && !models.inputs[2]);
    EXPECT_TRUE(models.outputs[0] && !models.outputs[1]);
    EXPECT_TRUE(models.audio[0] && !models.audio[1]);
    EXPECT_EQ(link.firstError, 0);
}

TEST_F(VideoConnectionTest, ChallengeLoginAnswersWith31)
{
    cfg.challengeText = "abc";
    StartServer(zem::sim::LoginMode::Challenge);
    StartClient();
    ASSERT_TRUE(LoggedIn());
    const auto reply = server->Log().WaitFor(Match::Msg(Channel::Video, 31), kWait);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->body.size(), 224u);
    EXPECT_EQ(ChallengeResponseIn(*reply), u"70837ec0ff0f0987277c4f1139ba4f9f");
    // The flags fill the last four of the 224 bytes, 220 to 223, and have the same value as byte
    // 60 of a plain login at this speed.
    EXPECT_EQ(reply->U32(220), 0x20u);
}

TEST_F(VideoConnectionTest, RefusalStatusesBecomeTheConnectionError)
{
    const struct {
        zem::sim::LoginMode mode;
        zem::sim::LoginPhase phase;
        std::uint32_t status;
        int error;
    } cases[] = {
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Hello, 2, 1238},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Hello, 3, 1931},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Hello, 4, 1239},
        {zem::sim::LoginMode::Plain, zem::sim::LoginPhase::Credentials, 1, 5},
        {zem::sim::LoginMode::Challenge, zem::sim::LoginPhase::Credentials, 1, 5},
        {zem::sim::LoginMode::Challenge, zem::sim::LoginPhase::Credentials, 3, 1931},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        zem::sim::ServerConfig config;
        config.login = c.mode;
        zem::sim::SimServer sim(config);
        ASSERT_TRUE(sim.Start());
        // Set before the client exists, so the very first login attempt meets the refusal.
        sim.SetRefusal(zem::sim::Target::Video, c.status, c.phase);
        // Fresh for each round, since an error kept from the last case would end the wait below at
        // once. They are declared before the client because its thread uses them.
        RecordingLink refusedLink;
        RecordingVideoModels refusedModels(refusedLink);
        CSocketVideoBuffer videoBuffer;
        const ServerEndpoint endpoint = SimEndpoint(sim);
        auto client = std::make_unique<CSocketVideoThread>(endpoint, videoBuffer, refusedLink, refusedModels, nullptr, 10);
        ASSERT_TRUE(client->CreateThread());
        ASSERT_TRUE(refusedLink.WaitUntil([&] { return refusedLink.firstError != 0; }));
        EXPECT_EQ(refusedLink.firstError, c.error);
        EXPECT_FALSE(refusedLink.videoLoggedIn);
        // The thread has to be stopped before the round's link, models and buffer go out of scope.
        // TRUE means that it ended in time and was not parked.
        EXPECT_TRUE(StopSocketThread(std::move(client)));
        sim.Stop();
    }
}

TEST_F(VideoConnectionTest, KeepAliveOfOneByteWhileTheServerIsSilent)
{
    StartServer();
    StartClient();
    ASSERT_TRUE(LoggedIn());
    const auto loggedIn = server->Log().WaitFor(Match::Event(EventKind::LoggedIn, Channel::Video), kWait);
    ASSERT_TRUE(loggedIn);
    server->SetStalled(zem::sim::Target::Video, true);
    // Only records after the login count. The two keep-alives must also lie at least 1500 ms
    // apart, so a burst of them would fail.
    const auto keepAlives = server->Log().WaitForCount(Match::Msg(Channel::Video, 10), 2, 60s, loggedIn->seq);
    ASSERT_EQ(keepAlives.size(), 2u);
    EXPECT_EQ(keepAlives[0].body, zem::sim::Bytes(1, 0));
    EXPECT_GE(keepAlives[1].time - keepAlives[0].time, 1500ms);
    // The silence is reported, never acted on by the socket itself.
    ASSERT_TRUE(link.WaitUntil([&] { return !link.videoAliveReports.empty(); }));
}

TEST_F(VideoConnectionTest, WatchdogReportsSilence)
{
    StartServer();
    StartClient(3);
    ASSERT_TRUE(LoggedIn());
    server->SetStalled(zem::sim::Target::Video, true);
    // The last report must say that the server is not alive; an earlier one may say that it is.
    // The check for an empty list comes first because back() needs an element.
    ASSERT_TRUE(link.WaitUntil([&] { return !link.videoAliveReports.empty() && !link.videoAliveReports.back(); }, 60s));
    // A silent server is not a connection error: what to do about it is left to the receiver of
    // the report.
    EXPECT_EQ(link.firstError, 0);
}

TEST_F(VideoConnectionTest, MalformedAndUnknownItemsCloseWith22)
{
    for (auto kind : {zem::sim::Malformed::TypeTooLarge, zem::sim::Malformed::Oversized,
                      zem::sim::Malformed::UnknownItem}) {
        zem::sim::ServerConfig config;
        config.SetCameraCount(3);
        zem::sim::SimServer sim(config);
        ASSERT_TRUE(sim.Start());
        RecordingLink closedLink;
        RecordingVideoModels closedModels(closedLink);
        CSocketVideoBuffer videoBuffer;
        const ServerEndpoint endpoint = SimEndpoint(sim);
        auto client = std::make_unique<CSocketVideoThread>(endpoint, videoBuffer, closedLink, closedModels, nullptr, 10);
        ASSERT_TRUE(client->CreateThread());
        // The broken item is sent only after the login, so error 22 comes from the handling of a
        // running connection and not from a failed login.
        ASSERT_TRUE(closedLink.WaitUntil([&] { return closedLink.videoLoggedIn; }));
        sim.SendMalformed(zem::sim::Target::Video, kind);
        ASSERT_TRUE(closedLink.WaitUntil([&] { return closedLink.firstError != 0; }));
        EXPECT_EQ(closedLink.firstError, 22) << static_cast<int>(kind);
        EXPECT_TRUE(StopSocketThread(std::move(client)));
        sim.Stop();
    }
}

TEST_F(VideoConnectionTest, FramesOnTheVideoConnectionAndBadTrailersAreDroppedAndCounted)
{
    StartServer();
    // Five bytes are fewer than a frame header, so the client has to put even the header together
    // from several reads.
    server->SetWriteChunk(5); // frames cut across many segments
    StartClient();
    ASSERT_TRUE(LoggedIn());
    ASSERT_NO_FATAL_FAILURE(RequestVideo(0));
    ASSERT_TRUE(link.WaitUntil([&] { return models.frames[0] > 0; }));
    server->SendBadFrame(0, zem::sim::BadFrame::TrailerTooLong);
    // The bad frame goes out behind the frames the server has queued
    // already: it is counted when it arrives.
    ASSERT_TRUE(link.WaitUntil([&] { return video->GetBadFrames() == 1u; }));
    // The lambda gives the lock back as soon as it has copied the count. Holding it any longer
    // would keep the client thread from counting the frames awaited next.
    const auto before = [&] {
        std::lock_guard guard(link.lock);
        return models.frames[0];
    }();
    // Frames keep flowing after the bad one: the stream stayed in step.
    ASSERT_TRUE(link.WaitUntil([&] { return models.frames[0] > before + 2; }));
    EXPECT_EQ(video->GetBadFrames(), 1u);
    EXPECT_EQ(link.firstError, 0);
}

TEST_F(VideoConnectionTest, SpeedEightOpensOneStreamPerAvailableCamera)
{
    StartServer();
    address.speed = 8;
    StartClient();
    ASSERT_TRUE(LoggedIn());
    // Streams are not opened by the login itself but by this message to the thread. The login wait
    // above ensures that the thread is running when it is posted.
    ASSERT_TRUE(PostThreadMessageA(thread->m_nThreadID, CSocketVideoThread::kStartStreamsMessage, 0, 0));
    ASSERT_TRUE(link.WaitUntil([&] {
        return models.streamState[0] == 2 && models.streamState[1] == 2 && models.streamState[2] == 2;
    }));
    // Video login plus three stream logins, each with the per-camera flag.
    const auto logins = server->Log().WaitForCount(Match::Event(EventKind::LoggedIn, Channel::Video), 4, kWait);
    ASSERT_EQ(logins.size(), 4u);
    // Counting accepted connections as well shows that no further one was opened, for instance for
    // a camera the server does not have.
    EXPECT_EQ(server->Log().Find(Match::Event(EventKind::Accepted, Channel::Video)).size(), 4u);
    for (const auto& r : server->Log().Find(Match::Msg(Channel::Video, 3))) {
        // The opening message 3 is all zeros and carries no flags. A first byte other than zero
        // marks the one with the user name.
        if (r.body[0] != 0) {
            EXPECT_EQ(r.body[60], 0x80);
        }
    }
    ASSERT_TRUE(link.WaitUntil([&] { return models.frames[0] > 0 && models.frames[1] > 0 && models.frames[2] > 0; }));
    std::lock_guard guard(link.lock);
    // Camera 3 is not available, so its state was never set.
    EXPECT_EQ(models.streamState[3], 0);
}

TEST_F(VideoConnectionTest, SilentStreamIsRecreated)
{
    StartServer();
    address.speed = 8;
    StartClient(0); // no video watchdog: only the streams' own supervision
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(PostThreadMessageA(thread->m_nThreadID, CSocketVideoThread::kStartStreamsMessage, 0, 0));
    ASSERT_TRUE(link.WaitUntil([&] { return models.streamState[0] == 2; }));
    // Taken before the stall, so the connections accepted for the video login and camera 0's first
    // stream do not count as the new one.
    const auto mark = server->Log().LastSeq();
    server->SetStalled(zem::sim::Target::Video, true);
    // More than 5 s of silence: the stream is deleted and a new one connects.
    const auto again = server->Log().WaitFor(Match::Event(EventKind::Accepted, Channel::Video), 60s, mark);
    ASSERT_TRUE(again);
    // The new stream needs answers to log in, so the stall ends once its connection has been
    // accepted.
    server->SetStalled(zem::sim::Target::Video, false);
    ASSERT_TRUE(link.WaitUntil([&] { return models.streamState[0] == 2; }, 60s));
}

TEST_F(VideoConnectionTest, CameraRequestsWaitForTheStreamLogin)
{
    StartServer();
    address.speed = 8;
    StartClient();
    ASSERT_TRUE(LoggedIn());
    const auto mark = server->Log().LastSeq();
    // Queued before any stream exists: nothing may reach the server until
    // camera 1's stream has logged in.
    BYTE request[16] = {};
    WriteLe32(request, 1);
    WriteLe32(request + 4, 25);
    ASSERT_TRUE(models.cameraBuffers[1].Append(45, request, 16));
    ASSERT_TRUE(PostThreadMessageA(thread->m_nThreadID, CSocketVideoThread::kStartStreamsMessage, 0, 0));
    const auto sent = server->Log().WaitFor(Match::Msg(Channel::Video, 45), kWait, mark);
    ASSERT_TRUE(sent);
    // Looks only at the connection that carried the request, as the streams of the other cameras
    // log in too. The sequence numbers then prove the order on that one connection.
    const auto streamLogin = server->Log().Find(Match{EventKind::LoggedIn, Channel::Video, {}, sent->conn, {}}, mark);
    ASSERT_FALSE(streamLogin.empty());
    EXPECT_LT(streamLogin.front().seq, sent->seq);
}

TEST_F(VideoConnectionTest, QuietStreamGetsKeepAlives)
{
    cfg.stateIntervalMs = 0;
    StartServer();
    address.speed = 8;
    models.wanted = FALSE; // no frames: the streams stay quiet after their login
    StartClient(0);
    ASSERT_TRUE(LoggedIn());
    const auto videoLogin = server->Log().WaitFor(Match::Event(EventKind::LoggedIn, Channel::Video), kWait);
    ASSERT_TRUE(videoLogin);
    ASSERT_TRUE(PostThreadMessageA(thread->m_nThreadID, CSocketVideoThread::kStartStreamsMessage, 0, 0));
    ASSERT_TRUE(link.WaitUntil([&] { return models.streamState[0] == 2; }));
    Match streamKeepAlive = Match::Msg(Channel::Video, 10);
    // The video connection sends message 10 as well, so its records are left out by connection
    // number. The two that remain may come from one stream or from two.
    streamKeepAlive.where = [&](const zem::sim::Record& r) { return r.conn != videoLogin->conn; };
    const auto keepAlives = server->Log().WaitForCount(streamKeepAlive, 2, 60s);
    ASSERT_EQ(keepAlives.size(), 2u);
    EXPECT_EQ(keepAlives[0].body, zem::sim::Bytes(1, 0));
    std::lock_guard guard(link.lock);
    EXPECT_EQ(models.streamState[0], 2) << "a stream answered by its server is kept";
}

TEST_F(VideoConnectionTest, BatchedFramesAreAllDelivered)
{
    StartServer();
    StartClient();
    ASSERT_TRUE(LoggedIn());
    ASSERT_NO_FATAL_FAILURE(RequestVideo(1));
    ASSERT_TRUE(link.WaitUntil([&] { return models.frames[1] > 0; }));
    const auto sentBefore = server->FramesSent(1);
    server->SendBurst(1, 30);
    // Every frame the server sent arrives, the burst's back-to-back ones
    // included: at some moment nothing is in flight and the counts agree.
    ASSERT_TRUE(link.WaitUntil([&] {
        const auto sent = server->FramesSent(1);
        // Both counts cover camera 1 from the start. With 4 frames sent before the burst, at least
        // 34 must be sent and as many received. A lost frame would leave the client behind for
        // good and the wait would run out.
        return sent >= sentBefore + 30 && static_cast<std::uint64_t>(models.frames[1]) == sent;
    }));
    EXPECT_EQ(video->GetBadFrames(), 0u);
}

TEST(MediaFrame, HeaderChecks)
{
    // Builds a frame for camera 2 with the trailer length at byte 10, the flags at 15 and 16, low
    // byte first, and the payload length at 17. The stated length n is separate from the real
    // bodyPayload, so a case can make the two disagree.
    const auto frame = [](DWORD trailer, WORD flags, DWORD n, size_t bodyPayload) {
        std::vector<BYTE> b(kMediaFrameHeader + bodyPayload, 0xAB);
        WriteLe32(b.data() + 10, static_cast<LONG>(trailer));
        b[14] = 2;
        b[15] = static_cast<BYTE>(flags);
        b[16] = static_cast<BYTE>(flags >> 8);
        WriteLe32(b.data() + 17, static_cast<LONG>(n));
        return b;
    };
    const struct {
        const char* what;
        std::vector<BYTE> body;
        MediaFrameCheck check;
        int kind;
        DWORD picture, metadata;
    } cases[] = {
        {"kind 2", frame(0, 0x16, 10, 10), MediaFrameCheck::Frame, 2, 10, 0},
        {"kind 1", frame(4, 0x10, 10, 10), MediaFrameCheck::Frame, 1, 6, 4},
        {"kind 3", frame(10, 0x14, 10, 10), MediaFrameCheck::Frame, 3, 0, 10},
        {"wrong length", frame(0, 0x10, 100, 99), MediaFrameCheck::NotAFrame, 0, 0, 0},
        {"header only", frame(0, 0x10, 0, 0), MediaFrameCheck::Frame, 1, 0, 0},
        {"trailer past payload", frame(11, 0x10, 10, 10), MediaFrameCheck::BadTrailer, 0, 0, 0},
        {"trailer far past payload", frame(0xFFFFFFFF, 0x10, 10, 10), MediaFrameCheck::BadTrailer, 0, 0, 0},
        {"payload length wraps", frame(0, 0x10, 0xFFFFFFFF, 10), MediaFrameCheck::NotAFrame, 0, 0, 0},
    };
    for (const auto& c : cases) {
        MediaFrameInfo info;
        EXPECT_EQ(ParseMediaFrame(c.body.data(), static_cast<LONG>(c.body.size()), info), c.check) << c.what;
        if (c.check != MediaFrameCheck::Frame)
            continue;
        EXPECT_EQ(info.kind, c.kind) << c.what;
        EXPECT_EQ(info.camera, 2) << c.what;
        EXPECT_EQ(info.pictureLength, c.picture) << c.what;
        EXPECT_EQ(info.metadataLength, c.metadata) << c.what;
        // The metadata must end exactly where the body ends. This holds for an empty trailer too,
        // where the pointer is already at the end.
        EXPECT_EQ(info.metadata + info.metadataLength, c.body.data() + c.body.size()) << c.what;
    }
}

TEST(VideoLogin, FlagsFromTheEntry)
{
    const struct {
        int speed, option;
        DWORD flags;
    } cases[] = {{0, 0, 0}, {2, 0, 0x20}, {4, 0, 0x80}, {8, 0, 0x80}, {8, 1, 0x90}, {2, 1, 0x30}};
    for (const auto& c : cases) {
        ServerEndpoint e;
        e.speed = c.speed;
        e.loginOption = c.option;
        EXPECT_EQ(VideoLoginFlags(e), c.flags) << c.speed << " " << c.option;
    }
}

} // namespace
