#pragma once
// Playback of the servers' audio channels: 32 streams (CSoundStream), one per
// channel, on the process-wide device. Masks have bit i for stream i:
//   stream mask   the streams the sender uses; blocks of other streams are
//                 dropped, and only these are polled and resumed
//   enabled mask  the streams the operator allows
//   active mask   the audible streams (a subset of the enabled mask); an
//                 inactive stream plays at volume 0
// A block the stream refuses (another rate or block length, or a full queue)
// rebuilds the streams with the sender's format, so the next block plays.
//
// Threads: every operation takes the player's lock; the timer thread
// (CSoundPlayDSOUND2) polls the streams every 25 ms under the same lock.
// Writers are the control socket threads (server audio); no operation waits
// for the device.

#include "client/media/SoundStream.h"
#include "framework/BaseThread.h"
#include "platform/sync/CriticalSection.h"

#include <array>
#include <memory>

// What a timer thread calls on every tick.
class CSoundPlayTimer {
public:
    virtual void OnTimer() = 0;

protected:
    ~CSoundPlayTimer() = default;
};

// Calls OnTimer every 25 ms until stopped.
class CSoundPlayDSOUND2 final : public CBaseThread1 {
public:
    static constexpr DWORD kPeriodMs = 25;

    explicit CSoundPlayDSOUND2(CSoundPlayTimer* target) : m_pTarget(target) {}
    int Run() override;

private:
    CSoundPlayTimer* m_pTarget;
};

class CSoundPlay {
public:
    static constexpr int kStreamCount = 32;

    virtual ~CSoundPlay() = default;
    virtual BOOL Open() = 0;
    virtual BOOL IsSupported() = 0;
    virtual void Close() = 0;
    virtual BOOL IsOpen() = 0;
    virtual void SetStreamMask(DWORD mask) = 0;
    virtual DWORD GetStreamMask() = 0;
    virtual void SetActiveMask(DWORD mask) = 0;
    virtual DWORD GetActiveMask() = 0;
    virtual void SetVolume(int stream, DWORD volume) = 0;
    virtual DWORD GetVolume(int stream) = 0;
    virtual void SetPrequeue(int count) = 0;
    virtual int GetPrequeue() = 0;
    virtual void SetEnabledMask(DWORD mask) = 0;
    virtual DWORD GetEnabledMask() = 0;
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    virtual BOOL IsPlaying() = 0;
    virtual void ResetStreams() = 0;
    virtual void Rebuild() = 0;
    virtual BOOL Write(int stream, INT64 time, DWORD rate, const SHORT* samples, DWORD count) = 0;
    virtual BOOL AppendSilence(int stream) = 0;
    virtual INT64 GetCurrentPlayTime() = 0;
    virtual INT64 GetPlayTime(int stream) = 0;
    virtual DWORD GetCurrentQueued() = 0;
    virtual DWORD GetQueued(int stream) = 0;
    virtual INT64 GetCurrentBlockDuration() = 0;
    virtual INT64 GetBlockDuration(int stream) = 0;

    // The names the sound node uses for the operations above.
    // The streams the sender uses; they are reopened when the mask changes.
    void SetOpenStreamMask(DWORD mask) { SetStreamMask(mask); }
    DWORD GetOpenStreamMask() { return GetStreamMask(); }
    // The streams heard (within the allowed ones), and those allowed.
    void SetAudibleMask(DWORD mask) { SetActiveMask(mask); }
    void SetAllowedMask(DWORD mask) { SetEnabledMask(mask); }
    // Starts every open stream.
    void Play() { Resume(); }
    // Stops every stream and queues the prequeue's silent blocks in each.
    void Reset() { ResetStreams(); }
    // One block of an audio packet: its time is the packet's time stamp, the
    // signed 64-bit little-endian number its header begins with (0 without
    // a header); samples null is a silent block. 0 when the block was
    // refused by its open stream (see Write above).
    BOOL Write(int stream, const BYTE* header, DWORD rate, const SHORT* samples, DWORD count)
    {
        return Write(stream, PacketTime(header), rate, samples, count);
    }
    // The blocks queued in the current stream.
    DWORD GetQueuedBlocks() { return GetCurrentQueued(); }

