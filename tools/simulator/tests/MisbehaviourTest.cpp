// What the simulator does when told to misbehave: close, reset, stall, send
// malformed, oversized and inconsistent messages, bursts, cut writes, restart.

#include "tools/simulator/SimServer.h"
#include "tools/simulator/tests/RawClient.h"
#include "tools/simulator/tests/ServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zem::sim {
namespace {

using namespace test;

// Holds one control and one video connection to a server with two small cameras. Start() and
// Connect() are separate steps, so a test can arrange something before the login or connect again
// after the server has closed the connections.
class MisbehaviourTest : public ServerFixture {
protected:
    void SetUp() override
    {
        cfg.SetCameraCount(2);
        cfg.cameras[0].width = 64;
        cfg.cameras[0].height = 48;
        cfg.cameras[0].fps = 5;
        cfg.stateIntervalMs = 0;
        cfg.audioPacketMs = 0;
    }

    void Start()
    {
        StartServer();
    }

    // Logs both channels in and takes the state masks off the control connection. Without that
    // last step, tests that read the next control message or raw bytes would find the masks
    // instead of what they provoked.
    void Connect()
    {
        ASSERT_TRUE(control.Connect(server->ControlPort()));
        ASSERT_TRUE(video.Connect(server->VideoPort()));
        ASSERT_EQ(LoginControl(control, "u", "p"), 0u);
        ASSERT_EQ(LoginVideo(video, "u", "p"), 0u);
        // The state masks that follow every control login.
        ASSERT_TRUE(control.ReceiveType(msg::kCtlStateMasks));
    }

    // Meant for a single channel; anything but Control yields the video client, Target::All
    // included.
    RawClient& ClientOf(Target t) { return t == Target::Control ? control : video; }

    RawClient control, video;
};

TEST_F(MisbehaviourTest, CloseEndsOnlyTheTargetedChannel)
{
    Start();
    Connect();
    server->CloseConnections(Target::Video);
    EXPECT_TRUE(video.WaitClosed());
    // The control connection still answers.
    control.Send(msg::kCtlKeepAlive, Words({0}));
    EXPECT_TRUE(control.ReceiveType(msg::kCtlKeepAliveReply));
    // The log must name the video channel as well, so the closing is checked from the server's
    // side and the client's.
    EXPECT_TRUE(server->Log().WaitFor(Match::Event(EventKind::Closed, Channel::Video)));
}

TEST_F(MisbehaviourTest, ResetClosesAbruptly)
{
    Start();
    Connect();
    server->CloseConnections(Target::All, true);
    EXPECT_TRUE(control.WaitClosed());
    EXPECT_TRUE(video.WaitClosed());
    // Seeing the end at the clients is not enough: the server must also have dropped both from its
    // own list.
    EXPECT_TRUE(server->Connections().empty());
}

TEST_F(MisbehaviourTest, StalledChannelAnswersNothingUntilReleased)
{
    Start();
    Connect();
    server->SetStalled(Target::Control, true);
    control.Send(msg::kCtlKeepAlive, Words({0}));
    // ReceiveRaw is not needed here: no message of any type may arrive, so the plain Receive has
    // to time out.
    EXPECT_FALSE(control.Receive(600ms));
    // The video channel is not stalled.
    video.Send(msg::kVidKeepAlive, Bytes{0});
    EXPECT_TRUE(video.ReceiveType(msg::kVidIgnored));
    // Stall lifted: the next keep-alive is answered; the one sent while stalled is not.
    server->SetStalled(Target::Control, false);
    control.Send(msg::kCtlKeepAlive, Words({0}));
    EXPECT_TRUE(control.ReceiveType(msg::kCtlKeepAliveReply));
    // Both keep-alives are in the log, so a stalled channel still takes messages in and just
    // leaves them unanswered.
    EXPECT_EQ(server->Log().Find(Match::Msg(Channel::Control, msg::kCtlKeepAlive)).size(), 2u);
}

// A hanging login: the connection is accepted and its keep-alives are
// answered, its login is not; once released the next login goes through.
TEST_F(MisbehaviourTest, UnansweredLoginKeepsAnsweringKeepAlives)
{
    Start();
    server->SetLoginUnanswered(Target::Control, true);
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    // Sent as a bare message, since LoginControl reports the result of a login and here none
    // comes.
    control.Send(msg::kCtlLogin, Bytes(60, 0));
    control.Send(msg::kCtlKeepAlive, Words({0}));
    // The login went out first, so the very next message tells whether it was answered: it has to
    // be the reply to the keep-alive.
    const auto answer = control.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, msg::kCtlKeepAliveReply) << "the login got an answer";
    EXPECT_TRUE(server->Log().Find(Match::Event(EventKind::LoggedIn, Channel::Control)).empty());
    ASSERT_TRUE(video.Connect(server->VideoPort()));
    ASSERT_EQ(LoginVideo(video, "u", "p"), 0u) << "the video channel logs in as ever";

