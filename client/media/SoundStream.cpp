/*
 * Keeps a looping DirectSound buffer filled ahead of its play cursor by means of two running
 * counters. Write puts a block in the slot m_written modulo ten and then advances that counter;
 * Poll advances m_played as the cursor enters each next block, and the difference is the queue.
 * Poll and Resume call AppendSilence, which goes through Write like any other block. Poll counts
 * only while the buffer loops, so Resume has to come before it. The stamps in m_times are indexed
 * by slot, which lets GetPlayTime turn a cursor position into stream time.
 */
#include "client/media/SoundStream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr INT64 kUnitsPerSecond = 10'000'000;

} // namespace

CSoundStream::CSoundStream(DWORD rate, DWORD blockLength, IDirectSound* device)
    : m_rate(rate), m_blockLength(blockLength),
      m_blockDuration(rate == 0 ? 0 : static_cast<INT64>(blockLength) * kUnitsPerSecond / rate)
{
    // Returning here leaves m_pBuffer null, the state every other method tests for. The rate and
    // length stay readable even then.
    if (!device || rate == 0 || blockLength == 0)
        return;
    const WAVEFORMATEX format = MakePcm16Format(rate, 1);
    DSBUFFERDESC desc;
    desc.dwFlags = kBufferFlags;
    desc.dwBufferBytes = BlockBytes() * kBlockCount;
    desc.lpwfxFormat = &format;
    if (FAILED(device->CreateSoundBuffer(desc, &m_pBuffer)))
        m_pBuffer.reset();
}

CSoundStream::~CSoundStream()
{
    if (m_pBuffer)
        m_pBuffer->Stop();
}

DWORD CSoundStream::GetQueued() const { return m_played <= m_written ? m_written - m_played : 0; }

BOOL CSoundStream::Write(INT64 time, DWORD rate, const SHORT* samples, DWORD count)
{
    // Eight queued blocks plus the one being played take nine of the ten slots, so a write cannot
    // land in the block under the cursor.
    if (!m_pBuffer || count != m_blockLength || rate != m_rate || GetQueued() >= kMaxQueued)
        return FALSE;
    DWORD status = 0;
    if (SUCCEEDED(m_pBuffer->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST))
        m_pBuffer->Restore();
    const DWORD slot = m_written % kBlockCount;
    if (FAILED(m_pBuffer->Write(slot * BlockBytes(), samples, BlockBytes())))
        return FALSE;
    // The stamp and the counter change only after the copy succeeded; a failed write leaves the
    // slot to the next block.
    m_times[slot] = time;
    ++m_written;
    return TRUE;
}

BOOL CSoundStream::AppendSilence()
{
    // Adding kBlockCount - 1 instead of subtracting 1 keeps the unsigned value from wrapping: with
    // m_written at 0 it selects slot 9, whose stamp is 0 after a reset.
    const INT64 previous = m_times[(m_written + kBlockCount - 1) % kBlockCount];
    return Write(previous + m_blockDuration, m_rate, nullptr, m_blockLength);
}

void CSoundStream::Poll()
{
    if (!m_pBuffer)
        return;
    DWORD status = 0;
    if (FAILED(m_pBuffer->GetStatus(&status)) || !(status & DSBSTATUS_LOOPING))
        return;
    DWORD cursor = 0;
    if (FAILED(m_pBuffer->GetCurrentPosition(&cursor, nullptr)))
        return;
    // With blocks of 8,000 bytes and m_played at 3, current is 24,000 and previous 16,000. A
    // cursor at 25,000 counts one block, one at 17,000 counts none. A cursor at 33,000 has passed
    // the whole block, yet still counts just one; the next tick counts the other.
    const DWORD b = BlockBytes();
    const DWORD current = (m_played % kBlockCount) * b;
    const DWORD previous = ((m_played + kBlockCount - 1) % kBlockCount) * b;
    if (cursor >= current && cursor <= current + b) {
        // The current block has started: count it, and when it was the last
        // one queued, put silence behind it before the cursor gets there.
        ++m_played;
        if (m_played == m_written)
            AppendSilence();
    } else if (cursor >= previous && cursor < previous + b) {
        // Still in the block before: nothing new has started.
    } else if (cursor > current + b) {
        ++m_played;
        if (m_played >= m_written)
            AppendSilence();
    }
}

void CSoundStream::Resume()
{
    if (!m_pBuffer)
        return;
    DWORD status = 0;
    if (SUCCEEDED(m_pBuffer->GetStatus(&status)) && (status & DSBSTATUS_LOOPING))
        return;
    // Poll adds silence only once a block has started, so the loop needs one block to begin with.
    if (GetQueued() == 0)
        AppendSilence();
    m_pBuffer->SetVolume(VolumeToAttenuation(m_volume));
    m_pBuffer->Play(DSBPLAY_LOOPING);
}

void CSoundStream::Stop()
{
    if (m_pBuffer)
        m_pBuffer->Stop();
}

void CSoundStream::Reset()
{
    if (!m_pBuffer)
        return;
    m_pBuffer->Stop();
    m_written = 0;
    m_played = 0;
    m_pBuffer->SetCurrentPosition(0);
    m_times.fill(0);
}

void CSoundStream::SetVolume(DWORD volume)
{
    m_volume = std::min(volume, kMaxVolume);
    if (m_pBuffer)
        m_pBuffer->SetVolume(VolumeToAttenuation(m_volume));
}

LONG CSoundStream::VolumeToAttenuation(DWORD volume)
{
    // Zero has no logarithm and gets the minimum directly. A volume of 5000 gives 1000 *
    // log10(0.5), truncated to -301.
    if (volume == 0)
        return DSBVOLUME_MIN;
    const double ratio = std::max(static_cast<double>(std::min(volume, kMaxVolume)) / kMaxVolume, 0.0001);
    return static_cast<LONG>(1000.0 * std::log10(ratio));
}

INT64 CSoundStream::GetPlayTime()
{
    if (!m_pBuffer || m_rate == 0)
        return 0;
    DWORD cursor = 0;
    if (FAILED(m_pBuffer->GetCurrentPosition(&cursor, nullptr)))
        return 0;
    const DWORD b = BlockBytes();
    // The clamp keeps the index inside m_times. A cursor at 10,000 with 8,000-byte blocks at
    // 16,000 Hz is in slot 1, 1,000 samples in, so 625,000 units are added to that slot's stamp.
    const DWORD slot = std::min<DWORD>(cursor / b, kBlockCount - 1);
    const INT64 offset = (cursor - slot * b) / 2;
    return m_times[slot] + offset * kUnitsPerSecond / m_rate;
}
