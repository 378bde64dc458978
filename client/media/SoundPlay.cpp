/*
 * Queues incoming blocks into 32 streams and polls them from a timer thread. Write hands a block
 * to its stream and, when it is refused, calls Rebuild, which pauses, remakes streams whose format
 * changed, queues silence and resumes. Nothing is heard until Open has made the streams, Resume
 * has started those in the stream mask and the active mask has given them a volume. Methods call
 * each other with m_lock held, so the lock has to be re-entrant.
 */
#include "client/media/SoundPlay.h"

#include "client/media/SoundDevice.h"
#include "platform/sync/Wait.h"

#include <algorithm>
#include <bit>

int CSoundPlayDSOUND2::Run()
{
    // The wait is both clock and stop signal: a timeout is a tick, a set stop event ends the loop.
    while (WaitForSingleObject(m_hStopEvent, kPeriodMs) == WAIT_TIMEOUT)
        m_pTarget->OnTimer();
    return ExitInstance();
}

CSoundPlayDSOUND::~CSoundPlayDSOUND() { Close(); }

std::unique_ptr<CSoundStream> CSoundPlayDSOUND::MakeStream(int stream)
{
    auto made = std::make_unique<CSoundStream>(m_rates[stream], m_blockLengths[stream], m_pDevice.get());
    made->SetVolume(IsActive(stream) ? m_volumes[stream] : 0);
    return made;
}

BOOL CSoundPlayDSOUND::Open()
{
    Close();
    CAutoLock lock(m_lock);
    m_pDevice = GetDirectSound();
    for (int i = 0; i < kStreamCount; ++i)
        m_streams[i] = MakeStream(i);
    m_pTimer = std::make_unique<CSoundPlayDSOUND2>(this);
    if (!m_pTimer->CreateThread())
        m_pTimer.reset();
    m_bOpen = m_pDevice ? TRUE : FALSE;
    return m_bOpen;
}

void CSoundPlayDSOUND::Close()
{
    std::unique_ptr<CSoundPlayDSOUND2> timer;
    {
        CAutoLock lock(m_lock);
        timer = std::move(m_pTimer);
    }
    // Without the lock: the last tick may be waiting for it.
    if (timer)
        timer.release()->Stop();
    CAutoLock lock(m_lock);
    for (auto& stream : m_streams)
        stream.reset();
    m_pDevice.reset();
    m_bOpen = FALSE;
    m_bPlaying = FALSE;
}

BOOL CSoundPlayDSOUND::IsOpen()
{
    CAutoLock lock(m_lock);
    return m_bOpen;
}

void CSoundPlayDSOUND::SetStreamMask(DWORD mask)
{
    CAutoLock lock(m_lock);
    if (mask == m_streamMask)
        return;
    m_streamMask = mask;
    // Rebuild resumes only streams in the new mask, so m_streamMask has to be set first; streams
    // that left it stay paused.
    Rebuild();
    // The index of the lowest set bit: mask 0b1100 gives stream 2.
    m_currentStream = mask == 0 ? -1 : std::countr_zero(mask);
}

DWORD CSoundPlayDSOUND::GetStreamMask()
{
    CAutoLock lock(m_lock);
    return m_streamMask;
}

void CSoundPlayDSOUND::SetActiveMask(DWORD mask)
{
    CAutoLock lock(m_lock);
    const DWORD active = mask & m_enabledMask;
    // The bits that flip: going from 0b0011 to 0b0110 gives 0b0101, so streams 0 and 2 get a new
    // volume and stream 1 is left alone.
    const DWORD changed = active ^ m_activeMask;
    m_activeMask = active;
    for (int i = 0; i < kStreamCount; ++i)
        if (((changed >> i) & 1u) && m_streams[i])
            m_streams[i]->SetVolume(IsActive(i) ? m_volumes[i] : 0);
}

DWORD CSoundPlayDSOUND::GetActiveMask()
{
    CAutoLock lock(m_lock);
    return m_activeMask;
}

void CSoundPlayDSOUND::SetVolume(int stream, DWORD volume)
{
    CAutoLock lock(m_lock);
    if (!IsStream(stream))
        return;
    // Kept for an inactive stream too; SetActiveMask applies it when the stream becomes active.
    m_volumes[stream] = std::min(volume, CSoundStream::kMaxVolume);
    if (m_streams[stream] && IsActive(stream))
        m_streams[stream]->SetVolume(m_volumes[stream]);
}

DWORD CSoundPlayDSOUND::GetVolume(int stream)
{
    CAutoLock lock(m_lock);
    return IsStream(stream) ? m_volumes[stream] : 0;
}

void CSoundPlayDSOUND::SetPrequeue(int count)
{
    CAutoLock lock(m_lock);
    m_prequeue = std::clamp(count, 0, kMaxPrequeue);
}

int CSoundPlayDSOUND::GetPrequeue()
{
    CAutoLock lock(m_lock);
    return m_prequeue;
}