    server->SetLoginUnanswered(Target::Control, false);
    // The retry uses a fresh connection; the login left hanging on the first one is not expected
    // to be answered later.
    RawClient again;
    ASSERT_TRUE(again.Connect(server->ControlPort()));
    ASSERT_EQ(LoginControl(again, "u", "p"), 0u);
}

TEST_F(MisbehaviourTest, StalledVideoGetsNoFrames)
{
    Start();
    Connect();
    server->SetStalled(Target::Video, true);
    video.Send(msg::kVidDisplayInUse, Words({1}));
    video.Send(msg::kVidWanted, Words({0, 1, 0, 0}));
    EXPECT_FALSE(video.ReceiveType(msg::kVidFrame, 600ms));
    // The requests are not sent again after the release, so those made during the stall must have
    // taken effect for a frame to arrive.
    server->SetStalled(Target::Video, false);
    EXPECT_TRUE(video.ReceiveType(msg::kVidFrame));
}

// Reads the bytes raw, because a client that splits the stream into messages could not make sense
// of these headers. A header is 8 bytes: the type, then the body length, both signed 32 bit.
TEST_F(MisbehaviourTest, MalformedHeadersGoOutAsAsked)
{
    Start();
    struct Case {
        Malformed kind;
        Target target;
        std::int32_t type;   // expected header type, or -2 to skip the check
        std::int32_t length; // expected header length
    };
    const Case cases[] = {
        {Malformed::TypeTooLarge, Target::Control, 10001, 0},
        {Malformed::NegativeLength, Target::Video, -2, -1},
        {Malformed::Oversized, Target::Control, -2, 20000001},
        {Malformed::Oversized, Target::Video, -2, 20000001},
        {Malformed::Truncated, Target::Video, 20, 100},
    };
    for (const auto& c : cases) {
        // A new pair of connections for each case: after a false length there is no telling where
        // the next message would begin.
        Connect();
        server->SendMalformed(c.target, c.kind);
        RawClient& client = ClientOf(c.target);
        const Bytes header = client.ReceiveRaw(8);
        ASSERT_EQ(header.size(), 8u);
        // For some kinds the length is the fault and the type is of no interest; -2 marks those.
        if (c.type != -2) {
            EXPECT_EQ(ReadI32(header, 0), c.type);
        }
        EXPECT_EQ(ReadI32(header, 4), c.length);
        if (c.kind == Malformed::Truncated) {
            // The header announced 100 bytes but 50 follow before the server closes. Asking for
            // all 100 shows that no more come.
            EXPECT_EQ(client.ReceiveRaw(100, 2s).size(), 50u);
            EXPECT_TRUE(client.Closed());
        }
        server->CloseConnections(Target::All, true);
        // Waits until both clients have seen the end, so that the next round does not reconnect
        // while the old connections are still closing.
        control.WaitClosed();
        video.WaitClosed();
    }
}

TEST_F(MisbehaviourTest, MaxLengthMessageIsValidAndWhole)
{
    Start();
    Connect();
    server->SendMalformed(Target::Video, Malformed::MaxLength);
    // The longer timeout leaves room for a body of 20 million bytes. That is the largest valid
    // length; the oversized header in the test above announces exactly one byte more.
    auto m = video.Receive(30s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->body.size(), 20000000u);
    // The connection goes on.
    video.Send(msg::kVidKeepAlive, Bytes{0});
    EXPECT_TRUE(video.ReceiveType(msg::kVidIgnored));
}

