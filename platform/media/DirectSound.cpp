/*
 * Plays and records 16-bit PCM through SDL behind DirectSound-style interfaces. For playback, each
 * sound buffer puts its ring into the list of a shared mixer, whose SDL callback resamples the
 * playing rings to the device rate and sums them into one mono stream. Capture runs the other way:
 * SDL's callback fills a ring and signals the positions it passed, and the caller copies the bytes
 * out. Callers and audio threads meet at each ring's own lock, which the mixer takes after its
 * list lock. Devices are closed before the SDL audio reference is released.
 */
#include "platform/media/DirectSound.h"

#include "platform/media/SdlAudio.h"
#include "platform/sync/Event.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

// The sizes follow from the two arguments: 8000 Hz mono gives blocks of 2 bytes and 16000 bytes
// per second.
WAVEFORMATEX MakePcm16Format(DWORD rate, WORD channels)
{
    WAVEFORMATEX format;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.nBlockAlign = static_cast<WORD>(channels * 2);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// Attenuation is in hundredths of a decibel, and 20 dB is a factor of ten in amplitude, hence the
// 2000: -600 gives 10^-0.3, about 0.5. The lower limit gives exact silence, and values above the
// maximum count as the maximum.
double AttenuationToGain(LONG attenuation)
{
    if (attenuation <= DSBVOLUME_MIN)
        return 0.0;
    return std::pow(10.0, static_cast<double>(std::min(attenuation, DSBVOLUME_MAX)) / 2000.0);
}

namespace {

// The channel count must match exactly. Playback asks for 1; capture passes the format's own count
// and checks its range itself.
bool IsPcm16(const WAVEFORMATEX* format, WORD channels)
{
    return format && format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16 &&
           format->nChannels == channels && format->nSamplesPerSec > 0 && format->nSamplesPerSec <= 192000;
}

// Copies between a byte ring and a flat range, wrapping at the end.
void CopyIntoRing(std::vector<BYTE>& ring, size_t offset, const BYTE* data, size_t bytes)
{
    // Needs offset < ring size and bytes <= ring size, which the callers ensure. With a ring of 8
    // bytes, offset 6 and 5 bytes, 2 go to the end and 3 to the start.
    const size_t first = std::min(bytes, ring.size() - offset);
    if (data) {
        std::memcpy(ring.data() + offset, data, first);
        std::memcpy(ring.data(), data + first, bytes - first);
    } else {
        // Null data writes silence, since zero is the middle of signed 16-bit samples.
        std::memset(ring.data() + offset, 0, first);
        std::memset(ring.data(), 0, bytes - first);
    }
}

void CopyFromRing(const std::vector<BYTE>& ring, size_t offset, BYTE* out, size_t bytes)
{
    const size_t first = std::min(bytes, ring.size() - offset);
    std::memcpy(out, ring.data() + offset, first);
    std::memcpy(out + first, ring.data(), bytes - first);
}

// ------------------------------------------------------------------ playback

// One playback buffer as the mixer sees it.
struct CPlayRing {
    explicit CPlayRing(DWORD bytes, DWORD sampleRate) : data(bytes), rate(sampleRate) {}

    std::mutex lock;
    // Guarded by lock:
    std::vector<BYTE> data; // 16-bit mono samples, native byte order
    const DWORD rate;
    // Kept as a fraction so that resampling goes on between two callbacks exactly where it
    // stopped.
    double position = 0; // in samples, 0 <= position < sample count
    bool playing = false;
    bool looping = false;
    LONG attenuation = DSBVOLUME_MAX;
    // AttenuationToGain of the attenuation, kept here so the mixer need not compute a power in
    // each callback.
    double gain = 1.0;

    // Adds this ring's next frames (resampled to deviceRate) to accum.
    // Called by the mixer with lock held.
    void MixInto(float* accum, int frames, int deviceRate)
    {
        const size_t count = data.size() / 2;
        if (!playing || count == 0)
            return;
        const auto* samples = reinterpret_cast<const int16_t*>(data.data());
        // Ring samples per output frame: a 24000 Hz ring on a 48000 Hz device advances by 0.5, so
        // every second frame falls halfway between two samples.
        const double step = static_cast<double>(rate) / deviceRate;
        const auto g = static_cast<float>(gain);
        for (int i = 0; i < frames; ++i) {
            const auto index = static_cast<size_t>(position);
            const double fraction = position - static_cast<double>(index);
            const float s0 = samples[index];
            // The last sample is interpolated towards the first, which joins the ends of a looping
            // ring and keeps the index inside the data.
            const float s1 = samples[(index + 1) % count];
            accum[i] += g * (s0 + (s1 - s0) * static_cast<float>(fraction));
            position += step;
            if (position >= static_cast<double>(count)) {
                if (!looping) {
                    // A ring that does not loop stops here and rewinds, so the next Play starts at
                    // the beginning. The remaining frames get nothing from it.
                    playing = false;
                    position = 0;
                    return;
                }
                // Subtracting the length, not setting zero, keeps the fraction, so the loop does
                // not drift in time.
                position -= static_cast<double>(count);
            }
        }
    }
};

// The output device: SDL pulls, the mixer sums every playing ring.
class CMixer {
public:
    CMixer() = default;
    ~CMixer()
    {
        // The callback uses the ring list and the accumulator, so the device must be closed before
        // the members are destroyed.
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device); // waits for a running callback
        if (m_sdl)
            ReleaseSdlAudio();
    }
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // A failure leaves the finished steps in the members, and the destructor undoes just those.
    bool Open()
    {
        m_sdl = AcquireSdlAudio();
        if (!m_sdl)
            return false;
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        // 512 frames at 48000 Hz are about 10.7 ms per callback.
        want.samples = 512;
        want.callback = &CMixer::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts channels and format; the rate is the device's, and
        // each ring is resampled to it here.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0)
            return false;
        // SDL opens a device paused, so the rate is settled before the first callback can read it.
        m_rate = have.freq > 0 ? have.freq : want.freq;
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Add(const std::shared_ptr<CPlayRing>& ring)
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        m_rings.push_back(ring);
    }
    // Waits for a running Mix to leave the list lock; after the return the mixer no longer touches
    // this ring.
    void Remove(const CPlayRing* ring)
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        std::erase_if(m_rings, [ring](const auto& r) { return r.get() == ring; });
    }

private:
    static void Callback(void* self, Uint8* stream, int length)
    {
        static_cast<CMixer*>(self)->Mix(reinterpret_cast<int16_t*>(stream), length / 2);
    }

    void Mix(int16_t* out, int frames)
    {
        // Lock order: the list, then one ring at a time.
        std::lock_guard<std::mutex> guard(m_listLock);
        // Grows only, so once the largest request has been seen the callback allocates nothing
        // here.
        if (m_accum.size() < static_cast<size_t>(frames))
            m_accum.resize(static_cast<size_t>(frames));
        std::fill_n(m_accum.begin(), frames, 0.0f);
        for (const auto& ring : m_rings) {
            std::lock_guard<std::mutex> ringGuard(ring->lock);
            ring->MixInto(m_accum.data(), frames, m_rate);
        }
        // Clamping comes after the summing: two rings at 20000 give 40000, which is written as
        // 32767 and does not wrap to a negative value.
        for (int i = 0; i < frames; ++i)
            out[i] = static_cast<int16_t>(std::clamp(std::lround(m_accum[static_cast<size_t>(i)]), -32768L, 32767L));
    }

    bool m_sdl = false;
    SDL_AudioDeviceID m_device = 0;
    int m_rate = 48000;
    std::mutex m_listLock;
    // Guarded by m_listLock:
    std::vector<std::shared_ptr<CPlayRing>> m_rings;
    std::vector<float> m_accum;
};

