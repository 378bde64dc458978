#pragma once
// Playback and capture in the manner of DirectSound, backed by SDL2 audio.
//
// Playback: one output device per IDirectSound, which mixes every buffer
// made on it. A buffer is a looping ring of 16-bit mono PCM at its own rate;
// the mixer resamples it to the device rate, applies its attenuation and
// advances its play cursor by what it consumed. Writers copy into the ring
// through Write (the Lock, copy and Unlock of DirectSound in one call, so
// that the copy and the mixer's read never overlap).
//
// Capture: one input device per IDirectSoundCapture; a capture buffer is a
// ring of 16-bit PCM in the device's channel count that SDL fills, and whose
// notification positions signal their events as the capture position
// passes them.
//
// Threads: every operation may be called from any thread. SDL's audio
// threads take only the small locks of the mixer list and of each buffer,
// which callers hold for a copy or a field change and never across other
// work, so a slow writer (a decoder) never makes the device wait.

#include "platform/base/Errors.h"
#include "platform/base/Types.h"

#include <memory>

inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag = WAVE_FORMAT_PCM;
    WORD nChannels = 1;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 16;
    WORD cbSize = 0;
};

// 16-bit PCM of the given rate and channel count, the only format here.
WAVEFORMATEX MakePcm16Format(DWORD rate, WORD channels);

inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;

inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

inline constexpr DWORD DSCBSTART_LOOPING = 0x00000001;
inline constexpr DWORD DSCBSTATUS_CAPTURING = 0x00000001;
inline constexpr DWORD DSCBSTATUS_LOOPING = 0x00000002;

// Attenuation in hundredths of a decibel.
inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;

inline constexpr HRESULT DS_OK = S_OK;
inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

struct DSBUFFERDESC {
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

struct DSCBUFFERDESC {
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

struct DSCCAPS {
    DWORD dwFlags = 0;
    DWORD dwFormats = 0;
    DWORD dwChannels = 0; // 0: no usable input
};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset = 0;
    HANDLE hEventNotify = nullptr;
};

// The gain of an attenuation: 10^(attenuation / 2000), 0 at DSBVOLUME_MIN.
double AttenuationToGain(LONG attenuation);

class IDirectSoundBuffer {
public:
    virtual ~IDirectSoundBuffer() = default;
    // Copies bytes into the ring at offset (null data: silence). The range
    // may wrap around the end. DSERR_INVALIDPARAM outside the ring.
    virtual HRESULT Write(DWORD offset, const void* data, DWORD bytes) = 0;
    virtual HRESULT Play(DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Restore() = 0;
    // The play cursor (bytes) and the write cursor, the first byte that is
    // safe to write (here: the play cursor too).
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT SetVolume(LONG attenuation) = 0;
    virtual HRESULT GetVolume(LONG* attenuation) = 0;
};

class IDirectSound {
public:
    virtual ~IDirectSound() = default;
    // 16-bit mono PCM only; the size a whole number of samples.
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<IDirectSoundBuffer>* buffer) = 0;
};

class IDirectSoundCaptureBuffer {
public:
    virtual ~IDirectSoundCaptureBuffer() = default;
    // Events signalled when the capture position passes each offset
    // (the last byte of a block). Only while stopped.
    virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;
    virtual HRESULT Start(DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    // The capture position: the byte after the last one captured.
    virtual HRESULT GetCurrentPosition(DWORD* capture, DWORD* read) = 0;
    // Copies bytes out of the ring from offset (may wrap).
    virtual HRESULT Read(DWORD offset, void* out, DWORD bytes) = 0;
};

class IDirectSoundCapture {
public:
    virtual ~IDirectSoundCapture() = default;
    virtual HRESULT GetCaps(DSCCAPS* caps) = 0;
    virtual HRESULT CreateCaptureBuffer(const DSCBUFFERDESC& desc,
                                        std::unique_ptr<IDirectSoundCaptureBuffer>* buffer) = 0;
};

// The default output device. DSERR_NODRIVER when SDL has no audio or the
// device does not open. The device plays (silence at first) from here on.
HRESULT DirectSoundCreate(std::shared_ptr<IDirectSound>* device);
// The default input device, its channel count found by opening it once.
// DSERR_NODRIVER when there is no input.
HRESULT DirectSoundCaptureCreate(std::shared_ptr<IDirectSoundCapture>* device);