TEST_F(MisbehaviourTest, WrongLengthAndUnknownItemMessages)
{
    Start();
    Connect();
    server->SendMalformed(Target::All, Malformed::WrongLength);
    auto c = control.Receive();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->type, msg::kCtlStateMasks);
    // Known types with bodies of the wrong size. For the camera description it is one byte short:
    // 34 instead of the 35 that the next message has.
    EXPECT_EQ(c->body.size(), 27u);
    auto v = video.Receive();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, msg::kVidCameraInfo);
    EXPECT_EQ(v->body.size(), 34u);

    server->SendMalformed(Target::All, Malformed::UnknownItem);
    auto ev = control.Receive();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, msg::kCtlEvent);
    // The reverse of the first half: the layout is right and the item does not exist. Index 40
    // lies far beyond the two cameras configured.
    EXPECT_EQ(ReadU32(ev->body, 4), 40u);
    auto info = video.Receive();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, msg::kVidCameraInfo);
    EXPECT_EQ(info->body.size(), 35u);
    EXPECT_EQ(info->body[0], 40);
}

TEST_F(MisbehaviourTest, BadFramesDisagreeAsAsked)
{
    Start();
    Connect();
    struct Case {
        BadFrame kind;
        const char* name;
    };
    const Case cases[] = {{BadFrame::LengthMismatch, "length"}, {BadFrame::TrailerTooLong, "trailer"},
                          {BadFrame::NoPicture, "nopicture"},   {BadFrame::UnknownCamera, "camera"},
                          {BadFrame::Short, "short"}};
    for (const auto& c : cases) {
        // The bad frame is sent without a request: no camera is wanted in this test, so the next
        // frame is the one asked for here.
        server->SendBadFrame(0, c.kind);
        auto m = video.ReceiveType(msg::kVidFrame);
        ASSERT_TRUE(m) << c.name;
        const auto& b = m->body;
        const std::uint32_t n = ReadU32(b, 17);
        switch (c.kind) {
        case BadFrame::LengthMismatch:
            // The body is 100 bytes shorter than n claims: with n = 1000 it has 921 bytes instead
            // of 1021.
            EXPECT_EQ(b.size(), 21u + n - 100) << c.name;
            break;
        case BadFrame::TrailerTooLong:
            // Here n matches the body, so a check of the length alone passes. The contradiction is
            // inside: a trailer longer than the picture and trailer together.
            EXPECT_EQ(b.size(), 21u + n);
            EXPECT_GT(ReadU32(b, 10), n);
            break;
        case BadFrame::NoPicture:
            EXPECT_EQ(b.size(), 21u + n);
            // The length is consistent again; what is missing is the flag that says the frame
            // holds a picture.
            EXPECT_EQ(ReadU16(b, 15) & msg::kFramePicture, 0);
            break;
        case BadFrame::UnknownCamera:
            EXPECT_EQ(b[14], 40);
            break;
        case BadFrame::Short:
            // Less than the 21 bytes that come before the picture, so the body ends before the
            // trailer length at offset 10.
            EXPECT_EQ(b.size(), 10u);
            break;
        }
    }
}

TEST_F(MisbehaviourTest, BurstArrivesBackToBack)
{
    // Keeps the regular stream slow, so that nearly all of what follows comes from the burst.
    cfg.cameras[0].fps = 1;
    Start();
    Connect();
    video.Send(msg::kVidDisplayInUse, Words({1}));
    video.Send(msg::kVidWanted, Words({0, 1, 0, 0}));
    ASSERT_TRUE(video.ReceiveType(msg::kVidFrame)); // the first frame of the regular stream
    server->SendBurst(0, 20);
    std::uint32_t previous = 0;
    for (int i = 0; i < 20; ++i) {
        auto m = video.ReceiveType(msg::kVidFrame, 3s);
        ASSERT_TRUE(m) << i;
        const std::uint32_t counter = ReadU32(m->body, 0);
        // Regular frames may fall between those of the burst, so the counters have to rise but not
        // by exactly one. The first has nothing to be compared with.
        if (i > 0) {
            EXPECT_GT(counter, previous);
        }
        previous = counter;
    }
}