// A caller's handle on one ring. It shares ownership of the mixer, so the output device stays open
// while a buffer exists, even after the IDirectSound object is gone.
class CSdlSoundBuffer : public IDirectSoundBuffer {
public:
    CSdlSoundBuffer(std::shared_ptr<CMixer> mixer, DWORD bytes, DWORD rate)
        : m_mixer(std::move(mixer)), m_ring(std::make_shared<CPlayRing>(bytes, rate))
    {
        m_mixer->Add(m_ring);
    }
    ~CSdlSoundBuffer() override { m_mixer->Remove(m_ring.get()); }

    HRESULT Write(DWORD offset, const void* data, DWORD bytes) override
    {
        std::lock_guard<std::mutex> guard(m_ring->lock);
        // A write may run past the end and continue at the start, but may not be longer than the
        // whole ring.
        if (offset >= m_ring->data.size() || bytes > m_ring->data.size())
            return DSERR_INVALIDPARAM;
        CopyIntoRing(m_ring->data, offset, static_cast<const BYTE*>(data), bytes);
        return DS_OK;
    }
    // Goes on from the current position without rewinding. On a ring that is already playing it
    // changes only the looping.
    HRESULT Play(DWORD flags) override
    {
        std::lock_guard<std::mutex> guard(m_ring->lock);
        m_ring->playing = true;
        m_ring->looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> guard(m_ring->lock);
        m_ring->playing = false;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_ring->lock);
        *status = (m_ring->playing ? DSBSTATUS_PLAYING : 0) |
                  (m_ring->playing && m_ring->looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    // The memory of these buffers is never taken away.
    HRESULT Restore() override { return DS_OK; }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override
    {
        std::lock_guard<std::mutex> guard(m_ring->lock);
        // Cut to a whole sample before doubling, so the byte offset stays even: position 10.7
        // gives 20. Both cursors report this same value.
        const auto cursor = static_cast<DWORD>(m_ring->position) * 2;
        if (play)
            *play = cursor;
        if (write)
            *write = cursor;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override
    {
        std::lock_guard<std::mutex> guard(m_ring->lock);
        if (position >= m_ring->data.size())
            return DSERR_INVALIDPARAM;
        // An odd byte offset is rounded down to its sample: 7 becomes sample 3.
        m_ring->position = static_cast<double>(position / 2);
        return DS_OK;
    }
    HRESULT SetVolume(LONG attenuation) override
    {
        // Values outside the range are refused here, so the clamping in AttenuationToGain does not
        // come into play.
        if (attenuation < DSBVOLUME_MIN || attenuation > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_ring->lock);
        m_ring->attenuation = attenuation;
        m_ring->gain = AttenuationToGain(attenuation);
        return DS_OK;
    }
    HRESULT GetVolume(LONG* attenuation) override
    {
        if (!attenuation)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_ring->lock);
        *attenuation = m_ring->attenuation;
        return DS_OK;
    }

private:
    std::shared_ptr<CMixer> m_mixer;
    std::shared_ptr<CPlayRing> m_ring;
};

class CSdlDirectSound : public IDirectSound {
public:
    explicit CSdlDirectSound(std::shared_ptr<CMixer> mixer) : m_mixer(std::move(mixer)) {}

    HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<IDirectSoundBuffer>* buffer) override
    {
        if (!buffer || !IsPcm16(desc.lpwfxFormat, 1))
            return DSERR_BADFORMAT;
        // At least two samples, and no half sample at the end.
        if (desc.dwBufferBytes < 4 || desc.dwBufferBytes % 2 != 0)
            return DSERR_INVALIDPARAM;
        *buffer = std::make_unique<CSdlSoundBuffer>(m_mixer, desc.dwBufferBytes, desc.lpwfxFormat->nSamplesPerSec);
        return DS_OK;
    }

private:
    std::shared_ptr<CMixer> m_mixer;
};

// ------------------------------------------------------------------- capture

struct CCaptureRing {
    explicit CCaptureRing(DWORD bytes) : data(bytes) {}

    std::mutex lock;
    // Guarded by lock:
    std::vector<BYTE> data;
    size_t position = 0; // where the next captured byte goes
    std::vector<DSBPOSITIONNOTIFY> notify;

    // SDL's capture thread: stores the bytes and signals the positions they
    // passed. The events are set after the lock is left.
    void Fill(const BYTE* in, size_t bytes)
    {
        // Eight matches the limit in SetNotificationPositions, so one trip round the ring fits
        // without allocating on the audio thread.
        HANDLE passed[8];
        size_t passedCount = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            const size_t size = data.size();
            while (bytes > 0) {
                // A delivery longer than the ring is stored in rounds of at most the ring's size,
                // the later bytes replacing the earlier ones.
                const size_t n = std::min(bytes, size);
                const size_t from = position;
                CopyIntoRing(data, from, in, n);
                in += n;
                bytes -= n;
                position = (from + n) % size;
                for (const auto& p : notify) {
                    // Passed when the offset lies in [from, from + n), taken
                    // round the ring.
                    const size_t distance = (p.dwOffset + size - from) % size;
                    if (distance < n && passedCount < std::size(passed))
                        passed[passedCount++] = p.hEventNotify;
                }
            }
        }
        for (size_t i = 0; i < passedCount; ++i)
            SetEvent(passed[i]);
    }
};

