// Live video of 16 servers x 32 cameras through the client's nodes: the
// video socket threads of 16 connection slots receive the media frames of
// 16 simulated recording servers, the camera nodes make the frames and push
// them through their key-frame filters into the queues of 8 video threads,
// which count and release them (nothing is decoded). The cameras send real
// H.264 CIF pictures (352 x 288, a group of 25), encoded once ahead and
// replayed, so that the servers' encoders are not the limit; a frame that a
// full queue refuses is counted as dropped.
//
// The slots run as in the client: their windows on this thread make the
// login requests, and every camera is shown in a cell, so its video is asked
// for. The servers run in a child process, so that the CPU time measured here
// (user + system of this process) is the client's alone. Reports the frames
// per second that reached the queues and the CPU time per frame.
//
// Options (environment): ZEM_BENCH_FPS, the cameras' frames per second
// (default 25; the client's stream mode asks for 50, which the cameras do
// not exceed); ZEM_BENCH_SIZE, the cameras' width (height = width
// x 9 / 11 as CIF's, default 352); ZEM_BENCH_JPEG=1, JPEG pictures encoded
// for every frame instead.

#include "client/core/AppcCoreConnection.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"
#include "tools/simulator/SimServer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kServers = 16;
constexpr int kCameras = 32;
constexpr int kVideoThreads = 8;

int EnvInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// ---- the servers' process ----

struct ServerProcess {
    pid_t pid = -1;
    int keepAlive = -1; // closing it ends the child
    std::vector<std::uint16_t> ports;
};

[[noreturn]] void RunServers(int portsOut, int keepAliveIn)
{
    const int fps = EnvInt("ZEM_BENCH_FPS", 25);
    const int width = EnvInt("ZEM_BENCH_SIZE", 352) / 16 * 16;
    const bool jpeg = EnvInt("ZEM_BENCH_JPEG", 0) != 0;
    std::vector<std::unique_ptr<zem::sim::SimServer>> servers;
    for (int s = 0; s < kServers; ++s) {
        zem::sim::ServerConfig cfg;
        cfg.name = "bench" + std::to_string(s);
        cfg.stateIntervalMs = 1000;
        cfg.audioPacketMs = 0;
        cfg.SetCameraCount(kCameras);
        for (auto& camera : cfg.cameras) {
            camera.width = width;
            camera.height = width * 9 / 11 / 16 * 16;
            camera.fps = fps;
            camera.jpegQuality = 50;
            // The camera's own rate, whatever the client asks for.
            camera.maxFps = fps;
            if (!jpeg) {
                camera.codec = zem::sim::kCodecH264;
                camera.gop = 25;
                camera.clipFrames = 50;
            }
        }
        auto server = std::make_unique<zem::sim::SimServer>(cfg);
        if (!server->Start())
            _exit(2);
        server->Log().SetLimit(1000, 1u << 20);
        const std::uint16_t port = server->VideoPort();
        if (write(portsOut, &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            _exit(3);
        servers.push_back(std::move(server));
    }
    close(portsOut);
    char byte;
    while (read(keepAliveIn, &byte, 1) > 0) {
    }
    for (auto& server : servers)
        server->Stop();
    _exit(0);
}

// Forked before any thread of this process exists.
ServerProcess StartServers()
{
    ServerProcess process;
    int ports[2];
    int keep[2];
    if (pipe(ports) != 0 || pipe(keep) != 0)
        return process;
    process.pid = fork();
    if (process.pid == 0) {
        close(ports[0]);
        close(keep[1]);
        RunServers(ports[1], keep[0]);
    }
    close(ports[1]);
    close(keep[0]);
    process.keepAlive = keep[1];
    std::uint16_t port = 0;
    while (process.ports.size() < kServers && read(ports[0], &port, sizeof port) == sizeof port)
        process.ports.push_back(port);
    close(ports[0]);
    return process;
}

void StopServers(ServerProcess& process)
{
    if (process.keepAlive >= 0)
        close(process.keepAlive);
    if (process.pid > 0)
        waitpid(process.pid, nullptr, 0);
}

ServerProcess g_servers;

// ---- the client side ----

// Runs this thread's message loop (the slots' and cameras' windows live
// here) until done() or the limit.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (done())
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left, 50)), QS_ALLINPUT);
    }
}

