// The live video path end to end, headless: synthetic H.264 cameras whose
// frames go through the key-frame filter and the bounded queues into the
// video threads, are decoded there by the video codec module (loaded from
// libs/ as the program loads it), stored in the camera picture buffers and
// drawn by the GDI renderer into the display surfaces' back buffers, which a
// GUI thread paints onto a screen image. Each camera sends at a steady rate
// (unsynchronised with the others, as real cameras are); 16 and 64 cameras
// fill one 1024 x 768 window, 256 cameras four of them.
//
// The "bare decode" cases decode the same frames, camera by camera in the
// same order and on as many threads, straight through the codec objects:
// nothing else. BM_BareDecode decodes back to back with warm caches, which no
// camera allows; BM_BareDecodePaced decodes each frame when the path's
// receiving thread would hand it on (the same cameras at the same rate, each
// camera on the thread the path gives it), so its threads sleep and wake
// between frames as the video threads do. All report the process's CPU time
// (user + system, every thread) per frame, so the difference is what the
// path costs on top of decoding.
//
// BM_DisplayPathGL runs the same path with the OpenGL renderers (display
// modes 2 and 1): each surface has its OpenGL window (CDisplayGLWidget)
// shown on the X display, Qt's event loop paints it when the renderer asks,
// and the driver named by the context's GL_RENDERER draws it. Besides the
// process's CPU per frame it reports the part of it spent on the driver's
// own threads (Mesa's llvmpipe rasterisers, by thread name) and the X
// server's CPU in the same time when it runs here (Xvfb's picture copies).
// Needs a display with OpenGL (xvfb-run); without one those cases skip.
//
// BM_FrameDecoder decodes one camera's frames through the frame decoder on
// one thread, copying each picture out of libavcodec's buffers or decoding
// it into the frame pool's frames: the cost of the hand-over alone.
//
// Built as bench_display_allocations (ZEM_COUNT_ALLOCATIONS), it runs the
// path alone with every heap allocation counted during the measurement and
// reports them per shown frame, by whose code asked (ours, libavcodec's,
// Qt's, other) and by thread (video threads, receiving, GUI), and lists the
// busiest calling places on the error stream.
//
// Own flags, before Google Benchmark's: --stream_seconds=S (default 3),
// --camera_fps=N (default 25) and --picture=WxH (default: QCIF, 4CIF and
// 720p in turn, each at 16, 64 and 256 cameras; 256 720p cameras need more
// cores than most machines have, and the dropped frames say so).

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/GlCanvas.h"
#include "client/display/GlChoice.h"
#include "client/display/GlDisplayWidget.h"
#include "client/media/CodecLibraries.h"
#include "client/media/CodecRegistry.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameDecoder.h"
#include "client/media/FrameHeaderInfo.h"
#include "client/media/KeyFrameFilter.h"
#include "client/media/VideoThread.h"
#include "tools/simulator/H264Encoder.h"
#include "tools/simulator/TestPattern.h"

#include <benchmark/benchmark.h>

#ifdef ZEM_COUNT_ALLOCATIONS
#include "bench/display/AllocationCounter.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QOpenGLWindow>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClipFrames = 50;
constexpr int kGop = 25;
// Frames per camera before the measurement: the codec objects, frame pools
// and scaler buffers are made by the first frames of a stream, and
// libavcodec's picture pools grow until its reference pictures are all in
// use, a good part of the first group (--warmup_frames).
int g_warmUpFrames = 30;
constexpr LONG kCodecH264 = 1;
constexpr int kCellsPerWindow = 64;
constexpr RECT kWindow{0, 0, 1024, 768};
// The divisions of zemx_display_4x3.ini with 16 and 64 cells.
constexpr int kPattern16 = 7;
constexpr int kPattern64 = 10;
// A screen shows at most this many pictures a second: the GUI thread paints
// each window's dirty rectangle no more often.
constexpr auto kPaintInterval = std::chrono::microseconds(1000000 / 60);

double g_streamSeconds = 3.0;
int g_cameraFps = 25;
// The first frame's time (100 ns units since 1601): 18 December 2026, 09:00.
constexpr INT64 kFirstFrameTime = 134420580000000000;
// One picture size for the whole run (--picture), or 0: the default sizes.
int g_onlyWidth = 0;
int g_onlyHeight = 0;

struct Packet {
    zem::sim::Bytes data;
    bool key = false;
};

// One clip per picture size for every camera: the simulator's test pattern,
// encoded once (benchmarks run one at a time, on the main thread).
const std::vector<Packet>& Clip(int width, int height)
{
    static std::map<std::pair<int, int>, std::vector<Packet>> clips;
    auto found = clips.find({width, height});
    if (found != clips.end())
        return found->second;
    std::vector<Packet>& out = clips[{width, height}];
    zem::sim::H264Encoder encoder;
    if (!encoder.Open(width, height, 25, kGop))
        return out;
    zem::sim::YuvPicture picture;
    picture.Resize(width, height);
    for (int n = 0; n < kClipFrames; ++n) {
        zem::sim::DrawTestPattern(picture, 1, static_cast<std::uint32_t>(n));
        bool key = false;
        zem::sim::Bytes data = encoder.Encode(picture, n == 0, key);
        if (data.empty()) {
            out.clear();
            return out;
        }
        out.push_back({std::move(data), key});
    }
    return out;
}