class CSdlCaptureBuffer : public IDirectSoundCaptureBuffer {
public:
    CSdlCaptureBuffer(const WAVEFORMATEX& format, DWORD bytes)
        : m_format(format), m_ring(std::make_shared<CCaptureRing>(bytes))
    {
        // A constructor cannot return an error, so a failure is remembered and Start reports it as
        // DSERR_NODRIVER.
        m_sdl = AcquireSdlAudio();
    }
    ~CSdlCaptureBuffer() override
    {
        // Closes the device first, so no callback is using the ring when it is released.
        Stop();
        if (m_sdl)
            ReleaseSdlAudio();
    }

    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override
    {
        std::lock_guard<std::mutex> guard(m_ring->lock);
        // Positions can be changed only while capture is stopped.
        if (m_device != 0)
            return DSERR_INVALIDPARAM;
        if (count > 8 || (count > 0 && !positions))
            return DSERR_INVALIDPARAM;
        // All offsets are checked before the list is replaced, so a bad one leaves the old list in
        // place. A count of zero clears it.
        for (DWORD i = 0; i < count; ++i)
            if (positions[i].dwOffset >= m_ring->data.size())
                return DSERR_INVALIDPARAM;
        m_ring->notify.assign(positions, positions + count);
        return DS_OK;
    }
    // Starting a running capture succeeds and changes nothing. After a Stop, writing goes on at
    // the ring's old position.
    HRESULT Start(DWORD /*flags*/) override
    {
        {
            std::lock_guard<std::mutex> guard(m_ring->lock);
            if (m_device != 0)
                return DS_OK;
        }
        if (!m_sdl)
            return DSERR_NODRIVER;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(m_format.nSamplesPerSec);
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(m_format.nChannels);
        want.samples = 1024;
        want.callback = &CSdlCaptureBuffer::Callback;
        // SDL holds a bare pointer; m_ring keeps the ring alive until Stop has closed the device.
        want.userdata = m_ring.get();
        // No changes allowed: SDL converts whatever the device gives.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 1, &want, nullptr, 0);
        if (device == 0)
            return DSERR_NODRIVER;
        {
            // Stored before the device is unpaused, so capture is already reported as running when
            // the first bytes arrive.
            std::lock_guard<std::mutex> guard(m_ring->lock);
            m_device = device;
        }
        SDL_PauseAudioDevice(device, 0);
        return DS_OK;
    }
    HRESULT Stop() override
    {
        SDL_AudioDeviceID device;
        {
            std::lock_guard<std::mutex> guard(m_ring->lock);
            // Taking the id and clearing it under one lock means a second Stop finds zero and does
            // not close the device again.
            device = m_device;
            m_device = 0;
        }
        // Outside the ring's lock: closing waits for the callback, which
        // takes it.
        if (device != 0)
            SDL_CloseAudioDevice(device);
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_ring->lock);
        *status = m_device != 0 ? DSCBSTATUS_CAPTURING | DSCBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* capture, DWORD* read) override
    {
        // Fill moves the position under this lock after copying, so the bytes before it are
        // complete. Both cursors are the same.
        std::lock_guard<std::mutex> guard(m_ring->lock);
        if (capture)
            *capture = static_cast<DWORD>(m_ring->position);
        if (read)
            *read = static_cast<DWORD>(m_ring->position);
        return DS_OK;
    }
    HRESULT Read(DWORD offset, void* out, DWORD bytes) override
    {
        // Nothing records what has been read; the caller works out the new range from the capture
        // position.
        std::lock_guard<std::mutex> guard(m_ring->lock);
        if (!out || offset >= m_ring->data.size() || bytes > m_ring->data.size())
            return DSERR_INVALIDPARAM;
        CopyFromRing(m_ring->data, offset, static_cast<BYTE*>(out), bytes);
        return DS_OK;
    }

