// Cameras of a slot against the recording-server simulator over loopback:
// every camera's frames arrive in the queue of the video thread it is bound
// to, in the server's order and starting at a key frame; the camera requests
// after login and from the stream modes reach the server byte for byte; an
// old server gets its wanted cameras as one mask and its old quality request.

#include "client/core/AppcCoreConnection.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
#include "platform/msg/tests/PumpUntil.h"
#include "framework/NotifyWnd.h"
#include "tools/simulator/JpegEncoder.h"
#include "client/core/tests/SimServerRecord.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using zem::sim::Bytes;
using zem::sim::Channel;
using zem::sim::Match;

namespace {

constexpr int kJpegCameras = 4;
constexpr int kH264Cameras = 2;
constexpr int kCameras = kJpegCameras + kH264Cameras;
constexpr int kQueues = 2; // as two video threads: (slot + camera) mod 2
constexpr int kSlot = 2;

// A little-endian body of 32-bit words, then zero bytes up to length.
Bytes Words(std::initializer_list<std::uint32_t> words, size_t length = 0)
{
    Bytes out;
    for (std::uint32_t w : words)
        for (int s = 0; s < 32; s += 8)
            out.push_back(static_cast<std::uint8_t>(w >> s));
    if (out.size() < length)
        out.resize(length, 0);
    return out;
}

// Wakes the test's message loop on every state change of the slot.
class CStateWake : public CNotifyTarget2 {
public:
    static constexpr UINT kMessage = WM_APP + 101;
    explicit CStateWake(CConnectionStatus& status) : m_status(status), m_wnd(this)
    {
        m_status.GetStateNotify().GetNotifyMessage()->Add(m_wnd.GetSafeHwnd(), kMessage, 0, 0);
    }
    ~CStateWake() { m_status.GetStateNotify().GetNotifyMessage()->Remove(m_wnd.GetSafeHwnd(), kMessage, 0, 0); }
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }

private:
    CConnectionStatus& m_status;
    CNotifyWnd2 m_wnd;
};

// What arrived in the queues for one camera.
struct CameraFrames {
    std::vector<LONG> types;
    std::vector<LONG> codecs;
    std::vector<std::uint32_t> stamps; // the JPEG pictures' frame numbers
    std::vector<int> stampCameras;
    std::vector<LONG> sizes;           // width x height as w * 10000 + h
    std::map<UINT_PTR, int> tags;
    std::vector<int> queues;
};

class CameraLinkTest : public ::testing::Test {
protected:
    void StartServer(std::uint32_t version)
    {
        cfg.users[kSimOperator] = kSimPassword;
        cfg.version = version;
        cfg.SetCameraCount(kCameras);
        for (int i = 0; i < kCameras; ++i) {
            cfg.cameras[i].width = 160;
            cfg.cameras[i].height = 128;
            cfg.cameras[i].fps = 25;
        }
        for (int i = kJpegCameras; i < kCameras; ++i) {
            cfg.cameras[i].codec = zem::sim::kCodecH264;
            cfg.cameras[i].gop = 5;
        }
        cfg.cameras[1].metadataBytes = 12;
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        record = SimServerRecord(*server);

        environment.pFrameAllocator = &allocator;
        slot = std::make_unique<CAppcCoreConnection>(kSlot, nullptr, &environment);
        slot->Init();
        video = slot->GetState()->GetVideo();
        for (int i = 0; i < video->GetCameraCount(); ++i)
            video->GetCamera(i)->BindFrameQueue(&queues[(kSlot + i) % kQueues]);
    }

    void TearDown() override
    {
        if (slot) {
            slot->Disconnect();
            slot->Uninit();
        }
        if (server)
            server->Stop();
        for (auto& q : queues)
            q.Clear();
    }

    bool ConnectAndWait()
    {
        CStateWake wake(*slot->GetStatus());
        slot->Connect(record, 0);
        // The slot's window makes the login requests (video 11 included) in
        // the same reaction that marks the available cameras' streams
        // connected (2); camera 0 is available in every test.
        return PumpUntil([&] {
            return slot->GetStatus()->GetState() == CConnectionStatus::kStateConnected
                && video->GetCamera(0)->GetState()->GetStreamState()->GetConnectionState() == 2;
        });
    }

