/*
 * Makes the frames of the simulated cameras on one media thread and hands them to a sink in
 * batches. Other threads leave their wishes in members guarded by m_lock; Run takes them in one
 * go, releases the lock, and calls Produce for each camera that has a burst waiting or a picture
 * due. Produce takes H.264 pictures from a clip shared between cameras or from the camera's own
 * encoder, and otherwise makes a JPEG. MakeJpegFrame bypasses the thread and works on its
 * caller's.
 */
#include "tools/simulator/MediaSource.h"

#include "tools/simulator/H264Encoder.h"
#include "tools/simulator/JpegEncoder.h"
#include "tools/simulator/Messages.h"
#include "tools/simulator/TestPattern.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace zem::sim {

using Clock = std::chrono::steady_clock;

// Working state of one camera, used without the lock because only the media thread touches it.
// h264Failed stays set until a Reconfigure or a new Run, so a failed open is not repeated for
// every picture.
struct MediaSource::Camera {
    int index = 0;
    CameraConfig cfg;
    YuvPicture picture;
    JpegEncoder jpeg;
    H264Encoder h264;
    bool h264Failed = false;
    std::uint32_t counter = 0;
    std::size_t clipPos = 0; // next picture of the shared clip
    Clock::time_point due{};
    int fps = 0;
};

namespace {

struct ClipPicture {
    Bytes au;
    bool key = false;
};
using Clip = std::vector<ClipPicture>;

// The H.264 clip of a camera format, encoded by the first camera that needs
// it; null when the encoder cannot make it.
std::shared_ptr<const Clip> SharedClip(int width, int height, int fps, int gop, int frames)
{
    static std::mutex lock;
    static std::map<std::tuple<int, int, int, int, int>, std::shared_ptr<const Clip>> clips;
    // Held during the whole encoding: a second camera with the same format waits and then finds
    // the finished clip.
    std::lock_guard guard(lock);
    // Creates an empty slot for a new format. It is filled only after the last picture succeeded,
    // so after a failure a later call starts again.
    auto& slot = clips[{width, height, fps, gop, frames}];
    if (slot)
        return slot;
    H264Encoder encoder;
    if (!encoder.Open(width, height, fps, gop))
        return nullptr;
    auto clip = std::make_shared<Clip>();
    YuvPicture picture;
    picture.Resize(width, height);
    for (int n = 0; n < frames; ++n) {
        // Drawn as camera 0 whichever camera asked, because the clip serves all cameras of this
        // format.
        DrawTestPattern(picture, 0, static_cast<std::uint32_t>(n));
        ClipPicture out;
        // Picture 0 is requested as a key frame, so that playback can wrap from the end to the
        // start and decoding can begin afresh there.
        out.au = encoder.Encode(picture, n == 0, out.key);
        if (out.au.empty())
            return nullptr;
        clip->push_back(std::move(out));
    }
    slot = clip;
    return slot;
}

} // namespace

// The value is inverted on entry and on return, which lets calls be chained: Crc32(Crc32(0, a), b)
// equals the CRC of a followed by b. The table is built on first use.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void AppendWatermark(Bytes& au, const Watermark& mark)
{
    // Covers the key and then the access unit as it is before the append, so the CRC must be taken
    // first.
    const std::uint32_t crc = Crc32(Crc32(0, mark.key, sizeof mark.key), au.data(), au.size());
    ByteWriter w;
    // A start code, an SEI unit (6) with unregistered user data (5), and the payload size 0x14 =
    // 20: 16 bytes of id and 4 of CRC. The final 0x80 is the stop bit.
    w.U8(0).U8(0).U8(1).U8(0x06).U8(0x05).U8(0x14).Raw(mark.id, sizeof mark.id).U32(crc).U8(0x80);
    au.insert(au.end(), w.Data().begin(), w.Data().end());
}

MediaSource::MediaSource(const ServerConfig& cfg, Sink sink) : m_watermark(cfg.watermark), m_sink(std::move(sink))
{
    for (int i = 0; i < kMaxItems; ++i)
        m_cfg[i] = cfg.cameras[i];
}

MediaSource::~MediaSource()
{
    Stop();
}

// Does nothing while a thread is there. Clearing m_stop lets the source start again after a Stop.
void MediaSource::Start()
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_lock);
        m_stop = false;
    }
    m_thread = std::thread([this] { Run(); });
}

// Once this returns, the media thread makes no more sink calls. It must not be called from the
// sink, since the thread would then join itself. Without a running thread it only sets the flag.
void MediaSource::Stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void MediaSource::SetDemand(const Demand& demand)
{
    {
        std::lock_guard lock(m_lock);
        // An unchanged demand does not wake the thread.
        if (demand == m_demand)
            return;
        m_demand = demand;
        m_changed = true;
    }
    m_wake.notify_all();
}