// The arguments of every case: cameras, picture width and height.
struct CaseArgs {
    int cameras;
    int width;
    int height;
};

CaseArgs ArgsOf(const benchmark::State& state)
{
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
}

std::string KeyOf(const CaseArgs& a)
{
    return std::to_string(a.cameras) + "/" + std::to_string(a.width) + "x" + std::to_string(a.height);
}

// User plus system time of the whole process, every thread.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Whether OpenGL works in this process (probed once in main, on the GUI
// thread), and the driver's name or why not.
bool g_glOk = false;
std::string g_glRenderer;

// User plus system clock ticks of a /proc stat line, and the name in it.
bool ReadStat(const std::string& path, std::string& name, long long& ticks)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return false;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13 && (rest >> field); ++i) {
    }
    long long user = 0, system = 0;
    if (!(rest >> user >> system))
        return false;
    ticks = user + system;
    return true;
}

double TicksToSeconds(long long ticks)
{
    static const double perSecond = double(sysconf(_SC_CLK_TCK));
    return double(ticks) / perSecond;
}

// The CPU ticks of each live thread of the process, by thread id.
struct ThreadTicks {
    std::string name;
    long long ticks = 0;
};
std::map<int, ThreadTicks> SnapshotThreads()
{
    std::map<int, ThreadTicks> out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* entry = readdir(dir)) {
        const int tid = std::atoi(entry->d_name);
        ThreadTicks t;
        if (tid > 0 && ReadStat(std::string("/proc/self/task/") + entry->d_name + "/stat", t.name, t.ticks)) {
            // The main thread is the GUI thread; the video threads keep the
            // program's name.
            if (tid == getpid())
                t.name = "gui";
            out[tid] = t;
        }
    }
    closedir(dir);
    return out;
}

// Threads the OpenGL driver starts (Mesa's llvmpipe rasterisers and its
// helper queues), by name.
bool IsDriverThread(const std::string& name)
{
    for (const char* prefix : {"llvmpipe", "lp:", "gallium", "glthread", "gdrv", "disk$", "mesa", "shader"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// CPU seconds of each thread name (numbers at the end dropped, so a pool is
// one line) between two snapshots; threads that ended in between are not in
// it.
std::map<std::string, double> CpuByThreadName(const std::map<int, ThreadTicks>& before,
                                              const std::map<int, ThreadTicks>& after)
{
    std::map<std::string, double> out;
    for (const auto& [tid, t] : after) {
        const auto found = before.find(tid);
        const long long start = found != before.end() && found->second.name == t.name ? found->second.ticks : 0;
        std::string name = t.name;
        while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '-'))
            name.pop_back();
        out[name.empty() ? t.name : name] += TicksToSeconds(t.ticks - start);
    }
    return out;
}

// The X server this process draws on, when it runs on this machine (Xvfb
// started by xvfb-run): its process id, or 0.
int FindXServer()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':')
        return 0;
    std::string wanted = display;
    if (const size_t dot = wanted.find('.'); dot != std::string::npos)
        wanted.resize(dot);
    DIR* dir = opendir("/proc");
    if (!dir)
        return 0;
    int found = 0;
    while (dirent* entry = readdir(dir)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string arg;
        for (char c : cmdline) {
            if (c == '\0') {
                args.push_back(arg);
                arg.clear();
            } else {
                arg += c;
            }
        }
        if (args.empty() || args[0].find("X") == std::string::npos)
            continue;
        const std::string program = args[0].substr(args[0].rfind('/') + 1);
        if (program != "Xvfb" && program != "Xorg" && program != "X" && program != "Xwayland")
            continue;
        if (std::find(args.begin() + 1, args.end(), wanted) != args.end()) {
            found = pid;
            break;
        }
    }
    closedir(dir);
    return found;
}

double XServerCpuSeconds(int pid)
{
    std::string name;
    long long ticks = 0;
    if (pid <= 0 || !ReadStat("/proc/" + std::to_string(pid) + "/stat", name, ticks))
        return 0.0;
    return TicksToSeconds(ticks);
}

int VideoThreadCount()
{
    // As the client: one video thread per processor.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// What each case runs: frames sent per camera, and the bare decodes' CPU
// per frame for the comparison (by KeyOf).
int FramesPerCamera() { return std::max(1, static_cast<int>(g_streamSeconds * g_cameraFps)); }
std::map<std::string, double> g_bareCpuPerFrame;
std::map<std::string, double> g_pacedCpuPerFrame;

// When the path's receiving thread hands on frame n (counted from the first
// measured one) of camera c: the cameras spread evenly over each period.
Clock::duration SendOffset(int n, int c, int cameras)
{
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / g_cameraFps));
    return period * n + period * c / cameras;
}

void SetCpuCounters(benchmark::State& state, double cpuSeconds, double elapsed, INT64 frames)
{
    const double perFrame = frames > 0 ? cpuSeconds / double(frames) : 0.0;
    state.counters["cpu_us_per_frame"] = benchmark::Counter(perFrame * 1e6);
    state.counters["cpu_cores"] = benchmark::Counter(elapsed > 0 ? cpuSeconds / elapsed : 0.0);
}

// ---------------------------------------------------------------------------
// Bare decode: the codec objects alone.