    static INT64 PacketTime(const BYTE* header)
    {
        if (!header)
            return 0;
        UINT64 value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | header[i];
        return static_cast<INT64>(value);
    }
};

class CSoundPlayDSOUND : public CSoundPlay, public CSoundPlayTimer {
public:
    static constexpr int kDefaultPrequeue = 2;
    static constexpr int kMaxPrequeue = 7;
    static constexpr DWORD kDefaultRate = 16000;
    static constexpr DWORD kDefaultBlockLength = 4000;

    CSoundPlayDSOUND() = default;
    ~CSoundPlayDSOUND() override;
    CSoundPlayDSOUND(const CSoundPlayDSOUND&) = delete;
    CSoundPlayDSOUND& operator=(const CSoundPlayDSOUND&) = delete;

    // Makes the 32 streams on the process-wide device and starts the timer
    // thread; 1 when there is a device (without one the streams exist
    // without buffers and refuse every block).
    BOOL Open() override;
    BOOL IsSupported() override { return TRUE; }
    void Close() override;
    BOOL IsOpen() override;
    void SetStreamMask(DWORD mask) override;
    DWORD GetStreamMask() override;
    void SetActiveMask(DWORD mask) override;
    DWORD GetActiveMask() override;
    void SetVolume(int stream, DWORD volume) override;
    DWORD GetVolume(int stream) override;
    void SetPrequeue(int count) override;
    int GetPrequeue() override;
    void SetEnabledMask(DWORD mask) override;
    DWORD GetEnabledMask() override;
    void Resume() override;
    void Pause() override;
    BOOL IsPlaying() override;
    void ResetStreams() override;
    void Rebuild() override;
    BOOL Write(int stream, INT64 time, DWORD rate, const SHORT* samples, DWORD count) override;
    using CSoundPlay::Write;
    BOOL AppendSilence(int stream) override;
    INT64 GetCurrentPlayTime() override;
    INT64 GetPlayTime(int stream) override;
    DWORD GetCurrentQueued() override;
    DWORD GetQueued(int stream) override;
    INT64 GetCurrentBlockDuration() override;
    INT64 GetBlockDuration(int stream) override;

    void OnTimer() override;

    // The current stream: the lowest of the stream mask, -1 when empty.
    int GetCurrentStream();

private:
    static bool IsStream(int stream) { return stream >= 0 && stream < kStreamCount; }
    bool InStreamMask(int stream) const { return IsStream(stream) && (m_streamMask >> stream) & 1u; }
    bool IsActive(int stream) const { return (m_activeMask >> stream) & 1u; }
    // The stream, made with the stored rate and block length and the volume
    // its active bit gives it. Lock held.
    std::unique_ptr<CSoundStream> MakeStream(int stream);
    CSoundStream* StreamAt(int stream) const { return IsStream(stream) ? m_streams[stream].get() : nullptr; }

    CCriticalSection m_lock;
    // Guarded by m_lock:
    int m_prequeue = kDefaultPrequeue;
    BOOL m_bOpen = FALSE;
    DWORD m_activeMask = 0;
    DWORD m_streamMask = 0;
    DWORD m_enabledMask = 0;
    std::array<DWORD, kStreamCount> m_volumes = MakeFilled(CSoundStream::kMaxVolume);
    BOOL m_bPlaying = FALSE;
    std::array<std::unique_ptr<CSoundStream>, kStreamCount> m_streams;
    std::array<DWORD, kStreamCount> m_rates = MakeFilled(kDefaultRate);
    std::array<DWORD, kStreamCount> m_blockLengths = MakeFilled(kDefaultBlockLength);
    std::shared_ptr<IDirectSound> m_pDevice;
    int m_currentStream = -1;
    // Started by Open and stopped by Close, on the owner's thread; the lock
    // is not held while it is stopped (its tick takes the lock).
    std::unique_ptr<CSoundPlayDSOUND2> m_pTimer;

    static std::array<DWORD, kStreamCount> MakeFilled(DWORD value)
    {
        std::array<DWORD, kStreamCount> a;
        a.fill(value);
        return a;
    }
};
