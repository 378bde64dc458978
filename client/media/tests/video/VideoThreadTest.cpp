// The video threads: frames of many cameras pushed into the queues of a few
// threads end in the right picture buffers, in order, with their
// notifications; the queue bound with a stalled decoder; stopping with frames
// queued; the queue size read from zure.ini.
#include "client/media/FrameAllocator.h"
#include "client/media/VideoThread.h"
#include "framework/ZureIni.h"
#include "framework/tests/TaskTestSupport.h"
#include "platform/sync/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using zem::test::CCounter;
using zem::test::CGate;

// Counts one notification list's calls and checks what they carry.
class CountingSubscriber final : public TComImpl<ICallback> {
public:
    HRESULT OnNotify(IUnknown* object, INT64 cookie, UINT64 code, INT64 value) override
    {
        if (object != nullptr)
            m_bad = true;
        if (m_bFrameList) {
            const auto* info = reinterpret_cast<const CFrameInfo*>(code);
            auto* frame = reinterpret_cast<IFrame*>(value);
            if (!info || !frame || info->pData != frame->GetData() || info->nTime != frame->GetMeta()->GetTime() ||
                frame->GetMeta()->GetSource() != cookie)
                m_bad = true;
            else if (info->nTime != m_nNextTime)
                m_bOutOfOrder = true;
            else
                ++m_nNextTime;
        } else if (code != 0 || value != 0) {
            m_bad = true;
        }
        m_threads.insert(GetCurrentThreadId());
        ++m_nCalls;
        if (m_pArrivals)
            m_pArrivals->Arrive();
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
    }

    bool m_bFrameList = false;
    CCounter* m_pArrivals = nullptr;
    // Written on the camera's video thread only; read after the threads stop.
    std::atomic<long> m_nCalls{0};
    INT64 m_nNextTime = 0;
    bool m_bad = false;
    bool m_bOutOfOrder = false;
    std::set<DWORD> m_threads;
};

class TestCamera final : public IVideoCamera {
public:
    TestCamera(LONG id, CFrameAllocator* allocator, CCounter* arrivals,
               std::unique_ptr<IFrameDecoder> decoder = nullptr)
        : m_id(id), m_buffer(nullptr, allocator, std::move(decoder))
    {
        m_frames.m_bFrameList = true;
        m_frames.m_pArrivals = arrivals;
        m_frameNotify.Subscribe(&m_frames, id);
        m_pictureNotify.Subscribe(&m_pictures, id);
    }
    ~TestCamera()
    {
        m_frameNotify.Unsubscribe(&m_frames, m_id);
        m_pictureNotify.Unsubscribe(&m_pictures, m_id);
    }

    CEncodedFrameBuffer* GetPictureBuffer() override { return &m_buffer; }
    CNotifyCallback* GetFrameNotify() override { return &m_frameNotify; }
    CNotifyCallback* GetPictureNotify() override { return &m_pictureNotify; }

    LONG m_id;
    CEncodedFrameBuffer m_buffer;
    CNotifyCallback m_frameNotify;
    CNotifyCallback m_pictureNotify;
    CountingSubscriber m_frames;
    CountingSubscriber m_pictures;
    CVideoThreadClient m_client{this};
};

IFrame* MakeCameraFrame(CFrameAllocator& allocator, LONG camera, INT64 seq)
{
    IFrame* f = allocator.Alloc(static_cast<DWORD>(500 + (seq % 7) * 3000));
    f->GetMeta()->SetFormat(0, seq == 0 ? 1 : 2);
    f->GetMeta()->SetSource(camera);
    f->GetMeta()->SetTime(seq);
    return f;
}

// Blocks its first decode until the gate opens.
struct StallingDecoder : IFrameDecoder {
    CGate* gate;
    CCounter* entered;
    StallingDecoder(CGate* g, CCounter* e) : gate(g), entered(e) {}
    IFrame* DecodeFrame(IFrame* frame) override
    {
        entered->Arrive();
        gate->Pass();
        frame->AddRef();
        return frame;
    }
    void Reset() override {}
};

