// A whole connection as a client with per-camera streams makes it: both
// logins with the challenge, the requests that follow the connected state,
// one stream connection per camera, and the check of everything it sent.

#include "tools/simulator/JpegEncoder.h"
#include "tools/simulator/ProtocolCheck.h"
#include "tools/simulator/SimServer.h"
#include "tools/simulator/tests/RawClient.h"

#include <gtest/gtest.h>

#include <map>

namespace zem::sim {
namespace {

using namespace test;

TEST(ScenarioTest, ConnectionWithStreamsFollowsTheWholeSequence)
{
    ServerConfig cfg;
    cfg.login = LoginMode::Challenge;
    cfg.users["operator"] = "secret";
    cfg.version = 40;
    cfg.SetCameraCount(2);
    cfg.SetInputCount(1);
    cfg.SetOutputCount(1);
    cfg.SetAudioCount(1);
    cfg.cameras[1].flags = 0x01; // a dome
    cfg.cameras[0].width = cfg.cameras[1].width = 96;
    cfg.cameras[0].height = cfg.cameras[1].height = 64;
    cfg.audioPacketMs = 0;
    SimServer server(cfg);
    ASSERT_TRUE(server.Start());

    RawClient control, video;
    ASSERT_TRUE(control.Connect(server.ControlPort()));
    ASSERT_TRUE(video.Connect(server.VideoPort()));
    ASSERT_EQ(LoginControl(control, "operator", "secret"), 0u);
    Message reply;
    ASSERT_EQ(LoginVideo(video, "operator", "secret", &reply), 0u);
    const std::uint32_t cameras = ReadU32(reply.body, 8);
    ASSERT_EQ(cameras, 0x3u);

    // What the client's nodes send once the slot is connected.
    control.Send(msg::kCtlHello77, Words({1, 1, 0, 0}));
    for (std::uint8_t c = 0; c < 2; ++c) {
        video.Send(msg::kVidItemRequest, Bytes{1, c});
        control.Send(msg::kCtlDomeInfoRequest, Words({2, c, 0, 0}));
        control.Send(msg::kCtlDomeInfoRequest, Words({1, c, 0, 0}));
        video.Send(msg::kVidItemRequest, Bytes{7, c});
    }
    control.Send(msg::kCtlButton, Words({0, 1, 0, 0}));
    video.Send(msg::kVidItemRequest, Bytes{5, 0});
    video.Send(msg::kVidItemRequest, Bytes{4, 0});
    video.Send(msg::kVidItemRequest, Bytes{2, 0});
    video.Send(msg::kVidItemRequest, Bytes{3, 0});
    control.Send(msg::kCtlDisplayInUse, Words({1}));
    control.Send(msg::kCtlConnected, Words({1, 0, 0}));

    // The video connection answers every item request, in order.
    const std::int32_t expected[] = {msg::kVidCameraInfo,  msg::kVidCameraValues, msg::kVidCameraInfo,
                                     msg::kVidCameraValues, msg::kVidAudioName,   msg::kVidInoutMasks,
                                     msg::kVidInputName,   msg::kVidOutputName};
    for (auto type : expected) {
        auto m = video.Receive();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->type, type);
    }
    // Dome camera 1 gets its named commands and supported mask; camera 0 is no dome.
    auto names = control.ReceiveType(msg::kCtlDomeNames);
    ASSERT_TRUE(names);
    auto mask = control.ReceiveType(msg::kCtlDomeSupported);
    ASSERT_TRUE(mask);
    EXPECT_EQ(ReadU32(mask->body, 0), 1u);

    // One stream connection per available camera, each logged in like the video connection.
    std::map<int, std::unique_ptr<RawClient>> streams;
    for (int c = 0; c < 2; ++c) {
        auto s = std::make_unique<RawClient>();
        ASSERT_TRUE(s->Connect(server.VideoPort()));
        ASSERT_EQ(LoginVideo(*s, "operator", "secret"), 0u);
        const auto cam = static_cast<std::uint32_t>(c);
        s->Send(msg::kVidDisplayInUse, Words({1}));
        s->Send(msg::kVidWanted, Words({cam, 1, 0, 0}));
        s->Send(msg::kVidQuality, Words({cam, 80, 60, 0, 0}));
        s->Send(msg::kVidServerSelect, Words({cam, 0, 0, 0}));
        s->Send(msg::kVidCodec, Words({cam, 0, 0, 0}));
        ByteWriter size;
        size.U32(cam).U32(640).U32(480).Zero(32);
        s->Send(msg::kVidPictureSize, size.Take());
        s->Send(msg::kVidFrameRate, Words({cam, 12, 0, 0}));
        s->Send(msg::kVidLocalRecord, Words({1, cam, 0, 0, 0, 0, 0}));
        streams[c] = std::move(s);
    }
    for (auto& [c, s] : streams) {
        for (int i = 0; i < 3; ++i) {
            auto f = s->ReceiveType(msg::kVidFrame);
            ASSERT_TRUE(f) << "camera " << c;
            EXPECT_EQ(f->body[14], c);
            const std::uint32_t n = ReadU32(f->body, 17);
            const auto stamp = ReadJpegStamp(f->body.data() + 21, n);
            ASSERT_TRUE(stamp);
            EXPECT_EQ(stamp->camera, c);
        }
    }
    // The video connection asked for no camera and gets no frames.
    video.Send(msg::kVidKeepAlive, Bytes{0});
    auto next = video.Receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type, msg::kVidIgnored);

    // The requests that follow the connected state arrived in the order they were sent.
    const auto order = server.Log().WaitForSequence(
        {Match::Msg(Channel::Control, msg::kCtlHello77), Match::Msg(Channel::Control, msg::kCtlDomeInfoRequest),
         Match::Msg(Channel::Control, msg::kCtlButton), Match::Msg(Channel::Control, msg::kCtlDisplayInUse),
         Match::Msg(Channel::Control, msg::kCtlConnected)});
    EXPECT_EQ(order.size(), 5u);

    // Wait until the last request is on record, then check the whole conversation.
    Match last = Match::Msg(Channel::Video, msg::kVidLocalRecord);
    ASSERT_EQ(server.Log().WaitForCount(last, 2).size(), 2u);
    const auto problems = CheckClientMessages(server.Log().Snapshot(), {40, true});
    for (const auto& p : problems)
        ADD_FAILURE() << p;
}

} // namespace
} // namespace zem::sim