// paced: each frame is decoded no earlier than the path would receive it.
void RunBareDecode(benchmark::State& state, bool paced)
{
    const CaseArgs args = ArgsOf(state);
    const int cameras = args.cameras;
    const std::vector<Packet>& clip = Clip(args.width, args.height);
    if (clip.empty()) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const int perCamera = FramesPerCamera();
    const int threadCount = VideoThreadCount();
    std::atomic<INT64> pictures{0};
    for (auto _ : state) {
        // The codec objects are made and see their first frames before the
        // clock starts, as in the path's warm-up; both then decode the same
        // frames.
        std::vector<IVideoCodecObject*> codecs;
        for (int c = 0; c < cameras; ++c)
            codecs.push_back(CreateVideoDecoder(kCodecH264, args.width, args.height, 0));
        if (std::find(codecs.begin(), codecs.end(), nullptr) != codecs.end()) {
            state.SkipWithError("no H.264 codec object");
            break;
        }
        for (int n = 0; n < g_warmUpFrames; ++n)
            for (IVideoCodecObject* codec : codecs) {
                const Packet& p = clip[static_cast<size_t>(n)];
                BYTE* planes[3] = {};
                LONG strides[3] = {};
                LONG w = 0, h = 0, key = 0;
                codec->Decode(p.data.data(), static_cast<LONG>(p.data.size()), planes, strides, &w, &h, &key);
            }
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([&, t] {
                INT64 made = 0;
                for (int n = g_warmUpFrames; n < g_warmUpFrames + perCamera; ++n) {
                    const Packet& p = clip[static_cast<size_t>(n % kClipFrames)];
                    for (int c = t; c < cameras; c += threadCount) {
                        if (paced)
                            std::this_thread::sleep_until(t0 + SendOffset(n - g_warmUpFrames, c, cameras));
                        BYTE* planes[3] = {};
                        LONG strides[3] = {};
                        LONG w = 0, h = 0, key = 0;
                        if (codecs[static_cast<size_t>(c)]->Decode(p.data.data(), static_cast<LONG>(p.data.size()),
                                                                   planes, strides, &w, &h, &key))
                            ++made;
                    }
                }
                pictures += made;
            });
        for (std::thread& t : threads)
            t.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.SetIterationTime(elapsed);
        const INT64 frames = INT64(cameras) * perCamera;
        SetCpuCounters(state, cpu, elapsed, frames);
        state.counters["fps"] = benchmark::Counter(double(pictures.load()) / elapsed);
        state.counters["pictures"] = benchmark::Counter(double(pictures.load()));
        (paced ? g_pacedCpuPerFrame : g_bareCpuPerFrame)[KeyOf(args)] = frames > 0 ? cpu / double(frames) : 0.0;
        for (IVideoCodecObject* codec : codecs)
            codec->Release();
    }
}

void BM_BareDecode(benchmark::State& state)
{
    RunBareDecode(state, false);
}

void BM_BareDecodePaced(benchmark::State& state)
{
    RunBareDecode(state, true);
}

// ---------------------------------------------------------------------------
// The frame decoder alone.

// One camera's frames through the frame decoder (the video codec module and
// the hand-over into a picture frame), back to back on one thread, each
// picture kept until the next one comes as a picture buffer keeps it. pool 0:
// every picture copied out of libavcodec's own buffers; 1: decoded into the
// frame pool's frames and adopted as they are.
void BM_FrameDecoder(benchmark::State& state)
{
    const bool intoFrames = state.range(0) != 0;
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const std::vector<Packet>& clip = Clip(width, height);
    if (clip.empty()) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    CFrameAllocator allocator;
    std::vector<IFrame*> encoded;
    for (size_t n = 0; n < clip.size(); ++n) {
        const Packet& p = clip[n];
        encoded.push_back(MakeFrameFromPacket(&allocator, 0, static_cast<INT64>(n) + 1, kCodecH264,
                                              p.key ? kFrameTypeKey : kFrameTypeDelta, width, height, p.data.data(),
                                              static_cast<DWORD>(p.data.size()), 0, 0, 0, 0, nullptr, 0));
    }
    INT64 adopted = 0;
    INT64 pictures = 0;
    {
        CFrameDecoder decoder(&allocator);
        decoder.SetDecodeIntoFrames(intoFrames);
        IFrame* shown = nullptr;
        auto step = [&](int n) {
            IFrame* out = decoder.DecodeFrame(encoded[static_cast<size_t>(n % kClipFrames)]);
            if (!out)
                return;
            ++pictures;
            if (out == decoder.GetVideoDecoder().GetPictureFrame())
                ++adopted;
            if (shown)
                shown->Release();
            shown = out;
        };
        int n = 0;
        for (; n < g_warmUpFrames; ++n)
            step(n);
        pictures = adopted = 0;
        for (auto _ : state)
            step(n++);
        if (shown)
            shown->Release();
    }
    for (IFrame* frame : encoded)
        if (frame)
            frame->Release();
    state.counters["adopted_pct"] = benchmark::Counter(pictures > 0 ? 100.0 * double(adopted) / double(pictures) : 0.0);
    if (pictures < static_cast<INT64>(state.iterations()))
        state.SkipWithError("a frame gave no picture");
}

// ---------------------------------------------------------------------------
// The path.

class CDisplayWall;

