// Frames per second through the video path with a decoder that does
// nothing: the allocator (including the zeroing of each recycled block),
// the frame of a decoded picture cleared whole or only past the picture, the
// nearest-neighbour plane reduction by libyuv and by CNearestPlanePicker,
// the bounded queue, the hand-over to video threads, the store in the
// picture buffer and the two camera notifications. What remains is the
// path's own cost per frame, which decoding adds to.

#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
#include "client/media/NearestPlanePicker.h"
#include "client/media/VideoThread.h"
#include "platform/media/ImagePlane.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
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

// A recycled frame for a decoded 4:2:0 picture of w x h, then every byte of
// the picture written, as the copy out of the codec writes it. Arg 2: 0 takes
// the frame cleared whole (Alloc), 1 cleared only past the picture
// (AllocFrameForOverwrite).
void BM_PictureFrame(benchmark::State& state)
{
    CFrameAllocator allocator;
    const DWORD size = static_cast<DWORD>(state.range(0) * state.range(1) * 3 / 2);
    const bool overwrite = state.range(2) != 0;
    for (auto _ : state) {
        IFrame* f = overwrite ? AllocFrameForOverwrite(&allocator, size) : allocator.Alloc(size);
        std::memset(f->GetData(), 0x80, size);
        benchmark::DoNotOptimize(f->GetData());
        f->Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PictureFrame)
    ->ArgNames({"w", "h", "overwrite"})
    ->Args({704, 576, 0})
    ->Args({704, 576, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1});

// Nearest-neighbour reduction of a luma plane from w x h to a cell of
// cw x ch. Arg 4: 0 libyuv's plane scaler, 1 CNearestPlanePicker (the same
// samples).
void BM_PlaneReduce(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int cw = static_cast<int>(state.range(2)), ch = static_cast<int>(state.range(3));
    std::vector<BYTE> src(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<BYTE>(i * 7);
    std::vector<BYTE> dst(static_cast<size_t>(cw) * ch);
    CNearestPlanePicker picker;
    const bool own = state.range(4) != 0;
    for (auto _ : state) {
        if (own)
            picker.Pick(src.data(), w, w, h, dst.data(), cw, cw, ch);
        else
            imagekit::ResizePlane8(src.data(), w, w, h, dst.data(), cw, cw, ch, imagekit::Interpolation::Nearest,
                                   nullptr);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * cw * ch);
}
BENCHMARK(BM_PlaneReduce)
    ->ArgNames({"w", "h", "cw", "ch", "picker"})
    ->Args({704, 576, 256, 192, 0})
    ->Args({704, 576, 256, 192, 1})
    ->Args({704, 576, 128, 96, 0})
    ->Args({704, 576, 128, 96, 1})
    ->Args({1280, 720, 256, 192, 0})
    ->Args({1280, 720, 256, 192, 1});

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