TEST_F(MisbehaviourTest, CutWritesStillFormWholeMessages)
{
    Start();
    Connect();
    // With pieces of three bytes even the 8 byte header arrives split, so the client has to
    // assemble both header and body from several reads.
    server->SetWriteChunk(3);
    for (int i = 0; i < 3; ++i)
        video.Send(msg::kVidItemRequest, Bytes{1, static_cast<std::uint8_t>(i % 2)});
    for (int i = 0; i < 3; ++i) {
        auto m = video.Receive();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->type, msg::kVidCameraInfo);
        // Cameras 0, 1 and 0 were requested, and the answers must come in that order.
        EXPECT_EQ(m->body[0], i % 2);
    }
}

TEST_F(MisbehaviourTest, RestartDropsEverythingAndComesBackOnTheSamePorts)
{
    Start();
    Connect();
    const auto port = server->VideoPort();
    auto next = cfg;
    next.version = 21;
    // Taken before the restart, so that the wait below cannot be satisfied by the Listening event
    // of the first start.
    const auto before = server->Log().LastSeq();
    server->Restart(300ms, next);
    EXPECT_TRUE(control.WaitClosed());
    EXPECT_TRUE(video.WaitClosed());
    // Down: nobody listens on the ports.
    RawClient early;
    // Has to run within the 300 ms of downtime, which is why it follows directly on the closing of
    // both connections.
    EXPECT_FALSE(early.Connect(server->ControlPort()));
    // Back after the downtime, on the same ports, with the new version.
    ASSERT_TRUE(server->Log().WaitFor(Match::Event(EventKind::Listening), 10s, before));
    ASSERT_TRUE(video.Connect(port));
    Message reply;
    ASSERT_EQ(LoginVideo(video, "u", "p", &reply), 0u);
    // The version in the login reply shows that the server came back with the new configuration
    // and not the one it was started with.
    EXPECT_EQ(ReadU32(reply.body, 24), 21u);
    EXPECT_EQ(server->VideoPort(), port);
}

TEST_F(MisbehaviourTest, TimeLimitIsAnnouncedThenEndsTheSessionAndRefusesWithThree)
{
    cfg.timeLimitSec = 1;
    Start();
    Connect();
    auto limit = video.ReceiveType(msg::kVidTimeLimit);
    ASSERT_TRUE(limit);
    EXPECT_EQ(ReadU32(limit->body, 0), 1u);
    EXPECT_EQ(limit->body.size(), 36u);
    EXPECT_TRUE(video.WaitClosed(5s));
    EXPECT_TRUE(control.WaitClosed(5s));
    // The limit outlives the session: a new connection is still accepted, and the refusal comes as
    // the result of the login.
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    EXPECT_EQ(LoginControl(control, "u", "p"), 3u);
}

// Commands must return whether the server is running, stopping or stopped. There is nothing to
// compare at the end; a command that never returns would show as a join that hangs.
TEST(SimServerLifeTest, CommandsFromManyThreadsSurviveStopAndRestart)
{
    ServerConfig cfg;
    cfg.SetInputCount(4);
    cfg.stateIntervalMs = 0;
    SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    std::atomic<bool> done{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            // Each thread has its own input, 0 to 3, matching the four configured. The index is
            // captured by value, because the loop variable changes while the threads run.
            while (!done) {
                server.SetInputAlarm(t, true);
                (void)server.Connections();
            }
        });
    for (int round = 0; round < 3; ++round) {
        server.Stop();
        ASSERT_TRUE(server.Start());
    }
    // The threads have to be told to end and joined before the server goes out of scope, since
    // they hold a reference to it.
    done = true;
    for (auto& c : callers)
        c.join();
    server.Stop();
}

} // namespace
} // namespace zem::sim
