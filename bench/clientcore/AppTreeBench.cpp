// Building the application object tree: 64 connection slots, each with 32
// cameras (settings, state, view model, stream state), 32 inputs, 32 outputs
// and 32 audio channels. Reports the build time and the heap the tree holds
// (in total and per camera), and the cost of Init and Uninit.

#include "client/core/Appc.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_BuildWholeTree(benchmark::State& state)
{
    CAppEnvironment environment;
    size_t heap = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto holder = std::make_unique<CAppcHolder>(&environment);
        state.PauseTiming();
        heap = HeapInUse() - before;
        state.ResumeTiming();
        benchmark::DoNotOptimize(holder.get());
        holder.reset();
    }
    state.counters["heap_bytes"] = static_cast<double>(heap);
    state.counters["heap_bytes_per_camera"] = static_cast<double>(heap) / 2048.0;
    state.counters["cameras"] = 2048;
}
BENCHMARK(BM_BuildWholeTree)->Unit(benchmark::kMillisecond);

void BM_InitUninitWholeTree(benchmark::State& state)
{
    CAppEnvironment environment;
    CAppcHolder holder(&environment);
    for (auto _ : state) {
        holder.Init();
        holder.Uninit();
    }
}
BENCHMARK(BM_InitUninitWholeTree)->Unit(benchmark::kMillisecond);

void BM_FindCamera(benchmark::State& state)
{
    CAppEnvironment environment;
    CAppcHolder holder(&environment);
    CAppcCore* core = holder.GetAppc()->GetCore();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core->GetCamera(i & 63, (i >> 6) & 31));
        ++i;
    }
}
BENCHMARK(BM_FindCamera);

} // namespace

BENCHMARK_MAIN();
