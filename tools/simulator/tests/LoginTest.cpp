// Logins on the control and video ports, plain and with the MD5 challenge,
// refusals, keep-alives and the reachability probe, from a scripted client.

#include "tools/simulator/SimServer.h"
#include "tools/simulator/tests/RawClient.h"
#include "tools/simulator/tests/ServerFixture.h"

#include <gtest/gtest.h>

namespace zem::sim {
namespace {

using namespace test;

// Checks who gets in on the control and video ports, and what the server says and does before a
// login is complete. BaseConfig supplies one account and distinctive values that the replies must
// repeat. The LoginTest cases run once with plain credentials and once with a challenge, using the
// same calls for both; the SimServerTest cases script the exchange message by message where a step
// in between matters. In both channels' login replies the status is the word at byte 28, with 0
// for success, and a refusal is normally followed by the server closing the connection.
ServerConfig BaseConfig(LoginMode mode)
{
    ServerConfig cfg;
    cfg.login = mode;
    cfg.users["operator"] = "secret";
    cfg.challengeText = "abc";
    cfg.version = 40;
    cfg.serverValue = 77;
    cfg.text = "Yard server";
    // These counts come back in the video login reply as masks with one bit per item: 3 cameras
    // give 0x7, 2 inputs 0x3, 1 output 0x1 and 2 audio channels 0x3.
    cfg.SetCameraCount(3);
    cfg.SetInputCount(2);
    cfg.SetOutputCount(1);
    cfg.SetAudioCount(2);
    cfg.stateIntervalMs = 0; // keeps the control stream quiet unless a test wants it
    cfg.audioPacketMs = 0;
    return cfg;
}

// The parameter is the login mode, which a test hands to BaseConfig through GetParam.
class LoginTest : public ServerFixture, public ::testing::WithParamInterface<LoginMode> {};

TEST_P(LoginTest, RightPasswordLogsInBothChannels)
{
    StartServer(BaseConfig(GetParam()));
    RawClient control, video;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    ASSERT_TRUE(video.Connect(server->VideoPort()));
    EXPECT_EQ(LoginControl(control, "operator", "secret"), 0u);
    Message reply;
    EXPECT_EQ(LoginVideo(video, "operator", "secret", &reply), 0u);

    // The video reply carries the items and the protocol version.
    EXPECT_EQ(ReadU32(reply.body, 4), 77u);
    EXPECT_EQ(ReadU32(reply.body, 8), 0x7u);
    EXPECT_EQ(ReadU32(reply.body, 16), 0x3u);
    EXPECT_EQ(ReadU32(reply.body, 20), 0x1u);
    EXPECT_EQ(ReadU32(reply.body, 24), 40u);
    EXPECT_EQ(ReadU32(reply.body, 32), 0x3u);
    EXPECT_EQ(ReadNarrow(reply.body, 36, 30), "Yard server");

    // One login per port is expected. The server works alongside the test, so the log is waited
    // for instead of read at once.
    const auto logins = server->Log().WaitForCount(Match::Event(EventKind::LoggedIn), 2);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].user, "operator");
}

TEST_P(LoginTest, WrongPasswordIsRefusedWithStatusOneAndClosed)
{
    StartServer(BaseConfig(GetParam()));
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    EXPECT_EQ(LoginControl(control, "operator", "wrong"), 1u);
    // The status has to arrive before the connection ends, as a client that only saw the close
    // could not tell a refusal from a network failure.
    EXPECT_TRUE(control.WaitClosed());
    const auto refused = server->Log().WaitFor(Match::Event(EventKind::Refused, Channel::Control));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 1u);
}

TEST_P(LoginTest, UnknownUserIsRefused)
{
    StartServer(BaseConfig(GetParam()));
    RawClient video;
    ASSERT_TRUE(video.Connect(server->VideoPort()));
    // The same status as for a wrong password, so the reply does not reveal which of the two was
    // at fault.
    EXPECT_EQ(LoginVideo(video, "intruder", "secret"), 1u);
}

TEST_P(LoginTest, WithoutUsersAnyLoginIsAccepted)
{
    auto config = BaseConfig(GetParam());
    // An empty account list means that names and passwords are not checked at all. It has to be
    // emptied before StartServer takes the configuration.
    config.users.clear();
    StartServer(config);
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    EXPECT_EQ(LoginControl(control, "anyone", "anything"), 0u);
}

// The lambda gives the runs readable names in place of index numbers. Such names must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(PlainAndChallenge, LoginTest,
                         ::testing::Values(LoginMode::Plain, LoginMode::Challenge),
                         [](const auto& info) { return info.param == LoginMode::Plain ? "Plain" : "Challenge"; });

using SimServerTest = ServerFixture;

