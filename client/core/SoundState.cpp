/*
 * Feeds audio packets from one chosen connection to the player. OnAudioPacket filters by slot,
 * checks the header and passes the packet to PlayPacket, which walks its entries, decodes each
 * with its channel's own decoder and writes one block per entry. Afterwards the queue is checked,
 * to drop a backlog or start playback. One sample buffer is shared by all channels, which the
 * object's lock makes possible.
 */
#include "client/core/SoundState.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>

namespace {

WORD U16(const BYTE* p) { return static_cast<WORD>(GetLe(p, 2)); }

WORD TableWord(const BYTE* packet, DWORD table, int index) { return U16(packet + table + 2 * index); }

// Byte offsets of four tables of 16-bit words, 64 bytes apart, room for 32 words each. Rates and
// block lengths are indexed by channel, data lengths and channels by entry.
constexpr DWORD kRates = 14;
constexpr DWORD kBlockLengths = 78;
constexpr DWORD kDataLengths = 142;
constexpr DWORD kChannels = 206;

} // namespace

CSoundState::CSoundState() : m_samples(kSampleCapacity) {}

void CSoundState::SetPlayer(CSoundPlay* player)
{
    CAutoLock lock(*this);
    m_pPlayer = player;
}

void CSoundState::SetEnabled(BOOL enabled)
{
    CAutoLock lock(*this);
    const BOOL flag = enabled ? TRUE : FALSE;
    if (flag == m_bEnabled)
        return;
    // The streams are reset in both directions, so sound queued before the switch does not carry
    // over.
    m_bEnabled = flag;
    if (m_pPlayer)
        m_pPlayer->ResetStreams();
}

BOOL CSoundState::IsEnabled()
{
    CAutoLock lock(*this);
    return m_bEnabled;
}

void CSoundState::ResetPlayer()
{
    CAutoLock lock(*this);
    if (m_pPlayer)
        m_pPlayer->ResetStreams();
}

void CSoundState::SetConnection(int slot)
{
    CAutoLock lock(*this);
    m_connection = slot;
}

int CSoundState::GetConnection()
{
    CAutoLock lock(*this);
    return m_connection;
}

void CSoundState::OnAudioPacket(int slot, const BYTE* packet, DWORD length)
{
    CAutoLock lock(*this);
    if (slot != m_connection || !m_pPlayer || !m_bEnabled || !packet)
        return;
    // The length is tested first because the other two tests read from the packet. The count limit
    // keeps the entry loop within the tables.
    const bool valid = length >= kTableSize && U16(packet + 12) <= kMaxEntries &&
                       static_cast<INT64>(GetLe(packet, 8)) > 0;
    if (valid)
        PlayPacket(packet, packet + kTableSize, length - kTableSize);
    // Checked for every packet, valid or not, so that a stream stalled by a
    // run of bad packets starts again.
    if (m_pPlayer->GetCurrentQueued() > kMaxQueued)
        m_pPlayer->ResetStreams();
    // A single queued item does not start playback; the player waits for a second.
    if (m_pPlayer->GetCurrentQueued() > 1 && !m_pPlayer->IsPlaying())
        m_pPlayer->Resume();
}

void CSoundState::PlayPacket(const BYTE* packet, const BYTE* data, DWORD remaining)
{
    const INT64 time = static_cast<INT64>(GetLe(packet, 8));
    const DWORD mask = static_cast<DWORD>(GetLe(packet + 8, 4));
    const int count = U16(packet + 12);
    BOOL ok = TRUE;
    // A changed mask is handed over before any write and clears ok, which leads to one reset after
    // the loop.
    if (mask != m_pPlayer->GetStreamMask()) {
        m_pPlayer->SetStreamMask(mask);
        ok = FALSE;
    }
    for (int k = 0; k < count; ++k) {
        const int channel = TableWord(packet, kChannels, k);
        // The channel indexes both the tables and m_decoders, so it is bounded before use.
        if (channel >= kMaxEntries)
            continue;
        // For entry 0 on channel 5 the rate is at 14 + 10 = 24 and the block length at 78 + 10 =
        // 88, while the data length is at 142.
        const DWORD rate = TableWord(packet, kRates, channel);
        const DWORD block = TableWord(packet, kBlockLengths, channel);
        if (rate == 0 || block == 0)
            continue;
        const DWORD size = TableWord(packet, kDataLengths, k);
        // An entry without usable data still writes a block of full length, with no samples, and
        // data stays where it is.
        if (size == 0 || size > remaining) {
            // Write stands before && so that it runs even when ok is already false.
            ok = m_pPlayer->Write(channel, time, rate, nullptr, block) && ok;
            continue;
        }
        LONG produced = 0;
        ok = m_decoders[channel].DecodePacket(data, static_cast<LONG>(size), kDecodeCapacity, m_samples.data(),
                                              &produced) &&
             ok;
        // The player takes a whole block: what the decoder did not fill
        // (a short or failed decode) is silence, never the samples of an
        // earlier entry still in the buffer.
        const auto filled = static_cast<DWORD>(std::clamp<LONG>(produced, 0, static_cast<LONG>(block)));
        std::fill(m_samples.begin() + filled, m_samples.begin() + block, SHORT{0});
        ok = m_pPlayer->Write(channel, time, rate, m_samples.data(), block) && ok;
        // Advances by the coded size even after a failed decode, so the next entry starts at its
        // own data.
        data += size;
        remaining -= size;
    }
    if (!ok)
        m_pPlayer->ResetStreams();
}
