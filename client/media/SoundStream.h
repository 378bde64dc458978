#pragma once
// One stream of 16-bit mono sound: a looping buffer of ten blocks into which
// blocks are written as they arrive, each with its time stamp, while a timer
// follows the play cursor (Poll), counts the blocks played and appends
// silence when the queue runs dry, so that the loop never replays old sound.
// At most eight blocks are queued: a writer is never blocked, and a burst of
// two seconds at the defaults is absorbed.
//
// Without a buffer (no device, or creation failed) every operation does
// nothing and Write refuses.
//
// Threads: not locked; the players call it under their own lock.

#include "platform/base/Types.h"
#include "platform/media/DirectSound.h"

#include <array>
#include <memory>

class CSoundStream {
public:
    static constexpr int kBlockCount = 10;
    static constexpr DWORD kMaxQueued = 8;
    static constexpr DWORD kMaxVolume = 10000;
    static constexpr DWORD kBufferFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY;

    CSoundStream(DWORD rate, DWORD blockLength, IDirectSound* device);
    ~CSoundStream();
    CSoundStream(const CSoundStream&) = delete;
    CSoundStream& operator=(const CSoundStream&) = delete;

    // 1 when the block went into the queue; 0 unless count is the block
    // length, rate the stream's and fewer than eight blocks are queued.
    // Null samples write a silent block.
    BOOL Write(INT64 time, DWORD rate, const SHORT* samples, DWORD count);
    // A silent block stamped one block after the previous one.
    BOOL AppendSilence();
    // On every timer tick.
    void Poll();
    // Starts looping playback unless it runs; an empty queue gets a silent
    // block first.
    void Resume();
    void Stop();
    // Stopped, counters, cursor and stamps back to 0.
    void Reset();
    void SetVolume(DWORD volume);

    DWORD GetQueued() const;
    INT64 GetBlockDuration() const { return m_blockDuration; }
    INT64 GetPlayTime();
    DWORD GetRate() const { return m_rate; }
    DWORD GetBlockLength() const { return m_blockLength; }
    DWORD GetVolume() const { return m_volume; }
    BOOL HasBuffer() const { return m_pBuffer != nullptr; }
    DWORD GetWritten() const { return m_written; }
    DWORD GetPlayed() const { return m_played; }

    // The buffer's attenuation for a volume of 0..10000: the minimum for 0,
    // else 1000 * log10(volume / 10000) truncated.
    static LONG VolumeToAttenuation(DWORD volume);

private:
    DWORD BlockBytes() const { return m_blockLength * 2; }

    DWORD m_rate;
    DWORD m_blockLength;
    INT64 m_blockDuration;
    DWORD m_volume = 0;
    DWORD m_written = 0;
    DWORD m_played = 0;
    std::unique_ptr<IDirectSoundBuffer> m_pBuffer;
    std::array<INT64, kBlockCount> m_times{};
};