// The video side of a camera node (client/core's CAppcCoreVideoCamera): a
// picture buffer that decodes through the codec registry, the two
// notifications the video thread fires, its link to its video thread, and
// the key-frame filter that a refused frame makes wait for the next key
// frame (network_sync_video on).
class CSyntheticCamera final : public IVideoCamera {
public:
    CSyntheticCamera(CFrameAllocator* allocator, int number)
        : m_buffer(nullptr, allocator, std::make_unique<CFrameDecoder>(allocator)),
          // Number, name, clock and date, as a wall usually shows them; the
          // name longer than a short string's inline room.
          m_caption("Camera " + std::to_string(number + 1) + " at the north gate", 3)
    {
    }
    CEncodedFrameBuffer* GetPictureBuffer() override { return &m_buffer; }
    CNotifyCallback* GetFrameNotify() override { return &m_frameNotify; }
    CNotifyCallback* GetPictureNotify() override { return &m_pictureNotify; }

    CEncodedFrameBuffer m_buffer;
    CNotifyCallback m_frameNotify;
    CNotifyCallback m_pictureNotify;
    CVideoThreadClient m_client{this};
    CKeyFrameFilter m_filter;
    // Number and name in the cell, as a camera shows by default.
    CCameraCaption m_caption;
};

// The windows of the run and the GUI thread's side of them: repaint
// requests come from the video threads, the paints happen on the thread that
// calls RunGuiLoop. With a display mode of the OpenGL renderers (glMode > 0)
// each surface has its OpenGL window on the screen, which takes the repaint
// requests itself and is painted by Qt's event loop; otherwise the GDI
// renderer draws into back buffers painted onto screen images.
class CDisplayWall final : public TComImpl<ICallback> {
public:
    explicit CDisplayWall(int cameras, int glMode = 0) : m_glMode(glMode)
    {
        if (m_glMode > 0)
            m_factory.SetMode(m_glMode);
        const int windows = (cameras + kCellsPerWindow - 1) / kCellsPerWindow;
        const int pattern = cameras <= 16 ? kPattern16 : kPattern64;
        for (int w = 0; w < windows; ++w) {
            auto surface = std::make_unique<CDisplaySurface>("display" + std::to_string(w), &m_factory);
            surface->LoadPatterns("zemx_display_4x3.ini");
            const int index = static_cast<int>(m_surfaces.size());
            if (m_glMode > 0) {
                // The window sets the surface's repaint request to its own.
                auto widget = std::make_unique<CDisplayGLWidget>(*surface);
                widget->setWindowTitle(QString("display %1").arg(w));
                widget->resize(kWindow.right, kWindow.bottom);
                // Four windows overlap on a 1600 x 1000 screen; each still
                // paints in full.
                widget->move(64 * w, 48 * w);
                QObject::connect(&widget->GlWindow(), &QOpenGLWindow::frameSwapped, [this] { ++m_paints; });
                m_widgets.push_back(std::move(widget));
            } else {
                surface->SetRepaintRequest([this, index] { RequestRepaint(index); });
            }
            m_surfaces.push_back(std::move(surface));
            m_screens.emplace_back(kWindow.right, kWindow.bottom, QImage::Format_RGB32);
            m_pending.push_back(false);
            m_lastPaint.push_back(Clock::time_point{});
            CDisplayLayout layout(pattern, w * kCellsPerWindow);
            m_surfaces.back()->SetLayout(CDisplaySurface::kFirstPatternLayout + pattern, layout);
        }
        m_ok = !m_surfaces.empty() && m_surfaces.front()->GetLayoutCount() > CDisplaySurface::kFirstPatternLayout + pattern;
    }
    ~CDisplayWall() override
    {
        // The windows go before their surfaces.
        m_widgets.clear();
    }
    bool Ok() const { return m_ok; }

