// Reads of a 1 MB zure.ini, as the client makes them for every camera of
// every connection slot at start-up. BM_ParseLargeIni is what each read cost
// when every read parsed the file; BM_ReadLargeIni is a read of the kept
// parse (the file settled), BM_ReadLargeIniChanging one after every change
// of the file (a parse and a read of the file per call).

#include "platform/sys/PrivateProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// About 1 MB: many camera sections, the client's section last, where a walk
// over the file finds it latest.
std::string LargeIniText()
{
    std::string text = "; zure.ini of a large installation\n";
    for (int section = 0; text.size() < (1u << 20); ++section) {
        text += "[CAMERA_" + std::to_string(section) + "]\n";
        for (int key = 0; key < 16; ++key)
            text += "camera.key_" + std::to_string(key) + " = value " + std::to_string(section * 16 + key) + "\n";
    }
    text += "[ZEMC]\nnetwork_sync_video=1\nsession_timeout_sec=25\n";
    return text;
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/zem-bench-ini-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The kept parse answers on its own once the file's times are old enough
// that no rewrite can hide behind them (three seconds).
void WaitUntilSettled(const std::string& path)
{
    for (;;) {
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0)
            return;
        const std::time_t newest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
        if (std::time(nullptr) > newest + 4)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

const std::string& SettledLargeIni()
{
    static const std::string path = [] {
        const std::string p = WriteFile("zure.ini", LargeIniText());
        WaitUntilSettled(p);
        return p;
    }();
    return path;
}

void BM_ParseLargeIni(benchmark::State& state)
{
    const std::string text = LargeIniText();
    for (auto _ : state)
        benchmark::DoNotOptimize(zem::sys::ParseProfile(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseLargeIni)->Unit(benchmark::kMillisecond);

void BM_ReadLargeIni(benchmark::State& state)
{
    const std::string& path = SettledLargeIni();
    const uint64_t parsesBefore = zem::sys::GetProfileParseCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileIntA("ZEMC", "network_sync_video", 0, path.c_str()));
    state.counters["parses"] = static_cast<double>(zem::sys::GetProfileParseCount() - parsesBefore);
}
BENCHMARK(BM_ReadLargeIni)->Unit(benchmark::kMicrosecond);

void BM_ReadLargeIniChanging(benchmark::State& state)
{
    const std::string text = LargeIniText();
    const std::string path = WriteFile("changing.ini", text);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new size every time: the change shows at once.
        std::ofstream(path, std::ios::binary) << text << "; round " << ++round << "\n";
        state.ResumeTiming();
        benchmark::DoNotOptimize(GetPrivateProfileIntA("ZEMC", "network_sync_video", 0, path.c_str()));
    }
}
BENCHMARK(BM_ReadLargeIniChanging)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
