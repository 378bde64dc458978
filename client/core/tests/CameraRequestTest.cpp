// The camera requests' gates and effects on one slot: which request each
// protocol version gets, which model records what whatever the version,
// which queue a request takes (the camera's own stream or the video
// connection), and what the camera's window does with its view model's and
// stream state's notifications. The bodies are checked byte for byte against
// the simulator (CameraLinkTest).

#include "client/core/AppcCoreConnection.h"
#include "client/net/MessageHeader.h"
#include "platform/msg/tests/PumpUntil.h"

#include <gtest/gtest.h>

namespace {

// Works on camera 20 of a slot that is not initialised, so a request is made only by a direct
// call. The tests measure what was queued in bytes; nothing needs a server.
class CameraRequests : public ::testing::Test {
protected:
    // Walks the status through the steps of a real login. The version is set before the channels
    // are logged in, because the reactions to a login choose their requests by version.
    void Connect(DWORD version, DWORD speed = CAddress1::kDefaultSpeed)
    {
        CConnectionStatus& s = *slot.GetStatus();
        CAddress1 record;
        record.m_host = "127.0.0.1";
        record.m_speed = speed;
        s.SetServer(record, 0);
        s.BeginConnecting();
        s.SetVersions(1, version);
        s.SetLoggedIn(CConnectionStatus::kChannelVideo);
        s.SetLoggedIn(CConnectionStatus::kChannelControl);
        // An initialised slot reacts to the login on this thread first: its
        // login requests are out of the way before a test clears the queues.
        PumpPending();
    }
    // Covers all three places a request can go, so that a later zero means nothing was sent and
    // not that it went elsewhere.
    void Clear()
    {
        slot.GetVideoBuffer().Clear();
        slot.GetControlBuffer().Clear();
        camera.GetSendQueue().Clear();
    }
    LONG Video() { return slot.GetVideoBuffer().GetQueuedBytes(); }
    LONG Control() { return slot.GetControlBuffer().GetQueuedBytes(); }
    LONG Own() { return camera.GetSendQueue().GetQueuedBytes(); }
    // Queued sizes include the message header, so a total tells the number of messages as well as
    // their bodies.
    static LONG Msg(LONG body) { return kMsgHeaderSize + body; }