void CSoundPlayDSOUND::SetEnabledMask(DWORD mask)
{
    CAutoLock lock(m_lock);
    if (mask == m_enabledMask)
        return;
    m_enabledMask = mask;
    // Masks the active set again, which mutes streams no longer enabled. Enabling them later does
    // not bring their active bits back; that takes another SetActiveMask.
    SetActiveMask(m_activeMask);
}

DWORD CSoundPlayDSOUND::GetEnabledMask()
{
    CAutoLock lock(m_lock);
    return m_enabledMask;
}

void CSoundPlayDSOUND::Resume()
{
    CAutoLock lock(m_lock);
    for (int i = 0; i < kStreamCount; ++i)
        if (InStreamMask(i) && m_streams[i])
            m_streams[i]->Resume();
    m_bPlaying = TRUE;
}

void CSoundPlayDSOUND::Pause()
{
    CAutoLock lock(m_lock);
    m_bPlaying = FALSE;
    // Not just the streams in the mask: SetStreamMask has already changed the mask when this runs,
    // and streams that left it must stop too.
    for (auto& stream : m_streams)
        if (stream)
            stream->Stop();
}

BOOL CSoundPlayDSOUND::IsPlaying()
{
    CAutoLock lock(m_lock);
    return m_bPlaying;
}

void CSoundPlayDSOUND::ResetStreams()
{
    CAutoLock lock(m_lock);
    m_bPlaying = FALSE;
    for (auto& stream : m_streams) {
        if (!stream)
            continue;
        stream->Reset();
        for (int k = 0; k < m_prequeue; ++k)
            stream->AppendSilence();
    }
}

void CSoundPlayDSOUND::Rebuild()
{
    CAutoLock lock(m_lock);
    const BOOL wasPlaying = m_bPlaying;
    Pause();
    for (int i = 0; i < kStreamCount; ++i) {
        CSoundStream* stream = m_streams[i].get();
        // Only a changed format costs a new stream, but ResetStreams below still resets every one.
        if (stream && (stream->GetRate() != m_rates[i] || stream->GetBlockLength() != m_blockLengths[i]))
            m_streams[i] = MakeStream(i);
    }
    ResetStreams();
    if (wasPlaying)
        Resume();
}

BOOL CSoundPlayDSOUND::Write(int stream, INT64 time, DWORD rate, const SHORT* samples, DWORD count)
{
    CAutoLock lock(m_lock);
    if (!IsStream(stream))
        return TRUE;
    // Recorded before the mask test, so that a stream outside the mask gets the right format once
    // SetStreamMask adds it and rebuilds.
    m_rates[stream] = rate;
    m_blockLengths[stream] = count;
    if (!InStreamMask(stream))
        return TRUE;
    if (m_streams[stream] && m_streams[stream]->Write(time, rate, samples, count))
        return TRUE;
    // The block is dropped; the stream is remade for the sender's format so
    // that the next block fits.
    Rebuild();
    return FALSE;
}

BOOL CSoundPlayDSOUND::AppendSilence(int stream)
{
    CAutoLock lock(m_lock);
    // InStreamMask also checks the range, so a bad index never reaches m_streams.
    CSoundStream* s = InStreamMask(stream) ? m_streams[stream].get() : nullptr;
    return s ? s->AppendSilence() : FALSE;
}

int CSoundPlayDSOUND::GetCurrentStream()
{
    CAutoLock lock(m_lock);
    return m_currentStream;
}

INT64 CSoundPlayDSOUND::GetCurrentPlayTime()
{
    CAutoLock lock(m_lock);
    CSoundStream* s = StreamAt(m_currentStream);
    return s ? s->GetPlayTime() : 0;
}

INT64 CSoundPlayDSOUND::GetPlayTime(int stream)
{
    CAutoLock lock(m_lock);
    CSoundStream* s = InStreamMask(stream) ? m_streams[stream].get() : nullptr;
    return s ? s->GetPlayTime() : 0;
}

DWORD CSoundPlayDSOUND::GetCurrentQueued()
{
    CAutoLock lock(m_lock);
    CSoundStream* s = StreamAt(m_currentStream);
    return s ? s->GetQueued() : 0;
}

DWORD CSoundPlayDSOUND::GetQueued(int stream)
{
    CAutoLock lock(m_lock);
    // Answers for streams outside the mask too, unlike GetPlayTime.
    CSoundStream* s = StreamAt(stream);
    return s ? s->GetQueued() : 0;
}

INT64 CSoundPlayDSOUND::GetCurrentBlockDuration()
{
    CAutoLock lock(m_lock);
    CSoundStream* s = StreamAt(m_currentStream);
    return s ? s->GetBlockDuration() : 0;
}

INT64 CSoundPlayDSOUND::GetBlockDuration(int stream)
{
    CAutoLock lock(m_lock);
    CSoundStream* s = StreamAt(stream);
    return s ? s->GetBlockDuration() : 0;
}

void CSoundPlayDSOUND::OnTimer()
{
    CAutoLock lock(m_lock);
    // Polling goes on while paused, as m_bPlaying is not looked at.
    for (int i = 0; i < kStreamCount; ++i)
        if (InStreamMask(i) && m_streams[i])
            m_streams[i]->Poll();
}
