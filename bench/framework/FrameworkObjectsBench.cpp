// Costs of the framework's basic objects. Small tagged writes should stay
// flat per item as the buffer grows (growth doubles); CArgs lookups should
// not grow with the number of entries; short names should not touch the heap.

#include "framework/Args.h"
#include "framework/Buffer.h"
#include "framework/Md5.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Times buffer, argument and digest operations with one benchmark each, reporting a rate per item
// or byte where the input size varies the work. Reading and lookup prepare their data once, ahead
// of the timed loop, while writing and save/load construct their objects inside it, so setup and
// teardown count there.
static void BM_TaggedWriteInt32(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CBuffer b;
        for (int i = 0; i < items; ++i)
            b.WriteInt32(i);
        benchmark::DoNotOptimize(b.GetData());
    }
    state.SetItemsProcessed(state.iterations() * items);
}
// Each size is 16 times the last (256, 4096, 65536), so a steady items rate means a flat cost per
// write.
BENCHMARK(BM_TaggedWriteInt32)->Arg(1 << 8)->Arg(1 << 12)->Arg(1 << 16);

static void BM_TaggedReadInt32(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    CBuffer b;
    for (int i = 0; i < items; ++i)
        b.WriteInt32(i);
    for (auto _ : state) {
        // The read loop below runs until a read fails, so without rewinding, later passes would
        // start at the end. With 4096 items a pass makes 4096 successful reads and one failing
        // one.
        b.Rewind();
        LONG v = 0;
        while (b.ReadInt32(&v))
            benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_TaggedReadInt32)->Arg(1 << 12);

static void BM_ArgsLookup(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    CArgs args;
    std::vector<std::u16string> names;
    for (int i = 0; i < entries; ++i) {
        const std::string n = "name" + std::to_string(i);
        // Widens each char to one UTF-16 unit, which is enough for these ASCII names. Keeping them
        // leaves string building out of the timing.
        names.emplace_back(n.begin(), n.end());
        args.SetInt(names.back().c_str(), i);
    }
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(args.GetInt(names[k].c_str(), 0, nullptr));
        // Cycles through the stored names in insertion order, so each lookup asks for a key that
        // was set: with 8 entries k runs 0 to 7, then returns to 0. The modulo needs at least one
        // entry.
        k = (k + 1) % names.size();
    }
}
BENCHMARK(BM_ArgsLookup)->Arg(8)->Arg(1024)->Arg(65536);

static void BM_ArgsSaveLoad(benchmark::State& state)
{
    CArgs args;
    for (int i = 0; i < 64; ++i) {
        const std::string n = "key" + std::to_string(i);
        const std::u16string name(n.begin(), n.end());
        args.SetString(name.c_str(), u"a value of moderate length");
    }
    for (auto _ : state) {
        CBuffer stream;
        args.Save(&stream);
        stream.Rewind();
        // A new object each pass keeps earlier entries from affecting the load.
        CArgs loaded;
        benchmark::DoNotOptimize(loaded.Load(&stream));
    }
}
BENCHMARK(BM_ArgsSaveLoad);

static void BM_Md5(benchmark::State& state)
{
    // The hash gets only a C string, so the filler must hold no zero byte for the byte count below
    // to be right.
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(Md5HexA(text.c_str()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(64)->Arg(1 << 16);

BENCHMARK_MAIN();