void MediaSource::ForceKey(int camera)
{
    if (camera < 0 || camera >= kMaxItems)
        return;
    // No wake-up here: the flag waits until the camera's next picture is made.
    std::lock_guard lock(m_lock);
    m_forceKey[static_cast<std::size_t>(camera)] = true;
}

void MediaSource::RequestBurst(int camera, int count)
{
    if (camera < 0 || camera >= kMaxItems || count <= 0)
        return;
    {
        std::lock_guard lock(m_lock);
        // Requests add up: 3 and then 2 before the thread looks give one batch of 5.
        m_burst[static_cast<std::size_t>(camera)] += count;
        m_changed = true;
    }
    m_wake.notify_all();
}

void MediaSource::Reconfigure(int camera, const CameraConfig& cfg)
{
    if (camera < 0 || camera >= kMaxItems)
        return;
    {
        std::lock_guard lock(m_lock);
        // Stored twice: m_cfg serves MakeJpegFrame and a later Start, while m_reconfigure tells
        // the running thread. A second call before the thread looks replaces the first.
        m_cfg[camera] = cfg;
        m_reconfigure[static_cast<std::size_t>(camera)] = cfg;
        m_changed = true;
    }
    m_wake.notify_all();
}

MediaFrameOut MediaSource::MakeJpegFrame(int camera)
{
    // An out-of-range camera borrows the configuration of camera 0, but its own number still goes
    // into the pattern, the stamp and the result.
    const int c = camera >= 0 && camera < kMaxItems ? camera : 0;
    CameraConfig cfg;
    {
        std::lock_guard lock(m_lock);
        cfg = m_cfg[c];
    }
    YuvPicture pic;
    pic.Resize(cfg.present ? cfg.width : 160, cfg.present ? cfg.height : 120);
    // This counter is separate from the per-camera ones of the media thread, and atomic because
    // callers may be on different threads.
    const std::uint32_t n = m_stampCounter++;
    DrawTestPattern(pic, camera, n);
    JpegEncoder enc;
    MediaFrameOut out;
    out.camera = camera;
    out.counter = n;
    const Bytes jpeg = enc.Encode(pic, cfg.jpegQuality, camera, n);
    out.body = msg::MediaFrame(static_cast<std::uint8_t>(camera), msg::kFramePicture | msg::kFrameKey, n, jpeg, {});
    return out;
}

// Tries the shared clip first, then the camera's own encoder, then JPEG. The counter advances once
// per call, whichever way is taken.
MediaFrameOut MediaSource::Produce(Camera& cam, bool forceKey)
{
    MediaFrameOut out;
    out.camera = cam.index;
    out.counter = cam.counter++;
    Bytes metadata(cam.cfg.metadataBytes);
    for (std::size_t i = 0; i < metadata.size(); ++i)
        metadata[i] = static_cast<std::uint8_t>(i);

    const bool wantH264 = IsH264Codec(cam.cfg.codec) && !cam.h264Failed;
    if (wantH264 && cam.cfg.clipFrames > 0) {
        const auto clip =
            SharedClip(cam.picture.width, cam.picture.height, cam.cfg.fps, cam.cfg.gop, cam.cfg.clipFrames);
        if (clip) {
            // The position survives a Reconfigure, so it can lie past the end of a shorter clip:
            // 40 in a clip of 25 goes back to 0.
            if (cam.clipPos >= clip->size())
                cam.clipPos = 0;
            // A key frame asked for: the clip's next one.
            while (forceKey && !(*clip)[cam.clipPos].key)
                cam.clipPos = (cam.clipPos + 1) % clip->size();
            const ClipPicture& shown = (*clip)[cam.clipPos];
            cam.clipPos = (cam.clipPos + 1) % clip->size();
            // A copy, because the watermark is appended to it and the clip is shared.
            Bytes au = shown.au;
            if (m_watermark)
                AppendWatermark(au, *m_watermark);
            Bytes picture = msg::PicturePrefix(cam.cfg.codec, cam.picture.width, cam.picture.height, 0);
            picture.insert(picture.end(), au.begin(), au.end());
            out.key = shown.key;
            out.h264 = true;
            const std::uint16_t flags = msg::kFramePicture | (shown.key ? msg::kFrameKey : msg::kFrameDelta);
            out.body = msg::MediaFrame(static_cast<std::uint8_t>(cam.index), flags, out.counter, picture, metadata);
            return out;
        }
    }
    DrawTestPattern(cam.picture, cam.index, out.counter);
    // Opened on first need, and again after Reconfigure has closed it, with the size and rate then
    // in force.
    if (wantH264 && !cam.h264.IsOpen()) {
        if (!cam.h264.Open(cam.picture.width, cam.picture.height, cam.cfg.fps, cam.cfg.gop))
            cam.h264Failed = true; // fall back to JPEG pictures rather than sending nothing
    }
    if (wantH264 && cam.h264.IsOpen()) {
        bool key = false;
        Bytes au = cam.h264.Encode(cam.picture, forceKey, key);
        if (m_watermark && !au.empty())
            AppendWatermark(au, *m_watermark);
        Bytes picture = msg::PicturePrefix(cam.cfg.codec, cam.picture.width, cam.picture.height, 0);
        picture.insert(picture.end(), au.begin(), au.end());
        out.key = key;
        out.h264 = true;
        const std::uint16_t flags = msg::kFramePicture | (key ? msg::kFrameKey : msg::kFrameDelta);
        out.body = msg::MediaFrame(static_cast<std::uint8_t>(cam.index), flags, out.counter, picture, metadata);
        return out;
    }
    // key and h264 keep their defaults, true and false, which suit a JPEG.
    const Bytes jpeg = cam.jpeg.Encode(cam.picture, cam.cfg.jpegQuality, cam.index, out.counter);
    out.body = msg::MediaFrame(static_cast<std::uint8_t>(cam.index), msg::kFramePicture | msg::kFrameKey,
                               out.counter, jpeg, metadata);
    return out;
}