private:
    static void Callback(void* ring, Uint8* stream, int length)
    {
        static_cast<CCaptureRing*>(ring)->Fill(stream, static_cast<size_t>(length));
    }

    const WAVEFORMATEX m_format;
    std::shared_ptr<CCaptureRing> m_ring;
    bool m_sdl = false;
    SDL_AudioDeviceID m_device = 0; // guarded by the ring's lock
};

// Owns the SDL audio reference that DirectSoundCaptureCreate acquired, and gives it back in its
// destructor.
class CSdlDirectSoundCapture : public IDirectSoundCapture {
public:
    explicit CSdlDirectSoundCapture(WORD channels) : m_channels(channels) {}
    ~CSdlDirectSoundCapture() override { ReleaseSdlAudio(); }

    HRESULT GetCaps(DSCCAPS* caps) override
    {
        if (!caps)
            return DSERR_INVALIDPARAM;
        *caps = DSCCAPS{};
        caps->dwChannels = m_channels;
        return DS_OK;
    }
    HRESULT CreateCaptureBuffer(const DSCBUFFERDESC& desc, std::unique_ptr<IDirectSoundCaptureBuffer>* buffer) override
    {
        // A null format is passed with 0 channels and refused inside IsPcm16, so the checks after
        // it can follow the pointer.
        if (!buffer || !IsPcm16(desc.lpwfxFormat, desc.lpwfxFormat ? desc.lpwfxFormat->nChannels : 0) ||
            desc.lpwfxFormat->nChannels == 0 || desc.lpwfxFormat->nChannels > 8)
            return DSERR_BADFORMAT;
        if (desc.dwBufferBytes == 0 || desc.dwBufferBytes % desc.lpwfxFormat->nBlockAlign != 0)
            return DSERR_INVALIDPARAM;
        *buffer = std::make_unique<CSdlCaptureBuffer>(*desc.lpwfxFormat, desc.dwBufferBytes);
        return DS_OK;
    }

private:
    const WORD m_channels;
};

// With a null callback SDL would queue the audio itself; the probe needs no data, so this drops
// it.
void DiscardCaptured(void*, Uint8*, int) {}

} // namespace

HRESULT DirectSoundCreate(std::shared_ptr<IDirectSound>* device)
{
    if (!device)
        return DSERR_INVALIDPARAM;
    // Cleared first, so the caller holds no old device after a failure. Each successful call opens
    // an output device with a mixer of its own.
    device->reset();
    auto mixer = std::make_shared<CMixer>();
    if (!mixer->Open())
        return DSERR_NODRIVER;
    *device = std::make_shared<CSdlDirectSound>(std::move(mixer));
    return DS_OK;
}

HRESULT DirectSoundCaptureCreate(std::shared_ptr<IDirectSoundCapture>* device)
{
    if (!device)
        return DSERR_INVALIDPARAM;
    device->reset();
    // From here the reference must be released on failure; on success it passes to the object
    // created at the end.
    if (!AcquireSdlAudio())
        return DSERR_NODRIVER;
    // The device's channel count, learnt by opening it once.
    SDL_AudioSpec want{};
    want.freq = 16000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &DiscardCaptured;
    SDL_AudioSpec have{};
    // Allowing the channel count to change makes SDL report the device's own count in have, not
    // convert to the one channel asked for.
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 1, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (probe == 0) {
        ReleaseSdlAudio();
        return DSERR_NODRIVER;
    }
    // Closed without having been unpaused; each capture buffer opens a device of its own in Start.
    SDL_CloseAudioDevice(probe);
    *device = std::make_shared<CSdlDirectSoundCapture>(static_cast<WORD>(have.channels));
    return DS_OK;
}
