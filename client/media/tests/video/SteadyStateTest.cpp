// A running stream must not touch the heap: frames come from the pools, the
// queue's and the sequencer's nodes from their node pools. This binary
// counts every operator new while a test arms the counter.
#include "client/media/CameraBuffer.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameHeaderInfo.h"
#include "client/media/FrameQueueEx.h"
#include "client/media/FrameSequencer.h"
#include "client/media/VideoThread.h"
#include "framework/tests/TaskTestSupport.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_allocations{0};

void* CountedAlloc(std::size_t n)
{
    if (g_armed.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* CountedAlignedAlloc(std::size_t n, std::align_val_t align)
{
    if (g_armed.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return CountedAlignedAlloc(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return CountedAlignedAlloc(n, a);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

class CArmed {
public:
    CArmed()
    {
        g_allocations = 0;
        g_armed = true;
    }
    ~CArmed() { g_armed = false; }
    long Count() const { return g_allocations.load(); }
};

// One camera's stream on one thread: parse, make, filter through the
// sequencer, hand over through the queue, store in the picture buffer.
void StreamRound(CFrameAllocator& allocator, CFrameHeaderInfo& header, CFrameSequencer& sequencer,
                 CFrameQueueEx& queue, CSimpleFrameBuffer2& buffer, int i)
{
    BYTE payload[3000] = {0x25, 0x02, 0x0F, 0x14};
    header.Parse(payload, sizeof payload);
    const BYTE extra[16] = {};
    IFrame* f = MakeFrameFromPacket(&allocator, 1, i, header.GetCodec(), i % 10 == 0 ? 1 : 2, header.GetWidth(),
                                    header.GetHeight(), payload, sizeof payload, i % 5 == 0, 0, 0, 0, extra,
                                    sizeof extra);
    queue.Push(f, 1);
    f->Release();
    IFrame* out = nullptr;
    UINT_PTR tag = 0;
    while (queue.Pop(&out, &tag)) {
        buffer.SetFrame(out);
        sequencer.Push(out);
        IFrame* ref = allocator.AllocRef(out);
        ref->Release();
        out->Release();
    }
    IFrame* handed = nullptr;
    while (sequencer.Pop(&handed))
        handed->Release();
}

TEST(SteadyState, StreamPathAllocatesNothingOnceWarm)
{
    CFrameAllocator allocator;
    CFrameHeaderInfo header;
    CFrameSequencer sequencer;
    CFrameQueueEx queue(50);
    CSimpleFrameBuffer2 buffer;
    for (int i = 0; i < 200; ++i)
        StreamRound(allocator, header, sequencer, queue, buffer, i);
    {
        CArmed armed;
        for (int i = 200; i < 2200; ++i)
            StreamRound(allocator, header, sequencer, queue, buffer, i);
        EXPECT_EQ(armed.Count(), 0);
    }
    sequencer.Clear();
    buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

class NullCamera final : public IVideoCamera {
public:
    explicit NullCamera(CFrameAllocator* allocator) : m_buffer(nullptr, allocator) {}
    CEncodedFrameBuffer* GetPictureBuffer() override { return &m_buffer; }
    CNotifyCallback* GetFrameNotify() override { return &m_frameNotify; }
    CNotifyCallback* GetPictureNotify() override { return &m_pictureNotify; }

    CEncodedFrameBuffer m_buffer;
    CNotifyCallback m_frameNotify;
    CNotifyCallback m_pictureNotify;
    CVideoThreadClient m_client{this};
};

// The hand-over to a video thread: push, wake, pop, store, notify.
TEST(SteadyState, HandOverToAVideoThreadAllocatesNothingOnceWarm)
{
    CFrameAllocator allocator;
    NullCamera camera(&allocator);
    zem::test::CCounter pictures;
    struct Arrival final : TComImpl<ICallback> {
        zem::test::CCounter* counter = nullptr;
        HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64) override
        {
            counter->Arrive();
            return S_OK;
        }
        HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
        {
            return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
        }
    } arrival;
    arrival.counter = &pictures;
    camera.m_pictureNotify.Subscribe(&arrival, 0);

    CVideoThread* thread = new CVideoThread(50);
    ASSERT_TRUE(thread->CreateThread());
    // One frame at a time, each waited for, so that the video thread goes
    // through its wait on every round.
    auto run = [&](int from, int rounds) {
        for (int i = from; i < from + rounds; ++i) {
            IFrame* f = allocator.Alloc(static_cast<DWORD>(1000 + (i % 4) * 4000));
            camera.m_client.Push(thread->GetQueue(), f);
            f->Release();
            if (!pictures.WaitFor(i + 1))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(run(0, 200));
    // The video thread releases a frame just after storing it, so the test
    // can ask for the next one while the last is still held; which size
    // classes saw that overlap during the warm-up depends on the scheduler.
    // Two spare frames in each class the test uses make the armed rounds
    // independent of it.
    {
        IFrame* spare[8] = {};
        for (int i = 0; i < 8; ++i)
            spare[i] = allocator.Alloc(static_cast<DWORD>(1000 + (i % 4) * 4000));
        for (IFrame* f : spare)
            if (f)
                f->Release();
    }
    long allocations = 0;
    {
        CArmed armed;
        // The waits of the test itself are not the video path's.
        const bool done = [&] {
            for (int i = 200; i < 1200; ++i) {
                IFrame* f = allocator.Alloc(static_cast<DWORD>(1000 + (i % 4) * 4000));
                camera.m_client.Push(thread->GetQueue(), f);
                f->Release();
                while (camera.m_buffer.GetFrameCount() < i + 1)
                    std::this_thread::yield();
            }
            return true;
        }();
        allocations = armed.Count();
        EXPECT_TRUE(done);
    }
    EXPECT_EQ(allocations, 0);
    thread->Stop();
    camera.m_pictureNotify.Unsubscribe(&arrival, 0);
    camera.m_buffer.Reset();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

// A video thread's first wait on a fresh event blocks in steady state; the
// wait list it joins must not grow then.
TEST(SteadyState, TheFirstBlockingWaitOnAnEventAllocatesNothing)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    std::atomic<bool> go{false};
    std::thread setter([&] {
        while (!go.load())
            std::this_thread::yield();
        // Long enough for the waiter to be asleep on the event.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetEvent(event);
    });
    long allocations = 0;
    DWORD result = WAIT_FAILED;
    {
        CArmed armed;
        go = true;
        result = WaitForSingleObject(event, 5000);
        allocations = armed.Count();
    }
    setter.join();
    CloseHandle(event);
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(allocations, 0);
}

} // namespace