    CAppcCoreConnection slot{1, nullptr, nullptr};
    // Initialised from the slot, so it has to stay declared after it.
    CAppcCoreVideoCamera& camera = *slot.GetState()->GetVideo()->GetCamera(20);
    // Returns a copy taken at the time of the call; a test has to call again to see a later
    // change.
    CStreamParams Params()
    {
        CStreamParams p;
        camera.GetState()->GetStreamState()->GetParams(p);
        return p;
    }
};

TEST_F(CameraRequests, QualityRequestFollowsTheVersionAndIsAlwaysRecorded)
{
    struct Case {
        DWORD version;
        LONG bytes;
    } cases[] = {
        {40, Msg(20)}, {23, Msg(20)}, {22, Msg(16)}, {21, Msg(16)}, {20, Msg(16)}, {3, Msg(16)}, {2, 0}, {0, 0},
    };
    // The value rises with every case. A quality left over from the round before would otherwise
    // look like one that was recorded in this round.
    int quality = 10;
    // The body has 20 bytes from version 23 on and 16 from 3 to 22; below 3 nothing is sent. The
    // parameters are recorded in all three ranges.
    for (const Case& c : cases) {
        Connect(c.version);
        Clear();
        camera.SendQuality(quality, quality + 1);
        EXPECT_EQ(Video(), c.bytes) << "version " << c.version;
        EXPECT_EQ(Params().GetKQuality(), quality) << "version " << c.version;
        EXPECT_EQ(Params().GetDQuality(), quality + 1) << "version " << c.version;
        ++quality;
        slot.ResetLink();
    }
}

TEST_F(CameraRequests, NewerRequestsNeedVersion23AndRecordOnlyWhenSent)
{
    Connect(22);
    Clear();
    // Unlike the quality, these are neither sent nor recorded for a server that is too old, so the
    // models keep describing what the server really uses.
    camera.SendServer(2);
    camera.SendCodec(3);
    camera.SendFrameRate(6);
    camera.SendPictureSize(640, 480);
    camera.SendVideoWanted(1);
    EXPECT_EQ(Video(), 0);
    EXPECT_EQ(Params().GetServer(), 0);
    EXPECT_EQ(camera.GetState()->IsVideoWanted(), 0u);

    slot.ResetLink();
    Connect(23);
    camera.SendServer(2);
    camera.SendCodec(3);
    camera.SendFrameRate(6);
    camera.SendPictureSize(640, 480);
    camera.SendVideoWanted(1);
    // Four requests have 16-byte bodies and the picture size has one of 44. No clear follows the
    // second login, so the sum also shows that neither the reset nor the login left bytes behind.
    EXPECT_EQ(Video(), 4 * Msg(16) + Msg(44));
    EXPECT_EQ(Params().GetServer(), 2);
    EXPECT_EQ(Params().GetCodec(), 3);
    // The recorded value is a code and not the rate: 6 frames per second become 2.
    EXPECT_EQ(Params().GetFrameRate(), 2);
    EXPECT_EQ(camera.GetState()->IsVideoWanted(), 1u);
    int w = 0, h = 0;
    camera.GetState()->GetStreamState()->GetRequestedSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(CameraRequests, FrameRatesRecordTheirCodes)
{
    Connect(40);
    // A higher code means a lower rate, from 0 for 50 down to 4 for a single frame per second.
    struct Case {
        int fps;
        int code;
    } cases[] = {{50, 0}, {12, 1}, {6, 2}, {3, 3}, {1, 4}};
    for (const Case& c : cases) {
        camera.SendFrameRate(c.fps);
        EXPECT_EQ(Params().GetFrameRate(), c.code) << c.fps;
    }
}

TEST_F(CameraRequests, SizeCodeRecordedEvenWhenTheServerIsTooOld)
{
    Connect(22);
    Clear();
    // Differs from the other newer requests: the code is kept although nothing goes out.
    camera.SendSizeCode(5);
    EXPECT_EQ(Video(), 0);
    EXPECT_EQ(camera.GetState()->GetStreamState()->GetSize(), 5);
}

TEST_F(CameraRequests, RequestsTakeTheCameraStreamWhenTheEntryAsksForOne)
{
    Connect(40, 0x08 | 0x02);
    Clear();
    // Sends the first five requests of the sum below. The local record and the wanted state add
    // the 28-byte and the last 16-byte body, which makes seven messages with 156 body bytes.
    camera.ApplyStreamMode();
    camera.SendLocalRecord(1);
    camera.SendVideoWanted(1);
    EXPECT_EQ(Video(), 0);
    // 43, 41, 42, 44, 45, 34, 40.
    EXPECT_EQ(Own(), Msg(20) + 2 * Msg(16) + Msg(44) + Msg(16) + Msg(28) + Msg(16));
    // Login requests never take the camera's stream.
    camera.GetState()->SetAvailable(TRUE, FALSE);
    // Cleared after the camera became available, so only the login's own requests are counted.
    Clear();
    camera.OnConnected();
    EXPECT_EQ(Own(), 0);
    EXPECT_EQ(Video(), 2 * Msg(2));
    EXPECT_EQ(Control(), 2 * Msg(16));
}

TEST_F(CameraRequests, LoginRequestsFollowTheVersion)
{
    // The second 2-byte request starts at version 35 and the first two 16-byte ones at 25. The
    // third appears at 39 and comes from the video node, since the camera alone sends two at
    // version 40 in the test above.
    struct Case {
        DWORD version;
        LONG video;
        LONG control;
    } cases[] = {{40, 2 * Msg(2), 2 * Msg(16) + Msg(16)},
                 {39, 2 * Msg(2), 2 * Msg(16) + Msg(16)},
                 {38, 2 * Msg(2), 2 * Msg(16)},
                 {35, 2 * Msg(2), 2 * Msg(16)},
                 {34, Msg(2), 2 * Msg(16)},
                 {25, Msg(2), 2 * Msg(16)},
                 {24, Msg(2), 0}};
    CAppcCoreVideo* video = slot.GetState()->GetVideo();
    // One available camera keeps the sums down to its requests and those of the node itself.
    video->SetAvailableMask(1u << 20);
    for (const Case& c : cases) {
        Connect(c.version);
        Clear();
        video->OnConnected();
        EXPECT_EQ(Video(), c.video) << "version " << c.version;
        EXPECT_EQ(Control(), c.control) << "version " << c.version;
        slot.ResetLink();
    }
}

TEST_F(CameraRequests, UnavailableCamerasAndSlotsWithoutConnectionStayQuiet)
{
    Connect(40);
    Clear();
    camera.OnConnected();
    EXPECT_EQ(Video() + Control(), 0) << "the server does not have the camera";

    CAppcCoreVideo lone(nullptr, nullptr, nullptr);
    CAppcCoreVideoCamera* c = lone.GetCamera(0);
    // Made available on purpose, so that the lack of a connection is the only reason left for
    // staying quiet.
    c->GetState()->SetAvailable(TRUE, FALSE);
    CStreamParams before;
    c->GetState()->GetStreamState()->GetParams(before);
    c->SendQuality(5, 6);
    c->SendVideoWanted(1);
    // The quality is otherwise recorded for every version, so equal parameters show that the
    // connection is checked before anything is recorded.
    CStreamParams after;
    c->GetState()->GetStreamState()->GetParams(after);
    EXPECT_EQ(after, before) << "nothing changes";
    EXPECT_EQ(c->GetState()->IsVideoWanted(), 0u);
    EXPECT_FALSE(c->SendCameraSwitch(1));
    EXPECT_FALSE(lone.SendVideoMessage11(1));
}

TEST_F(CameraRequests, OldServersKnowNoCameraSwitch)
{
    // The switch needs version 19. It goes to the control connection, and its result tells the
    // caller whether a request was made.
    Connect(18);
    EXPECT_FALSE(camera.SendCameraSwitch(1));
    slot.ResetLink();
    Connect(19);
    Clear();
    EXPECT_TRUE(camera.SendCameraSwitch(1));
    EXPECT_EQ(Control(), Msg(20));
}

// The window's reactions, driven through the models' window targets.
class CameraWindow : public CameraRequests {
protected:
    // The initialised slot also reacts to its models through messages handled on this thread. A
    // test has to pump before it can see such a reaction.
    void SetUp() override { slot.Init(); }
    void TearDown() override { slot.Uninit(); }
};

TEST_F(CameraWindow, StreamLoginSendsTheModeRecordingAndWantedState)
{
    Connect(40);
    camera.GetState()->SetAvailable(TRUE, FALSE);
    camera.GetSettings()->SetLocalRecord(TRUE);
    camera.GetState()->GetView()->AddView(TRUE, 320, 240);
    // The models are prepared first and the queues cleared afterwards, so the count starts just
    // before the change of the connection state.
    Clear();
    camera.GetState()->GetStreamState()->SetConnectionState(2);
    ASSERT_TRUE(PumpUntil([&] { return camera.GetState()->IsVideoWanted() != 0; }));
    // 43, 41, 42, 44, 45, then 34 and 40; the active view asked for 40 too.
    EXPECT_GE(Video(), Msg(20) + 2 * Msg(16) + Msg(44) + Msg(16) + Msg(28) + Msg(16));
}

TEST_F(CameraWindow, ChangedStreamModeSendsOnlyWhenTheParametersDiffer)
{
    Connect(40);
    CCameraStateView* view = camera.GetState()->GetView();
    const CCameraStateView::Handle handle = view->AddView(TRUE, 160, 120); // small: mode 2
    CStreamParams big;
    big.SetKQuality(50);
    // Only mode 0 gets the new quality. Without a difference from mode 2 the switch would send
    // nothing and the wait below would run out.
    camera.GetSettings()->GetStreamModes()->SetMode(0, big);
    Clear();
    view->SetViewFirstStream(handle, TRUE); // mode 0, with other parameters
    ASSERT_TRUE(PumpUntil([&] { return Params().GetKQuality() == 50; }));
    // The five requests of a stream mode and no more: the recording and the wanted state do not
    // belong to a change of mode.
    EXPECT_EQ(Video(), Msg(20) + 2 * Msg(16) + Msg(44) + Msg(16));
    // The same mode again: its parameters are in force, nothing is sent.
    Clear();
    // Called directly and not posted, so the zero below is final and not just a message that has
    // yet to be handled.
    camera.OnMessage(CAppcCoreVideoCamera::kMsgStreamMode, 0, 0);
    EXPECT_EQ(Video(), 0);
    // Back to mode 2.
    CStreamParams small;
    camera.GetSettings()->GetStreamModes()->GetMode(2, small);
    view->SetViewFirstStream(handle, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return Params() == small; }));
}