TEST_F(SimServerTest, ChallengeCarriesTextAndValueAndChecksTheVectorResponse)
{
    auto config = BaseConfig(LoginMode::Challenge);
    config.challengeValue = 8;
    StartServer(config);
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    control.Send(msg::kCtlLogin, EmptyControlLogin());
    auto challenge = control.Receive();
    ASSERT_TRUE(challenge);
    ASSERT_EQ(challenge->type, msg::kCtlChallenge);
    // The text takes 47 wide units and a terminator, 48 * 2 = 96 bytes; the challenge value
    // follows at byte 104.
    ASSERT_EQ(challenge->body.size(), 124u);
    EXPECT_EQ(ReadWide(challenge->body, 0, 47), u"abc");
    EXPECT_EQ(ReadU32(challenge->body, 104), 8u);

    // The response from the independently computed vector.
    control.Send(msg::kCtlChallengeLogin, ChallengeLoginBody("operator", "70837ec0ff0f0987277c4f1139ba4f9f", 0x20));
    auto reply = control.ReceiveType(msg::kCtlLoginReply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadU32(reply->body, 28), 0u);
    EXPECT_EQ(ReadU32(reply->body, 24), 40u);
    EXPECT_EQ(ReadU32(reply->body, 4), 77u);
    // The login flags are recorded with the message.
    const auto login = server->Log().WaitFor(Match::Msg(Channel::Control, msg::kCtlChallengeLogin));
    ASSERT_TRUE(login);
    // The last argument of ChallengeLoginBody ends up at byte 220 of the recorded message.
    EXPECT_EQ(login->U32(220), 0x20u);
    EXPECT_EQ(login->U32(192), 5u);
}

TEST_F(SimServerTest, ChallengeTextFillsAll47Units)
{
    auto config = BaseConfig(LoginMode::Challenge);
    // Three characters more than fit, to show that the text is cut and not rejected.
    config.challengeText = std::string(50, 'k');
    StartServer(config);
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    control.Send(msg::kCtlLogin, EmptyControlLogin());
    auto challenge = control.ReceiveType(msg::kCtlChallenge);
    ASSERT_TRUE(challenge);
    ASSERT_EQ(challenge->body.size(), 124u);
    const std::u16string text = ReadWide(challenge->body, 0, 47);
    EXPECT_EQ(text, std::u16string(47, u'k'));
    // Unit 47 begins at byte 47 * 2 = 94 and stays zero, so the text is terminated even when it is
    // full.
    EXPECT_EQ(ReadU16(challenge->body, 94), 0);
    // Built from the text as received, 47 characters long. Its acceptance proves that the server
    // also computes with the shortened text and not with the 50 characters configured.
    control.Send(msg::kCtlChallengeLogin, ChallengeLoginBody("operator", ChallengeResponse("secret", text)));
    auto reply = control.ReceiveType(msg::kCtlLoginReply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadU32(reply->body, 28), 0u);
}

TEST_F(SimServerTest, EmptyPasswordVectorIsAccepted)
{
    auto config = BaseConfig(LoginMode::Challenge);
    config.users = {{"guest", ""}};
    config.challengeText = "";
    StartServer(config);
    RawClient video;
    ASSERT_TRUE(video.Connect(server->VideoPort()));
    video.Send(msg::kVidLogin, EmptyVideoLogin());
    // The video port has its own message types for the same exchange: empty login, challenge,
    // response, reply.
    ASSERT_TRUE(video.ReceiveType(msg::kVidChallenge));
    video.Send(msg::kVidChallengeLogin, ChallengeLoginBody("guest", "fe2eb725a5340cae1da8dd74345a4565"));
    auto reply = video.ReceiveType(msg::kVidLoginReply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadU32(reply->body, 28), 0u);
}

TEST_F(SimServerTest, PlainCredentialsAfterAChallengeAreRefused)
{
    StartServer(BaseConfig(LoginMode::Challenge));
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    control.Send(msg::kCtlLogin, EmptyControlLogin());
    ASSERT_TRUE(control.ReceiveType(msg::kCtlChallenge));
    // Name and password are right here; it is the plain form that is refused once a challenge has
    // been sent, with the status of a wrong password.
    control.Send(msg::kCtlLogin, ControlCredentials("operator", "secret"));
    auto reply = control.ReceiveType(msg::kCtlLoginReply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadU32(reply->body, 28), 1u);
}

TEST_F(SimServerTest, RefusesWithEachStatusInEachPhase)
{
    StartServer(BaseConfig(LoginMode::Plain));
    struct Case {
        Target target;
        std::uint32_t status;
        // Hello refuses the empty first login, Credentials the one that carries name and password.
        // LoginControl and LoginVideo return the status from either point.
        LoginPhase phase;
    };
    const Case cases[] = {
        {Target::Control, 2, LoginPhase::Hello},       {Target::Control, 3, LoginPhase::Credentials},
        {Target::Control, 4, LoginPhase::Hello},       {Target::Control, 1, LoginPhase::Credentials},
        {Target::Control, 9, LoginPhase::Credentials}, {Target::Video, 2, LoginPhase::Credentials},
        {Target::Video, 3, LoginPhase::Hello},         {Target::Video, 4, LoginPhase::Credentials},
    };
    for (const auto& c : cases) {
        server->SetRefusal(c.target, c.status, c.phase);
        // A new client per case, since the server closes the connection after refusing.
        RawClient client;
        const bool control = c.target == Target::Control;
        ASSERT_TRUE(client.Connect(control ? server->ControlPort() : server->VideoPort()));
        const auto status = control ? LoginControl(client, "operator", "secret") : LoginVideo(client, "operator", "secret");
        EXPECT_EQ(status, c.status) << "status " << c.status;
        EXPECT_TRUE(client.WaitClosed()) << "status " << c.status;
        // Clears the refusal for this target only. One left over on the control port, such as
        // status 9, would also meet the final login below.
        server->SetRefusal(c.target, std::nullopt);
    }
    // Refusing stopped: the same login goes through again.
    RawClient client;
    ASSERT_TRUE(client.Connect(server->ControlPort()));
    EXPECT_EQ(LoginControl(client, "operator", "secret"), 0u);
}