    // Waits on the queues' events and the thread's messages until done().
    bool CollectUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        HANDLE events[kQueues];
        for (int q = 0; q < kQueues; ++q)
            events[q] = queues[q].GetEvent();
        for (;;) {
            Collect();
            if (done())
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            MsgWaitForMultipleObjects(kQueues, events, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
            PumpPending();
        }
    }

    void Collect()
    {
        for (int q = 0; q < kQueues; ++q) {
            IFrame* frame = nullptr;
            UINT_PTR tag = 0;
            while (queues[q].Pop(&frame, &tag)) {
                IFrameMeta* meta = frame->GetMeta();
                const int camera = meta->GetSource();
                CameraFrames& got = frames[camera];
                got.types.push_back(meta->GetType());
                got.codecs.push_back(meta->GetCodec());
                got.sizes.push_back(meta->GetWidth() * 10000 + meta->GetHeight());
                ++got.tags[tag];
                got.queues.push_back(q);
                if (const auto stamp = zem::sim::ReadJpegStamp(frame->GetData(), frame->GetSize())) {
                    got.stamps.push_back(stamp->frame);
                    got.stampCameras.push_back(stamp->camera);
                }
                frame->Release();
            }
        }
    }

    static constexpr size_t kEnough = 12;

    bool CollectEnough()
    {
        return CollectUntil([&] {
            for (int i = 0; i < kCameras; ++i)
                if (frames[i].types.size() < kEnough)
                    return false;
            return true;
        });
    }

