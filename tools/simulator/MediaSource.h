#pragma once
// The picture source of one simulated server: a thread that makes the frames
// (message 14 bodies) of every camera that some connection wants, at the rate
// asked for, and hands them to the server's I/O thread through a sink.
//
// JPEG cameras send whole baseline JFIF pictures (every frame a key frame);
// H.264 cameras send an 8-byte picture prefix and one access unit, key kind
// for IDR pictures and delta kind for the others.
//
// SetDemand, ForceKey and RequestBurst may be called from any thread; the
// sink runs on the media thread.

#include "tools/simulator/SimConfig.h"
#include "tools/simulator/Wire.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zem::sim {

struct MediaFrameOut {
    int camera = 0;
    std::uint32_t counter = 0;
    bool key = true;
    bool h264 = false;
    Bytes body; // body of message 14
};
using MediaBatch = std::vector<MediaFrameOut>;

// CRC-32 with the zlib polynomial, continuing from `crc` (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
// Appends the watermark message to an H.264 access unit.
void AppendWatermark(Bytes& accessUnit, const Watermark& mark);

class MediaSource {
public:
    using Sink = std::function<void(MediaBatch&&)>;
    using Demand = std::array<int, kMaxItems>; // frames per second per camera, 0 = not wanted

    MediaSource(const ServerConfig& cfg, Sink sink);
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    void Start();
    void Stop();

    void SetDemand(const Demand& demand);
    // The next picture of an H.264 camera is an IDR.
    void ForceKey(int camera);
    // `count` frames of the camera at once, handed over as one batch.
    void RequestBurst(int camera, int count);

    // Changes a camera's picture size and codec from its next picture on
    // (which is then a key frame).
    void Reconfigure(int camera, const CameraConfig& cfg);

    // Makes one frame now on the calling thread (for malformed variants).
    MediaFrameOut MakeJpegFrame(int camera);

private:
    struct Camera;
    void Run();
    MediaFrameOut Produce(Camera& cam, bool forceKey);

    CameraConfig m_cfg[kMaxItems]; // guarded by m_lock once the thread runs
    std::optional<Watermark> m_watermark;
    Sink m_sink;
    std::vector<std::unique_ptr<Camera>> m_cameras; // touched by the media thread only

    std::mutex m_lock;
    std::condition_variable m_wake;
    // guarded by m_lock
    Demand m_demand{};
    bool m_stop = false;
    bool m_changed = false;
    std::array<bool, kMaxItems> m_forceKey{};
    std::array<int, kMaxItems> m_burst{};
    std::array<std::optional<CameraConfig>, kMaxItems> m_reconfigure{};

    std::thread m_thread;
    std::atomic<std::uint32_t> m_stampCounter{0};
};

} // namespace zem::sim