TEST_F(CameraWindow, ResizesWithinASecondGiveOnePictureSizeRequest)
{
    Connect(40);
    CCameraStateView* view = camera.GetState()->GetView();
    const CCameraStateView::Handle handle = view->AddView(TRUE, 160, 120);
    // With this code the requested picture size follows the views, which the resizes below depend
    // on.
    camera.SendSizeCode(1); // the views' size
    Clear();
    // Sizes that keep the views small, so the stream mode stays.
    const int mode = view->GetStreamMode();
    // The sizes are 200 x 150, 240 x 180 and 280 x 210. The single 44-byte request that follows
    // carries only the last of them.
    for (int w : {200, 240, 280})
        view->SetViewSize(handle, w, w * 3 / 4);
    ASSERT_EQ(view->GetStreamMode(), mode);
    ASSERT_TRUE(PumpUntil([&] {
        int w = 0, h = 0;
        camera.GetState()->GetStreamState()->GetRequestedSize(w, h);
        return w == 280 && h == 210;
    }));
    EXPECT_EQ(Video(), Msg(44));

    // Another size code: resizes ask for nothing.
    camera.SendSizeCode(3);
    Clear();
    view->SetViewSize(handle, 160, 120);
    PumpPending();
    // The resize has been handled by now. The timer message is delivered by hand, so the test need
    // not wait for a timer to know that nothing would be sent.
    camera.OnMessage(WM_TIMER, CAppcCoreVideoCamera::kSizeTimer, 0);
    EXPECT_EQ(Video(), 0);
}

} // namespace