    void ExpectEveryCameraInOrderFromAKey()
    {
        std::map<UINT_PTR, int> cameraOfTag;
        for (int i = 0; i < kCameras; ++i) {
            SCOPED_TRACE("camera " + std::to_string(i));
            const CameraFrames& got = frames[i];
            ASSERT_FALSE(got.types.empty());
            EXPECT_EQ(got.types.front(), kFrameTypeKey) << "a stream starts at a key frame";
            // One decode hook per camera, on the queue of its video thread.
            ASSERT_EQ(got.tags.size(), 1u);
            EXPECT_TRUE(cameraOfTag.emplace(got.tags.begin()->first, i).second) << "tags are per camera";
            for (int q : got.queues)
                EXPECT_EQ(q, (kSlot + i) % kQueues);
            if (i < kJpegCameras) {
                // Each JPEG picture carries the server's frame number: strictly
                // increasing means none overtook another.
                ASSERT_EQ(got.stamps.size(), got.types.size());
                for (size_t n = 0; n < got.stamps.size(); ++n) {
                    EXPECT_EQ(got.stampCameras[n], i);
                    EXPECT_EQ(got.codecs[n], 0);
                    if (n > 0)
                        EXPECT_GT(got.stamps[n], got.stamps[n - 1]);
                }
            } else {
                for (LONG codec : got.codecs)
                    EXPECT_EQ(codec, zem::sim::kCodecH264);
                for (LONG size : got.sizes)
                    EXPECT_EQ(size, 160 * 10000 + 128);
                const auto keys = std::count(got.types.begin(), got.types.end(), kFrameTypeKey);
                const auto deltas = std::count(got.types.begin(), got.types.end(), kFrameTypeDelta);
                EXPECT_GE(keys, 2) << "one key frame every five";
                EXPECT_GE(deltas, 4);
            }
        }
        EXPECT_EQ(frames.count(kCameras), 0u) << "no frames for cameras the server does not have";
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    CAddress1 record;
    CFrameAllocator allocator;
    CAppEnvironment environment;
    std::array<CFrameQueueEx, kQueues> queues{CFrameQueueEx(4096), CFrameQueueEx(4096)};
    std::unique_ptr<CAppcCoreConnection> slot;
    CAppcCoreVideo* video = nullptr;
    std::map<int, CameraFrames> frames;
};

TEST_F(CameraLinkTest, FramesOfEveryCameraArriveInOrderStartingAtAKeyFrame)
{
    StartServer(40);
    ASSERT_TRUE(ConnectAndWait()) << "error " << slot->GetStatus()->GetError();
    ASSERT_EQ(video->GetAvailableCameraMask(), cfg.CameraMask());
    for (int i = 0; i < kCameras; ++i)
        video->GetCamera(i)->SendVideoWanted(1);

    ASSERT_TRUE(CollectEnough()) << "frames of camera 0: " << frames[0].types.size();
    ExpectEveryCameraInOrderFromAKey();
}

TEST_F(CameraLinkTest, RequestsReachTheServerByteForByte)
{
    StartServer(40);
    zem::sim::MessageLog& log = server->Log();
    const std::uint64_t before = log.LastSeq();
    ASSERT_TRUE(ConnectAndWait());

    // After login: 77 once, then per available camera its item request,
    // both camera-info requests and its values request.
    const auto hello = log.WaitFor(Match::Msg(Channel::Control, 77), 30s, before);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->body, Words({1, 1, 0, 0}));
    const auto items = log.WaitForCount(Match::Msg(Channel::Video, 5), 2 * kCameras, 30s, before);
    ASSERT_EQ(items.size(), size_t{2 * kCameras});
    const auto infos = log.WaitForCount(Match::Msg(Channel::Control, 60), 2 * kCameras, 30s, before);
    ASSERT_EQ(infos.size(), size_t{2 * kCameras});
    for (int i = 0; i < kCameras; ++i) {
        const auto n = static_cast<std::uint8_t>(i);
        EXPECT_EQ(items[2 * i].body, Bytes({1, n}));
        EXPECT_EQ(items[2 * i + 1].body, Bytes({7, n}));
        EXPECT_EQ(infos[2 * i].body, Words({2, n, 0, 0}));
        EXPECT_EQ(infos[2 * i + 1].body, Words({1, n, 0, 0}));
    }
    const auto start = log.WaitFor(Match::Msg(Channel::Video, 11), 30s, before);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->body, Words({1}));

    // The stream mode of a camera whose views are all small (mode 2).
    CAppcCoreVideoCamera* camera = video->GetCamera(3);
    CStreamParams mode;
    mode.SetKQuality(70);
    mode.SetDQuality(60);
    mode.SetServer(1);
    mode.SetCodec(2);
    mode.SetSize(3);      // 320 x 240
    mode.SetFrameRate(3); // 3 frames per second
    camera->GetSettings()->GetStreamModes()->SetMode(camera->GetState()->GetView()->GetStreamMode(), mode);
    // Every camera first answers its stream's connected state with its
    // stream requests, ending with 40; the last camera's marks their end.
    PumpPending();
    Match lastWanted = Match::Msg(Channel::Video, 40);
    lastWanted.where = [](const zem::sim::Record& r) { return r.U32(0) == kCameras - 1; };
    ASSERT_TRUE(log.WaitFor(lastWanted, 30s, before));
    const std::uint64_t mark = log.LastSeq();
    camera->ApplyStreamMode();
    const auto requests = log.WaitForSequence({Match::Msg(Channel::Video, 43), Match::Msg(Channel::Video, 41),
                                               Match::Msg(Channel::Video, 42), Match::Msg(Channel::Video, 44),
                                               Match::Msg(Channel::Video, 45)},
                                              30s, mark);
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].body, Words({3, 70, 60, 0, 0}));
    EXPECT_EQ(requests[1].body, Words({3, 1, 0, 0}));
    EXPECT_EQ(requests[2].body, Words({3, 2, 0, 0}));
    EXPECT_EQ(requests[3].body, Words({3, 320, 240}, 44));
    EXPECT_EQ(requests[4].body, Words({3, 3, 0, 0}));
    CStreamParams recorded;
    camera->GetState()->GetStreamState()->GetParams(recorded);
    EXPECT_EQ(recorded, mode) << "frame-rate code 3 is recorded again as code 3";

    // A fisheye camera asks for the whole picture but records the views' size.
    camera->GetSettings()->SetFisheye(TRUE);
    camera->GetState()->GetView()->AddView(TRUE, 640, 480);
    const std::uint64_t mark2 = log.LastSeq();
    camera->SendSizeCode(1);
    const auto whole = log.WaitFor(Match::Msg(Channel::Video, 44), 30s, mark2);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body, Words({3, 32000, 32000}, 44));
    int width = 0, height = 0;
    camera->GetState()->GetStreamState()->GetRequestedSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // The operator's requests.
    const std::uint64_t mark3 = log.LastSeq();
    camera->SendLocalRecord(1);
    EXPECT_TRUE(camera->SendCameraSwitch(1));
    DomeCommandRecord dome;
    dome.code = 0x0102;
    for (int i = 0; i < 6; ++i)
        dome.param[i] = 1.5 + i;
    EXPECT_TRUE(camera->SendDomeCommand(dome));
    const auto record34 = log.WaitFor(Match::Msg(Channel::Video, 34), 30s, mark3);
    const auto switch48 = log.WaitFor(Match::Msg(Channel::Control, 48), 30s, mark3);
    const auto dome24 = log.WaitFor(Match::Msg(Channel::Control, 24), 30s, mark3);
    ASSERT_TRUE(record34 && switch48 && dome24);
    EXPECT_EQ(record34->body, Words({1, 3, 1, 0, 0, 0, 0}));
    EXPECT_EQ(switch48->body, Words({1, 0, 3, 1, 0}));
    Bytes expectedDome = {3, 0, 0x02, 0x01};
    for (int i = 0; i < 6; ++i) {
        const auto bits = std::bit_cast<std::uint64_t>(1.5 + i);
        for (int b = 0; b < 8; ++b)
            expectedDome.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
    }
    EXPECT_EQ(dome24->body, expectedDome) << "the parameters as little-endian doubles";
}