// K cameras bound to N threads the way the client core binds them:
// camera c of connection n on thread (n + c) mod N.
TEST(VideoThreads, FramesOfManyCamerasEndInTheirOwnBuffersInOrder)
{
    constexpr int kThreads = 3;
    constexpr int kConnections = 2;
    constexpr int kCamerasEach = 4;
    constexpr int kFrames = 150;
    constexpr int kCameras = kConnections * kCamerasEach;

    CFrameAllocator allocator;
    CCounter arrivals;
    std::vector<CVideoThread*> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(new CVideoThread(4));
        ASSERT_TRUE(threads.back()->CreateThread());
    }
    std::vector<std::unique_ptr<TestCamera>> cameras;
    std::vector<int> bound;
    for (int n = 0; n < kConnections; ++n) {
        for (int c = 0; c < kCamerasEach; ++c) {
            cameras.push_back(std::make_unique<TestCamera>(n * 32 + c, &allocator, &arrivals));
            bound.push_back((n + c) % kThreads);
        }
    }

    // Two socket threads, one per connection, push their cameras' frames in
    // turn; a full queue drops the frame and the test offers it again.
    std::atomic<long> refused{0};
    auto socketThread = [&](int n) {
        for (INT64 seq = 0; seq < kFrames; ++seq) {
            for (int c = 0; c < kCamerasEach; ++c) {
                const int k = n * kCamerasEach + c;
                IFrame* f = MakeCameraFrame(allocator, cameras[k]->m_id, seq);
                while (!cameras[k]->m_client.Push(threads[bound[k]]->GetQueue(), f)) {
                    ++refused;
                    std::this_thread::yield();
                }
                f->Release();
            }
        }
    };
    std::thread s0(socketThread, 0);
    std::thread s1(socketThread, 1);
    s0.join();
    s1.join();
    ASSERT_TRUE(arrivals.WaitFor(kCameras * kFrames));

    std::vector<DWORD> threadIds;
    for (CVideoThread* t : threads)
        threadIds.push_back(t->m_nThreadID);
    for (CVideoThread* t : threads)
        t->Stop();

    for (int k = 0; k < kCameras; ++k) {
        TestCamera& cam = *cameras[k];
        SCOPED_TRACE(cam.m_id);
        EXPECT_EQ(cam.m_buffer.GetFrameCount(), kFrames);
        EXPECT_EQ(cam.m_buffer.GetTime(), kFrames - 1);
        EXPECT_EQ(cam.m_frames.m_nCalls.load(), kFrames);
        EXPECT_EQ(cam.m_pictures.m_nCalls.load(), kFrames);
        EXPECT_FALSE(cam.m_frames.m_bad);
        EXPECT_FALSE(cam.m_pictures.m_bad);
        EXPECT_FALSE(cam.m_frames.m_bOutOfOrder);
        EXPECT_EQ(cam.m_frames.m_threads, std::set<DWORD>{threadIds[bound[k]]})
            << "every frame of a camera is handled on its own video thread";
    }
    EXPECT_EQ(allocator.GetInUseCount(), kCameras) << "each buffer keeps its last picture";
    for (auto& cam : cameras)
        cam->m_buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

TEST(VideoThreads, StalledDecoderFillsTheQueueAndStopReleasesTheRest)
{
    CFrameAllocator allocator;
    CGate gate;
    CCounter entered;
    CCounter arrivals;
    TestCamera camera(1, &allocator, &arrivals, std::make_unique<StallingDecoder>(&gate, &entered));
    CVideoThread* thread = new CVideoThread(3);
    ASSERT_TRUE(thread->CreateThread());
    IFrameQueueEx* queue = thread->GetQueue();

    IFrame* first = MakeCameraFrame(allocator, 1, 0);
    ASSERT_TRUE(camera.m_client.Push(queue, first));
    first->Release();
    ASSERT_TRUE(entered.WaitFor(1)) << "the thread is inside the decoder";

    // With the decoder stalled the queue takes three and refuses the fourth.
    BOOL results[4];
    for (int i = 0; i < 4; ++i) {
        IFrame* f = MakeCameraFrame(allocator, 1, i + 1);
        results[i] = camera.m_client.Push(queue, f);
        f->Release();
    }
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 1);
    EXPECT_EQ(results[3], 0);
    EXPECT_EQ(allocator.GetInUseCount(), 4);

    // Stop while the decoder is stalled and three frames wait; the thread
    // finishes the frame in hand and releases the rest undecoded.
    thread->SignalStop();
    gate.Open();
    thread->Stop();
    EXPECT_EQ(camera.m_frames.m_nCalls.load(), 1);
    EXPECT_EQ(camera.m_buffer.GetFrameCount(), 1);
    EXPECT_EQ(allocator.GetInUseCount(), 1) << "only the stored picture is left";
    camera.m_buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

