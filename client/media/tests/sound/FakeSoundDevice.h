#pragma once
// Playback and capture devices for the sound tests, whose buffers the test
// drives: it moves a playback buffer's cursor, and sets what a capture
// buffer holds, where its capture position is and when it notifies.
// Every buffer's state stays reachable through the device after the code
// under test has destroyed the buffer.

#include "platform/media/DirectSound.h"
#include "platform/sync/Event.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace zem::soundtest {

struct FakeBufferState {
    std::mutex lock;
    DWORD rate = 0;
    std::vector<BYTE> data;
    DWORD cursor = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    bool destroyed = false;
    LONG attenuation = DSBVOLUME_MAX;
    int restores = 0;
    bool parked = false; // the code under test cannot move the cursor

    SHORT SampleAt(size_t index)
    {
        std::lock_guard<std::mutex> guard(lock);
        SHORT s;
        std::memcpy(&s, data.data() + index * 2, 2);
        return s;
    }
    void SetCursor(DWORD bytes)
    {
        std::lock_guard<std::mutex> guard(lock);
        cursor = bytes;
    }
    LONG Attenuation()
    {
        std::lock_guard<std::mutex> guard(lock);
        return attenuation;
    }
    bool Looping()
    {
        std::lock_guard<std::mutex> guard(lock);
        return playing && looping;
    }
};

class FakeBuffer : public IDirectSoundBuffer {
public:
    explicit FakeBuffer(std::shared_ptr<FakeBufferState> state) : m_state(std::move(state)) {}
    ~FakeBuffer() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->destroyed = true;
    }
    HRESULT Write(DWORD offset, const void* data, DWORD bytes) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (offset + bytes > m_state->data.size())
            return DSERR_INVALIDPARAM;
        if (data)
            std::memcpy(m_state->data.data() + offset, data, bytes);
        else
            std::memset(m_state->data.data() + offset, 0, bytes);
        return DS_OK;
    }
    HRESULT Play(DWORD flags) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->playing = true;
        m_state->looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->playing = false;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        *status = (m_state->playing ? DSBSTATUS_PLAYING : 0) | (m_state->playing && m_state->looping ? DSBSTATUS_LOOPING : 0) |
                  (m_state->lost ? DSBSTATUS_BUFFERLOST : 0);
        return DS_OK;
    }
    HRESULT Restore() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->lost = false;
        ++m_state->restores;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (play)
            *play = m_state->cursor;
        if (write)
            *write = m_state->cursor;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (!m_state->parked)
            m_state->cursor = position;
        return DS_OK;
    }
    HRESULT SetVolume(LONG attenuation) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->attenuation = attenuation;
        return DS_OK;
    }
    HRESULT GetVolume(LONG* attenuation) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        *attenuation = m_state->attenuation;
        return DS_OK;
    }

private:
    std::shared_ptr<FakeBufferState> m_state;
};

class FakeDirectSound : public IDirectSound {
public:
    HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<IDirectSoundBuffer>* buffer) override
    {
        auto state = std::make_shared<FakeBufferState>();
        state->rate = desc.lpwfxFormat->nSamplesPerSec;
        state->data.assign(desc.dwBufferBytes, 0xEE); // not silence: a missing write shows
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_parked) {
                state->parked = true;
                state->cursor = desc.dwBufferBytes - 2;
            }
            m_buffers.push_back(state);
            m_flags = desc.dwFlags;
        }
        *buffer = std::make_unique<FakeBuffer>(state);
        return DS_OK;
    }
    // New buffers keep their cursor in their last block until the test
    // moves it: a timer thread polling them sees no block start by itself.
    void ParkCursors()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_parked = true;
    }
    // The buffers made so far, oldest first.
    std::vector<std::shared_ptr<FakeBufferState>> Buffers()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_buffers;
    }
    std::shared_ptr<FakeBufferState> Last()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_buffers.empty() ? nullptr : m_buffers.back();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_buffers.size();
    }
    DWORD Flags()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_flags;
    }

private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<FakeBufferState>> m_buffers;
    DWORD m_flags = 0;
    bool m_parked = false;
};

struct FakeCaptureState {
    std::mutex lock;
    std::vector<BYTE> data;
    DWORD channels = 0;
    DWORD position = 0;
    bool capturing = false;
    bool destroyed = false;
    std::vector<DSBPOSITIONNOTIFY> notify;

    // Fills the ring with interleaved frames: channel c of frame i is
    // value(i, c).
    template <class F>
    void Fill(F value)
    {
        std::lock_guard<std::mutex> guard(lock);
        const size_t frames = data.size() / 2 / channels;
        for (size_t i = 0; i < frames; ++i)
            for (DWORD c = 0; c < channels; ++c) {
                const SHORT s = value(i, c);
                std::memcpy(data.data() + (i * channels + c) * 2, &s, 2);
            }
    }
    // The capture position moves to `bytes` and the notification of the
    // given index fires.
    void Notify(size_t index, DWORD bytes)
    {
        HANDLE event;
        {
            std::lock_guard<std::mutex> guard(lock);
            position = bytes;
            event = notify.at(index).hEventNotify;
        }
        SetEvent(event);
    }
};

class FakeCaptureBuffer : public IDirectSoundCaptureBuffer {
public:
    explicit FakeCaptureBuffer(std::shared_ptr<FakeCaptureState> state) : m_state(std::move(state)) {}
    ~FakeCaptureBuffer() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->destroyed = true;
        m_state->capturing = false;
    }
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->notify.assign(positions, positions + count);
        return DS_OK;
    }
    HRESULT Start(DWORD) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->capturing = true;
        return DS_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->capturing = false;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        *status = m_state->capturing ? DSCBSTATUS_CAPTURING | DSCBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* capture, DWORD* read) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (capture)
            *capture = m_state->position;
        if (read)
            *read = m_state->position;
        return DS_OK;
    }
    HRESULT Read(DWORD offset, void* out, DWORD bytes) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (offset + bytes > m_state->data.size())
            return DSERR_INVALIDPARAM;
        std::memcpy(out, m_state->data.data() + offset, bytes);
        return DS_OK;
    }

private:
    std::shared_ptr<FakeCaptureState> m_state;
};

class FakeDirectSoundCapture : public IDirectSoundCapture {
public:
    explicit FakeDirectSoundCapture(DWORD channels) : m_channels(channels) {}
    HRESULT GetCaps(DSCCAPS* caps) override
    {
        *caps = DSCCAPS{};
        caps->dwChannels = m_channels;
        return DS_OK;
    }
    HRESULT CreateCaptureBuffer(const DSCBUFFERDESC& desc, std::unique_ptr<IDirectSoundCaptureBuffer>* buffer) override
    {
        auto state = std::make_shared<FakeCaptureState>();
        state->data.assign(desc.dwBufferBytes, 0);
        state->channels = desc.lpwfxFormat->nChannels;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_buffers.push_back(state);
            m_rates.push_back(desc.lpwfxFormat->nSamplesPerSec);
        }
        *buffer = std::make_unique<FakeCaptureBuffer>(state);
        return DS_OK;
    }
    std::shared_ptr<FakeCaptureState> Last()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_buffers.empty() ? nullptr : m_buffers.back();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_buffers.size();
    }
    DWORD LastRate()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_rates.empty() ? 0 : m_rates.back();
    }

private:
    const DWORD m_channels;
    std::mutex m_lock;
    std::vector<std::shared_ptr<FakeCaptureState>> m_buffers;
    std::vector<DWORD> m_rates;
};

} // namespace zem::soundtest