    // Null buffer and settings unbind the camera.
    void Bind(int camera, ICameraBuffer* buffer, ICameraDisplaySettings* settings)
    {
        CDisplaySurface& surface = SurfaceOf(camera);
        surface.SetConnectionCameraCount(camera / kCamerasPerConnection, kCamerasPerConnection);
        surface.SetConnectionCameraMask(camera / kCamerasPerConnection, 0xFFFFFFFF);
        surface.SetCameraBuffer(camera, buffer);
        surface.SetCameraSettings(camera, settings);
    }
    // False with the reason when an OpenGL window does not come up on the
    // screen or its surface did not get an OpenGL renderer.
    bool Open(std::string& reason)
    {
        for (auto& widget : m_widgets)
            widget->show();
        for (auto& widget : m_widgets) {
            QElapsedTimer waited;
            waited.start();
            while (!(widget->windowHandle() && widget->windowHandle()->isExposed()) && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (!widget->windowHandle() || !widget->windowHandle()->isExposed()) {
                reason = "an OpenGL window was not shown on the screen";
                return false;
            }
        }
        for (auto& surface : m_surfaces) {
            // An OpenGL window attaches its surface itself, at its size.
            if (m_glMode == 0)
                surface->AttachWindow(kWindow);
            surface->SetShown(true);
            surface->SetEnabled(true);
            surface->Redraw();
        }
        if (m_glMode > 0) {
            QCoreApplication::processEvents();
            for (auto& surface : m_surfaces) {
                const std::wstring type = surface->GetRendererType();
                if (type.find(L"GDI") != std::wstring::npos) {
                    reason = "display mode " + std::to_string(m_glMode) + " fell back to the GDI renderer";
                    return false;
                }
            }
        }
        return true;
    }

    // The picture notification of a camera (cookie: the camera number), on
    // its video thread.
    HRESULT OnNotify(IUnknown*, INT64 cookie, UINT64, INT64) override
    {
        SurfaceOf(static_cast<int>(cookie)).OnCameraPicture(static_cast<int>(cookie));
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
    }

    // Paints what the video threads ask for until done() holds, then once
    // more. Between paints it sleeps: until a request comes, or until the
    // earliest window with a request may be painted again.
    template <class Done>
    void RunGuiLoop(Done done)
    {
        if (m_glMode > 0) {
            // Qt's event loop: the windows' repaint requests arrive as
            // events and Qt paints them on its own timing. It looks at
            // done() every 5 ms, as the loop below does.
            QEventLoop loop;
            QTimer timer;
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                if (done())
                    loop.quit();
            });
            timer.start();
            loop.exec();
            QCoreApplication::processEvents();
            return;
        }
        // As the program's event loop: asleep until a repaint request comes
        // or a window with one may be painted again, never woken for
        // nothing. Only once the frames are all sent does it look at done()
        // every 5 ms, for the video threads' last pictures.
        std::optional<Clock::time_point> next;
        for (;;) {
            const bool last = done();
            if (!last) {
                std::unique_lock<std::mutex> guard(m_mutex);
                if (m_sent)
                    next = std::min(next.value_or(Clock::time_point::max()), Clock::now() + std::chrono::milliseconds(5));
                if (next)
                    m_wake.wait_until(guard, *next, [&] { return m_newRequest; });
                else
                    m_wake.wait(guard, [&] { return m_newRequest || m_sent; });
                m_newRequest = false;
            }
            next = PaintPending(last);
            if (last) {
                // AllSent came before done() could hold.
                std::lock_guard<std::mutex> guard(m_mutex);
                m_sent = false;
                return;
            }
        }
    }
    // Called when the receiving side has sent its last frame: from then on
    // the loop looks at its done condition.
    void AllSent()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_sent = true;
        m_wake.notify_one();
    }

    INT64 GetPaints() const { return m_paints; }

private:
    CDisplaySurface& SurfaceOf(int camera) { return *m_surfaces[static_cast<size_t>(camera / kCellsPerWindow)]; }

    // Only posts: it runs under the surface's lock on a video thread.
    void RequestRepaint(int index)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pending[static_cast<size_t>(index)] = true;
        m_newRequest = true;
        m_wake.notify_one();
    }

    // Paints every window with a request whose last paint is old enough (all
    // of them when final); returns when a window waiting for its turn may be
    // painted, if one does.
    std::optional<Clock::time_point> PaintPending(bool final)
    {
        const auto now = Clock::now();
        std::optional<Clock::time_point> next;
        for (size_t i = 0; i < m_surfaces.size(); ++i) {
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                if (!m_pending[i])
                    continue;
                if (!final && now - m_lastPaint[i] < kPaintInterval) {
                    next = std::min(next.value_or(Clock::time_point::max()), m_lastPaint[i] + kPaintInterval);
                    continue;
                }
                m_pending[i] = false;
            }
            m_lastPaint[i] = now;
            // As the display widget does: the cells drawn, one by one.
            QPainter painter(&m_screens[i]);
            m_surfaces[i]->TakeDirtyRects(m_dirtyRects);
            for (const RECT& dirty : m_dirtyRects)
                m_surfaces[i]->Paint(painter, dirty);
            ++m_paints;
        }
        return next;
    }

    int m_glMode = 0;
    CDisplayFactory m_factory;
    std::vector<std::unique_ptr<CDisplaySurface>> m_surfaces;
    std::vector<std::unique_ptr<CDisplayGLWidget>> m_widgets;
    std::vector<QImage> m_screens;
    std::vector<Clock::time_point> m_lastPaint;
    std::vector<RECT> m_dirtyRects; // kept, as the display widget keeps it
    INT64 m_paints = 0;
    bool m_ok = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<bool> m_pending;
    bool m_newRequest = false;
    bool m_sent = false;
};

// Counts the frames the video threads have finished with (the frame
// notification fires once per frame, after the decode).
class CFrameCounter final : public TComImpl<ICallback> {
public:
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64) override
    {
        m_count.fetch_add(1, std::memory_order_relaxed);
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
    }
    INT64 Get() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<INT64> m_count{0};
};

#ifdef ZEM_COUNT_ALLOCATIONS
// Allocations per shown frame, by owner and by thread; the busiest calling
// places go to the error stream.
void ReportAllocations(benchmark::State& state, INT64 shown)
{
    const alloccount::Report report = alloccount::Collect();
    const double frames = shown > 0 ? double(shown) : 1.0;
    state.counters["allocs_per_frame"] = benchmark::Counter(double(report.total) / frames);
    for (int o = 0; o < alloccount::kOwnerCount; ++o)
        state.counters[std::string("allocs_") + alloccount::OwnerName(o)] =
            benchmark::Counter(double(report.byOwner[o]) / frames);
    for (int k = 0; k < alloccount::kThreadKindCount; ++k)
        state.counters[std::string("allocs_on_") + alloccount::ThreadKindName(k)] =
            benchmark::Counter(double(report.byThread[k]) / frames);
    std::fprintf(stderr, "%lld cameras, %lldx%lld: %lld frames shown, %llu allocations; busiest places:\n",
                 static_cast<long long>(state.range(0)), static_cast<long long>(state.range(1)),
                 static_cast<long long>(state.range(2)), static_cast<long long>(shown),
                 static_cast<unsigned long long>(report.total));
    int listed = 0;
    // The busiest places, and every place in this program or the codec
    // module however rare (ours should be none).
    for (const auto& [count, place] : report.places) {
        const bool own = place.find("bench_display") != std::string::npos || place.find("zemx_") != std::string::npos;
        if (++listed > 25 && !own)
            continue;
        std::fprintf(stderr, "  %8.3f per frame  %s\n", double(count) / frames, place.c_str());
    }
}
#endif

