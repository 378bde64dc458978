/*
 * Records 16-bit sound into a looping buffer of two blocks and passes the first channel of a
 * finished block to a callback. The capture buffer signals an event at the end of each block; the
 * worker thread wakes on it and calls OnNotify, which reads the finished block and reports it.
 * Rebuild replaces the buffer when the rate or the capture switch changes. Settings and
 * notifications take the same m_lock, so the callback runs with that lock held. Open must come
 * before capture is switched on, since it creates only the device.
 */
#include "client/media/SoundCapture.h"

#include "framework/SystemFileTime.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"

#include <algorithm>

namespace {

constexpr INT64 kUnitsPerSecond = 10'000'000;

} // namespace

CSoundCaptureSimple1::CSoundCaptureSimple1(IDirectSoundCapture* device, DWORD rate, HANDLE event) : m_rate(rate)
{
    // Any failure in this constructor leaves m_pBuffer null; Start and Stop then do nothing and
    // Read returns FALSE.
    if (!device || rate == 0)
        return;
    DSCCAPS caps;
    if (FAILED(device->GetCaps(&caps)) || caps.dwChannels == 0)
        return;
    m_channels = caps.dwChannels;
    // A quarter of a second, counted in samples of all channels: 8000 Hz stereo gives 4000
    // samples, or 8000 bytes. Read divides by this size, so 0 is refused.
    m_blockSize = m_channels * rate / 4;
    if (m_blockSize == 0)
        return;
    const WAVEFORMATEX format = MakePcm16Format(rate, static_cast<WORD>(m_channels));
    DSCBUFFERDESC desc;
    desc.dwBufferBytes = m_blockSize * 2 * 2;
    desc.lpwfxFormat = &format;
    if (FAILED(device->CreateCaptureBuffer(desc, &m_pBuffer)))
        return;
    // The events sit on the last byte of each block, 7999 and 15999 in that example.
    const DSBPOSITIONNOTIFY positions[2] = {{m_blockSize * 2 - 1, event}, {desc.dwBufferBytes - 1, event}};
    if (FAILED(m_pBuffer->SetNotificationPositions(2, positions)))
        m_pBuffer.reset();
}

CSoundCaptureSimple1::~CSoundCaptureSimple1() { Stop(); }

void CSoundCaptureSimple1::Start()
{
    if (m_pBuffer)
        m_pBuffer->Start(DSCBSTART_LOOPING);
}

void CSoundCaptureSimple1::Stop()
{
    if (m_pBuffer)
        m_pBuffer->Stop();
}

BOOL CSoundCaptureSimple1::Read(std::vector<SHORT>& samples, DWORD* count)
{
    if (!m_pBuffer)
        return FALSE;
    DWORD status = 0;
    if (FAILED(m_pBuffer->GetStatus(&status)) || !(status & DSCBSTATUS_CAPTURING))
        return FALSE;
    DWORD position = 0;
    if (FAILED(m_pBuffer->GetCurrentPosition(&position, nullptr)))
        return FALSE;
    // The block that holds the capture position is being filled; the other
    // one is complete.
    const DWORD filling = std::min<DWORD>((position / 2) / m_blockSize, 1);
    // Byte position 9000 is sample 4500, which lies in block 1, so block 0 is read.
    const DWORD done = (filling + 1) % 2;
    m_block.resize(m_blockSize);
    if (FAILED(m_pBuffer->Read(done * m_blockSize * 2, m_block.data(), m_blockSize * 2)))
        return FALSE;
    const DWORD frames = m_blockSize / m_channels;
    // The vector only grows and may be longer than the result; count tells how many entries are
    // valid.
    if (samples.size() < m_blockSize)
        samples.resize(m_blockSize);
    for (DWORD i = 0; i < frames; ++i)
        samples[i] = m_block[static_cast<size_t>(i) * m_channels];
    if (count)
        *count = frames;
    return TRUE;
}

int CSoundCaptureSimple2::Run()
{
    const HANDLE handles[2] = {m_hNotify, m_hStopEvent};
    // The notification comes first in the array, so it wins when both events are set. The stop
    // event or a failed wait ends the loop.
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0)
        m_pOwner->OnNotify();
    return ExitInstance();
}

