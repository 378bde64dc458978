// Preallocation (MB/s, fast and written) and recording (frames/s and MB/s
// on 1 and 16 channels, each on its own thread as the video threads write)
// of the archive engine, in a temporary folder (ZEM_BENCH_DIR, else /tmp).
#include "client/media/Frame.h"
#include "modules/arch/ArchiveStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zarch;

namespace {

// Gives each benchmark its own empty tree with index and loc folders. The process id and the name
// keep parallel runs and the cases apart, and whatever an earlier run left under the same path is
// deleted first. Without ZEM_BENCH_DIR the base follows temp_directory_path(), which on Linux
// honours TMPDIR.
fs::path Root(const char* name)
{
    const char* base = std::getenv("ZEM_BENCH_DIR");
    fs::path root = fs::path(base ? base : fs::temp_directory_path().string()) /
                    ("zem-archive-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root);
    fs::create_directories(root / "index");
    fs::create_directories(root / "loc");
    return root;
}

void BM_Preallocate(benchmark::State& state)
{
    const bool fast = state.range(0) != 0;
    const LONGLONG megabytes = 256;
    const fs::path root = Root(fast ? "fast" : "written");
    CArchiveStore store;
    store.Open((root / "index").string(), CArchiveStore::Mode::Builder, nullptr);
    store.AddLocation((root / "loc").string());
    for (auto _ : state) {
        if (store.Preallocate((root / "loc").string(), megabytes, fast, nullptr) != kArchiveOk)
            state.SkipWithError("preallocation failed");
        // The request for 0 megabytes between rounds runs with the clock stopped, so only the 256
        // MB call is measured.
        state.PauseTiming();
        store.Preallocate((root / "loc").string(), 0, true, nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * megabytes * (1 << 20));
    store.Close();
    fs::remove_all(root);
}
// Wall time is used because waiting for the disk costs no CPU time and would otherwise be missing
// from the MB/s.
BENCHMARK(BM_Preallocate)->Arg(1)->Arg(0)->ArgNames({"fast"})->Unit(benchmark::kMillisecond)->UseRealTime();

// Each channel writes framesPerChannel CIF-sized (20 KB) frames.
void BM_Record(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int framesPerChannel = 2000;
    const DWORD frameBytes = 20'000;
    const fs::path root = Root(("record" + std::to_string(channels)).c_str());
    {
        // The inner scope destroys the builder before the client opens the same index folder.
        CArchiveStore builder;
        builder.Open((root / "index").string(), CArchiveStore::Mode::Builder, nullptr);
        builder.AddLocation((root / "loc").string());
        builder.Preallocate((root / "loc").string(), 1024, true, nullptr);
    }
    // One frame per channel, reused for every write. Each thread touches only its own frame, so
    // SetTime needs no lock.
    std::vector<std::unique_ptr<CFrame>> frames;
    for (int c = 0; c < channels; ++c) {
        frames.push_back(std::make_unique<CFrame>(nullptr, frameBytes));
        frames.back()->Reset(frameBytes);
        frames.back()->GetMeta()->SetFormat(4, kFrameTypeKey);
    }
    CArchiveStore client;
    client.Open((root / "index").string(), CArchiveStore::Mode::Client, nullptr);
    client.Start();
    int64_t written = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        std::atomic<int64_t> ok{0};
        for (int c = 0; c < channels; ++c)
            threads.emplace_back([&, c] {
                for (int i = 0; i < framesPerChannel; ++i) {
                    frames[static_cast<size_t>(c)]->GetMeta()->SetTime(SystemFileTimeNow());
                    ok += client.WriteFrame(c, frames[static_cast<size_t>(c)].get()) ? 1 : 0;
                }
            });
        // The threads hold references to ok and frames, so they must be joined before this round's
        // locals go away; after that ok is final.
        for (auto& t : threads)
            t.join();
        written += ok.load();
    }
    // Only accepted writes count. With 16 channels a full round is 16 x 2000 = 32,000 frames, or
    // 640,000,000 bytes at 20,000 each.
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(written * frameBytes);
    client.Close();
    fs::remove_all(root);
}
BENCHMARK(BM_Record)->Arg(1)->Arg(16)->ArgNames({"channels"})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