// glMode: 0 for the GDI renderer, else the display mode of an OpenGL one.
void RunDisplayPath(benchmark::State& state, int glMode)
{
    const CaseArgs args = ArgsOf(state);
    const int cameras = args.cameras;
    if (glMode > 0 && !g_glOk) {
        state.SkipWithError(("no OpenGL here: " + g_glRenderer).c_str());
        return;
    }
    const std::vector<Packet>& clip = Clip(args.width, args.height);
    if (clip.empty()) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const int perCamera = FramesPerCamera();
    const int threadCount = VideoThreadCount();
    const int xServer = glMode > 0 ? FindXServer() : 0;
    for (auto _ : state) {
        CFrameAllocator allocator;
        CDisplayWall wall(cameras, glMode);
        if (!wall.Ok()) {
            state.SkipWithError("zemx_display_4x3.ini missing beside the program");
            break;
        }
        CFrameCounter handled;
        std::vector<std::unique_ptr<CSyntheticCamera>> cams;
        for (int c = 0; c < cameras; ++c) {
            cams.push_back(std::make_unique<CSyntheticCamera>(&allocator, c));
            cams.back()->m_pictureNotify.Subscribe(&wall, c);
            cams.back()->m_frameNotify.Subscribe(&handled, c);
            wall.Bind(c, &cams.back()->m_buffer, &cams.back()->m_caption);
        }
        std::string why;
        if (!wall.Open(why)) {
            for (int c = 0; c < cameras; ++c)
                wall.Bind(c, nullptr, nullptr);
            state.SkipWithError(why.c_str());
            break;
        }
        std::vector<CVideoThread*> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.push_back(new CVideoThread(kDefaultVideoQueueSize));
            threads.back()->CreateThread();
        }

        // The receiving side: each camera's frames n in [from, to), paced at
        // the camera rate with the cameras spread evenly over each frame
        // period, a frame that a full queue refuses dropped; or, for the
        // warm-up, as fast as the video threads take them. The GUI thread
        // paints until the video threads have handled every queued frame.
        std::atomic<INT64> queued{0};
        std::atomic<INT64> refused{0};
        auto receive = [&](CSyntheticCamera& cam, int c, int n, const Packet& p, bool paced) {
            // Frames carry the times a camera gives them, so each camera's
            // clock caption turns over once a second, as on a live wall.
            const INT64 time = kFirstFrameTime + (INT64(n) * cameras + c) * 10'000'000 / (INT64(g_cameraFps) * cameras);
            IFrame* frame = MakeFrameFromPacket(&allocator, c, time, kCodecH264, p.key ? kFrameTypeKey : kFrameTypeDelta,
                                                args.width, args.height, p.data.data(), static_cast<DWORD>(p.data.size()), 0, 0,
                                                0, 0, nullptr, 0);
            if (!frame)
                return;
            IFrame* pass = cam.m_filter.Filter(frame);
            frame->Release();
            if (!pass)
                return;
            IFrameQueueEx* queue = threads[static_cast<size_t>(c % threadCount)]->GetQueue();
            bool ok = cam.m_client.Push(queue, pass);
            while (!ok && !paced) {
                std::this_thread::yield();
                ok = cam.m_client.Push(queue, pass);
            }
            pass->Release();
            if (ok) {
                ++queued;
            } else {
                // A dropped frame breaks the chain of deltas: the camera
                // waits for its next key frame.
                ++refused;
                cam.m_filter.ClearPass();
            }
        };
        double receivingCpu = 0.0; // the last play's receiving thread
        auto play = [&](int from, int to, bool paced, bool measured) {
            std::atomic<bool> sent{false};
            const auto start = Clock::now();
            std::thread receiver([&] {
                // Named apart from the video threads in the CPU by thread.
                pthread_setname_np(pthread_self(), "receiving");
#ifdef ZEM_COUNT_ALLOCATIONS
                alloccount::SetThreadKind(alloccount::kReceivingThread);
                // Counted from here: starting this thread is the benchmark's
                // own allocation, not the path's.
                if (measured)
                    alloccount::Start();
#else
                (void)measured;
#endif
                for (int n = from; n < to; ++n) {
                    const Packet& p = clip[static_cast<size_t>(n % kClipFrames)];
                    for (int c = 0; c < cameras; ++c) {
                        if (paced)
                            std::this_thread::sleep_until(start + SendOffset(n - from, c, cameras));
                        receive(*cams[static_cast<size_t>(c)], c, n, p, paced);
                    }
                }
                // Its CPU, for the CPU by thread: the thread is gone when
                // the threads are counted.
                timespec own{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
                receivingCpu = double(own.tv_sec) + double(own.tv_nsec) * 1e-9;
                wall.AllSent();
                sent = true;
            });
            wall.RunGuiLoop([&] { return sent.load() && handled.Get() >= queued.load(); });
            receiver.join();
        };
        auto shownSoFar = [&] {
            INT64 shown = 0;
            for (auto& cam : cams)
                shown += cam->m_buffer.GetFrameCount();
            return shown;
        };

        play(0, g_warmUpFrames, false, false);
        const INT64 shown0 = shownSoFar();
        const INT64 refused0 = refused.load();
        const INT64 paints0 = wall.GetPaints();
        const auto threads0 = SnapshotThreads();
        const double xCpu0 = XServerCpuSeconds(xServer);
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        play(g_warmUpFrames, g_warmUpFrames + perCamera, true, true);
#ifdef ZEM_COUNT_ALLOCATIONS
        alloccount::Stop();
#endif
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double xCpu = XServerCpuSeconds(xServer) - xCpu0;
        auto byThread = CpuByThreadName(threads0, SnapshotThreads());
        byThread["receiving"] = receivingCpu;
        const INT64 shown = shownSoFar() - shown0;
#ifdef ZEM_COUNT_ALLOCATIONS
        ReportAllocations(state, shown);
#endif

        for (CVideoThread* t : threads)
            t->SignalStop();
        for (CVideoThread* t : threads)
            t->Stop();
        for (int c = 0; c < cameras; ++c) {
            cams[static_cast<size_t>(c)]->m_pictureNotify.Unsubscribe(&wall, c);
            cams[static_cast<size_t>(c)]->m_frameNotify.Unsubscribe(&handled, c);
            wall.Bind(c, nullptr, nullptr);
            cams[static_cast<size_t>(c)]->m_buffer.Reset();
        }

        state.SetIterationTime(elapsed);
        const INT64 total = INT64(cameras) * perCamera;
        SetCpuCounters(state, cpu, elapsed, shown);
        state.counters["fps"] = benchmark::Counter(double(shown) / elapsed);
        state.counters["dropped"] = benchmark::Counter(double(total - shown));
        state.counters["dropped_pct"] = benchmark::Counter(100.0 * double(total - shown) / double(total));
        state.counters["refused"] = benchmark::Counter(double(refused.load() - refused0));
        state.counters["paints"] = benchmark::Counter(double(wall.GetPaints() - paints0));
        // Against both bare decodes of the same case; the paced one is the
        // floor the path can reach.
        const auto overhead = [&](const std::map<std::string, double>& bare, const char* name) {
            const auto found = bare.find(KeyOf(args));
            if (found != bare.end() && found->second > 0 && shown > 0)
                state.counters[name] = benchmark::Counter(100.0 * (cpu / double(shown) / found->second - 1.0));
        };
        overhead(g_bareCpuPerFrame, "overhead_pct");
        overhead(g_pacedCpuPerFrame, "overhead_paced_pct");
        if (glMode > 0 && shown > 0) {
            // The driver's threads apart from ours; the X server's CPU is
            // not in the process's and is reported beside it.
            double driver = 0.0;
            for (const auto& [name, seconds] : byThread)
                if (IsDriverThread(name))
                    driver += seconds;
            state.counters["driver_cpu_us_per_frame"] = benchmark::Counter(driver / double(shown) * 1e6);
            state.counters["own_cpu_us_per_frame"] = benchmark::Counter((cpu - driver) / double(shown) * 1e6);
            const auto found = g_pacedCpuPerFrame.find(KeyOf(args));
            if (found != g_pacedCpuPerFrame.end() && found->second > 0)
                state.counters["own_overhead_paced_pct"] =
                    benchmark::Counter(100.0 * ((cpu - driver) / double(shown) / found->second - 1.0));
            if (xServer > 0)
                state.counters["xserver_cpu_us_per_frame"] = benchmark::Counter(xCpu / double(shown) * 1e6);
        }
        std::fprintf(stderr, "display mode %d, %d cameras, %dx%d: CPU by thread (ms):", glMode, cameras, args.width,
                     args.height);
        for (const auto& [name, seconds] : byThread)
            if (seconds >= 0.0005)
                std::fprintf(stderr, " %s %.0f%s", name.c_str(), seconds * 1e3, IsDriverThread(name) ? "*" : "");
        std::fprintf(stderr, glMode > 0 ? " (* the driver's)\n" : "\n");
    }
}