CSoundCaptureSimple::CSoundCaptureSimple(DeviceFactory factory)
    : m_hNotify(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_factory(std::move(factory))
{
    m_pThread = std::make_unique<CSoundCaptureSimple2>(this, m_hNotify);
    if (!m_pThread->CreateThread())
        m_pThread.reset();
}

CSoundCaptureSimple::~CSoundCaptureSimple()
{
    // The thread first: its notification takes the lock and reads the buffer.
    if (m_pThread)
        m_pThread.release()->Stop();
    m_pBuffer.reset();
    m_pDevice.reset();
    if (m_hNotify)
        CloseHandle(m_hNotify);
}

BOOL CSoundCaptureSimple::Open()
{
    CAutoLock lock(m_lock);
    m_pDevice.reset();
    if (!m_factory || FAILED(m_factory(&m_pDevice)) || !m_pDevice)
        return FALSE;
    DSCCAPS caps;
    if (FAILED(m_pDevice->GetCaps(&caps)) || caps.dwChannels == 0) {
        m_pDevice.reset();
        return FALSE;
    }
    return TRUE;
}

void CSoundCaptureSimple::Close()
{
    CAutoLock lock(m_lock);
    m_pBuffer.reset();
    m_pDevice.reset();
}

void CSoundCaptureSimple::SetSampleRate(DWORD rate)
{
    CAutoLock lock(m_lock);
    if (rate == m_rate)
        return;
    m_rate = rate;
    Rebuild();
}

DWORD CSoundCaptureSimple::GetSampleRate()
{
    CAutoLock lock(m_lock);
    return m_rate;
}

void CSoundCaptureSimple::SetCallback(CSoundCaptureSimpleCallback* callback)
{
    CAutoLock lock(m_lock);
    m_pCallback = callback;
}

void CSoundCaptureSimple::SetCaptureOn(BOOL on)
{
    CAutoLock lock(m_lock);
    // Reduced to TRUE or FALSE so that another non-zero value does not look like a change and
    // restart the recording.
    const BOOL flag = on ? TRUE : FALSE;
    if (flag == m_bCaptureOn)
        return;
    m_bCaptureOn = flag;
    Rebuild();
}

BOOL CSoundCaptureSimple::IsCaptureOn()
{
    CAutoLock lock(m_lock);
    return m_bCaptureOn;
}

DWORD CSoundCaptureSimple::GetRebuildCount()
{
    CAutoLock lock(m_lock);
    return m_rebuilds;
}

void CSoundCaptureSimple::Rebuild()
{
    // Called with m_lock held. The old buffer is destroyed, and so stopped, before a new one is
    // created.
    m_pBuffer.reset();
    if (!m_bCaptureOn)
        return;
    m_pBuffer = std::make_unique<CSoundCaptureSimple1>(m_pDevice.get(), m_rate, m_hNotify);
    m_pBuffer->Start();
    ++m_rebuilds;
}

DWORD CSoundCaptureSimple::GetNotifyCount()
{
    CAutoLock lock(m_lock);
    return m_notifications;
}

void CSoundCaptureSimple::OnNotify()
{
    CAutoLock lock(m_lock);
    ++m_notifications;
    // A signal can still be pending after the buffer was dropped; it is counted but not reported.
    if (!m_pBuffer)
        return;
    DWORD count = 0;
    // A failed read still reaches the callback with a count of 0, though m_samples may hold an
    // earlier block, so the callback has to go by the count.
    if (!m_pBuffer->Read(m_samples, &count))
        count = 0;
    // Moves the time back to the start of the block: 2000 samples at 8000 Hz are 2,500,000 units,
    // a quarter of a second.
    const INT64 span = m_rate == 0 ? 0 : static_cast<INT64>(count) * kUnitsPerSecond / m_rate;
    const INT64 time = GetLocalFileTime() - span;
    if (m_pCallback)
        m_pCallback->OnSamples(&time, m_rate, m_samples.empty() ? nullptr : m_samples.data(), count);
}