// A video thread that counts its frames instead of decoding them.
class CCountingThread {
public:
    CCountingThread() : m_thread([this] { Run(); }) {}
    ~CCountingThread()
    {
        m_stop = true;
        SetEvent(m_queue.GetEvent());
        m_thread.join();
        m_queue.Clear();
    }
    IFrameQueueEx* GetQueue() { return &m_counting; }
    long Frames() const { return m_frames.load(std::memory_order_relaxed); }
    long Refused() const { return m_counting.refused.load(std::memory_order_relaxed); }

private:
    void Run()
    {
        while (!m_stop) {
            WaitForSingleObject(m_queue.GetEvent(), 1000);
            IFrame* frame = nullptr;
            UINT_PTR tag = 0;
            while (m_queue.Pop(&frame, &tag)) {
                frame->Release();
                m_frames.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }

    // The thread's queue as the cameras see it: counts what it refuses.
    struct CCountingQueue final : IFrameQueueEx {
        explicit CCountingQueue(CFrameQueueEx& q) : queue(q) {}
        HRESULT QueryInterface(REFIID iid, void** out) override { return queue.QueryInterface(iid, out); }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        BOOL IsEmpty() override { return queue.IsEmpty(); }
        HANDLE GetEvent() override { return queue.GetEvent(); }
        BOOL Push(IFrame* frame, UINT_PTR tag) override
        {
            const BOOL taken = queue.Push(frame, tag);
            if (!taken && frame)
                refused.fetch_add(1, std::memory_order_relaxed);
            return taken;
        }
        BOOL Pop(IFrame** frame, UINT_PTR* tag) override { return queue.Pop(frame, tag); }
        void Clear() override { queue.Clear(); }
        void SetMax(LONG max) override { queue.SetMax(max); }
        LONG GetMax() override { return queue.GetMax(); }

        CFrameQueueEx& queue;
        std::atomic<long> refused{0};
    };

    CFrameQueueEx m_queue{50};
    CCountingQueue m_counting{m_queue};
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_frames{0};
    std::thread m_thread;
};

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Arg 0: the frames come on each slot's video connection; arg 1: on one
// stream connection per camera (the server entry's speed bit 0x08).
void BM_SixteenServersThirtyTwoCameras(benchmark::State& state)
{
    if (g_servers.ports.size() != kServers) {
        state.SkipWithError("the simulated servers did not start");
        return;
    }
    const bool cameraStreams = state.range(0) != 0;
    CFrameAllocator allocator;
    CAppEnvironment environment;
    environment.pFrameAllocator = &allocator;
    std::array<CCountingThread, kVideoThreads> threads;
    std::vector<std::unique_ptr<CAppcCoreConnection>> slots;
    for (int s = 0; s < kServers; ++s) {
        auto slot = std::make_unique<CAppcCoreConnection>(s, nullptr, &environment);
        slot->Init();
        CAppcCoreVideo* video = slot->GetState()->GetVideo();
        for (int c = 0; c < kCameras; ++c) {
            CAppcCoreVideoCamera* camera = video->GetCamera(c);
            camera->BindFrameQueue(threads[(s + c) % kVideoThreads].GetQueue());
            // Shown in a cell: the camera's video is wanted after the login.
            camera->GetState()->GetView()->AddView(TRUE, 320, 240);
        }
        slots.push_back(std::move(slot));
    }
    for (int s = 0; s < kServers; ++s) {
        CAddress1 record;
        record.m_name = "bench" + std::to_string(s);
        record.m_host = "127.0.0.1";
        record.m_port = std::to_string(g_servers.ports[static_cast<size_t>(s)]);
        record.m_login = "operator";
        record.m_speed = cameraStreams ? 0x08 | 0x02 : 0x02;
        slots[static_cast<size_t>(s)]->Connect(record, 0);
    }
    auto total = [&] {
        long n = 0;
        for (auto& t : threads)
            n += t.Frames();
        return n;
    };
    auto refusedSoFar = [&] {
        long n = 0;
        for (auto& t : threads)
            n += t.Refused();
        return n;
    };
    // The slots' windows log in and ask for every camera; until each camera
    // has begun to stream.
    const bool streaming = PumpUntil(
        [&] {
            for (auto& slot : slots)
                if (slot->GetStatus()->GetState() != CConnectionStatus::kStateConnected)
                    return false;
            return total() >= kServers * kCameras * 2;
        },
        std::chrono::seconds(60));
    if (!streaming) {
        state.SkipWithError("not every slot connected and streamed");
    } else {
        long frames = 0;
        long refused = 0;
        double cpu = 0;
        double seconds = 0;
        for (auto _ : state) {
            const long frames0 = total();
            const long refused0 = refusedSoFar();
            const double cpu0 = ProcessCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            PumpUntil([] { return false; }, std::chrono::seconds(1));
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.SetIterationTime(elapsed);
            frames += total() - frames0;
            refused += refusedSoFar() - refused0;
            cpu += ProcessCpuSeconds() - cpu0;
            seconds += elapsed;
        }
        state.counters["frames_per_second"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
        state.counters["cpu_us_per_frame"] = frames > 0 ? cpu * 1e6 / static_cast<double>(frames) : 0;
        state.counters["cpu_cores"] = seconds > 0 ? cpu / seconds : 0;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["dropped"] = static_cast<double>(refused);
    }
    for (auto& slot : slots) {
        slot->Disconnect();
        slot->Uninit();
    }
}
BENCHMARK(BM_SixteenServersThirtyTwoCameras)
    ->ArgName("camera_streams")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    g_servers = StartServers();
    benchmark::Initialize(&argc, argv);
    int result = 0;
    if (!benchmark::ReportUnrecognizedArguments(argc, argv))
        benchmark::RunSpecifiedBenchmarks();
    else
        result = 1;
    benchmark::Shutdown();
    StopServers(g_servers);
    return result;
}
