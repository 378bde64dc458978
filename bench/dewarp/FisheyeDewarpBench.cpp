// Dewarping of a 1920 x 1080 fisheye picture, single-threaded: pictures per
// second for the per-frame resampling (perspective views at several cell
// sizes, a panorama strip) and the cost of building the maps, which runs
// whenever an operator drags a perspective view.
#include "client/display/FisheyeDewarper.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Picture {
    Picture()
    {
        bytes.resize(static_cast<size_t>(kWidth) * kHeight * 3 / 2);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<BYTE>((i * 2654435761u) >> 24);
        planes[0] = bytes.data();
        planes[1] = planes[0] + kWidth * kHeight;
        planes[2] = planes[1] + kWidth * kHeight / 4;
    }
    std::vector<BYTE> bytes;
    const BYTE* planes[3];
    const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
};

const Picture& Source()
{
    static const Picture picture;
    return picture;
}

void SetUp(CFisheyeDewarper& d, int mode, int cellWidth, int cellHeight)
{
    d.SetMode(mode);
    d.SetInputSize(kWidth, kHeight);
    d.SetOutputSize(cellWidth, cellHeight);
    d.SetPan(1500);
    d.SetTilt(6000);
    d.SetZoom(10000); // the widest view: the largest output for the cell
    d.Prepare();
}

// Per-frame work of a fisheye cell: the maps stay, each frame is resampled.
void BM_DewarpFrame(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    CFisheyeDewarper d;
    SetUp(d, mode, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    std::vector<BYTE> work;
    CDewarpedPicture out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.DewarpInto(Source().planes, Source().strides, work, out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["out_w"] = out.width;
    state.counters["out_h"] = out.height;
    state.SetLabel(mode == CFisheyeDewarper::kModePanorama ? "panorama" : "perspective");
}
BENCHMARK(BM_DewarpFrame)
    ->Args({CFisheyeDewarper::kModePerspective, 960, 540})
    ->Args({CFisheyeDewarper::kModePerspective, 1920, 1080})
    ->Args({CFisheyeDewarper::kModePanorama, 1920, 480})
    ->Unit(benchmark::kMillisecond);

// A drag of a perspective view rebuilds the maps for every new position.
void BM_PerspectiveMaps(benchmark::State& state)
{
    CFisheyeDewarper d;
    SetUp(d, CFisheyeDewarper::kModePerspective, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int pan = 0;
    for (auto _ : state) {
        d.SetPan(pan = (pan + 37) % 10000);
        d.Prepare();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PerspectiveMaps)->Args({960, 540})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// A panorama pan only rotates its maps.
void BM_PanoramaRotation(benchmark::State& state)
{
    CFisheyeDewarper d;
    SetUp(d, CFisheyeDewarper::kModePanorama, 1920, 480);
    std::vector<BYTE> work;
    CDewarpedPicture out;
    d.DewarpInto(Source().planes, Source().strides, work, out);
    int pan = 0;
    for (auto _ : state)
        d.SetPan(pan = (pan + 37) % 10000);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanoramaRotation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
