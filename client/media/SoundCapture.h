#pragma once
// The operator's microphone: capture on the default input device, delivered
// in blocks of a quarter of a second (the first channel only) to a callback,
// with the local time of the block's first sample.
//
//   CSoundCaptureSimple   the public object: device, rate, on/off, callback
//   CSoundCaptureSimple1  one looping capture buffer of two blocks whose two
//                         notification positions (the last byte of each
//                         block) signal the notification event
//   CSoundCaptureSimple2  the capture thread: one notification per signal
//
// The buffer is rebuilt only when the rate or the on/off state changes.
//
// Threads: every operation and the notification take the object's lock, so
// the buffer is never rebuilt while a block is read. The callback runs on
// the capture thread inside that lock and must not call back into the
// capture object.

#include "framework/BaseThread.h"
#include "platform/media/DirectSound.h"
#include "platform/sync/CriticalSection.h"

#include <functional>
#include <memory>
#include <vector>

class CSoundCaptureSimpleCallback {
public:
    // time: the 64-bit FILETIME of the first sample; samples: mono 16-bit,
    // null when there are none (count 0).
    virtual void OnSamples(const INT64* time, DWORD rate, const SHORT* samples, DWORD count) = 0;
    // The same, by the name the sound node gives the capture's callback.
    void OnCapture(const INT64* time, DWORD rate, const SHORT* samples, DWORD count)
    {
        OnSamples(time, rate, samples, count);
    }

protected:
    ~CSoundCaptureSimpleCallback() = default;
};

class CSoundCaptureSimple1 {
public:
    // A buffer of two quarter-second blocks in the device's channel count;
    // without one (no device, no channels, a step failed) every operation
    // does nothing.
    CSoundCaptureSimple1(IDirectSoundCapture* device, DWORD rate, HANDLE event);
    ~CSoundCaptureSimple1();
    CSoundCaptureSimple1(const CSoundCaptureSimple1&) = delete;
    CSoundCaptureSimple1& operator=(const CSoundCaptureSimple1&) = delete;

    void Start();
    void Stop();
    // The block completed last, first channel, into samples (grown to at
    // least the block size); *count the number of mono samples. 0 without a
    // buffer or when it is not capturing.
    BOOL Read(std::vector<SHORT>& samples, DWORD* count);

    DWORD GetChannels() const { return m_channels; }
    DWORD GetBlockSize() const { return m_blockSize; }
    BOOL HasBuffer() const { return m_pBuffer != nullptr; }

private:
    DWORD m_rate;
    DWORD m_channels = 0;
    DWORD m_blockSize = 0; // 16-bit samples of all channels in a block
    std::unique_ptr<IDirectSoundCaptureBuffer> m_pBuffer;
    std::vector<SHORT> m_block; // the interleaved block, reused
};

class CSoundCaptureSimple;

class CSoundCaptureSimple2 final : public CBaseThread1 {
public:
    CSoundCaptureSimple2(CSoundCaptureSimple* owner, HANDLE notifyEvent)
        : m_pOwner(owner), m_hNotify(notifyEvent)
    {
    }
    int Run() override;

private:
    CSoundCaptureSimple* m_pOwner;
    HANDLE m_hNotify;
};

class CSoundCaptureSimple {
public:
    static constexpr DWORD kDefaultRate = 16000;
    using DeviceFactory = std::function<HRESULT(std::shared_ptr<IDirectSoundCapture>*)>;

    // Starts the capture thread. The factory makes the device at Open (the
    // default input device unless a test gives another).
    explicit CSoundCaptureSimple(DeviceFactory factory = DirectSoundCaptureCreate);
    virtual ~CSoundCaptureSimple();
    CSoundCaptureSimple(const CSoundCaptureSimple&) = delete;
    CSoundCaptureSimple& operator=(const CSoundCaptureSimple&) = delete;

    // True when the device reports at least one channel.
    virtual BOOL Open();
    // Drops the capture buffer and the device.
    virtual void Close();
    virtual void SetSampleRate(DWORD rate);
    virtual DWORD GetSampleRate();
    virtual void SetCallback(CSoundCaptureSimpleCallback* callback);
    virtual void SetCaptureOn(BOOL on);
    virtual BOOL IsCaptureOn();
    // The names the sound node uses: Open for its main window (the device
    // is the default input device whatever the window), SetCapture starts
    // or stops capturing.
    BOOL Open(HWND) { return Open(); }
    void SetCapture(BOOL on) { SetCaptureOn(on); }

    // The capture thread, on each signal of the notification event.
    void OnNotify();
    // For tests: how many buffers were built, and how many signals of the
    // notification event were handled, so far.
    DWORD GetRebuildCount();
    DWORD GetNotifyCount();
    // For tests: the current buffer object (null while capture is off).
    const CSoundCaptureSimple1* GetBuffer() const { return m_pBuffer.get(); }

private:
    // Lock held.
    void Rebuild();

    CCriticalSection m_lock;
    // Guarded by m_lock:
    DWORD m_rate = kDefaultRate;
    BOOL m_bCaptureOn = FALSE;
    std::shared_ptr<IDirectSoundCapture> m_pDevice;
    CSoundCaptureSimpleCallback* m_pCallback = nullptr;
    HANDLE m_hNotify;
    std::unique_ptr<CSoundCaptureSimple1> m_pBuffer;
    std::unique_ptr<CSoundCaptureSimple2> m_pThread;
    std::vector<SHORT> m_samples;
    DWORD m_rebuilds = 0;
    DWORD m_notifications = 0;
    DeviceFactory m_factory;
};
