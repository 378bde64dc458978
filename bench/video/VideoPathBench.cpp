// Frames per second through the video path with a decoder that does
// nothing: the allocator (including the zeroing of each recycled block),
// the bounded queue, the hand-over to video threads, the store in the
// picture buffer and the two camera notifications. What remains is the
// path's own cost per frame, which decoding adds to.

#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
#include "client/media/VideoThread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Alloc and release of one frame of the given size (recycled after the
// first round).
void BM_AllocRelease(benchmark::State& state)
{
    CFrameAllocator allocator;
    const DWORD size = static_cast<DWORD>(state.range(0));
    for (auto _ : state) {
        IFrame* f = allocator.Alloc(size);
        benchmark::DoNotOptimize(f->GetData());
        f->Release();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_AllocRelease)->Arg(1000)->Arg(40000)->Arg(200000)->Arg(1000000);

// Push and pop on one thread: the queue's lock and node pool.
void BM_QueuePushPop(benchmark::State& state)
{
    CFrameAllocator allocator;
    CFrameQueueEx queue(50);
    IFrame* f = allocator.Alloc(100);
    for (auto _ : state) {
        queue.Push(f, 1);
        IFrame* out = nullptr;
        UINT_PTR tag = 0;
        queue.Pop(&out, &tag);
        out->Release();
    }
    f->Release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuePushPop);

// A camera whose picture buffer stores each frame as it comes.
class CBenchCamera final : public IVideoCamera {
public:
    explicit CBenchCamera(CFrameAllocator* allocator) : m_buffer(nullptr, allocator) {}
    CEncodedFrameBuffer* GetPictureBuffer() override { return &m_buffer; }
    CNotifyCallback* GetFrameNotify() override { return &m_frameNotify; }
    CNotifyCallback* GetPictureNotify() override { return &m_pictureNotify; }

    CEncodedFrameBuffer m_buffer;
    CNotifyCallback m_frameNotify;
    CNotifyCallback m_pictureNotify;
    CVideoThreadClient m_client{this};
};

// One socket thread (the benchmark's) pushes 40 KB frames of 16 cameras to
// range(0) video threads, cameras bound round-robin; a refused frame is
// offered again. Counts frames that reached their picture buffers.
void BM_VideoThreadHandOver(benchmark::State& state)
{
    constexpr int kCameras = 16;
    constexpr int kBatch = 256;
    const int threadCount = static_cast<int>(state.range(0));
    CFrameAllocator allocator;
    std::vector<CVideoThread*> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.push_back(new CVideoThread(50));
        threads.back()->CreateThread();
    }
    std::vector<std::unique_ptr<CBenchCamera>> cameras;
    for (int c = 0; c < kCameras; ++c)
        cameras.push_back(std::make_unique<CBenchCamera>(&allocator));

    INT64 pushed = 0;
    int64_t refusals = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            const int c = i % kCameras;
            IFrame* f = allocator.Alloc(40000);
            f->GetMeta()->SetFormat(0, 2);
            while (!cameras[c]->m_client.Push(threads[c % threadCount]->GetQueue(), f)) {
                ++refusals;
                std::this_thread::yield();
            }
            f->Release();
        }
        pushed += kBatch;
    }
    // Drain before stopping so that every counted frame was handled.
    for (;;) {
        INT64 stored = 0;
        for (auto& cam : cameras)
            stored += cam->m_buffer.GetFrameCount();
        if (stored >= pushed)
            break;
        std::this_thread::yield();
    }
    for (CVideoThread* t : threads)
        t->SignalStop();
    for (CVideoThread* t : threads)
        t->Stop();
    for (auto& cam : cameras)
        cam->m_buffer.Reset();
    state.SetItemsProcessed(pushed);
    state.counters["refused_per_frame"] =
        benchmark::Counter(static_cast<double>(refusals) / static_cast<double>(pushed ? pushed : 1));
    state.counters["pool_frames"] = benchmark::Counter(static_cast<double>(allocator.GetFreeCount()));
}
BENCHMARK(BM_VideoThreadHandOver)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