TEST_F(SimServerTest, RefusalToTheEmptyLoginSendsNoChallenge)
{
    StartServer(BaseConfig(LoginMode::Challenge));
    server->SetRefusal(Target::Control, 4, LoginPhase::Hello);
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    control.Send(msg::kCtlLogin, EmptyControlLogin());
    // In this mode an accepted empty login would be answered with a challenge. Taking the very
    // next message shows that the refusal replaces it and does not follow it.
    auto first = control.Receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, msg::kCtlLoginReply);
    EXPECT_EQ(ReadU32(first->body, 28), 4u);
}

TEST_F(SimServerTest, KeepAlivesAreAnsweredOnBothChannels)
{
    StartServer(BaseConfig(LoginMode::Plain));
    RawClient control, video;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    ASSERT_TRUE(video.Connect(server->VideoPort()));
    // Both logins are finished first, so that the replies read below belong to the keep-alives.
    ASSERT_EQ(LoginControl(control, "operator", "secret"), 0u);
    ASSERT_EQ(LoginVideo(video, "operator", "secret"), 0u);

    control.Send(msg::kCtlKeepAlive, Words({0}));
    auto answer = control.ReceiveType(msg::kCtlKeepAliveReply);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body.size(), 4u);

    // On the video port the answer is a message the client ignores: type 20, 12 bytes.
    video.Send(msg::kVidKeepAlive, Bytes{0});
    auto videoAnswer = video.ReceiveType(msg::kVidIgnored);
    ASSERT_TRUE(videoAnswer);
    EXPECT_EQ(videoAnswer->body.size(), 12u);
}

TEST_F(SimServerTest, ProbeGetsThirtyFiveWithoutLogin)
{
    StartServer(BaseConfig(LoginMode::Challenge));
    RawClient probe;
    ASSERT_TRUE(probe.Connect(server->ControlPort()));
    // Written as raw bytes to pin down the framing: type 0x22 = 34 and length 4, both
    // little-endian, then four bytes of body. The answer differs only in its type, 0x23 = 35, and
    // comes without the challenge that a login would get here.
    probe.SendBytes(Bytes{0x22, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(probe.ReceiveRaw(12), (Bytes{0x23, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SimServerTest, RequestsBeforeLoginAreRecordedButNotAnswered)
{
    auto config = BaseConfig(LoginMode::Plain);
    // Gives the server something to send, so the silence is due to the missing login and not to an
    // empty map.
    config.emap = Bytes{1, 2, 3};
    StartServer(config);
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    ByteWriter req;
    req.Zero(64).U32(1).U32(1);
    control.Send(msg::kCtlEmapRequest, req.Take());
    // Keep-alives are answered before the login too, which makes this one usable as a marker
    // behind the unanswered request.
    control.Send(msg::kCtlKeepAlive, Words({0}));
    // The keep-alive answer comes; the e-map request before it got nothing.
    auto first = control.Receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, msg::kCtlKeepAliveReply);
    EXPECT_TRUE(server->Log().WaitFor(Match::Msg(Channel::Control, msg::kCtlEmapRequest)));
}

TEST_F(SimServerTest, MalformedHeaderFromTheClientClosesTheConnection)
{
    StartServer(BaseConfig(LoginMode::Plain));
    RawClient video;
    ASSERT_TRUE(video.Connect(server->VideoPort()));
    // Only a header is sent, so the server has to reject it on its own, without waiting for a
    // body.
    video.SendBytes(Header(10001, 0));
    EXPECT_TRUE(video.WaitClosed());
    // The log entry separates this close from one with another cause.
    EXPECT_TRUE(server->Log().WaitFor(Match::Event(EventKind::Malformed, Channel::Video)));
}

TEST_F(SimServerTest, ExpiredTimeLimitRefusesWithStatusThree)
{
    StartServer(BaseConfig(LoginMode::Plain));
    // Set on the running server before the client connects. The credentials are right, so status 3
    // can only come from the expiry.
    server->SetExpired(true);
    RawClient control;
    ASSERT_TRUE(control.Connect(server->ControlPort()));
    EXPECT_EQ(LoginControl(control, "operator", "secret"), 3u);
}

} // namespace
} // namespace zem::sim
