// The core's video threads from the video path: a frame pushed into the
// queue the core hands a camera is decoded into that camera's picture buffer
// on the thread, and stopping gives every frame back.
#include "client/core/MediaVideoThreads.h"
#include "client/core/VideoThreads.h"
#include "client/media/FrameAllocator.h"
#include "client/media/VideoThread.h"
#include "platform/sync/Thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class CPushedCamera final : public IVideoCamera {
public:
    explicit CPushedCamera(CFrameAllocator* allocator) : m_buffer(nullptr, allocator) {}
    CEncodedFrameBuffer* GetPictureBuffer() override { return &m_buffer; }
    CNotifyCallback* GetFrameNotify() override { return &m_frames; }
    CNotifyCallback* GetPictureNotify() override { return &m_pictures; }

    CEncodedFrameBuffer m_buffer;
    CNotifyCallback m_frames;
    CNotifyCallback m_pictures;
    CVideoThreadClient m_client{this};
};

TEST(MediaVideoThreads, InstalledFactoryMakesWorkingThreads)
{
    InstallMediaVideoThreads();
    std::unique_ptr<IVideoThread> thread = CreateVideoThread();
    SetVideoThreadFactory(nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(thread->GetQueue(), nullptr);
    EXPECT_EQ(thread->GetQueue()->GetMax(), kDefaultVideoQueueSize);
    ASSERT_TRUE(thread->Start());

    CFrameAllocator allocator;
    CPushedCamera camera(&allocator);
    IFrame* frame = allocator.Alloc(100);
    frame->GetMeta()->SetTime(77);
    ASSERT_TRUE(camera.m_client.Push(thread->GetQueue(), frame));
    frame->Release();
    // Bounded wait for the thread to store the picture.
    for (int spin = 0; camera.m_buffer.GetFrameCount() == 0 && spin < 50000000; ++spin)
        std::this_thread::yield();
    EXPECT_EQ(camera.m_buffer.GetFrameCount(), 1);
    EXPECT_EQ(camera.m_buffer.GetTime(), 77);

    thread->Stop();
    EXPECT_EQ(thread->GetQueue(), nullptr);
    thread->Stop(); // a second stop does nothing
    thread.reset();
    camera.m_buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

TEST(MediaVideoThreads, ThreadDroppedWithoutStopStillEnds)
{
    InstallMediaVideoThreads();
    std::unique_ptr<IVideoThread> thread = CreateVideoThread();
    SetVideoThreadFactory(nullptr);
    ASSERT_TRUE(thread->Start());
    CFrameAllocator allocator;
    IFrame* frame = allocator.Alloc(10);
    thread->GetQueue()->Push(frame, 0);
    frame->Release();
    thread.reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

} // namespace