void MediaSource::Run()
{
    // Each start rebuilds the cameras, so counters and clip positions begin at 0 again.
    m_cameras.clear();
    std::unique_lock lock(m_lock);
    for (int i = 0; i < kMaxItems; ++i) {
        auto cam = std::make_unique<Camera>();
        cam->index = i;
        cam->cfg = m_cfg[i];
        cam->picture.Resize(cam->cfg.width, cam->cfg.height);
        m_cameras.push_back(std::move(cam));
    }
    // m_cfg, copied just above, already holds these changes.
    m_reconfigure.fill(std::nullopt);

    while (!m_stop) {
        const auto now = Clock::now();
        // Take the demand and the one-shot requests under the lock, work without it.
        Demand demand = m_demand;
        auto bursts = m_burst;
        m_burst.fill(0);
        auto forceKey = m_forceKey;
        m_forceKey.fill(false);
        auto reconfigure = m_reconfigure;
        m_reconfigure.fill(std::nullopt);
        // Cleared together with taking the requests. One that arrives while the lock is released
        // sets it again, and the wait at the end of the loop is then skipped.
        m_changed = false;
        lock.unlock();

        for (std::size_t i = 0; i < reconfigure.size(); ++i) {
            if (!reconfigure[i])
                continue;
            auto& cam = *m_cameras[i];
            cam.cfg = *reconfigure[i];
            cam.picture.Resize(cam.cfg.width, cam.cfg.height);
            // The encoder is tied to its old size; Produce opens a new one for the next H.264
            // picture that needs it.
            cam.h264.Close();
            cam.h264Failed = false;
            forceKey[i] = true;
        }

        // Upper bound for the sleep when no camera is due sooner.
        Clock::time_point next = now + std::chrono::seconds(1);
        for (auto& cam : m_cameras) {
            const auto i = static_cast<std::size_t>(cam->index);
            // A burst is sent whatever the demand, and leaves the regular schedule alone. Only its
            // first picture takes the key request.
            if (bursts[i] > 0) {
                MediaBatch batch;
                for (int k = 0; k < bursts[i]; ++k)
                    batch.push_back(Produce(*cam, forceKey[i] && k == 0));
                forceKey[i] = false;
                m_sink(std::move(batch));
            }
            const int fps = cam->cfg.present ? demand[i] : 0;
            if (fps <= 0) {
                // Forgetting the rate makes the camera due at once when it is wanted again.
                cam->fps = 0;
                continue;
            }
            // Whole microseconds: 30 frames per second give 33333.
            const auto interval = std::chrono::microseconds(1000000 / fps);
            if (cam->fps != fps) {
                cam->fps = fps;
                cam->due = now;
            }
            if (cam->due <= now) {
                MediaBatch batch;
                batch.push_back(Produce(*cam, forceKey[i]));
                forceKey[i] = false;
                m_sink(std::move(batch));
                // A late camera skips ahead instead of catching up in a rush.
                cam->due = cam->due + interval < now ? now + interval : cam->due + interval;
            }
            next = std::min(next, cam->due);
        }

        lock.lock();
        // Keep force-key requests that found no picture to apply to.
        for (std::size_t i = 0; i < forceKey.size(); ++i)
            m_forceKey[i] = m_forceKey[i] || forceKey[i];
        if (!m_stop && !m_changed)
            m_wake.wait_until(lock, next, [this] { return m_stop || m_changed; });
    }
}

} // namespace zem::sim