TEST_F(CameraLinkTest, OldServerGetsTheWantedCamerasAsOneMask)
{
    StartServer(20);
    ASSERT_TRUE(ConnectAndWait());
    zem::sim::MessageLog& log = server->Log();
    const std::uint64_t before = log.LastSeq();
    // Three cameras become wanted within the timer's delay: one message.
    for (int i : {0, 2, 5})
        video->GetCamera(i)->GetState()->GetView()->AddView(TRUE, 100, 100);
    // The mask goes out from the video node's timer on this thread.
    ASSERT_TRUE(PumpUntil([&] { return video->GetCamera(5)->GetState()->IsVideoWanted() != 0; }));
    ASSERT_TRUE(log.WaitFor(Match::Msg(Channel::Video, 13), 30s, before));
    const auto masks = log.Find(Match::Msg(Channel::Video, 13), before);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].body, Words({0x25}));
    for (int i = 0; i < kCameras; ++i)
        EXPECT_EQ(video->GetCamera(i)->GetState()->IsVideoWanted() != 0, i == 0 || i == 2 || i == 5) << i;
    EXPECT_TRUE(log.Find(Match::Msg(Channel::Video, 40), before).empty()) << "version 20 knows no request 40";

    // Servers before version 21 know cameras 0..15 only.
    const std::uint64_t mark = log.LastSeq();
    video->GetCamera(20)->SendQuality(80, 70);
    const auto quality = log.WaitFor(Match::Msg(Channel::Video, 25), 30s, mark);
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->body, Words({15, 80, 70, 0}));
}

TEST_F(CameraLinkTest, CameraStreamsCarryTheirOwnFramesAndRequests)
{
    StartServer(40);
    record.m_speed = 0x08 | 0x02; // one stream connection per camera
    // Every camera is shown: its stream asks for the video once logged in.
    for (int i = 0; i < kCameras; ++i)
        video->GetCamera(i)->GetState()->GetView()->AddView(TRUE, 320, 240);
    zem::sim::MessageLog& log = server->Log();
    const std::uint64_t before = log.LastSeq();
    CStateWake wake(*slot->GetStatus());
    slot->Connect(record, 0);
    ASSERT_TRUE(CollectEnough()) << "frames of camera 0: " << frames[0].types.size();
    ExpectEveryCameraInOrderFromAKey();

    // The stream requests of a camera go on that camera's own connection
    // (the one its wanted request came on), never on the slot's video
    // connection, which carries the login's item requests.
    const auto items = log.Find(Match::Msg(Channel::Video, 5), before);
    ASSERT_FALSE(items.empty());
    const std::uint64_t videoConn = items.front().conn;
    std::map<std::uint32_t, std::uint64_t> streamOf;
    for (const auto& r : log.Find(Match::Msg(Channel::Video, 40), before)) {
        EXPECT_NE(r.conn, videoConn);
        streamOf[r.U32(0)] = r.conn;
    }
    ASSERT_EQ(streamOf.size(), size_t{kCameras});
    for (int i = 0; i < kCameras; ++i)
        for (int j = i + 1; j < kCameras; ++j)
            EXPECT_NE(streamOf[i], streamOf[j]) << i << " and " << j;
    const auto quality = log.Find(Match::Msg(Channel::Video, 43), before);
    EXPECT_FALSE(quality.empty());
    for (const auto& r : quality)
        EXPECT_EQ(r.conn, streamOf[r.U32(0)]) << "camera " << r.U32(0);
}

} // namespace