void BM_DisplayPath(benchmark::State& state)
{
    RunDisplayPath(state, 0);
}

void BM_DisplayPathGL(benchmark::State& state)
{
    RunDisplayPath(state, static_cast<int>(state.range(3)));
}

// The cases of one benchmark: each picture size at 16, 64 and 256 cameras.
void RegisterCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"cameras", "w", "h"});
    const std::vector<std::pair<int, int>> sizes =
        g_onlyWidth > 0 ? std::vector<std::pair<int, int>>{{g_onlyWidth, g_onlyHeight}}
                        : std::vector<std::pair<int, int>>{{176, 144}, {704, 576}, {1280, 720}};
    for (const auto& [w, h] : sizes)
        for (int cameras : {16, 64, 256})
            b->Args({cameras, w, h});
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Registered after the flags are read. Per size, the bare decodes first: the
// path's runs compare against them.
void RegisterBenchmarks()
{
#ifdef ZEM_COUNT_ALLOCATIONS
    // The path alone: QCIF and 4CIF at 16 and 64 cameras (or the one size).
    auto* path = benchmark::RegisterBenchmark("BM_DisplayPathAllocations", BM_DisplayPath);
    path->ArgNames({"cameras", "w", "h"});
    for (int cameras : {16, 64}) {
        if (g_onlyWidth > 0) {
            path->Args({cameras, g_onlyWidth, g_onlyHeight});
        } else {
            path->Args({cameras, 176, 144});
            path->Args({cameras, 704, 576});
        }
    }
    path->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    // The same with the OpenGL renderer of display mode 2 (skipped without
    // a display that has OpenGL): the video threads' staging and Qt's paints.
    auto* glPath = benchmark::RegisterBenchmark("BM_DisplayPathGLAllocations", BM_DisplayPathGL);
    glPath->ArgNames({"cameras", "w", "h", "mode"});
    glPath->Args({16, g_onlyWidth > 0 ? g_onlyWidth : 704, g_onlyWidth > 0 ? g_onlyHeight : 576, 2});
    glPath->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    return;
#endif
    auto* decoder = benchmark::RegisterBenchmark("BM_FrameDecoder", BM_FrameDecoder);
    decoder->ArgNames({"pool", "w", "h"});
    for (int pool : {0, 1}) {
        const std::vector<std::pair<int, int>> sizes =
            g_onlyWidth > 0 ? std::vector<std::pair<int, int>>{{g_onlyWidth, g_onlyHeight}}
                            : std::vector<std::pair<int, int>>{{176, 144}, {704, 576}, {1280, 720}};
        for (const auto& [w, h] : sizes)
            decoder->Args({pool, w, h});
    }
    decoder->Unit(benchmark::kMicrosecond);
    RegisterCases(benchmark::RegisterBenchmark("BM_BareDecode", BM_BareDecode));
    RegisterCases(benchmark::RegisterBenchmark("BM_BareDecodePaced", BM_BareDecodePaced));
    RegisterCases(benchmark::RegisterBenchmark("BM_DisplayPath", BM_DisplayPath));
    // The OpenGL renderers: display mode 2 (a texture per cell) and 1 (one
    // window-sized canvas), 4CIF and 720p (QCIF with --picture).
    auto* gl = benchmark::RegisterBenchmark("BM_DisplayPathGL", BM_DisplayPathGL);
    gl->ArgNames({"cameras", "w", "h", "mode"});
    for (int mode : {2, 1}) {
        const std::vector<std::pair<int, int>> sizes =
            g_onlyWidth > 0 ? std::vector<std::pair<int, int>>{{g_onlyWidth, g_onlyHeight}}
                            : std::vector<std::pair<int, int>>{{704, 576}, {1280, 720}};
        for (const auto& [w, h] : sizes)
            for (int cameras : {16, 64, 256}) {
                if (g_onlyWidth == 0 && w * h > 704 * 576 && cameras > 64)
                    continue;
                gl->Args({cameras, w, h, mode});
            }
    }
    gl->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Takes the own flags out of argv.
void ParseOwnFlags(int& argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--stream_seconds=", 0) == 0)
            g_streamSeconds = std::max(0.04, std::atof(arg.c_str() + 17));
        else if (arg.rfind("--warmup_frames=", 0) == 0)
            g_warmUpFrames = std::clamp(std::atoi(arg.c_str() + 16), 1, 1000);
        else if (arg.rfind("--camera_fps=", 0) == 0)
            g_cameraFps = std::clamp(std::atoi(arg.c_str() + 13), 1, 200);
        else if (int w = 0, h = 0; std::sscanf(arg.c_str(), "--picture=%dx%d", &w, &h) == 2)
            g_onlyWidth = std::clamp(w & ~1, 16, 1920), g_onlyHeight = std::clamp(h & ~1, 16, 1088);
        else
            argv[out++] = argv[i];
    }
    argc = out;
}

} // namespace

