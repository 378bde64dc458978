// Live video of 16 servers x 32 cameras through the client's nodes: the
// video socket threads of 16 connection slots receive the media frames of
// 16 simulated recording servers, the camera nodes make the frames and push
// them through their key-frame filters into the queues of 8 video threads,
// which count and release them (nothing is decoded).
//
// The servers run in a child process, so that the CPU time measured here
// (user + system of this process) is the client's alone. Reports the frames
// per second that reached the queues and the CPU time per frame.
//
// Options (environment): ZEM_BENCH_FPS, frames per second per camera
// (default 25); ZEM_BENCH_SIZE, the cameras' width (height = width x 3 / 4,
// default 160).

#include "client/core/AppcCoreConnection.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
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
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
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
    const int width = EnvInt("ZEM_BENCH_SIZE", 160) / 16 * 16;
    std::vector<std::unique_ptr<zem::sim::SimServer>> servers;
    for (int s = 0; s < kServers; ++s) {
        zem::sim::ServerConfig cfg;
        cfg.name = "bench" + std::to_string(s);
        cfg.stateIntervalMs = 1000;
        cfg.audioPacketMs = 0;
        cfg.SetCameraCount(kCameras);
        for (auto& camera : cfg.cameras) {
            camera.width = width;
            camera.height = width * 3 / 4 / 16 * 16;
            camera.fps = fps;
            camera.jpegQuality = 50;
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

// Signals every change of a slot's state to the waiting benchmark thread.
class CStateSignal : public TComImpl<ICallback> {
public:
    CStateSignal() { SetDeleteOnLastRelease(FALSE); }
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64) override
    {
        std::lock_guard lock(m_mutex);
        ++m_changes;
        m_changed.notify_all();
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
    }
    template <class Pred>
    bool WaitFor(Pred done, std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, done);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_changes = 0;
};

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
    IFrameQueueEx* GetQueue() { return &m_queue; }
    long Frames() const { return m_frames.load(std::memory_order_relaxed); }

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

    CFrameQueueEx m_queue{50};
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

void BM_SixteenServersThirtyTwoCameras(benchmark::State& state)
{
    if (g_servers.ports.size() != kServers) {
        state.SkipWithError("the simulated servers did not start");
        return;
    }
    CFrameAllocator allocator;
    CAppEnvironment environment;
    environment.pFrameAllocator = &allocator;
    std::array<CCountingThread, kVideoThreads> threads;
    std::vector<std::unique_ptr<CAppcCoreConnection>> slots;
    CStateSignal signal;
    for (int s = 0; s < kServers; ++s) {
        auto slot = std::make_unique<CAppcCoreConnection>(s, nullptr, &environment);
        CAppcCoreVideo* video = slot->GetState()->GetVideo();
        for (int c = 0; c < kCameras; ++c)
            video->GetCamera(c)->BindFrameQueue(threads[(s + c) % kVideoThreads].GetQueue());
        slot->GetStatus()->GetStateNotify().GetNotifyCallback()->Subscribe(&signal, 0);
        slots.push_back(std::move(slot));
    }
    for (int s = 0; s < kServers; ++s) {
        CAddress1 record;
        record.m_name = "bench" + std::to_string(s);
        record.m_host = "127.0.0.1";
        record.m_port = std::to_string(g_servers.ports[static_cast<size_t>(s)]);
        record.m_login = "operator";
        slots[static_cast<size_t>(s)]->Connect(record, 0);
    }
    const bool connected = signal.WaitFor(
        [&] {
            for (auto& slot : slots)
                if (slot->GetStatus()->GetState() != CConnectionStatus::kStateConnected)
                    return false;
            return true;
        },
        std::chrono::seconds(30));
    if (!connected) {
        state.SkipWithError("not every slot connected");
    } else {
        // The login actions of slots without per-camera streams.
        for (auto& slot : slots) {
            CAppcCoreVideo* video = slot->GetState()->GetVideo();
            video->OnConnected();
            video->SendVideoMessage11(1);
            for (int c = 0; c < kCameras; ++c)
                video->GetCamera(c)->SendVideoWanted(1);
        }
        auto total = [&] {
            long n = 0;
            for (auto& t : threads)
                n += t.Frames();
            return n;
        };
        // Until every camera has begun to stream.
        const auto warmEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (total() < kServers * kCameras * 2 && std::chrono::steady_clock::now() < warmEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));

        long frames = 0;
        double cpu = 0;
        double seconds = 0;
        for (auto _ : state) {
            const long frames0 = total();
            const double cpu0 = ProcessCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.SetIterationTime(elapsed);
            frames += total() - frames0;
            cpu += ProcessCpuSeconds() - cpu0;
            seconds += elapsed;
        }
        state.counters["frames_per_second"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
        state.counters["cpu_us_per_frame"] = frames > 0 ? cpu * 1e6 / static_cast<double>(frames) : 0;
        state.counters["cpu_cores"] = seconds > 0 ? cpu / seconds : 0;
        state.counters["frames"] = static_cast<double>(frames);
    }
    for (auto& slot : slots) {
        slot->Disconnect();
        slot->GetStatus()->GetStateNotify().GetNotifyCallback()->Unsubscribe(&signal, 0);
    }
}
BENCHMARK(BM_SixteenServersThirtyTwoCameras)->UseManualTime()->Iterations(5)->Unit(benchmark::kSecond);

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