// Frames that arrive while the thread decodes are taken in the same round:
// they wake nobody, and the thread does not wake once more for nothing (the
// thread, idle again, then waits for the next frame, which every other test
// here sends).
TEST(VideoThreads, FramesQueuedWhileBusyAreDrainedWithoutWakeUps)
{
    CFrameAllocator allocator;
    CGate gate;
    CCounter entered;
    CCounter arrivals;
    TestCamera camera(1, &allocator, &arrivals, std::make_unique<StallingDecoder>(&gate, &entered));
    CVideoThread* thread = new CVideoThread(10);
    ASSERT_TRUE(thread->CreateThread());
    IFrameQueueEx* queue = thread->GetQueue();
    auto push = [&](INT64 seq) {
        IFrame* f = MakeCameraFrame(allocator, 1, seq);
        EXPECT_TRUE(camera.m_client.Push(queue, f));
        f->Release();
    };
    push(0);
    ASSERT_TRUE(entered.WaitFor(1)) << "the thread is inside the decoder";
    for (INT64 seq = 1; seq <= 5; ++seq)
        push(seq);
    gate.Open();
    ASSERT_TRUE(arrivals.WaitFor(6));
    EXPECT_EQ(thread->GetWakeCount(), 1) << "one wake-up for the six frames";
    thread->Stop();
    EXPECT_EQ(camera.m_frames.m_nCalls.load(), 6);
    EXPECT_FALSE(camera.m_frames.m_bOutOfOrder);
    camera.m_buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

TEST(VideoThreads, EntryWithoutCameraIsReleasedUnhandled)
{
    CFrameAllocator allocator;
    CCounter arrivals;
    TestCamera camera(2, &allocator, &arrivals);
    CVideoThread* thread = new CVideoThread(10);
    IFrame* orphan = MakeCameraFrame(allocator, 2, 99);
    ASSERT_TRUE(thread->GetQueue()->Push(orphan, 0));
    orphan->Release();
    IFrame* f = MakeCameraFrame(allocator, 2, 0);
    ASSERT_TRUE(camera.m_client.Push(thread->GetQueue(), f));
    f->Release();
    ASSERT_TRUE(thread->CreateThread());
    ASSERT_TRUE(arrivals.WaitFor(1));
    thread->Stop();
    EXPECT_EQ(camera.m_frames.m_nCalls.load(), 1);
    EXPECT_EQ(camera.m_buffer.GetTime(), 0);
    EXPECT_EQ(allocator.GetInUseCount(), 1);
    camera.m_buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

TEST(VideoThreads, ThreadNeverStartedGivesItsFramesBack)
{
    CFrameAllocator allocator;
    CVideoThread* thread = new CVideoThread(10);
    IFrame* f = allocator.Alloc(10);
    thread->GetQueue()->Push(f, 0);
    f->Release();
    thread->Stop();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

// A queue size of 0 or less in zure.ini would refuse every frame; it means
// the default.
TEST(VideoThreads, QueueSizeFromZureIni)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zem_video_ini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SetProgramFolderOverride(folder.string());
    struct Case {
        const char* ini;
        LONG expected;
    };
    const Case cases[] = {
        {"network_video_queue_size=3", 3},
        {"network_video_queue_size=0", 50},
        {"network_video_queue_size=-5", 50},
        {"other=1", 50},
        {"network_video_queue_size=200", 200},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / "zure.ini") << "[ZEMC]\n" << c.ini << "\n";
        CVideoThread* thread = new CVideoThread();
        EXPECT_EQ(thread->GetQueue()->GetMax(), c.expected) << c.ini;
        thread->Stop();
    }
    std::filesystem::remove(folder / "zure.ini");
    CVideoThread* thread = new CVideoThread();
    EXPECT_EQ(thread->GetQueue()->GetMax(), 50) << "no zure.ini at all";
    thread->Stop();
    SetProgramFolderOverride(std::string());
    std::filesystem::remove_all(folder);
}

} // namespace