int main(int argc, char** argv)
{
    // On the X display when one answers (the OpenGL renderers need it),
    // else headless; the GDI path draws off the screen either way.
    const char* display = std::getenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", display && *display ? "xcb;offscreen" : "offscreen", 0);
    // The OpenGL cases measure the OpenGL renderers on whatever draws them,
    // Mesa's software rasteriser included, which the program uses only when
    // forced.
    setenv("ZEM_FORCE_OPENGL", "1", 0);
#ifdef ZEM_COUNT_ALLOCATIONS
    alloccount::SetThreadKind(alloccount::kGuiThread);
#endif
    ParseOwnFlags(argc, argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CCodecLibraries libraries;
    libraries.Load();
    std::string message;
    if (!CheckCodecLibraries(libraries, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    benchmark::AddCustomContext("camera_fps", std::to_string(g_cameraFps));
    benchmark::AddCustomContext("stream_seconds", std::to_string(g_streamSeconds));
    benchmark::AddCustomContext("video_threads", std::to_string(VideoThreadCount()));
    benchmark::AddCustomContext("pictures", "H.264, GOP " + std::to_string(kGop));
    // The OpenGL cases measure the OpenGL renderers whatever runs them,
    // a software rasteriser included.
    glchoice::SetForced(true);
    g_glOk = CGlCanvas::Probe(g_glRenderer);
    benchmark::AddCustomContext("gl_renderer", g_glOk ? g_glRenderer : "none (" + g_glRenderer + ")");
    RegisterBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
